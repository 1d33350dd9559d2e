// The settings archive beside pugixml on a settings document of 5000 elements (100 objects
// of 49 fields, as the main program's settings are laid out), like for like: building and
// laying out the document, parsing and reading it back, both in turn; opening an enciphered
// settings file beside reading, deciphering and parsing it by hand; and the Blowfish
// throughput with which settings files and logger dumps are enciphered.

#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include <stdlib.h>
#include <unistd.h>

#include <pugixml.hpp>

#include "archive/ArchiveRegistration.h"
#include "archive/BlowfishCipher.h"
#include "archive/ZArchiveXML.h"
#include "bench/BenchRatio.h"
#include "core/ZAnyObject.h"

namespace {

// ReadBackRight looks at objects 7 and 99, so with fewer than 100 objects it would index past the
// array. The counts here also size the arrays on both sides and the item figure in SetItems.
constexpr int kObjects = 100;
constexpr int kFields = 49;  // with the object element, 50 elements per object

// A field's type follows from its index modulo 4, and WriteObject, ReadObject, PugiWrite and
// PugiParseAndWalk must all keep to the same mapping. Both number arrays have a slot for every
// field, though just the matching slots reach the document: m_ints where the remainder is 0 (and
// its parity where it is 2), m_doubles where it is 1. After a read into a fresh object the other
// slots are still zero.
class BenchSettings : public ZAnyObject {
    VORN_DECLARE_CLASS(BenchSettings)
public:
    // The index is not checked and must lie in 0 to kFields - 1. The names are built on the first
    // call and kept for the whole run, so both sides share them and, as the checks before the
    // loops have already asked for them, building them is not timed.
    static const std::string& FieldName(int i)
    {
        static const auto names = [] {
            std::array<std::string, kFields> n;
            for (int k = 0; k < kFields; ++k) n[size_t(k)] = "Setting_" + std::to_string(k);
            return n;
        }();
        return names[size_t(i)];
    }

    // Stops at the first field that fails and hands its status up; 0 means all 49 were written.
    // Field 4 goes out as an integer, 5 as a double, 6 as a flag and 7 as text.
    int WriteObject(ZArchive& archive) override
    {
        for (int i = 0; i < kFields; ++i) {
            int status = 0;
            switch (i % 4) {
            case 0: status = archive.WriteObject(FieldName(i), m_ints[size_t(i)]); break;
            case 1: status = archive.WriteObject(FieldName(i), m_doubles[size_t(i)]); break;
            // The flag has no storage of its own but is derived from the parity of the integer
            // slot. With the values set in Objects(), k * 1000 + i is even wherever i % 4 is 2, so
            // these flags are all true.
            case 2: status = archive.WriteObject(FieldName(i), m_ints[size_t(i)] % 2 == 0); break;
            default: status = archive.WriteObject(FieldName(i), m_text); break;
            }
            if (status != 0) return status;
        }
        return 0;
    }

    int ReadObject(ZArchive& archive) override
    {
        for (int i = 0; i < kFields; ++i) {
            int status = 0;
            bool flag = false;
            switch (i % 4) {
            case 0: status = archive.ReadObject(FieldName(i), &m_ints[size_t(i)]); break;
            case 1: status = archive.ReadObject(FieldName(i), &m_doubles[size_t(i)]); break;
            // The flag is read for the sake of its cost and then dropped, since no member holds
            // it. The anchor likewise evaluates the value and discards it.
            case 2: status = archive.ReadObject(FieldName(i), &flag); break;
            default: status = archive.ReadObject(FieldName(i), &m_text); break;
            }
            if (status != 0) return status;
        }
        return 0;
    }

    std::array<int32_t, kFields> m_ints{};
    std::array<double, kFields> m_doubles{};
    // The ampersand makes both sides escape the text when writing and resolve the entity when
    // parsing.
    std::string m_text = "probe & stylus";
};

VORN_DEFINE_CLASS(BenchSettings, ZAnyObject, 14990)

const bool kRegistered = [] {
    // Runs while this file's static objects are initialised, so the class is registered before
    // main starts the benchmarks.
    RegisterArchiveLibrary();
    RegisterClass<BenchSettings>();
    return true;
}();

// The source data for both writers and for the enciphered file, filled on first use. It is handed
// out non-const because WriteObject is not a const method, but nothing here changes it afterwards.
std::array<BenchSettings, kObjects>& Objects()
{
    static std::array<BenchSettings, kObjects> objects = [] {
        std::array<BenchSettings, kObjects> o;
        for (int k = 0; k < kObjects; ++k) {
            for (int i = 0; i < kFields; ++i) {
                // As i stays below 1000, no two integers in the document are equal: object 7,
                // field 4 holds 7004. ReadBackRight relies on this formula and the next one.
                o[size_t(k)].m_ints[size_t(i)] = k * 1000 + i;
                // Sevenths mostly have no short decimal form, so the number texts run to full
                // length; object 7, field 5 is 7.714285... Field 21 is an exception: 7 + 21 / 7.0
                // is exactly 10.
                o[size_t(k)].m_doubles[size_t(i)] = k + i / 7.0;
            }
        }
        return o;
    }();
    return objects;
}

// Our write: a new document built from the objects and laid out as the file's text.
std::string OursWrite()
{
    ZArchiveXML writer("");
    if (writer.SetContents("", false) != 0) return {};
    for (BenchSettings& object : Objects()) {
        if (writer.WriteObject("", object) != 0) return {};
    }
    return writer.GetContents();
}

// Our read: the text parsed and every object read back by name.
bool OursRead(const std::string& text, std::array<BenchSettings, kObjects>& read)
{
    ZArchiveXML reader("");
    if (reader.SetContents(text, true) != 0) return false;
    // Objects are taken in the order in which OursWrite put them down. On a failure the objects
    // before the failing one have already been overwritten.
    for (BenchSettings& object : read) {
        if (reader.ReadObject("", object) != 0) return false;
    }
    return true;
}

// Writes the document and reads every object back; the document text, or "" on a failure.
std::string WriteAndReadBack(std::array<BenchSettings, kObjects>& read)
{
    std::string text = OursWrite();
    if (text.empty() || !OursRead(text, read)) return {};
    return text;
}

// Made once and then shared, so the readers on both sides parse identical bytes. Should writing or
// reading back fail, the text is empty and stays so for the run.
const std::string& DocumentText()
{
    static const std::string text = [] {
        std::array<BenchSettings, kObjects> read;
        return WriteAndReadBack(read);
    }();
    return text;
}

// The anchor does the same jobs with pugixml alone: builds the same document (the same
// elements, attributes and number texts) and saves it one element per line; parses a text
// and reads every field back into the objects, walking the fields in order and checking
// each one's name.
void AppendNumber(pugi::xml_node element, double value, bool integer)
{
    // Large enough for both forms, so the result of to_chars needs no error check: an int32_t
    // takes at most 11 characters, a double with 15 significant digits at most 22.
    char buffer[32];
    // An int32_t passes through the double parameter without loss. With 15 digits, 7 + 5 / 7.0
    // becomes 7.71428571428571, well inside the 1e-9 that ReadBackRight allows.
    const auto end = integer ? std::to_chars(buffer, buffer + sizeof buffer, int32_t(value)).ptr
                             : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15).ptr;
    // to_chars writes no terminating zero, so the length has to be passed along.
    element.append_child(pugi::node_pcdata).set_value(buffer, size_t(end - buffer));
}

// pugixml hands its output over in pieces, so each call must append rather than replace.
struct StringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

std::string PugiWrite()
{
    pugi::xml_document written;
    pugi::xml_node root = written.append_child("ZArchiveXML");
    root.append_attribute("version").set_value("2.0");
    int ref = 0;
    for (BenchSettings& object : Objects()) {
        pugi::xml_node element = root.append_child("SETTINGS");
        element.append_attribute("type").set_value(object.GetClassName());
        element.append_attribute("classID").set_value(object.GetClassID());
        // References count up from 1, so the hundred objects carry 1 to 100.
        element.append_attribute("ref").set_value(++ref);
        for (int i = 0; i < kFields; ++i) {
            pugi::xml_node field = element.append_child(BenchSettings::FieldName(i).c_str());
            switch (i % 4) {
            case 0: AppendNumber(field, object.m_ints[size_t(i)], true); break;
            case 1: AppendNumber(field, object.m_doubles[size_t(i)], false); break;
            case 2: field.text().set(object.m_ints[size_t(i)] % 2 == 0 ? "true" : "false"); break;
            default: field.text().set(object.m_text.c_str()); break;
            }
        }
    }
    StringWriter text;
    // One element per line without indentation, as our layout.
    written.save(text, "", pugi::format_indent | pugi::format_no_declaration);
    // A member of a local is not moved implicitly on return; without the move the whole document
    // would be copied and the copy charged to the anchor.
    return std::move(text.text);
}

// Returns false on a parse error, on a field whose name or position is not the expected one, and
// on more or fewer than kObjects objects. The text is left untouched because load_buffer parses a
// copy of its own, so one string can serve all iterations.
bool PugiParseAndWalk(const std::string& text, std::array<BenchSettings, kObjects>& read)
{
    pugi::xml_document document;
    if (!document.load_buffer(text.data(), text.size())) return false;
    auto object = read.begin();
    for (pugi::xml_node element : document.first_child().children("SETTINGS")) {
        // Checked before the element is used, so a surplus object ends the walk instead of being
        // written past the array.
        if (object == read.end()) return false;
        int i = 0;
        for (pugi::xml_node field : element.children()) {
            // The range test has to come first: FieldName would otherwise be indexed with 49.
            if (i >= kFields || BenchSettings::FieldName(i) != field.name()) return false;
            const char* value = field.child_value();
            const char* end = value + std::strlen(value);
            switch (i % 4) {
            case 0: std::from_chars(value, end, object->m_ints[size_t(i)]); break;
            case 1: std::from_chars(value, end, object->m_doubles[size_t(i)]); break;
            // Keeps the comparison from being optimised away although its result goes nowhere.
            case 2: benchmark::DoNotOptimize(*value == 't'); break;
            default: object->m_text = value; break;
            }
            ++i;
        }
        ++object;
    }
    return object == read.end();
}

// Follows the convention of WriteAndReadBack: an empty string means failure.
std::string PugiWriteAndReadBack(std::array<BenchSettings, kObjects>& read)
{
    std::string text = PugiWrite();
    return PugiParseAndWalk(text, read) ? text : std::string();
}

// Spot checks against the formulas in Objects(): 7 * 1000 + 4 is 7004. The indexes matter, since
// field 4 is stored as an integer and field 5 as a double; m_ints[5], for one, never reaches the
// document. The double is compared with a tolerance because its text carries 15 digits.
bool ReadBackRight(const std::array<BenchSettings, kObjects>& read)
{
    return read[7].m_ints[4] == 7004 && std::abs(read[7].m_doubles[5] - (7 + 5 / 7.0)) < 1e-9 &&
           read[99].m_text == "probe & stylus";
}

// Counts elements, 100 * 50 = 5000 per iteration, so that the rates of a pair can be compared
// directly.
void SetItems(benchmark::State& state) { state.SetItemsProcessed(state.iterations() * kObjects * (kFields + 1)); }

// Building a new settings document and laying it out as text.
void BM_SettingsWrite_Ours(benchmark::State& state)
{
    // Checked ahead of the loop, so a wrong document gives an error instead of a time. The
    // comparison also requires that writing the same objects twice gives the same text.
    if (!kRegistered || OursWrite() != DocumentText()) return state.SkipWithError("the document differs");
    for (auto _ : state) benchmark::DoNotOptimize(OursWrite());
    SetItems(state);
}

void BM_SettingsWrite_Anchor(benchmark::State& state)
{
    std::array<BenchSettings, kObjects> read;
    // The anchor's text is not compared with ours byte for byte; it counts as right when it can be
    // walked and yields the expected values.
    if (!PugiParseAndWalk(PugiWrite(), read) || !ReadBackRight(read)) return state.SkipWithError("the document differs");
    for (auto _ : state) benchmark::DoNotOptimize(PugiWrite());
    SetItems(state);
}

// Parsing a settings text and reading every object back by name.
void BM_SettingsRead_Ours(benchmark::State& state)
{
    // Reused by all iterations, so constructing the objects stays outside the timing.
    std::array<BenchSettings, kObjects> read;
    const std::string& text = DocumentText();
    if (!OursRead(text, read) || !ReadBackRight(read)) return state.SkipWithError("the document does not read back");
    for (auto _ : state) benchmark::DoNotOptimize(OursRead(text, read));
    SetItems(state);
}

void BM_SettingsRead_Anchor(benchmark::State& state)
{
    std::array<BenchSettings, kObjects> read;
    const std::string& text = DocumentText();
    // The anchor walks text that our archive wrote. A change to the archive's element names or
    // field order therefore shows up here as an error.
    if (!PugiParseAndWalk(text, read) || !ReadBackRight(read)) return state.SkipWithError("the document does not read back");
    for (auto _ : state) benchmark::DoNotOptimize(PugiParseAndWalk(text, read));
    SetItems(state);
}

// Both: build, lay out, parse and read back.
void BM_SettingsRoundTrip_Ours(benchmark::State& state)
{
    std::array<BenchSettings, kObjects> read;
    if (!kRegistered || WriteAndReadBack(read).empty() || !ReadBackRight(read)) {
        return state.SkipWithError("the document does not read back");
    }
    for (auto _ : state) benchmark::DoNotOptimize(WriteAndReadBack(read));
    SetItems(state);
}

void BM_SettingsRoundTrip_Anchor(benchmark::State& state)
{
    std::array<BenchSettings, kObjects> read;
    if (PugiWriteAndReadBack(read).empty() || !ReadBackRight(read)) {
        return state.SkipWithError("the document does not read back");
    }
    for (auto _ : state) benchmark::DoNotOptimize(PugiWriteAndReadBack(read));
    SetItems(state);
}

BENCHMARK(BM_SettingsWrite_Anchor);
BENCHMARK(BM_SettingsWrite_Ours);
BENCHMARK(BM_SettingsRead_Anchor);
BENCHMARK(BM_SettingsRead_Ours);
BENCHMARK(BM_SettingsRoundTrip_Anchor);
BENCHMARK(BM_SettingsRoundTrip_Ours);
// The first argument is the stem shared by the two functions, BM_SettingsWrite_Anchor and
// BM_SettingsWrite_Ours; renaming a pair means renaming it here too.
VORN_RATIO_TARGET_WALL(SettingsWrite, "<=", 1.5);
VORN_RATIO_TARGET_WALL(SettingsRead, "<=", 2.0);
VORN_RATIO_TARGET_WALL(SettingsRoundTrip, "<=", 1.5);

// Opening and closing an enciphered settings file read-only, as the programs load their
// settings: the file read, its hexadecimal text deciphered, parsed. The anchor reads the
// same file, turns its hexadecimal digits into bytes, deciphers them with a bare Blowfish
// pass over the buffer and parses the plain text with pugixml.
class EncipheredFile {
public:
    // Each step that fails returns early and leaves m_ready false, which the benchmarks test
    // before they time anything. The paths are set once the folder exists, so the destructor has
    // nothing to remove if creating it failed.
    EncipheredFile()
    {
        std::string pattern = (std::getenv("TMPDIR") ? std::string(std::getenv("TMPDIR")) : std::string("/tmp")) +
                              "/vorn_bench_XXXXXX";
        // mkdtemp replaces the six X characters in place, so it needs the string's own writable
        // buffer and the pattern must end in them.
        if (::mkdtemp(pattern.data()) == nullptr) return;
        m_folder = pattern;
        m_path = m_folder + "/settings.xml";
        ZArchiveXML writer(m_path, 0, true);
        if (writer.OpenNew() != 0) return;
        for (BenchSettings& object : Objects()) {
            if (writer.WriteObject("", object) != 0) return;
        }
        // The file counts as ready only if Close succeeds, because that is where the document is
        // enciphered.
        m_ready = writer.Close() == 0;
    }
    ~EncipheredFile()
    {
        // The file goes first, since rmdir removes nothing but an empty folder.
        if (!m_path.empty()) std::remove(m_path.c_str());
        if (!m_folder.empty()) ::rmdir(m_folder.c_str());
    }
    bool Ready() const { return m_ready; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_folder, m_path;
    bool m_ready = false;
};

// Created on the first call, which falls in the checks ahead of the timed loops, and deleted with
// its folder when the process exits normally.
const EncipheredFile& Enciphered()
{
    static const EncipheredFile file;
    return file;
}

// With a null pointer the file is just opened and closed, which is what the loop times; with an
// array the objects are read as well, for the check beforehand. The constructor arguments match
// those the file was written with.
bool OursOpenEnciphered(std::array<BenchSettings, kObjects>* read)
{
    ZArchiveXML archive(Enciphered().Path(), 0, true);
    if (archive.Open(true) != 0) return false;
    if (read != nullptr) {
        for (BenchSettings& object : *read) {
            if (archive.ReadObject("", object) != 0) return false;
        }
    }
    return archive.Close() == 0;
}

// Valid for 0 to 9 and upper-case A to F only: 'B' gives 66 - 65 + 10 = 11. Other characters are
// not detected.
int HexDigit(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

// Takes a finished cipher, so the key set-up happens once in the caller and is not part of the
// anchor's time. As in OursOpenEnciphered, a null pointer leaves out reading the fields.
bool AnchorOpenEnciphered(const BlowfishCipher& cipher, std::array<BenchSettings, kObjects>* read)
{
    std::FILE* file = std::fopen(Enciphered().Path().c_str(), "rb");
    if (file == nullptr) return false;
    std::string hex;
    char buffer[65536];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) hex.append(buffer, got);
    std::fclose(file);
    // A Blowfish block is 8 bytes, hence 16 hexadecimal digits; any other remainder means a
    // truncated file.
    if (hex.size() % 16 != 0) return false;
    std::string plain(hex.size() / 2, '\0');
    // Two digits make one byte, the high half first: "4A" becomes 4 << 4 | 10 = 74.
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = char(HexDigit(hex[2 * i]) << 4 | HexDigit(hex[2 * i + 1]));
    // Deciphers in place, so the buffer holds the padded plain text afterwards.
    if (!cipher.DecryptBuffer(reinterpret_cast<unsigned char*>(plain.data()), int(plain.size()), kBlowfishModeEcb)) {
        return false;
    }
    // The enciphered text is padded to whole blocks with zero bytes.
    plain.resize(std::strlen(plain.c_str()));
    if (read != nullptr) return PugiParseAndWalk(plain, *read);
    pugi::xml_document document;
    return bool(document.load_buffer(plain.data(), plain.size()));
}

void BM_EncipheredSettingsOpen_Ours(benchmark::State& state)
{
    std::array<BenchSettings, kObjects> read;
    if (!kRegistered || !Enciphered().Ready() || !OursOpenEnciphered(&read) || !ReadBackRight(read)) {
        return state.SkipWithError("the enciphered file does not read back");
    }
    for (auto _ : state) benchmark::DoNotOptimize(OursOpenEnciphered(nullptr));
    // The rate is given in bytes of plain text, not of the file, whose hexadecimal form is at
    // least twice as long. The anchor counts the same way.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(DocumentText().size()));
}

void BM_EncipheredSettingsOpen_Anchor(benchmark::State& state)
{
    std::array<BenchSettings, kObjects> read;
    // EncipheredFile names no key when it writes, so the archive's default key is the one that has
    // to open the file here.
    const BlowfishCipher cipher(ZArchive::DefaultKey());
    if (!kRegistered || !Enciphered().Ready() || !AnchorOpenEnciphered(cipher, &read) || !ReadBackRight(read)) {
        return state.SkipWithError("the enciphered file does not read back");
    }
    for (auto _ : state) benchmark::DoNotOptimize(AnchorOpenEnciphered(cipher, nullptr));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(DocumentText().size()));
}

BENCHMARK(BM_EncipheredSettingsOpen_Anchor);
BENCHMARK(BM_EncipheredSettingsOpen_Ours);
VORN_RATIO_TARGET_WALL(EncipheredSettingsOpen, "<=", 1.2);

// Enciphering a settings document to its hexadecimal text, as Close does.
void BM_BlowfishEncipher(benchmark::State& state)
{
    // Has no anchor: it yields an absolute throughput instead of a ratio.
    const std::string& document = DocumentText();
    const BlowfishCipher cipher(ZArchive::DefaultKey());
    std::string check = document;
    // Both calls work on the string in place, so after the pair it must equal the document again,
    // with the padding gone.
    if (!cipher.Encrypt(check, kBlowfishModeEcb) || !cipher.Decrypt(check, kBlowfishModeEcb) || check != document) {
        return state.SkipWithError("round trip differs");
    }
    for (auto _ : state) {
        // Encrypt replaces its argument with the longer hexadecimal text, so each pass needs a
        // fresh copy; without it the input would be enciphered again and again and keep growing.
        // The copy is part of the measured time.
        std::string text = document;
        cipher.Encrypt(text, kBlowfishModeEcb);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document.size()));

    // The library may call this function several times while it settles the iteration count. The
    // static initialiser runs once per process, so the figure is reported once.
    static const bool reported = [&] {
        const auto start = std::chrono::steady_clock::now();
        size_t bytes = 0;
        // The clock is looked at before a pass, so the last one runs beyond the 200 ms. That is
        // why the elapsed time is taken anew below instead of being assumed.
        while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(200)) {
            std::string text = document;
            cipher.Encrypt(text, kBlowfishModeEcb);
            benchmark::DoNotOptimize(text);
            bytes += document.size();
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // A megabyte is 1e6 bytes here: 30,000,000 bytes in 0.2 s would be reported as 150.
        vornbench::ReportFigure("BlowfishEncipher_MBps", double(bytes) / seconds / 1e6);
        return true;
    }();
    (void)reported;
}

BENCHMARK(BM_BlowfishEncipher);

}  // namespace

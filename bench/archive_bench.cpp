// The settings archive beside pugixml: writing and reading back a settings document of
// 5000 elements (100 objects of 49 fields, as the main program's settings are laid out)
// against pugixml building, saving, parsing and reading back the same document; and the Blowfish throughput with
// which settings files and logger dumps are enciphered.

#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include <pugixml.hpp>

#include "archive/ArchiveRegistration.h"
#include "archive/BlowfishCipher.h"
#include "archive/ZArchiveXML.h"
#include "bench/BenchRatio.h"
#include "core/ZAnyObject.h"

namespace {

constexpr int kObjects = 100;
constexpr int kFields = 49;  // with the object element, 50 elements per object

class BenchSettings : public ZAnyObject {
    VORN_DECLARE_CLASS(BenchSettings)
public:
    static const std::string& FieldName(int i)
    {
        static const auto names = [] {
            std::array<std::string, kFields> n;
            for (int k = 0; k < kFields; ++k) n[size_t(k)] = "Setting_" + std::to_string(k);
            return n;
        }();
        return names[size_t(i)];
    }

    int WriteObject(ZArchive& archive) override
    {
        for (int i = 0; i < kFields; ++i) {
            int status = 0;
            switch (i % 4) {
            case 0: status = archive.WriteObject(FieldName(i), m_ints[size_t(i)]); break;
            case 1: status = archive.WriteObject(FieldName(i), m_doubles[size_t(i)]); break;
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
            case 2: status = archive.ReadObject(FieldName(i), &flag); break;
            default: status = archive.ReadObject(FieldName(i), &m_text); break;
            }
            if (status != 0) return status;
        }
        return 0;
    }

    std::array<int32_t, kFields> m_ints{};
    std::array<double, kFields> m_doubles{};
    std::string m_text = "probe & stylus";
};

VORN_DEFINE_CLASS(BenchSettings, ZAnyObject, 14990)

const bool kRegistered = [] {
    RegisterArchiveLibrary();
    RegisterClass<BenchSettings>();
    return true;
}();

std::array<BenchSettings, kObjects>& Objects()
{
    static std::array<BenchSettings, kObjects> objects = [] {
        std::array<BenchSettings, kObjects> o;
        for (int k = 0; k < kObjects; ++k) {
            for (int i = 0; i < kFields; ++i) {
                o[size_t(k)].m_ints[size_t(i)] = k * 1000 + i;
                o[size_t(k)].m_doubles[size_t(i)] = k + i / 7.0;
            }
        }
        return o;
    }();
    return objects;
}

// Writes the document and reads every object back; the document text, or "" on a failure.
std::string WriteAndReadBack(std::array<BenchSettings, kObjects>& read)
{
    ZArchiveXML writer("");
    if (writer.SetContents("", false) != 0) return {};
    for (BenchSettings& object : Objects()) {
        if (writer.WriteObject("", object) != 0) return {};
    }
    std::string text = writer.GetContents();
    ZArchiveXML reader("");
    if (reader.SetContents(text, true) != 0) return {};
    for (BenchSettings& object : read) {
        if (reader.ReadObject("", object) != 0) return {};
    }
    return text;
}

const std::string& DocumentText()
{
    static const std::string text = [] {
        std::array<BenchSettings, kObjects> read;
        return WriteAndReadBack(read);
    }();
    return text;
}

// The anchor does the same job with pugixml alone: builds the same document (the same
// elements, attributes and number texts), saves it, parses the text and reads every field
// back into the objects, walking the fields in order and checking each one's name.
void AppendNumber(pugi::xml_node element, double value, bool integer)
{
    char buffer[32];
    const auto end = integer ? std::to_chars(buffer, buffer + sizeof buffer, int32_t(value)).ptr
                             : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15).ptr;
    element.append_child(pugi::node_pcdata).set_value(buffer, size_t(end - buffer));
}

struct StringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

bool PugiParseAndWalk(const std::string& text, std::array<BenchSettings, kObjects>& read);

std::string PugiWriteAndReadBack(std::array<BenchSettings, kObjects>& read)
{
    pugi::xml_document written;
    pugi::xml_node root = written.append_child("ZArchiveXML");
    root.append_attribute("version").set_value("2.0");
    int ref = 0;
    for (BenchSettings& object : Objects()) {
        pugi::xml_node element = root.append_child("SETTINGS");
        element.append_attribute("type").set_value(object.GetClassName());
        element.append_attribute("classID").set_value(object.GetClassID());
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
    written.save(text, "", pugi::format_indent | pugi::format_no_declaration);

    return PugiParseAndWalk(text.text, read) ? std::move(text.text) : std::string();
}

void BM_SettingsDocument_Ours(benchmark::State& state)
{
    std::array<BenchSettings, kObjects> read;
    if (!kRegistered || WriteAndReadBack(read).empty() || read[7].m_ints[4] != 7004) {
        return state.SkipWithError("the document does not read back");
    }
    for (auto _ : state) {
        std::string text = WriteAndReadBack(read);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations() * kObjects * (kFields + 1));
}

void BM_SettingsDocument_Anchor(benchmark::State& state)
{
    std::array<BenchSettings, kObjects> read;
    if (PugiWriteAndReadBack(read).empty() || read[7].m_ints[4] != 7004 || std::abs(read[7].m_doubles[5] - (7 + 5 / 7.0)) > 1e-9) {
        return state.SkipWithError("the document does not read back");
    }
    for (auto _ : state) {
        std::string text = PugiWriteAndReadBack(read);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations() * kObjects * (kFields + 1));
}

BENCHMARK(BM_SettingsDocument_Anchor);
BENCHMARK(BM_SettingsDocument_Ours);
VORN_RATIO_TARGET(SettingsDocument, "<=", 3.0);

// The stricter anchor: pugixml only parses our finished document and walks every field
// into the objects, while ours still writes the document and reads it back. Kept beside
// the like-for-like pair above so that the raw parser's floor stays in view.
bool PugiParseAndWalk(const std::string& text, std::array<BenchSettings, kObjects>& read)
{
    pugi::xml_document document;
    if (!document.load_buffer(text.data(), text.size())) return false;
    auto object = read.begin();
    for (pugi::xml_node element : document.first_child().children("SETTINGS")) {
        if (object == read.end()) return false;
        int i = 0;
        for (pugi::xml_node field : element.children()) {
            if (i >= kFields || BenchSettings::FieldName(i) != field.name()) return false;
            const char* value = field.child_value();
            const char* end = value + std::strlen(value);
            switch (i % 4) {
            case 0: std::from_chars(value, end, object->m_ints[size_t(i)]); break;
            case 1: std::from_chars(value, end, object->m_doubles[size_t(i)]); break;
            case 2: benchmark::DoNotOptimize(*value == 't'); break;
            default: object->m_text = value; break;
            }
            ++i;
        }
        ++object;
    }
    return object == read.end();
}

void BM_SettingsParseWalk_Ours(benchmark::State& state)
{
    BM_SettingsDocument_Ours(state);
}

void BM_SettingsParseWalk_Anchor(benchmark::State& state)
{
    std::array<BenchSettings, kObjects> read;
    const std::string& text = DocumentText();
    if (!PugiParseAndWalk(text, read) || read[7].m_ints[4] != 7004) {
        return state.SkipWithError("the document does not read back");
    }
    for (auto _ : state) benchmark::DoNotOptimize(PugiParseAndWalk(text, read));
    state.SetItemsProcessed(state.iterations() * kObjects * (kFields + 1));
}

BENCHMARK(BM_SettingsParseWalk_Anchor);
BENCHMARK(BM_SettingsParseWalk_Ours);
VORN_RATIO_TARGET(SettingsParseWalk, "<=", 3.0);

// Enciphering a settings document to its hexadecimal text, as Close does.
void BM_BlowfishEncipher(benchmark::State& state)
{
    const std::string& document = DocumentText();
    const BlowfishCipher cipher(ZArchive::DefaultKey());
    std::string check = document;
    if (!cipher.Encrypt(check, kBlowfishModeEcb) || !cipher.Decrypt(check, kBlowfishModeEcb) || check != document) {
        return state.SkipWithError("round trip differs");
    }
    for (auto _ : state) {
        std::string text = document;
        cipher.Encrypt(text, kBlowfishModeEcb);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document.size()));

    static const bool reported = [&] {
        const auto start = std::chrono::steady_clock::now();
        size_t bytes = 0;
        while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(200)) {
            std::string text = document;
            cipher.Encrypt(text, kBlowfishModeEcb);
            benchmark::DoNotOptimize(text);
            bytes += document.size();
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        vornbench::ReportFigure("BlowfishEncipher_MBps", double(bytes) / seconds / 1e6, ">=", 20);
        return true;
    }();
    (void)reported;
}

BENCHMARK(BM_BlowfishEncipher);

}  // namespace

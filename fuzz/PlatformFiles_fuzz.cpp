// The platform's two small files: the component table (class identifier and
// library, one a line) and the key store that stands in for the registry (an
// XML file of keys and values). Input: one byte whose low bit picks the file
// (0 table, 1 key store), then the file.
//
// Checks: a table read from its file answers as the same text parsed, and
// every identifier finds the library of its first line, in any case; the
// store's keys that read (every name the file holds, as a top key and below
// the first one found) keep their values byte for byte when another value is
// set and the file written anew, the new value reads back, and a key exported
// to a file of its own reads back with the same values.

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/ComponentTable.h"
#include "platform/KeyStore.h"

namespace {

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

std::string SwappedCase(std::string text)
{
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        c = static_cast<char>(std::islower(byte) ? std::toupper(byte) : std::tolower(byte));
    }
    return text;
}

void CheckComponentTable(const std::string& text)
{
    const std::string path = fuzzsupport::Scratch() / "components.txt";
    fuzzsupport::WriteFile(path, text);
    ComponentTable parsed;
    const int parseResult = parsed.Parse(text);
    ComponentTable loaded;
    const int loadResult = loaded.Load(path);
    FUZZ_CHECK(loadResult == (text.size() > ComponentTable::kMaxTableBytes ? EFBIG : parseResult));
    if (parseResult != 0) return;

    // The table's lines as the format describes them.
    std::vector<std::pair<std::string, std::string>> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = Trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#') continue;
        const size_t gap = line.find_first_of(" \t");
        FUZZ_CHECK(gap != std::string::npos);
        lines.emplace_back(line.substr(0, gap), Trimmed(line.substr(gap)));
    }
    for (const auto& [id, library] : lines) {
        std::string first;
        for (const auto& [otherId, otherLibrary] : lines) {
            if (SameIgnoringCase(otherId, id)) {
                first = otherLibrary;
                break;
            }
        }
        FUZZ_CHECK(!first.empty());
        FUZZ_CHECK(parsed.Find(id) == first);
        FUZZ_CHECK(parsed.Find(SwappedCase(id)) == first);
        if (loadResult == 0) FUZZ_CHECK(loaded.Find(id) == first);
    }
}

bool SameValues(const std::vector<KeyStore::NamedValue>& a, const std::vector<KeyStore::NamedValue>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].first != b[i].first || a[i].second.type != b[i].second.type ||
            a[i].second.data != b[i].second.data) {
            return false;
        }
    }
    return true;
}

// Every name="..." of the text, a few at most: the keys to try.
std::vector<std::string> CandidateNames(const std::string& text)
{
    std::vector<std::string> names;
    for (size_t at = text.find("name=\""); at != std::string::npos && names.size() < 6;
         at = text.find("name=\"", at + 1)) {
        const size_t end = text.find('"', at + 6);
        if (end == std::string::npos) break;
        const std::string name = text.substr(at + 6, end - at - 6);
        if (!name.empty() && name.find('\\') == std::string::npos) names.push_back(name);
    }
    return names;
}

void CheckKeyStore(const std::string& text)
{
    const std::string path = fuzzsupport::Scratch() / "keys.xml";
    const std::string exported = fuzzsupport::Scratch() / "exported.xml";
    fuzzsupport::WriteFile(path, text);
    KeyStore store(path);

    // The keys that read, with their values.
    std::vector<std::pair<std::string, std::vector<KeyStore::NamedValue>>> keys;
    const std::vector<std::string> names = CandidateNames(text);
    for (const std::string& name : names) {
        std::vector<KeyStore::NamedValue> values;
        if (store.ListValues(name, values) != 0) continue;
        keys.emplace_back(name, values);
        std::vector<std::string> subkeys;
        FUZZ_CHECK(store.ListSubkeys(name, subkeys) == 0);
        for (size_t i = 0; i < subkeys.size() && i < 4; ++i) {
            if (subkeys[i].empty() || subkeys[i].find('\\') != std::string::npos) continue;
            const std::string below = name + "\\" + subkeys[i];
            if (store.ListValues(below, values) == 0) keys.emplace_back(below, values);
        }
    }
    if (keys.empty()) return;

    for (const auto& [key, values] : keys) {
        if (store.ExportKey(key, exported) != 0) continue;
        std::vector<KeyStore::NamedValue> read;
        FUZZ_CHECK(store.ReadExportedValues(exported, read) == 0);
        FUZZ_CHECK(SameValues(read, values));
    }

    const KeyStore::Value added{"binary", std::string("\0\x7f\r\n<&>\"\xa7", 10)};
    const std::string& firstKey = keys.front().first;
    if (store.SetValue(firstKey, "FuzzAddedValue", added) != 0) return;
    KeyStore::Value back;
    FUZZ_CHECK(store.GetValue(firstKey, "FuzzAddedValue", back) == 0);
    FUZZ_CHECK(back.type == added.type && back.data == added.data);
    for (const auto& [key, values] : keys) {
        std::vector<KeyStore::NamedValue> now;
        FUZZ_CHECK(store.ListValues(key, now) == 0);
        // The added value is new to the first key unless a value of that name
        // was there already.
        std::vector<KeyStore::NamedValue> expected = values;
        bool replaced = false;
        for (KeyStore::NamedValue& value : expected) {
            if (key == firstKey && SameIgnoringCase(value.first, "FuzzAddedValue") && !replaced) {
                value.second = added;
                replaced = true;
            }
        }
        if (key == firstKey && !replaced) expected.emplace_back("FuzzAddedValue", added);
        if (key != firstKey && SameIgnoringCase(key, firstKey)) continue;
        FUZZ_CHECK(SameValues(now, expected));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RegisterLibraries();
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if ((data[0] & 1) == 0) {
        CheckComponentTable(text);
    } else {
        CheckKeyStore(text);
    }
    return 0;
}

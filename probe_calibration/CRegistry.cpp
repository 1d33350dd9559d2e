/*
 * Keeps typed values as text under one key of a KeyStore. A Value overload turns its type into
 * text for SetValue, or takes text from GetValue and converts it; both ask m_open and address the
 * store by the path GetKeyPath builds from m_root and m_subkey. CreateKey sets these three, so it
 * comes before any value access. Conversions work on locals, so a failed read leaves the caller's
 * value as it was. The static copy functions use no key object and take full paths, root name
 * included.
 */
#include "probe_calibration/CRegistry.h"

#include <strings.h>

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>

#include "core/LeadingNumber.h"
#include "core/NumberText.h"
#include "core/Status.h"
#include "platform/KeyStore.h"

namespace {

// Written with each value and demanded by GetValue, so a "dword" value is refused even when its
// data would convert.
constexpr const char* kText = "sz";

const char* RootName(RegistryRoot root)
{
    return root == RegistryRoot::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

// Numbers in printf's form, in any locale.
std::string Fixed(double value)
{
    // Six decimals: 0.0000001 is stored as zero. Arrays of doubles go through Scientific instead,
    // which keeps small values.
    return FixedText(value, 6);
}

// Ten digits after the point, so 1.5 becomes "1.5000000000e+00".
std::string Scientific(double value)
{
    char buffer[64];
    // The longest result has 18 characters (sign, eleven digits, point and a three-digit
    // exponent), well within the buffer. std::to_chars writes no terminating null, so the end
    // comes from result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 10);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string();
}

// The number at the start of text (after blanks, at most one sign), as scanf
// reads it; false when none is there or it does not fit T.
template <class T>
bool Leading(const std::string& text, T& value)
{
    if constexpr (std::is_integral_v<T>) {
        int64_t read = 0;
        // Read wide first and then checked against T, so 40000 is refused for an int16_t instead
        // of wrapping. Text after the number is ignored: "12px" gives 12.
        if (ReadLeadingNumber(text, read) == 0 || !std::in_range<T>(read)) return false;
        value = static_cast<T>(read);
    } else {
        T read{};
        bool outOfRange = false;
        if (ReadLeadingNumber(text, read, &outOfRange) == 0 || outOfRange) return false;
        value = read;
    }
    return true;
}

// The six numbers of a date and time, "day/month/year hour:minute:second",
// as the scanf form "%d%*c%d%*c%d%*c%d%*c%d%*c%d" reads them: any one
// character between two numbers. A number beyond an int is refused rather
// than wrapped (2147483648 is not -2147483648), so the year's "- 1900"
// cannot overflow.
bool ReadDateFields(std::string_view text, int32_t (&fields)[6])
{
    size_t at = 0;
    for (int i = 0; i < 6; ++i) {
        // Steps over the one separator before every number but the first. In "5/3/2008 14:7" at is
        // 13, the text's size, after the 7, so the sixth number is refused here. With a ':' added,
        // at becomes 14, still a valid start for substr, and the empty rest gives no number.
        if (i > 0 && at++ >= text.size()) return false;
        const size_t taken = ReadLeadingNumber(text.substr(at), INT32_MIN, INT32_MAX, fields[i]);
        if (taken == 0) return false;
        at += taken;
    }
    return true;
}

// The separator ends a part rather than dividing two: "1;2;" and "1;2" both give two parts, "1;;2"
// gives an empty one in the middle, and empty text gives none.
std::vector<std::string> SplitAt(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) end = text.size();
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Every number gets its ';', the last one too. An empty vector becomes empty text, which
// ReadNumbers turns back into an empty vector.
template <class T, class Format>
std::string JoinNumbers(const std::vector<T>& values, Format format)
{
    std::string text;
    for (const T& value : values) text += format(value) + ";";
    return text;
}

// All or nothing: one part without a number, such as the empty one in "1;;2", fails the whole
// read, and values is replaced only after the last part converted.
template <class T>
bool ReadNumbers(const std::string& text, std::vector<T>& values)
{
    std::vector<T> read;
    for (const std::string& part : SplitAt(text, ';')) {
        T value{};
        if (!Leading(part, value)) return false;
        read.push_back(value);
    }
    values = std::move(read);
    return true;
}

}  // namespace

CRegistry::CRegistry(KeyStore& store, const std::string& subkey) : CRegistry(store, RegistryRoot::LocalMachine, subkey) {}

CRegistry::CRegistry(KeyStore& store, RegistryRoot root, const std::string& subkey) : m_store(store)
{
    BestEffort(CreateKey(root, subkey));   // IsOpen tells whether it worked
}

CRegistry CRegistry::ForProgram(KeyStore& store, const std::string& applicationKey, const std::string& programPath)
{
    // Takes both kinds of slash. Without one, find_last_of gives npos, and npos + 1 wraps to 0,
    // which keeps the whole text.
    std::string program = programPath.substr(programPath.find_last_of("/\\") + 1);
    // Only the last extension goes: "a.b.exe" becomes "a.b".
    if (const size_t dot = program.find_last_of('.'); dot != std::string::npos) program.erase(dot);
    return CRegistry(store, RegistryRoot::CurrentUser,
                     "Software\\" + (applicationKey.empty() ? std::string("Halvec") : applicationKey) + "\\" + program);
}

// May be called again to move the object to another key. Root and subkey are replaced even when
// the store refuses; m_open then keeps the value functions from using them.
bool CRegistry::CreateKey(RegistryRoot root, const std::string& subkey)
{
    m_root = root;
    // GetKeyPath puts its own backslash after the root, so one kept here would double it.
    m_subkey = !subkey.empty() && subkey[0] == '\\' ? subkey.substr(1) : subkey;
    m_open = m_store.CreateKey(GetKeyPath()) == 0;
    return m_open;
}

std::string CRegistry::GetKeyPath() const
{
    return std::string(RootName(m_root)) + (m_subkey.empty() ? "" : "\\" + m_subkey);
}

// Does not ask m_open, so a closed key can be deleted too, and leaves m_open unchanged.
bool CRegistry::Delete()
{
    return m_store.DeleteKey(GetKeyPath()) == 0;
}

bool CRegistry::GetValue(const std::string& name, std::string& text)
{
    KeyStore::Value value;
    if (!m_open || m_store.GetValue(GetKeyPath(), name, value) != 0 || value.type != kText) return false;
    text = std::move(value.data);
    return true;
}

bool CRegistry::SetValue(const std::string& name, const std::string& text)
{
    return m_open && m_store.SetValue(GetKeyPath(), name, {kText, text}) == 0;
}

// Zero also stands for a closed key or a failed listing.
int CRegistry::GetValueCount()
{
    std::vector<KeyStore::NamedValue> values;
    return m_open && m_store.ListValues(GetKeyPath(), values) == 0 ? static_cast<int>(values.size()) : 0;
}

bool CRegistry::GetValueName(int index, std::string& name)
{
    // Listed afresh on each call, so an index is good only while the key's values stay the same.
    std::vector<KeyStore::NamedValue> values;
    if (!m_open || m_store.ListValues(GetKeyPath(), values) != 0) return false;
    if (index < 0 || index >= static_cast<int>(values.size())) return false;
    name = values[static_cast<size_t>(index)].first;
    return true;
}

// Stored as signed numbers, 4294967295 as "-1". Reading goes through int32_t and converts back, so
// an array text holding "4294967295" is refused.
bool CRegistry::Value(const std::string& name, std::vector<uint32_t>& value, bool read)
{
    if (!read) return SetValue(name, JoinNumbers(value, [](uint32_t v) { return std::to_string(static_cast<int32_t>(v)); }));
    std::string text;
    std::vector<int32_t> signedValues;
    if (!GetValue(name, text) || !ReadNumbers(text, signedValues)) return false;
    value.assign(signedValues.begin(), signedValues.end());
    return true;
}

bool CRegistry::Value(const std::string& name, std::vector<double>& value, bool read)
{
    if (!read) return SetValue(name, JoinNumbers(value, Scientific));
    std::string text;
    return GetValue(name, text) && ReadNumbers(text, value);
}

bool CRegistry::Value(const std::string& name, std::vector<float>& value, bool read)
{
    if (!read) return SetValue(name, JoinNumbers(value, [](float v) { return Fixed(v); }));
    std::string text;
    return GetValue(name, text) && ReadNumbers(text, value);
}

bool CRegistry::Value(const std::string& name, std::vector<int32_t>& value, bool read)
{
    if (!read) return SetValue(name, JoinNumbers(value, [](int32_t v) { return std::to_string(v); }));
    std::string text;
    return GetValue(name, text) && ReadNumbers(text, value);
}

bool CRegistry::Value(const std::string& name, std::vector<std::string>& value, bool read)
{
    if (!read) {
        std::string text;
        // A line break ends each entry, so empty entries survive, but an entry holding a line
        // break comes back as two.
        for (const std::string& entry : value) text += entry + "\n";
        return SetValue(name, text);
    }
    std::string text;
    if (!GetValue(name, text)) return false;
    value = SplitAt(text, '\n');
    return true;
}

bool CRegistry::Value(const std::string& name, std::tm& value, bool read)
{
    if (!read) {
        // Six numbers of at most 11 characters and five separators make 71, so the text is never
        // cut.
        char text[128];
        // Widened: a structure's month or year may lie at the end of an int.
        std::snprintf(text, sizeof text, "%d/%lld/%lld %d:%d:%d", value.tm_mday, value.tm_mon + 1LL,
                      value.tm_year + 1900LL, value.tm_hour, value.tm_min, value.tm_sec);
        return SetValue(name, text);
    }
    std::string text;
    int32_t fields[6] = {};   // day, month, year, hour, minute, second
    if (!GetValue(name, text) || !ReadDateFields(text, fields)) return false;
    // Subtracted in 64 bits: a month of -2147483648 gives -2147483649, which the range check can
    // then refuse.
    const int64_t month = fields[1] - 1LL;
    const int64_t year = fields[2] - 1900LL;
    if (!std::in_range<int>(month) || !std::in_range<int>(year)) return false;
    std::tm time{};
    time.tm_mday = fields[0];
    time.tm_mon = static_cast<int>(month);
    time.tm_year = static_cast<int>(year);
    time.tm_hour = fields[3];
    time.tm_min = fields[4];
    time.tm_sec = fields[5];
    time.tm_isdst = -1;   // daylight saving as the system has it then
    // mktime also normalizes: 31/2/2007 comes back as 3 March, with the weekday and day of the
    // year filled in.
    if (std::mktime(&time) == static_cast<std::time_t>(-1)) return false;
    value = time;
    return true;
}

bool CRegistry::Value(const std::string& name, std::string& value, bool read)
{
    return read ? GetValue(name, value) : SetValue(name, value);
}

bool CRegistry::Value(const std::string& name, double& value, bool read)
{
    if (!read) return SetValue(name, Fixed(value));
    std::string text;
    return GetValue(name, text) && Leading(text, value);
}

bool CRegistry::Value(const std::string& name, float& value, bool read)
{
    if (!read) return SetValue(name, Fixed(value));
    std::string text;
    return GetValue(name, text) && Leading(text, value);
}

bool CRegistry::Value(const std::string& name, uint32_t& value, bool read)
{
    if (!read) return SetValue(name, std::to_string(static_cast<int32_t>(value)));
    std::string text;
    // Read in 64 bits so that the signed form and the plain one both work: "-294967296" and
    // "4000000000" each give 4000000000.
    int64_t wide = 0;
    if (!GetValue(name, text) || !Leading(text, wide)) return false;
    value = static_cast<uint32_t>(wide);
    return true;
}

bool CRegistry::Value(const std::string& name, int32_t& value, bool read)
{
    if (!read) return SetValue(name, std::to_string(value));
    std::string text;
    return GetValue(name, text) && Leading(text, value);
}

bool CRegistry::Value(const std::string& name, int16_t& value, bool read)
{
    if (!read) return SetValue(name, std::to_string(value));
    std::string text;
    return GetValue(name, text) && Leading(text, value);
}

bool CRegistry::Value(const std::string& name, bool& value, bool read)
{
    if (!read) return SetValue(name, value ? "true" : "false");
    std::string text;
    if (!GetValue(name, text)) return false;
    // Any other text, such as "1" or "yes", reads as false and still counts as a successful read.
    value = ::strcasecmp(text.c_str(), "true") == 0;
    return true;
}

bool CRegistry::Export(const std::string& path)
{
    return m_open && m_store.ExportKey(GetKeyPath(), path) == 0;
}

// Values keep the type they have in the file, text or not. Those of the key that the file does not
// name stay.
bool CRegistry::Import(const std::string& path)
{
    std::vector<KeyStore::NamedValue> values;
    if (!m_open || m_store.ReadExportedValues(path, values) != 0) return false;
    bool ok = true;
    // The write stands before "&& ok" so that it runs even after an earlier one failed; the other
    // way round, the first failure would skip the rest.
    for (const KeyStore::NamedValue& value : values) ok = m_store.SetValue(GetKeyPath(), value.first, value.second) == 0 && ok;
    return ok;
}

bool CRegistry::CopyValues(KeyStore& store, const std::string& source, const std::string& target)
{
    std::vector<KeyStore::NamedValue> values;
    // The source is listed first, so one that cannot be listed leaves no target created.
    if (store.ListValues(source, values) != 0 || store.CreateKey(target) != 0) return false;
    bool ok = true;
    for (const KeyStore::NamedValue& value : values) ok = store.SetValue(target, value.first, value.second) == 0 && ok;
    return ok;
}

// The backslash added to source in the test limits it to real subkeys: "X\A" may be copied to
// "X\AB" but not to "X\A\B".
bool CRegistry::CopyRecursively(KeyStore& store, const std::string& source, const std::string& target)
{
    // A copy into its own subtree would never end.
    if (target.size() > source.size() && target.compare(0, source.size() + 1, source + "\\") == 0) return false;
    bool ok = CopyValues(store, source, target);
    std::vector<std::string> subkeys;
    // Without the list of subkeys this branch ends here, but the caller still goes on to its
    // siblings.
    if (store.ListSubkeys(source, subkeys) != 0) return false;
    for (const std::string& subkey : subkeys)
        ok = CopyRecursively(store, source + "\\" + subkey, target + "\\" + subkey) && ok;
    return ok;
}

/*
 * Fills script-written printf layouts and reads numbers, independent of the user's locale. The
 * Format functions do not check their layout, so CheckLayout must have accepted it for the same
 * kind and number of values.
 */
#include "command/protocol/internal/ScriptFormat.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <vector>

#include "core/LeadingNumber.h"

namespace script_format {

namespace {

// Switches the calling thread to the C locale while it lives.
class CLocaleScope {
public:
    // uselocale affects only the calling thread and returns the locale to restore.
    CLocaleScope() : m_previous(uselocale(CLocale())) {}
    ~CLocaleScope() { uselocale(m_previous); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    static locale_t CLocale()
    {
        // Made once and kept for the whole run; if that fails, the global locale serves instead.
        static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        return c != static_cast<locale_t>(nullptr) ? c : LC_GLOBAL_LOCALE;
    }
    locale_t m_previous;
};

constexpr int kMaxLayoutField = 1999;

// Without digits it succeeds and leaves i alone. Testing after each digit stops at 2000, long
// before the int could overflow.
bool ReadLayoutNumber(const std::string& layout, size_t& i)
{
    int value = 0;
    while (i < layout.size() && layout[i] >= '0' && layout[i] <= '9') {
        value = value * 10 + (layout[i] - '0');
        if (value > kMaxLayoutField) return false;
        ++i;
    }
    return true;
}

// An 'l' changes nothing for a double but would make printf expect another argument type for text
// and integers. strchr also finds the closing NUL, so the letter must not be NUL.
bool SuitsKind(char letter, bool longModifier, LayoutKind kind)
{
    switch (kind) {
    case LayoutKind::kDouble: return std::strchr("fFeEgGaA", letter) != nullptr;
    case LayoutKind::kText: return !longModifier && letter == 's';
    case LayoutKind::kInteger: return !longModifier && std::strchr("diouxXc", letter) != nullptr;
    }
    return false;
}

template <class... Values>
std::string Fill(const std::string& layout, size_t maxChars, Values... values)
{
    CLocaleScope locale;
    std::vector<char> buffer(maxChars + 1);
    const int written = std::snprintf(buffer.data(), buffer.size(), layout.c_str(), values...);
    if (written <= 0) return std::string();
    // snprintf returns the uncut length: "abcde" with maxChars 3 gives 5, while the buffer holds
    // "abc" and its terminator.
    return std::string(buffer.data(), std::min(static_cast<size_t>(written), maxChars));
}

}  // namespace

// "%5.2f%%" counts as one conversion: width 5, precision 2, letter f, then a plain percent sign. A
// '*', '$' or 'n' is refused because it ends up where a letter of the kind must stand.
bool CheckLayout(const std::string& layout, LayoutKind kind, int conversions)
{
    if (layout.find('\0') != std::string::npos) return false;
    int found = 0;
    for (size_t i = 0; i < layout.size(); ++i) {
        if (layout[i] != '%') continue;
        ++i;
        if (i < layout.size() && layout[i] == '%') continue;
        while (i < layout.size() && std::strchr("-+ #0", layout[i]) != nullptr) ++i;
        if (!ReadLayoutNumber(layout, i)) return false;
        if (i < layout.size() && layout[i] == '.') {
            ++i;
            if (!ReadLayoutNumber(layout, i)) return false;
        }
        bool longModifier = false;
        if (i < layout.size() && layout[i] == 'l') {
            longModifier = true;
            ++i;
        }
        if (i >= layout.size() || !SuitsKind(layout[i], longModifier, kind)) return false;
        ++found;
    }
    return found == conversions;
}

std::string FormatDoubles(const std::string& layout, double x, double y, double z, size_t maxChars)
{
    return Fill(layout, maxChars, x, y, z);
}

std::string FormatDouble(const std::string& layout, double value, size_t maxChars)
{
    return Fill(layout, maxChars, value);
}

std::string FormatText(const std::string& layout, const std::string& text, size_t maxChars)
{
    // The text ends at its first NUL, if it holds one.
    return Fill(layout, maxChars, text.c_str());
}

std::string FormatInteger(const std::string& layout, int value, size_t maxChars)
{
    return Fill(layout, maxChars, value);
}

double ParseNumber(const std::string& text)
{
    double value = 0.0;
    return ReadLeadingNumber(text, value) != 0 ? value : 0.0;
}

}  // namespace script_format

/*
 * Appends escaped text and formatted numbers to the end of a string the caller owns, leaving what
 * already stands in it. The text, attribute and peer forms share one escaping template, whose flag
 * decides at compile time whether quotation marks are replaced. The number functions treat NaN
 * first, to keep its sign, and then convert without regard to the locale. Apart from a constant
 * table nothing is shared between calls, so they may come in any order.
 */
#include "setup_model/internal/XmlText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/NumberText.h"

namespace setup_text {
namespace {

// Bytes that need an entity: 1 in element content and attributes, 2 in
// attributes only.
constexpr auto kSpecial = [] {
    // One entry for each byte value. Lookups cast to uint8_t first, since a plain char may be
    // signed and a byte such as 0xE4 would then give a negative index.
    std::array<uint8_t, 256> table{};
    table[static_cast<uint8_t>('&')] = 1;
    table[static_cast<uint8_t>('<')] = 1;
    table[static_cast<uint8_t>('>')] = 1;
    table[static_cast<uint8_t>('"')] = 2;
    return table;
}();

template <bool kAttribute>
void AppendEscaped(std::string& out, std::string_view text)
{
    // Mask 3 matches both classes in the table, mask 1 only the first, so a quotation mark in
    // element content does not end the quick scan.
    constexpr uint8_t kMask = kAttribute ? 3 : 1;
    size_t first = 0;
    while (first < text.size() && (kSpecial[static_cast<uint8_t>(text[first])] & kMask) == 0) ++first;
    if (first == text.size()) {   // the common case: nothing to escape
        out.append(text);
        return;
    }
    // The run starts at 0, not at first, so the clean beginning goes out with the first entity.
    // For "a&b" the loop appends "a" and "&amp;", sets start to 2, and the "b" follows after the
    // loop.
    size_t start = 0;
    for (size_t i = first; i < text.size(); ++i) {
        const char* entity = nullptr;
        switch (text[i]) {
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '"':
            if (kAttribute) entity = "&quot;";
            break;
        default: break;
        }
        if (entity == nullptr) continue;
        out.append(text.data() + start, i - start);
        out.append(entity);
        start = i + 1;
    }
    out.append(text.data() + start, text.size() - start);
}

}  // namespace

void AppendText(std::string& out, std::string_view text)
{
    AppendEscaped<false>(out, text);
}

void AppendAttribute(std::string& out, std::string_view text)
{
    AppendEscaped<true>(out, text);
}

void AppendPeerText(std::string& out, std::string_view text)
{
    // The text is escaped in pieces between line-end characters, and the references are added
    // outside the escaping, which would otherwise turn their "&" into "&amp;". "a", CR, LF, "b"
    // becomes "a&#13;&#10;b".
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        AppendEscaped<false>(out, text.substr(start, i - start));
        out.append(text[i] == '\r' ? "&#13;" : "&#10;");
        start = i + 1;
    }
    AppendEscaped<false>(out, text.substr(start));
}

void AppendOpeningWithId(std::string& out, std::string_view tag, std::string_view id)
{
    // The tag is written as it is and must already be a valid element name; only the id is
    // escaped.
    out += '<';
    out += tag;
    out += " id=\"";
    AppendAttribute(out, id);
    out += "\">\n";
}

void AppendLabelBlock(std::string& out, std::string_view label)
{
    if (label.empty()) return;
    out += "<Label>\n";
    AppendText(out, label);
    out += "\n</Label>\n";
}

void AppendInt(std::string& out, int32_t value)
{
    out += std::to_string(value);
}

void AppendFixed(std::string& out, double value, int digits)
{
    // The C library writes "nan", "-nan", "inf" and "-inf"; to_chars agrees
    // except that it drops the sign of a negative NaN.
    if (std::isnan(value)) {
        out.append(std::signbit(value) ? "-nan" : "nan");
        return;
    }
    AppendFixedText(out, value, digits);
}

void AppendGeneral(std::string& out, double value)
{
    if (std::isnan(value)) {
        out.append(std::signbit(value) ? "-nan" : "nan");
        return;
    }
    char buffer[32];   // six significant digits, a sign, a point and an exponent
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    if (result.ec == std::errc()) out.append(buffer, result.ptr);
}

void AppendGeneral(std::string& out, double value, size_t width)
{
    // The number is formatted apart first because its length decides the padding. The comparison
    // guards the unsigned subtraction, which would wrap round for a text longer than width.
    std::string text;
    AppendGeneral(text, value);
    if (text.size() < width) out.append(width - text.size(), ' ');
    out += text;
}

// Returns string literals, so the result is never null and stays valid for the whole run.
const char* DataTypeWord(int64_t valueType, bool timeWord)
{
    switch (valueType) {
    case 1: return "1D";
    case 2: return "3D";
    case 3: return "6D";
    case 4: return timeWord ? "time" : "";
    default: return "";
    }
}

}  // namespace setup_text

#include "core/NumberText.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <system_error>

namespace {

// A sign, 309 digits before the point (DBL_MAX is about 1.8e308), the point.
constexpr size_t kMostFixedCharsBeforeDecimals = 1 + 309 + 1;

}  // namespace

std::string FixedText(double value, int decimals)
{
    std::string text;
    AppendFixedText(text, value, decimals);
    return text;
}

void AppendFixedText(std::string& out, double value, int decimals)
{
    if (decimals < 0) decimals = 0;
    // Nearly every number fits a line on the stack; only a huge one (or one
    // asked for with a great many decimals) needs the room of the widest.
    char line[64];
    const auto shortResult = std::to_chars(line, line + sizeof line, value, std::chars_format::fixed, decimals);
    if (shortResult.ec == std::errc()) {
        out.append(line, shortResult.ptr);
        return;
    }
    std::string text(kMostFixedCharsBeforeDecimals + static_cast<size_t>(decimals), '\0');
    const auto result =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
    // The buffer holds the widest double; a failure would be our own miscount.
    if (result.ec != std::errc()) return;
    out.append(text.data(), result.ptr);
}

std::string PrintfText(const char* layout, ...)
{
    va_list arguments;
    va_start(arguments, layout);
    std::string text = PrintfTextList(layout, arguments);
    va_end(arguments);
    return text;
}

std::string PrintfTextList(const char* layout, va_list arguments)
{
    va_list again;
    va_copy(again, arguments);
    // Nearly every text fits a line on the stack and is formatted once; a
    // longer one is measured by that pass and formatted again at its length.
    char line[256];
    const int length = std::vsnprintf(line, sizeof line, layout, arguments);
    std::string text;
    if (length > 0 && static_cast<size_t>(length) < sizeof line) {
        text.assign(line, static_cast<size_t>(length));
    } else if (length > 0) {
        text.resize(static_cast<size_t>(length) + 1);
        const int written = std::vsnprintf(text.data(), text.size(), layout, again);
        text.resize(written == length ? static_cast<size_t>(length) : 0);
    }
    va_end(again);
    return text;
}

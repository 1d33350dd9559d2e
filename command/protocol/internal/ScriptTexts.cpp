#include "command/protocol/internal/ScriptTexts.h"

#include <cstdarg>

#include "core/NumberText.h"

namespace script_texts {

std::string Format(const char* layout, ...)
{
    va_list arguments;
    va_start(arguments, layout);
    std::string text = PrintfTextList(layout, arguments);
    va_end(arguments);
    return text;
}

std::string UnknownVariable(const std::string& name)
{
    // Put together rather than replaced in place: the optimiser of GCC 12
    // takes an in-place replace for an overlapping copy and warns.
    const std::string text = kUnknownVariable;
    const size_t at = text.find("%1");
    if (at == std::string::npos) return text;
    return text.substr(0, at) + name + text.substr(at + 2);
}

}  // namespace script_texts

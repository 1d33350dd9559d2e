/*
 * Expands a printf template and its variable arguments into one id string through PrintfTextList.
 */
#include "setup_builder/internal/BuilderIds.h"

#include <cstdarg>

#include "core/NumberText.h"

std::string BuilderId(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string id = PrintfTextList(format, arguments);
    va_end(arguments);
    return id;
}

#include "setup_builder/internal/BuilderIds.h"

#include <cstdarg>
#include <cstdio>

std::string BuilderId(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    std::string id;
    if (length > 0) {
        id.resize(static_cast<size_t>(length));
        std::vsnprintf(id.data(), id.size() + 1, format, again);
    }
    va_end(again);
    return id;
}

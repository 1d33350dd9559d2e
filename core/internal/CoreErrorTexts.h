#pragma once
// The error-text tables of core's files, each defined beside the code that
// raises its errors. A new file of core with codes of its own adds its table
// here and in AddCoreErrorTexts.

#include <span>

#include "core/ZErrorMap.h"

std::span<const ErrorText> ErrorMapErrorTexts();
std::span<const ErrorText> ErrorHandlerErrorTexts();
std::span<const ErrorText> AnyObjectErrorTexts();
std::span<const ErrorText> LoggerErrorTexts();
std::span<const ErrorText> ThreadErrorTexts();

// Adds every table above; the map calls it once, when it is built.
void AddCoreErrorTexts(ZErrorMap& map);

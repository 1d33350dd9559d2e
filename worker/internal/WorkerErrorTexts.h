#pragma once
// The error-text tables of the worker's files that RegisterWorkerLibrary
// reaches; each is defined beside the code that raises the errors.

#include <span>

#include "core/ZErrorMap.h"

std::span<const ErrorText> HardwareDescriptionErrorTexts();

#pragma once
// The error-text tables of the matrix text archive; AddValueErrorTexts puts them
// into the error map (the archive library's registration calls it).

#include <span>

#include "core/ZErrorMap.h"

std::span<const ErrorText> MatrixTextErrorTexts();

void AddValueErrorTexts();

#pragma once
// The error-text tables of the measured values, their wire encoding, FIFOs and
// channel groups, and the matrix text archive; AddValueErrorTexts puts them all
// into the error map; the archive library's registration is to call it.

#include <span>

#include "core/ZErrorMap.h"

std::span<const ErrorText> ValueErrorTexts();
std::span<const ErrorText> ValueEncodingErrorTexts();
std::span<const ErrorText> FifoErrorTexts();
std::span<const ErrorText> ChannelGroupErrorTexts();
std::span<const ErrorText> MatrixTextErrorTexts();

void AddValueErrorTexts();

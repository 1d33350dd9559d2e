#pragma once
// The error texts of the file handler (module 19). ZFileHandler.cpp adds them
// to the error map when the program starts; a list of all of core's tables
// may name this one too (adding twice is harmless).

#include <span>

#include "core/ZErrorMap.h"

std::span<const ErrorText> FileHandlerErrorTexts();

#pragma once
// The error-text tables of the network library, one per source file; the
// library's registration function adds them all to the error map.

#include <span>

#include "core/ZErrorMap.h"

std::span<const ErrorText> SocketErrorTexts();
std::span<const ErrorText> SocketTCPErrorTexts();
std::span<const ErrorText> SocketUDPErrorTexts();
std::span<const ErrorText> SocketLocalDGramErrorTexts();
std::span<const ErrorText> NetObjectErrorTexts();
std::span<const ErrorText> CodecErrorTexts();

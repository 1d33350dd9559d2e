#pragma once
// Base64 (the published alphabet, "=" padding) laid out as the logger's binary dumps store
// it, so that their readers find the lines they expect: the text starts with CR LF, a CR LF
// follows every 64 characters, and one follows a last group that holds padding.
//
//   EncodeBase64Lines("foobar")   // "\r\nZm9vYmFy"
//   EncodeBase64Lines("fo")       // "\r\nZm8=\r\n"

#include <string>
#include <string_view>

namespace archive_internal {

std::string EncodeBase64Lines(std::string_view bytes);

}  // namespace archive_internal

// Paths from settings files and peers: token lists, the path rules of the
// file handler and the resolution of relative settings paths.
//
// Checks: joined tokens split into the same tokens; normalising twice changes
// nothing; a file name with a separator, wildcard or control character is
// never valid; resolved and joined paths hold no "\".

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/ZFileHandler.h"
#include "core/ZPathTokenList.h"
#include "fuzz/FuzzSupport.h"

namespace {

std::vector<std::string> Tokens(const ZPathTokenList& list)
{
    std::vector<std::string> tokens;
    for (int i = 0; i < list.GetCount(); ++i) tokens.emplace_back(list.GetAt(i));
    return tokens;
}

bool HasForbiddenCharacter(const std::string& name, bool withSeparators)
{
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 && c != '\0') return true;
        if (std::strchr(withSeparators ? "/\\:?*\"<>|" : "?*\"<>|", c) != nullptr && c != '\0') return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    ZPathTokenList list;
    list.TokenizePath(text.c_str());
    std::string joined;
    if (list.GetCount() > 0) {
        FUZZ_CHECK(list.Join(joined, 0, list.GetCount() - 1));
        ZPathTokenList again;
        again.TokenizePath(joined.c_str());
        FUZZ_CHECK(Tokens(again) == Tokens(list));
    }
    ZPathTokenList pieces;
    pieces.TokenizeFilePath(text.c_str());
    pieces.Split(text.c_str(), ';');
    pieces.Tokenize(text.c_str(), " ,;");

    std::string normalised = text;
    FUZZ_CHECK(ZFileHandler::NormalisePath(normalised));
    std::string twice = normalised;
    FUZZ_CHECK(ZFileHandler::NormalisePath(twice));
    FUZZ_CHECK(twice == normalised);

    if (HasForbiddenCharacter(text, true)) FUZZ_CHECK(!ZFileHandler::IsValidFileName(text, true));
    if (HasForbiddenCharacter(text, false)) FUZZ_CHECK(!ZFileHandler::IsValidFileName(text, false));

    std::string directory;
    (void)ZFileHandler::GetDirectoryOfPath(text, directory);
    const std::string inBase = ZFileHandler::JoinPath("/base", text);
    FUZZ_CHECK(ZFileHandler::IsAbsolutePath(inBase));
    FUZZ_CHECK(inBase.find('\\') == std::string::npos);
    FUZZ_CHECK(MakeAbsolutePath(text, "/base").find('\\') == std::string::npos);
    (void)ZFileHandler::MatchesWildcard(text, "*a*b?*");
    return 0;
}

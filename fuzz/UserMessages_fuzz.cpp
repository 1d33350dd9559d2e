// The user-message table ("root;detail;message" lines of ErrorMap.csv) and
// the error tree it is applied to. Input: the table, then a zero byte, then
// an encoded error tree (code, 0xA7, text, ...).
//
// Checks: the table written out and loaded again writes the same file; the
// message shown ends with the tree's codes from the deepest to the root.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/ZErrorHandler.h"
#include "fuzz/FuzzSupport.h"

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RegisterLibraries();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t zero = input.find('\0');
    const std::string table = input.substr(0, zero);
    const std::string tree = zero == std::string::npos ? std::string() : input.substr(zero + 1);

    // The program folder is <scratch>/bin; the configuration that could name
    // another table would lie in <scratch>/settings, which stays empty.
    const std::string programDirectory = fuzzsupport::Scratch() / "bin";
    std::filesystem::create_directories(programDirectory);
    const std::string tablePath = programDirectory + "/ErrorMap.csv";
    fuzzsupport::WriteFile(tablePath, table);

    ZErrorHandler handler;
    FUZZ_CHECK(handler.LoadUserMessages(programDirectory));
    handler.DecodeFromString(tree);
    const std::string shown = handler.GetUserMessage(-1);
    (void)handler.GetUserMessage(40);
    if (handler.GetErrorCount() > 0) {
        FUZZ_CHECK(shown.ends_with("Error Codes: " + handler.GetWrappedErrorCodeList(-1)));
    }

    FUZZ_CHECK(handler.WriteUserMessageFile(tablePath));
    const std::string written = ReadFile(tablePath);
    ZErrorHandler reloaded;
    FUZZ_CHECK(reloaded.LoadUserMessages(programDirectory));
    FUZZ_CHECK(reloaded.WriteUserMessageFile(tablePath));
    FUZZ_CHECK(ReadFile(tablePath) == written);
    return 0;
}

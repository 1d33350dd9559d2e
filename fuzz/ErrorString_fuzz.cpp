// Error trees as they travel in wire messages: code, 0xA7, text, for every
// entry from the root on.
//
// Checks: a decoded tree encodes to a text that decodes to the same tree;
// the wrapped code list is the code list reversed, with line feeds only
// after a ':'; the user message ends with that list.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/ZErrorHandler.h"
#include "fuzz/FuzzSupport.h"

namespace {

std::string Reversed(const std::string& list)
{
    std::string reversed;
    size_t end = list.size();
    while (true) {
        const size_t colon = list.rfind(':', end == 0 ? 0 : end - 1);
        const size_t start = colon == std::string::npos || end == 0 ? 0 : colon + 1;
        if (!reversed.empty()) reversed += ':';
        reversed.append(list, start, end - start);
        if (start == 0) break;
        end = colon;
    }
    return reversed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RegisterLibraries();
    const std::string text(reinterpret_cast<const char*>(data), size);
    ZErrorHandler handler;
    handler.DecodeFromString(text);
    FUZZ_CHECK(handler.GetErrorCount() <= ZErrorHandler::kMaxEntries);

    const std::string encoded = handler.EncodeToString();
    ZErrorHandler again;
    again.DecodeFromString(encoded);
    FUZZ_CHECK(again.EncodeToString() == encoded);
    FUZZ_CHECK(again.GetErrorCodeList() == handler.GetErrorCodeList());

    const std::string list = handler.GetErrorCodeList();
    if (list.empty()) return 0;
    const std::string reversed = Reversed(list);
    for (const int lineLength : {-1, 0, 1, 7, 80}) {
        std::string wrapped = handler.GetWrappedErrorCodeList(lineLength);
        for (size_t p = wrapped.find('\n'); p != std::string::npos; p = wrapped.find('\n', p)) {
            FUZZ_CHECK(p > 0 && wrapped[p - 1] == ':');
            wrapped.erase(p, 1);
        }
        FUZZ_CHECK(wrapped == reversed);
    }
    // Without a table (the scratch folder holds none) only the codes remain.
    FUZZ_CHECK(!handler.LoadUserMessages(fuzzsupport::Scratch() / "bin"));
    FUZZ_CHECK(handler.GetUserMessage(-1).ends_with("Error Codes: " + reversed));
    return 0;
}

#pragma once
// The error texts of the message dispatch defaults: which endpoint may not
// issue or receive a message. Shared by the message base and its tests.

#include <cstdint>
#include <string>
#include <vector>

namespace net_internal {

struct DispatchErrorText {
    int code;
    std::string text;
};

// Every dispatch code that has a registered text, with its text.
const std::vector<DispatchErrorText>& DispatchErrorTexts();

}  // namespace net_internal

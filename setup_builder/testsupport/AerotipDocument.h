#pragma once
// Reading pieces out of a written set-up in the Aerotip tests.

#include <string>
#include <vector>

namespace aerotip_test {

// The element that starts with `head` (for example `<Constant id="X">`)
// through its closing tag `</tag>`, or "" when there is none.
std::string Element(const std::string& document, const std::string& head, const std::string& tag);
inline std::string Constant(const std::string& document, const std::string& id)
{
    return Element(document, "<Constant id=\"" + id + "\">", "Constant");
}
inline std::string Variable(const std::string& document, const std::string& id)
{
    return Element(document, "<Variable id=\"" + id + "\">", "Variable");
}
inline std::string Operation(const std::string& document, const std::string& id)
{
    return Element(document, "<Operation id=\"" + id + "\">", "Operation");
}
// Every element of that kind (ConditionEvent, MessageEvent ...) in order.
std::vector<std::string> Elements(const std::string& document, const std::string& tag);
// The value line of a one-dimensional constant: "value = 0.100000000;".
std::string ValueLine(const std::string& constant);

}  // namespace aerotip_test

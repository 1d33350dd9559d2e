/*
 * Cuts elements and value lines out of a set-up by plain text search, without parsing the XML. A
 * missing piece gives an empty result, not an error.
 */
#include "setup_builder/testsupport/AerotipDocument.h"

namespace aerotip_test {

std::string Element(const std::string& document, const std::string& head, const std::string& tag)
{
    const size_t start = document.find(head);
    if (start == std::string::npos) return "";
    const std::string close = "</" + tag + ">";
    const size_t end = document.find(close, start);
    // The first closing tag after the head ends the element, so an element nested in another of
    // the same tag would cut the outer one short.
    if (end == std::string::npos) return "";
    return document.substr(start, end + close.size() - start);
}

std::vector<std::string> Elements(const std::string& document, const std::string& tag)
{
    std::vector<std::string> elements;
    // Matches only tags without attributes: `<Constant id="X">` is not found by "Constant".
    const std::string open = "<" + tag + ">";
    const std::string close = "</" + tag + ">";
    for (size_t start = document.find(open); start != std::string::npos; start = document.find(open, start + 1)) {
        const size_t end = document.find(close, start);
        if (end == std::string::npos) break;
        elements.push_back(document.substr(start, end + close.size() - start));
    }
    return elements;
}

std::string ValueLine(const std::string& constant)
{
    const size_t start = constant.find("value = ");
    if (start == std::string::npos) return "";
    // Without a newline the count is huge and substr stops at the end of the text.
    return constant.substr(start, constant.find('\n', start) - start);
}


}  // namespace aerotip_test

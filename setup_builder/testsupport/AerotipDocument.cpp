#include "setup_builder/testsupport/AerotipDocument.h"

namespace aerotip_test {

std::string Element(const std::string& document, const std::string& head, const std::string& tag)
{
    const size_t start = document.find(head);
    if (start == std::string::npos) return "";
    const std::string close = "</" + tag + ">";
    const size_t end = document.find(close, start);
    if (end == std::string::npos) return "";
    return document.substr(start, end + close.size() - start);
}

std::vector<std::string> Elements(const std::string& document, const std::string& tag)
{
    std::vector<std::string> elements;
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
    return constant.substr(start, constant.find('\n', start) - start);
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

}  // namespace aerotip_test

/*
 * Searches a text stream for a bracketed header and hands what follows to the matrix reader. Both
 * steps share the stream's position, so a search starts where the last read stopped and does not
 * go back to earlier sections.
 */
#include "worker/TextSections.h"

#include <cctype>

#include "math/VectorArray.h"

namespace {

bool SectionNameEquals(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool FindTextSection(std::istream& stream, const std::string& name)
{
    std::string line;
    // getline takes every line whole, however long: a line never splits
    // into two or makes the search loop.
    while (std::getline(stream, line)) {
        const size_t open = line.find('[');
        if (open == std::string::npos) continue;
        // Cutting here first ignores a "]" ahead of the "[": the line "] [A]" still gives the name
        // "A".
        const std::string rest = line.substr(open + 1);
        const size_t close = rest.rfind(']');
        if (close == std::string::npos) continue;
        if (SectionNameEquals(rest.substr(0, close), name)) return true;
    }
    return false;
}

bool ReadTextSectionMatrix(std::istream& stream, const std::string& name, VectorArray& array)
{
    if (!FindTextSection(stream, name)) return false;
    if (!array.Read(stream)) stream.setstate(std::ios::failbit);
    return true;
}

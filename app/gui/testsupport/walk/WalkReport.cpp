/*
 * Names the answer file after its report, so walk.report gets walk.report.answers, and reads whole
 * text files for polling.
 */
#include "app/gui/testsupport/walk/WalkReport.h"

#include <sstream>

namespace vornwalk {

std::filesystem::path AnswerPath(const std::filesystem::path& report) { return report.string() + ".answers"; }

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace vornwalk

/*
 * Joins the About box's two lines from the product name, the special build and the file version
 * numbers. Both formatters read the numbers through the same helper, so they fall back to zeros in
 * the same way.
 */
#include "app/shell/AboutTexts.h"

#include <cstdint>

#include "core/Status.h"
#include "core/ZVersionInfo.h"

namespace {

struct FileVersion {
    uint16_t major = 0, minor = 0, build = 0, revision = 0;
};

FileVersion ReadFileVersion(const ZVersionInfo& version)
{
    FileVersion numbers;
    // Without a version the four numbers stay 0, which is what the box shows.
    BestEffort(version.GetFileVersion(numbers.major, numbers.minor, numbers.build, numbers.revision));
    return numbers;
}

}  // namespace

std::string FormatAboutNameLine(const ZVersionInfo& version)
{
    const FileVersion numbers = ReadFileVersion(version);
    // The blank before the special build is written even when that text is empty, so the line then
    // ends in a space.
    return version.GetProductName() + " v" + std::to_string(numbers.major) + "." +
           std::to_string(numbers.minor) + " " + version.GetSpecialBuild();
}

std::string FormatAboutBuildLine(const ZVersionInfo& version)
{
    const FileVersion numbers = ReadFileVersion(version);
    // The space after \xB0 ends the hex escape; a hex digit there would be read as part of it.
    return "Build n\xB0 : " + std::to_string(numbers.major) + "." + std::to_string(numbers.minor) +
           "." + std::to_string(numbers.build) + "." + std::to_string(numbers.revision);
}

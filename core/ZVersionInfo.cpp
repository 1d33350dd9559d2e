#include "core/ZVersionInfo.h"

#include <filesystem>
#include <sys/stat.h>

#include "core/ZFileHandler.h"

#if !defined(VORN_VERSION_MAJOR) || !defined(VORN_PRODUCT_NAME) || !defined(VORN_VERSION_SUFFIX)
#error "the build defines the program's version for this file"
#endif

namespace {

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev
           && first.st_ino == second.st_ino;
}

}  // namespace

ZVersionInfo::ZVersionInfo()
{
    // Only the name is kept, as when the version was read from the file:
    // the file is then found beside the running program.
    const std::string program = ReadProgramPath();
    const size_t slash = program.rfind('/');
    m_fileName = slash == std::string::npos ? program : program.substr(slash + 1);
    Load();
}

ZVersionInfo::ZVersionInfo(const std::string& fileName)
    : m_fileName(fileName)
{
    Load();
}

ZVersionInfo::ZVersionInfo(const std::string& fileName, VersionBlock block)
    : m_fileName(fileName)
    , m_block(std::move(block))
{
}

ZVersionInfo::~ZVersionInfo() = default;

void ZVersionInfo::Load()
{
    m_block.reset();
    if (m_fileName.empty()) return;
    ZFileHandler files;
    const std::string programDirectory = files.GetProgramDirectory();
    const std::string path = m_fileName.find_first_of("/\\") == std::string::npos
                                 ? programDirectory + "/" + m_fileName
                                 : files.GetFullPath(m_fileName);
    std::string directory;
    // The programs of one build lie side by side and share its version.
    if (files.FileExists(path) && ZFileHandler::GetDirectoryOfPath(path, directory)
        && SameFile(directory, programDirectory)) {
        m_block = GetBuildVersionBlock();
    }
}

ZVersionInfo::VersionBlock ZVersionInfo::GetBuildVersionBlock()
{
    VersionBlock block;
    block.fileVersion[0] = VORN_VERSION_MAJOR;
    block.fileVersion[1] = VORN_VERSION_MINOR;
    block.fileVersion[2] = VORN_VERSION_PATCH;
    block.fileVersion[3] = VORN_VERSION_TWEAK;
    std::string numbers = std::to_string(VORN_VERSION_MAJOR);
    numbers.append(".").append(std::to_string(VORN_VERSION_MINOR)).append(".").append(std::to_string(VORN_VERSION_PATCH));
    block.strings["ProductName"] = VORN_PRODUCT_NAME;
    block.strings["ProductVersion"] = numbers;
    block.strings["FileVersion"] = std::string(numbers).append(".").append(std::to_string(VORN_VERSION_TWEAK));
    if (*VORN_VERSION_SUFFIX != '\0') block.strings["SpecialBuild"] = VORN_VERSION_SUFFIX;
    return block;
}

std::string ZVersionInfo::GetString(const char* key) const
{
    if (!m_block) return {};
    const auto found = m_block->strings.find(key);
    return found == m_block->strings.end() ? std::string() : found->second;
}

std::string ZVersionInfo::GetSpecialBuild() const { return GetString("SpecialBuild"); }
std::string ZVersionInfo::GetPrivateBuild() const { return GetString("PrivateBuild"); }
std::string ZVersionInfo::GetLegalTrademarks() const { return GetString("LegalTrademarks"); }
std::string ZVersionInfo::GetInternalName() const { return GetString("InternalName"); }
std::string ZVersionInfo::GetFileVersionString() const { return GetString("FileVersion"); }
std::string ZVersionInfo::GetFileDescription() const { return GetString("FileDescription"); }
std::string ZVersionInfo::GetComments() const { return GetString("Comments"); }
std::string ZVersionInfo::GetLegalCopyright() const { return GetString("LegalCopyright"); }
std::string ZVersionInfo::GetCompanyName() const { return GetString("CompanyName"); }
std::string ZVersionInfo::GetProductVersion() const { return GetString("ProductVersion"); }
std::string ZVersionInfo::GetProductName() const { return GetString("ProductName"); }

bool ZVersionInfo::GetFileVersion(uint16_t& major, uint16_t& minor, uint16_t& build, uint16_t& revision) const
{
    major = minor = build = revision = 0;
    if (!m_block) return false;
    const auto& numbers = m_block->fileVersion;
    if (!numbers[0] || !numbers[1] || !numbers[2] || !numbers[3]) return false;
    major = *numbers[0];
    minor = *numbers[1];
    build = *numbers[2];
    revision = *numbers[3];
    return true;
}

std::string ZVersionInfo::GetShortVersionString() const
{
    return FormatVersion(false);
}

std::string ZVersionInfo::GetFullVersionString() const
{
    return FormatVersion(true);
}

std::string ZVersionInfo::FormatVersion(bool full) const
{
    uint16_t major = 0;
    uint16_t minor = 0;
    uint16_t build = 0;
    uint16_t revision = 0;
    if (!GetFileVersion(major, minor, build, revision)) return "unknown";
    std::string text = std::to_string(major);
    text.append(".").append(std::to_string(minor));
    if (full) text.append(".").append(std::to_string(build)).append(".").append(std::to_string(revision));
    const std::string special = GetSpecialBuild();
    if (!special.empty()) text.append(" ").append(special);
    return text;
}

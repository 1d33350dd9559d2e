/*
 * Presents the version details held by a ZVersionInfo in the layout of the Windows fixed file
 * information, thirteen 32-bit words. GetFixedFileInfo packs the four version parts into words,
 * and GetFileVersion takes them out of those words again, so both give the same numbers and fail
 * together.
 */
#include "reference_verification/CExecImageVersion.h"

#include "core/ZVersionInfo.h"

namespace {

// The fixed file information's signature and structure version as the
// Windows program's resource carries them.
constexpr uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr uint32_t kFixedInfoStructureVersion = 0x00010000;

}  // namespace

CExecImageVersion::CExecImageVersion() : m_version(std::make_unique<ZVersionInfo>()) {}

CExecImageVersion::CExecImageVersion(const std::string& fileName)
    : m_version(std::make_unique<ZVersionInfo>(fileName))
{
}

// Defined here, where ZVersionInfo is a complete type, as unique_ptr needs to delete it.
CExecImageVersion::~CExecImageVersion() = default;

std::string CExecImageVersion::GetProductName() const
{
    return m_version->GetProductName();
}

bool CExecImageVersion::GetFixedFileInfo(uint32_t words[13]) const
{
    uint16_t major = 0, minor = 0, build = 0, revision = 0;
    if (!m_version->GetFileVersion(major, minor, build, revision)) return false;
    // Widened before the shift, which could otherwise overflow int: 1 and 2 give 0x00010002.
    const uint32_t high = static_cast<uint32_t>(major) << 16 | minor;
    const uint32_t low = static_cast<uint32_t>(build) << 16 | revision;
    // Words 4 and 5, the product version, repeat the file version.
    const uint32_t filled[13] = {kFixedInfoSignature, kFixedInfoStructureVersion, high, low, high, low, 0, 0, 0, 0, 0, 0, 0};
    for (int k = 0; k < 13; ++k) words[k] = filled[k];
    return true;
}

bool CExecImageVersion::GetFileVersion(uint16_t& major, uint16_t& minor, uint16_t& build, uint16_t& revision) const
{
    uint32_t words[13];
    if (!GetFixedFileInfo(words)) return false;
    major = static_cast<uint16_t>(words[2] >> 16);
    minor = static_cast<uint16_t>(words[2] & 0xFFFF);
    build = static_cast<uint16_t>(words[3] >> 16);
    revision = static_cast<uint16_t>(words[3] & 0xFFFF);
    return true;
}

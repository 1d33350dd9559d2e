#include "core/ZVersionInfo.h"

#include <charconv>
#include <cstring>
#include <elf.h>
#include <string_view>
#include <unistd.h>

#include "core/RegularFile.h"
#include "core/UniqueFd.h"
#include "core/ZFileHandler.h"

#if !defined(VORN_VERSION_MAJOR) || !defined(VORN_PRODUCT_NAME) || !defined(VORN_VERSION_SUFFIX)
#error "the build defines the program's version for this file"
#endif

// Every program of this build carries its version in a section of its own
// (the Linux counterpart of a version resource): a marker, then key and value
// texts, each ended by a zero byte, then an empty key. The build's numbers
// appear as "FixedFileVersion" ("3.1.0.27"). The linker keeps the block in
// every program that links core (core's CMakeLists.txt names it).
#define VORN_TEXT_OF(x) #x
#define VORN_TEXT(x) VORN_TEXT_OF(x)
extern "C" {
extern const char vorn_version_block[];
[[gnu::used, gnu::section(".vorn_version")]] const char vorn_version_block[] =
    "VORN-VERSION-BLOCK\0"
    "FixedFileVersion\0" VORN_TEXT(VORN_VERSION_MAJOR) "." VORN_TEXT(VORN_VERSION_MINOR) "." VORN_TEXT(
        VORN_VERSION_PATCH) "." VORN_TEXT(VORN_VERSION_TWEAK) "\0"
    "ProductName\0" VORN_PRODUCT_NAME "\0"
    "ProductVersion\0" VORN_TEXT(VORN_VERSION_MAJOR) "." VORN_TEXT(VORN_VERSION_MINOR) "." VORN_TEXT(
        VORN_VERSION_PATCH) "\0"
    "FileVersion\0" VORN_TEXT(VORN_VERSION_MAJOR) "." VORN_TEXT(VORN_VERSION_MINOR) "." VORN_TEXT(
        VORN_VERSION_PATCH) "." VORN_TEXT(VORN_VERSION_TWEAK) "\0"
    "SpecialBuild\0" VORN_VERSION_SUFFIX "\0";  // the array's own terminator is the empty key
}
#undef VORN_TEXT
#undef VORN_TEXT_OF

namespace {

constexpr std::string_view kSectionName = ".vorn_version";
// The strings a program names for itself (VORN_PROGRAM_PRODUCT_NAME), over the build's.
constexpr std::string_view kProgramSectionName = ".vorn_program";
constexpr std::string_view kMarker{"VORN-VERSION-BLOCK\0", 19};
constexpr uint64_t kMaxBlockBytes = 64 * 1024;  // a damaged size is not allocated
constexpr uint32_t kMaxSections = 65535;

bool ReadAt(int fd, void* data, uint64_t size, uint64_t offset)
{
    return ::pread(fd, data, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

// "3.1.0.27" into four numbers of 0..65535; false for anything else.
bool ParseFixedVersion(std::string_view text, uint16_t (&numbers)[4])
{
    for (int i = 0; i < 4; ++i) {
        uint32_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || value > 0xFFFF) return false;
        numbers[i] = static_cast<uint16_t>(value);
        text.remove_prefix(static_cast<size_t>(end - text.data()));
        if (i < 3) {
            if (!text.starts_with('.')) return false;
            text.remove_prefix(1);
        }
    }
    return text.empty();
}

// The block's fields; nothing when the bytes are no version block.
std::optional<ZVersionInfo::VersionBlock> ParseBlock(std::string_view bytes)
{
    if (!bytes.starts_with(kMarker)) return std::nullopt;
    bytes.remove_prefix(kMarker.size());
    ZVersionInfo::VersionBlock block;
    for (;;) {
        const size_t keyEnd = bytes.find('\0');
        if (keyEnd == std::string_view::npos) return std::nullopt;  // cut off
        if (keyEnd == 0) break;
        const std::string_view key = bytes.substr(0, keyEnd);
        const size_t valueEnd = bytes.find('\0', keyEnd + 1);
        if (valueEnd == std::string_view::npos) return std::nullopt;
        const std::string_view value = bytes.substr(keyEnd + 1, valueEnd - keyEnd - 1);
        uint16_t numbers[4] = {};
        if (key == "FixedFileVersion") {
            if (ParseFixedVersion(value, numbers)) {
                for (int i = 0; i < 4; ++i) block.fileVersion[i] = numbers[i];
            }
        } else if (!value.empty()) {
            block.strings.emplace(std::string(key), std::string(value));
        }
        bytes.remove_prefix(valueEnd + 1);
    }
    return block;
}

// The named section of a 64-bit ELF file; every offset and count read from
// the file is checked against the file's size before it is used.
std::optional<std::string> ReadVersionSection(const std::string& path, std::string_view sectionName)
{
    // Only a regular file, opened without waiting: a FIFO named in place of a
    // program would hold the caller until someone wrote to it.
    UniqueFd fd;
    uint64_t fileSize = 0;
    if (OpenRegularFileQuietly(path, fd, fileSize) != 0) return std::nullopt;
    Elf64_Ehdr header {};
    if (!ReadAt(fd.Get(), &header, sizeof header, 0) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0
        || header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr)
        || header.e_shnum == 0 || header.e_shnum > kMaxSections || header.e_shstrndx >= header.e_shnum
        || header.e_shoff > fileSize || uint64_t{header.e_shnum} * sizeof(Elf64_Shdr) > fileSize - header.e_shoff) {
        return std::nullopt;
    }
    const auto sectionAt = [&](uint64_t index, Elf64_Shdr& section) {
        return ReadAt(fd.Get(), &section, sizeof section, header.e_shoff + index * sizeof section);
    };
    const auto fits = [fileSize](const Elf64_Shdr& section) {
        return section.sh_type != SHT_NOBITS && section.sh_offset <= fileSize
               && section.sh_size <= fileSize - section.sh_offset;
    };
    Elf64_Shdr names {};
    if (!sectionAt(header.e_shstrndx, names) || !fits(names)) return std::nullopt;
    // The name with its terminating zero, so that a longer name does not match.
    const std::string_view wanted(sectionName.data(), sectionName.size() + 1);
    std::string name(wanted.size(), '\0');
    for (uint64_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section {};
        if (!sectionAt(i, section) || section.sh_name >= names.sh_size
            || names.sh_size - section.sh_name < name.size()) {
            continue;
        }
        if (!ReadAt(fd.Get(), name.data(), name.size(), names.sh_offset + section.sh_name) || name != wanted) {
            continue;
        }
        if (!fits(section) || section.sh_size > kMaxBlockBytes) return std::nullopt;
        std::string bytes(static_cast<size_t>(section.sh_size), '\0');
        if (!ReadAt(fd.Get(), bytes.data(), bytes.size(), section.sh_offset)) return std::nullopt;
        return bytes;
    }
    return std::nullopt;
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
    const std::string path = m_fileName.find_first_of("/\\") == std::string::npos
                                 ? files.GetProgramDirectory() + "/" + m_fileName
                                 : files.GetFullPath(m_fileName);
    // A file carries a version only when it is a program of this system:
    // where it lies says nothing.
    if (const std::optional<std::string> section = ReadVersionSection(path, kSectionName)) {
        m_block = ParseBlock(*section);
    }
    if (!m_block) return;
    if (const std::optional<std::string> own = ReadVersionSection(path, kProgramSectionName)) {
        if (const std::optional<VersionBlock> program = ParseBlock(*own)) {
            for (const auto& [key, value] : program->strings) m_block->strings[key] = value;
        }
    }
}

ZVersionInfo::VersionBlock ZVersionInfo::GetBuildVersionBlock()
{
    return ParseBlock(std::string_view(vorn_version_block, sizeof vorn_version_block)).value_or(VersionBlock{});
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

/*
 * Checks how a program's version is read from files and turned into text. One test hands
 * ready-made blocks to the object and compares the short and full texts; the others let it find
 * the version in files. The running test program, reached through /proc/self/exe, is the sample
 * that has a version and the raw material for copied, cut and damaged ones. Whatever holds no
 * version has to end the same way, with zeros, empty strings and "unknown".
 */
#include "core/ZVersionInfo.h"

#include <cstring>
#include <elf.h>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/testsupport/TempFolder.h"
#include "core/testsupport/UnreadableFiles.h"

namespace {

ZVersionInfo::VersionBlock Block(uint16_t major, uint16_t minor, uint16_t build, uint16_t revision,
                                 const std::string& special)
{
    ZVersionInfo::VersionBlock block;
    block.fileVersion[0] = major;
    block.fileVersion[1] = minor;
    block.fileVersion[2] = build;
    block.fileVersion[3] = revision;
    // The key is left out for an empty text, so the block looks like that of a release, which has
    // no special build at all.
    if (!special.empty()) block.strings["SpecialBuild"] = special;
    return block;
}

}  // namespace

TEST(ZVersionInfo, FormatsShortAndFullVersions)
{
    struct Case {
        const char* name;
        ZVersionInfo::VersionBlock block;
        std::string shortText;
        std::string fullText;
    };
    // "2.0" shows that a zero part is still printed; only absent numbers, as in the default block,
    // give "unknown".
    const Case cases[] = {
        {"Release", Block(3, 1, 0, 27, ""), "3.1", "3.1.0.27"},
        {"SpecialBuild", Block(3, 1, 0, 27, "beta 2"), "3.1 beta 2", "3.1.0.27 beta 2"},
        {"ZeroMinor", Block(2, 0, 0, 0, ""), "2.0", "2.0.0.0"},
        {"NoNumbers", ZVersionInfo::VersionBlock{}, "unknown", "unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ZVersionInfo version("Vorn", c.block);
        EXPECT_EQ(version.GetShortVersionString(), c.shortText);
        EXPECT_EQ(version.GetFullVersionString(), c.fullText);
    }
}

TEST(ZVersionInfo, ProgramsOfThisBuildHaveItsVersion)
{
    const ZVersionInfo running;
    const ZVersionInfo::VersionBlock build = ZVersionInfo::GetBuildVersionBlock();
    // Starting from 9 shows that the call writes the numbers itself; one that it left alone would
    // still be 9.
    uint16_t numbers[4] = {9, 9, 9, 9};
    ASSERT_TRUE(running.GetFileVersion(numbers[0], numbers[1], numbers[2], numbers[3]));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(numbers[i], *build.fileVersion[i]);
    EXPECT_EQ(running.GetProductName(), build.strings.at("ProductName"));
    // Two empty names would pass the comparison above, so the name must have some text as well.
    EXPECT_FALSE(running.GetProductName().empty());
    EXPECT_EQ(running.GetComments(), "");
}

// A program carries its version wherever it lies, since it is read from the
// file itself.
TEST(ZVersionInfo, ACopiedProgramKeepsItsVersion)
{
    TempFolder dir;
    std::filesystem::copy_file("/proc/self/exe", dir / "Vorn");
    const ZVersionInfo copy(dir / "Vorn");
    EXPECT_EQ(copy.GetFullVersionString(), ZVersionInfo().GetFullVersionString());
    // The comparison above would also hold if both sides gave "unknown".
    EXPECT_NE(copy.GetFullVersionString(), "unknown");
    EXPECT_EQ(copy.GetProductName(), ZVersionInfo::GetBuildVersionBlock().strings.at("ProductName"));
}

TEST(ZVersionInfo, OtherFilesHaveNoVersion)
{
    TempFolder dir;
    // The marker text alone, in a file that is no ELF program, must not count as a version.
    WriteWholeFile(dir / "notes.txt", "VORN-VERSION-BLOCK");
    // The program cut off in its middle: its section table is gone.
    std::filesystem::copy_file("/proc/self/exe", dir / "cut.exe");
    std::filesystem::resize_file(dir / "cut.exe", std::filesystem::file_size(dir / "cut.exe") / 2);
    // An ELF header whose section table lies far beyond the file's end.
    std::string header(sizeof(Elf64_Ehdr), '\0');
    std::ifstream("/proc/self/exe", std::ios::binary).read(header.data(), static_cast<std::streamsize>(header.size()));
    Elf64_Ehdr fields {};
    std::memcpy(&fields, header.data(), sizeof fields);
    // The file will be just this 64-byte header, yet it claims 65535 section headers at offset
    // 2^62.
    fields.e_shoff = uint64_t{1} << 62;
    fields.e_shnum = 65535;
    std::memcpy(header.data(), &fields, sizeof fields);
    WriteWholeFile(dir / "damaged.exe", header);

    for (const std::string& name : {std::string("/bin/sh"), std::string("no_such_program"), std::string(""),
                                    dir / "notes.txt", dir / "cut.exe", dir / "damaged.exe", dir.Path()}) {
        SCOPED_TRACE(name);
        const ZVersionInfo other(name);
        uint16_t numbers[4] = {9, 9, 9, 9};
        EXPECT_FALSE(other.GetFileVersion(numbers[0], numbers[1], numbers[2], numbers[3]));
        // The numbers are unsigned, so their sum is 0 only if each of them was reset from 9 to 0.
        EXPECT_EQ(numbers[0] + numbers[1] + numbers[2] + numbers[3], 0);
        EXPECT_EQ(other.GetProductName(), "");
        EXPECT_EQ(other.GetShortVersionString(), "unknown");
    }
}

// A FIFO under the name given must not hold the caller; it, a device and a
// huge file give no version.
TEST(ZVersionInfo, NamedFilesThatAreNoRegularFilesHaveNoVersion)
{
    TempFolder dir;
    for (const UnreadableFile& file : MakeUnreadableFiles(dir.Path())) {
        SCOPED_TRACE(file.name);
        // The object is built inside the callback, so that opening and reading the file happen
        // while the helper watches over the FIFO.
        const std::string version = CallReleasingFifo(dir / "fifo", [&] {
            return ZVersionInfo(file.path).GetFullVersionString();
        });
        EXPECT_EQ(version, "unknown");
    }
}

// Lying beside the programs does not make a file one of them.
TEST(ZVersionInfo, FilesBesideTheProgramAreNoPrograms)
{
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    std::string other;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream file(entry.path(), std::ios::binary);
        // Zeroed first, so a file shorter than four bytes cannot match the ELF magic by leftover
        // bytes.
        char magic[4] = {};
        file.read(magic, sizeof magic);
        // The literal is split because E is a hex digit and would otherwise be taken into the \x7F
        // escape.
        if (entry.is_regular_file() && std::memcmp(magic, "\x7F" "ELF", 4) != 0) {
            // Only the bare name is kept, since that is the form that is looked up beside the
            // running program.
            other = entry.path().filename().string();
            break;
        }
    }
    if (other.empty()) GTEST_SKIP() << "no other file beside the program";
    SCOPED_TRACE(other);
    const ZVersionInfo beside(other);
    EXPECT_EQ(beside.GetShortVersionString(), "unknown");
    EXPECT_EQ(beside.GetProductName(), "");
}

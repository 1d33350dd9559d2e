/*
 * Runs FindSourceLine on the test program's own file, reached through /proc/self/exe, so the input
 * is real debug information. One test looks up an address inside a function of this source; the
 * others pass files without usable tables and a copy with random bytes in its line section. The
 * expected address comes from the dynamic loader and the section's place from a small ELF reader
 * here, so neither depends on the lookup.
 */
#include "core/internal/SourceLineLookup.h"

#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/testsupport/ScratchFolder.h"

namespace {

// Kept out of line so that its code has an address range of its own. The line numbers expected
// below must move with it.
__attribute__((noinline)) int LookedUpFunction(int value)
{
    return value * 3 + 1;
}

// The function's address as this program file's own virtual address.
uint64_t FileAddressOf(const void* function)
{
    Dl_info info {};
    if (::dladdr(function, &info) == 0) return 0;
    // Taking off the load base undoes the loader's shift: 0x555555555189 with base 0x555555554000
    // gives 0x1189. That is the file's own address when the program is linked from address 0, as
    // position-independent ones are.
    return reinterpret_cast<uintptr_t>(function) - reinterpret_cast<uintptr_t>(info.dli_fbase);
}

// Where the section lies in an ELF file, found independently of the code under test.
bool FindSectionBytes(const std::string& path, const char* name, size_t& offset, size_t& size)
{
    std::ifstream in(path, std::ios::binary);
    const auto readAt = [&](uint64_t at, void* data, size_t length) {
        in.seekg(static_cast<std::streamoff>(at));
        in.read(static_cast<char*>(data), static_cast<std::streamsize>(length));
        return static_cast<bool>(in);
    };
    Elf64_Ehdr header;
    Elf64_Shdr names;
    // The section at index e_shstrndx holds the section names; its header is needed first to turn
    // sh_name offsets into text.
    if (!readAt(0, &header, sizeof header)
        || !readAt(header.e_shoff + header.e_shstrndx * sizeof names, &names, sizeof names)) {
        return false;
    }
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section;
        // At most 31 bytes are read into it, so the last zero ends the text even when a longer
        // name is cut.
        char text[32] = {};
        if (!readAt(header.e_shoff + i * sizeof section, &section, sizeof section)
            || !readAt(names.sh_offset + section.sh_name, text, sizeof text - 1)) {
            return false;
        }
        if (std::strcmp(text, name) == 0) {
            offset = section.sh_offset;
            size = section.sh_size;
            return true;
        }
    }
    return false;
}

struct OpenFile {
    explicit OpenFile(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~OpenFile() { if (fd >= 0) ::close(fd); }
    int fd;
};

}  // namespace

TEST(SourceLineLookup, FindsTheLineOfAFunctionInThisProgram)
{
    const uint64_t address = FileAddressOf(reinterpret_cast<const void*>(&LookedUpFunction));
    ASSERT_NE(address, 0u);
    OpenFile program("/proc/self/exe");
    char file[512];
    uint32_t line = 0;
    uint64_t lineAddress = 0;
    // The address lies past the function's first byte, so the row covering it may begin earlier;
    // hence only an upper bound on lineAddress below.
    const bool found = FindSourceLine(program.fd, address + 2, file, sizeof file, line, lineAddress);
#if defined(NDEBUG)
    (void)found;  // an optimised build may carry no line tables
#else
    ASSERT_TRUE(found);
    // A relative name comes back as it was compiled, or joined to the compiler's
    // working folder (clang records that as the first directory).
    const std::string name(file);
    EXPECT_TRUE(name == __FILE__ || name.ends_with(std::string("/") + __FILE__)) << name;
    EXPECT_GE(line, 19u);
    EXPECT_LE(line, 21u);
    EXPECT_LE(lineAddress, address + 2);
    char small[8];
    ASSERT_TRUE(FindSourceLine(program.fd, address + 2, small, sizeof small, line, lineAddress));
    EXPECT_EQ(std::strlen(small), 7u) << "cut to fit";
#endif
}

TEST(SourceLineLookup, RefusesFilesWithoutLineTables)
{
    ScratchFolder dir;
    WriteWholeFile(dir / "text", "not an ELF file at all, only text");
    // The ELF header survives in these 4096 bytes, but linkers normally put the section table it
    // points to near the file's end, beyond the cut.
    std::string head(4096, '\0');
    std::ifstream("/proc/self/exe", std::ios::binary).read(head.data(), static_cast<std::streamsize>(head.size()));
    WriteWholeFile(dir / "truncated", head);
    for (const char* name : {"text", "truncated"}) {
        SCOPED_TRACE(name);
        OpenFile file(dir / name);
        char text[64];
        uint32_t line = 0;
        uint64_t lineAddress = 0;
        EXPECT_FALSE(FindSourceLine(file.fd, 0x1000, text, sizeof text, line, lineAddress));
    }
}

// A damaged file must give an answer or none, never a read past a buffer.
TEST(SourceLineLookup, SurvivesDamagedLineTables)
{
    size_t offset = 0;
    size_t size = 0;
    if (!FindSectionBytes("/proc/self/exe", ".debug_line", offset, size)) GTEST_SKIP() << "built without line tables";
    const uint64_t address = FileAddressOf(reinterpret_cast<const void*>(&LookedUpFunction));
    ScratchFolder dir;
    std::filesystem::copy_file("/proc/self/exe", dir / "damaged");
    std::string original(size, '\0');
    std::ifstream program("/proc/self/exe", std::ios::binary);
    program.seekg(static_cast<std::streamoff>(offset));
    program.read(original.data(), static_cast<std::streamsize>(size));
    // The fixed seed repeats the same damage for the same program, so a failing round can be
    // reproduced.
    std::mt19937 random(20240601);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        std::string damaged = original;
        if (round == 0) {
            // Every byte of the first unit's header and program.
            for (size_t i = 0; i < std::min<size_t>(size, 4096); ++i) damaged[i] = static_cast<char>(random());
        } else {
            for (int hit = 0; hit < 200; ++hit) damaged[random() % size] = static_cast<char>(random());
        }
        {
            // Opening for reading too keeps the rest of the file, which opening for writing alone
            // would truncate. The whole section is written from a fresh copy of the original, so
            // damage does not add up over rounds, and the block's end flushes it before the
            // lookup.
            std::fstream patch(dir / "damaged", std::ios::in | std::ios::out | std::ios::binary);
            patch.seekp(static_cast<std::streamoff>(offset));
            patch.write(damaged.data(), static_cast<std::streamsize>(damaged.size()));
        }
        OpenFile file(dir / "damaged");
        char text[256];
        uint32_t line = 0;
        uint64_t lineAddress = 0;
        // Damaged tables may still decode, so either answer passes.
        if (FindSourceLine(file.fd, address, text, sizeof text, line, lineAddress)) {
            EXPECT_LT(std::strlen(text), sizeof text);
        }
    }
}

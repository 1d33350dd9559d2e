#pragma once

// The version of a program of this system: its fixed file version (major,
// minor, build, revision) and its version strings (product name, special
// build, ...). The numbers and names come from the build; every program of
// one build carries the same version. The set-up builder writes the version
// into the set-ups it builds, the worker and command threads log it when they
// start, and the About dialog shows it.
//
// Each program (and library) of the system carries its version inside the
// file, as the build wrote it, and the version is read from there: a program
// of another build gives that build's version, wherever it lies. Any other
// file, a damaged or cut-off program included, gives no version: empty
// strings, zeros and "unknown".
//
// An object belongs to one thread.
//
//   ZVersionInfo version;
//   log(version.GetProductName() + " " + version.GetShortVersionString());  // "Vorn 3.1 beta 2"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

// A program that is a product of its own (the companion programs: "Dovan
// v3.1") names itself once, at namespace scope of its main file:
//
//   VORN_PROGRAM_PRODUCT_NAME("Dovan");
//
// The name is stored in the program file beside the build's version and read
// back from there like the rest of it, in place of the build's product name;
// the numbers stay the build's. A string literal without zero bytes only.
#define VORN_PROGRAM_PRODUCT_NAME(name)                                                            \
    [[gnu::used, gnu::section(".vorn_program")]] static const char vorn_program_version_block[] = \
        "VORN-VERSION-BLOCK\0ProductName\0" name "\0"

class ZVersionInfo {
public:
    // What one program's version holds.
    struct VersionBlock {
        std::optional<uint16_t> fileVersion[4];  // major, minor, build, revision; empty: none
        std::map<std::string, std::string> strings;  // "ProductName" -> "Vorn", ...
    };

    // The running program.
    ZVersionInfo();
    // The program file of that name; a bare name is looked up beside the
    // running program, any other relative path in the working directory.
    explicit ZVersionInfo(const std::string& fileName);
    // A given block, for the one who already has it.
    ZVersionInfo(const std::string& fileName, VersionBlock block);
    virtual ~ZVersionInfo();
    ZVersionInfo(const ZVersionInfo&) = delete;
    ZVersionInfo& operator=(const ZVersionInfo&) = delete;

    // Reads the version of the file named at construction.
    void Load();

    // One string each; empty when the version has none.
    std::string GetSpecialBuild() const;
    std::string GetPrivateBuild() const;
    std::string GetLegalTrademarks() const;
    std::string GetInternalName() const;
    std::string GetFileVersionString() const;
    std::string GetFileDescription() const;
    std::string GetComments() const;
    std::string GetLegalCopyright() const;
    std::string GetCompanyName() const;
    std::string GetProductVersion() const;
    std::string GetProductName() const;

    // The four numbers; false with all four 0 when there is no version.
    bool GetFileVersion(uint16_t& major, uint16_t& minor, uint16_t& build, uint16_t& revision) const;
    // "3.1" (or "3.1 beta 2" with a special build); "unknown" without version.
    std::string GetShortVersionString() const;
    // "3.1.0.27" (or "3.1.0.27 beta 2"); "unknown" without version.
    std::string GetFullVersionString() const;
    std::string FormatVersion(bool full) const;

    // The version this build gives its programs.
    static VersionBlock GetBuildVersionBlock();

private:
    std::string GetString(const char* key) const;

    std::string m_fileName;
    std::optional<VersionBlock> m_block;
};

#pragma once
// The version of the running program as Dovan's caption and about box show
// it: the product name and the four numbers of the file version, read from
// the program file (see core/ZVersionInfo.h). One thread.
//
//   CExecImageVersion version;
//   uint16_t major, minor, build, revision;
//   if (version.GetFileVersion(major, minor, build, revision)) caption += ...;

#include <cstdint>
#include <memory>
#include <string>

class ZVersionInfo;

class CExecImageVersion {
public:
    // The running program.
    CExecImageVersion();
    // Another program file (tests).
    explicit CExecImageVersion(const std::string& fileName);
    virtual ~CExecImageVersion();
    CExecImageVersion(const CExecImageVersion&) = delete;
    CExecImageVersion& operator=(const CExecImageVersion&) = delete;

    // Empty when the program carries no product name.
    std::string GetProductName() const;
    // The 13 words of the fixed file information (signature, structure
    // version, file version high and low, product version high and low, the
    // flags mask, flags, OS, type, subtype, date high and low); false, words
    // untouched, when the program carries no version.
    [[nodiscard]] bool GetFixedFileInfo(uint32_t words[13]) const;
    // Major, minor, build, revision; false, outputs untouched, without version.
    [[nodiscard]] bool GetFileVersion(uint16_t& major, uint16_t& minor, uint16_t& build, uint16_t& revision) const;

private:
    std::unique_ptr<ZVersionInfo> m_version;
};

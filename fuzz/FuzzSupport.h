#pragma once
// Shared by the fuzz targets: a check that stops the run with a message (so
// that libFuzzer keeps the input), the libraries' registrations, and one
// scratch folder per process for targets that read files.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "archive/ArchiveRegistration.h"
#include "core/testsupport/TempFolder.h"
#include "net/NetRegistration.h"

// Stops the run when a result check fails; libFuzzer saves the input as a crash.
#define FUZZ_CHECK(condition)                                                                   \
    do {                                                                                        \
        if (!(condition)) {                                                                     \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                       \
        }                                                                                       \
    } while (false)

namespace fuzzsupport {

inline void RegisterLibraries()
{
    static const bool registered = [] {
        RegisterArchiveLibrary();
        RegisterNetLibrary();
        return true;
    }();
    (void)registered;
}

// A folder of this process, removed at a normal exit.
inline const TempFolder& Scratch()
{
    static const TempFolder folder;
    return folder;
}

// Writes the bytes to the file, replacing it.
inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::abort();
    std::fclose(file);
}

// Doubles compared as stored: equal bits, or both NaN.
inline bool SameDouble(double a, double b)
{
    return (a != a && b != b) || std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace fuzzsupport

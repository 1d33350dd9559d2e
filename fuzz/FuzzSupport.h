#pragma once
// Shared by the fuzz targets: a check that stops the run with a message (so
// that libFuzzer keeps the input), the libraries' registrations, and one
// scratch folder per process for targets that read files.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/ArchiveRegistration.h"
#include "archive/ZArchiveXML.h"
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

// Stores the object as the only content of a new archive file.
template <class T>
void StoreArchive(const std::string& path, bool enciphered, T& object)
{
    ZArchiveXML archive(path, 0, enciphered, "");
    FUZZ_CHECK(archive.OpenNew() == 0);
    FUZZ_CHECK(object.WriteObject(archive) == 0);
    FUZZ_CHECK(archive.Close() == 0);
}

// A command line given as one text: zero bytes separate the arguments (no
// argument of a real command line can hold one).
inline std::vector<std::string> SplitArguments(const std::string& text)
{
    std::vector<std::string> arguments;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\0', start);
        if (end == std::string::npos) end = text.size();
        arguments.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

// In a command line of options that each take the next argument as their
// value, but for "--help" and "-h": the value of the option's last use, or
// null.
inline const std::string* LastOptionValue(const std::vector<std::string>& arguments, const std::string& option)
{
    const std::string* value = nullptr;
    for (size_t k = 0; k + 1 < arguments.size(); ++k) {
        if (arguments[k] == "--help" || arguments[k] == "-h") continue;
        if (arguments[k] == option) value = &arguments[k + 1];
        ++k;
    }
    return value;
}

// Doubles compared as stored: equal bits, or both NaN.
inline bool SameDouble(double a, double b)
{
    return (a != a && b != b) || std::memcmp(&a, &b, sizeof a) == 0;
}

// Matrices (FltMatrix, VectorArray, IntMatrix) of the same shape whose
// elements compare as SameDouble.
template <class Matrix>
bool SameMatrix(const Matrix& a, const Matrix& b)
{
    if (a.GetRows() != b.GetRows() || a.GetColumns() != b.GetColumns()) return false;
    for (int r = 0; r < a.GetRows(); ++r)
        for (int c = 0; c < a.GetColumns(); ++c)
            if (!SameDouble(a(r, c), b(r, c))) return false;
    return true;
}

}  // namespace fuzzsupport

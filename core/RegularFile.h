#pragma once

// Reading a whole file whose name comes from settings, a user or a peer
// (settings, probe, reference and result files): only a regular file is read,
// and only up to a size cap. The file is opened without blocking and checked
// by its descriptor, so a FIFO or a device named in its place never stalls the
// caller, and a name swapped after a check reads nothing.
//
//   std::string bytes;
//   if (ReadRegularFile(path, bytes) != 0) return AddCascadedError(kErrLoad, this);
//
// Failures are raised as root errors in the calling thread's error tree
// (module 19, beside the file handler's) and returned; bytes stay untouched.
// Any thread may call these.

#include <cstdint>
#include <string>

#include "core/UniqueFd.h"

constexpr int ZFILEHANDLER_PATH_ZEROBYTE = 1903;
constexpr int ZFILEHANDLER_NOTREGULARFILE = 1904;
constexpr int ZFILEHANDLER_READFILE_TOOLARGE = 1905;
constexpr int ZFILEHANDLER_READFILE_FAILED = 1906;

// The largest file of each kind that the loaders read. A settings archive
// (settings, probe, result, reference and dynamic-reference files) is parsed
// into a tree that takes up to twenty times its bytes, so its cap sits far
// below the one of documents read as text (set-up documents, scripts, camera
// models, tip databases). Settings files of a few megabytes are the most
// the system writes. A program that keeps larger files raises a
// cap once at start-up, before its threads load anything; tests lower it.
enum class LoadedFileKind {
    kDocument,  // 64 MiB unless changed
    kSettings,  // 8 MiB unless changed
};
constexpr uint64_t kDefaultMaxLoadedFileBytes = 64ull << 20;
constexpr uint64_t kDefaultMaxSettingsFileBytes = 8ull << 20;
uint64_t GetMaxLoadedFileBytes(LoadedFileKind kind = LoadedFileKind::kDocument);
void SetMaxLoadedFileBytes(uint64_t bytes, LoadedFileKind kind = LoadedFileKind::kDocument);

// True when the text holds a zero byte: the system would take only the part
// before it as the path.
bool HasZeroByte(const std::string& path);
// 0 for a path without a zero byte; otherwise raises and returns
// ZFILEHANDLER_PATH_ZEROBYTE. object is the reporting object or nullptr.
[[nodiscard]] int RefuseZeroByte(const std::string& path, const void* object = nullptr);

// True when something is at path but no regular file: a FIFO, a device, a
// directory, or a symbolic link that leads to none (or nowhere).
bool IsNonRegularFile(const std::string& path);

// Replaces bytes by the whole file. Raises and returns 1903 for a zero byte in
// the path, 1904 for anything but a regular file (symbolic links followed),
// 1905 for a file larger than maxBytes (refused before reading), 1906 when
// the file is missing or cannot be read.
[[nodiscard]] int ReadRegularFile(const std::string& path, std::string& bytes,
                                  uint64_t maxBytes = GetMaxLoadedFileBytes());

// The same without raising or logging: 0 or the code ReadRegularFile would
// raise. For the readers that must leave the calling thread's error tree as
// it is (the error handler reading its own message table) or that tell the
// failure in words of their own.
[[nodiscard]] int ReadRegularFileQuietly(const std::string& path, std::string& bytes, uint64_t maxBytes);

// Opens a regular file for reading as ReadRegularFile does, for a reader that
// takes only parts of it: fd and size set and 0, or, without raising, 1903,
// 1904 or 1906 with fd and size untouched.
[[nodiscard]] int OpenRegularFileQuietly(const std::string& path, UniqueFd& fd, uint64_t& size);

/*
 * Reads whole files through a descriptor and under a byte cap. The quiet functions do the work and
 * answer with a code: opening checks the type and takes the size, and reading builds on it and
 * counts the bytes again as they arrive. ReadRegularFile wraps the quiet read and turns its code
 * into a root error. The two caps are process-wide atomics, one for each kind of file.
 */
#include "core/RegularFile.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/UniqueFd.h"
#include "core/ZErrorReport.h"

namespace {

// Relaxed order is enough for both caps: each is a lone number, and no other data is published
// through it.
std::atomic<uint64_t> g_maxLoadedFileBytes{kDefaultMaxLoadedFileBytes};
std::atomic<uint64_t> g_maxSettingsFileBytes{kDefaultMaxSettingsFileBytes};

std::atomic<uint64_t>& LoadedFileCapOf(LoadedFileKind kind)
{
    return kind == LoadedFileKind::kSettings ? g_maxSettingsFileBytes : g_maxLoadedFileBytes;
}

std::string PathParameter(const std::string& path)
{
    return ErrorParameter("$filepath", path);
}

}  // namespace

uint64_t GetMaxLoadedFileBytes(LoadedFileKind kind)
{
    return LoadedFileCapOf(kind).load(std::memory_order_relaxed);
}

void SetMaxLoadedFileBytes(uint64_t bytes, LoadedFileKind kind)
{
    LoadedFileCapOf(kind).store(bytes, std::memory_order_relaxed);
}

bool HasZeroByte(const std::string& path)
{
    return path.find('\0') != std::string::npos;
}

int RefuseZeroByte(const std::string& path, const void* object)
{
    if (!HasZeroByte(path)) return 0;
    // Only the part the system would have taken is shown; the rest is unprintable anyway.
    return SetRootErrorFromMap(ZFILEHANDLER_PATH_ZEROBYTE, object, PathParameter(path.c_str()));
}

bool IsNonRegularFile(const std::string& path)
{
    struct stat info {};
    // lstat looks at a link itself, so a dangling link still counts as something there; the stat
    // below follows it, and its failure means the link leads nowhere.
    if (HasZeroByte(path) || ::lstat(path.c_str(), &info) != 0) return false;
    return ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode);
}

int OpenRegularFileQuietly(const std::string& path, UniqueFd& fd, uint64_t& size)
{
    if (HasZeroByte(path)) return ZFILEHANDLER_PATH_ZEROBYTE;
    // O_NONBLOCK: opening a FIFO for reading would wait for a writer.
    UniqueFd opened(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!opened) return ZFILEHANDLER_READFILE_FAILED;
    struct stat info {};
    // Asked of the descriptor and not of the path, so the file checked is the file read.
    if (::fstat(opened.Get(), &info) != 0) return ZFILEHANDLER_READFILE_FAILED;
    if (!S_ISREG(info.st_mode)) return ZFILEHANDLER_NOTREGULARFILE;
    if (info.st_size < 0) return ZFILEHANDLER_READFILE_FAILED;
    // Set only after the last check, which keeps fd and size untouched on failure.
    fd = std::move(opened);
    size = static_cast<uint64_t>(info.st_size);
    return 0;
}

int ReadRegularFileQuietly(const std::string& path, std::string& bytes, uint64_t maxBytes)
{
    UniqueFd fd;
    uint64_t size = 0;
    if (const int code = OpenRegularFileQuietly(path, fd, size)) return code;
    // A file of exactly maxBytes passes: with a cap of 100, 100 bytes are read and 101 refused.
    if (size > maxBytes) return ZFILEHANDLER_READFILE_TOOLARGE;
    // Gathered apart from bytes, so that a failure halfway leaves the caller's text as it was.
    std::string read;
    read.reserve(static_cast<size_t>(size));
    char block[65536];
    for (;;) {
        const ssize_t got = ::read(fd.Get(), block, sizeof block);
        // A signal came before any data did; nothing is lost by reading again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return ZFILEHANDLER_READFILE_FAILED;
        if (got == 0) break;
        // A file that grows while it is read is held to the same cap.
        if (read.size() + static_cast<size_t>(got) > maxBytes) return ZFILEHANDLER_READFILE_TOOLARGE;
        read.append(block, static_cast<size_t>(got));
    }
    bytes = std::move(read);
    return 0;
}

int ReadRegularFile(const std::string& path, std::string& bytes, uint64_t maxBytes)
{
    switch (const int code = ReadRegularFileQuietly(path, bytes, maxBytes)) {
    case 0:
        return 0;
    case ZFILEHANDLER_PATH_ZEROBYTE:
        return RefuseZeroByte(path);
    case ZFILEHANDLER_READFILE_TOOLARGE:
        return SetRootErrorFromMap(code, nullptr,
                                   PathParameter(path) + "," + ErrorParameter("$maxBytes", std::to_string(maxBytes)));
    default:
        return SetRootErrorFromMap(code, nullptr, PathParameter(path));
    }
}

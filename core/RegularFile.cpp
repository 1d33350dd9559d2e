#include "core/RegularFile.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/UniqueFd.h"
#include "core/ZErrorReport.h"

namespace {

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
    if (HasZeroByte(path) || ::lstat(path.c_str(), &info) != 0) return false;
    return ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode);
}

int ReadRegularFile(const std::string& path, std::string& bytes, uint64_t maxBytes)
{
    if (const int err = RefuseZeroByte(path)) return err;
    // O_NONBLOCK: opening a FIFO for reading would wait for a writer.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd) {
        return SetRootErrorFromMap(ZFILEHANDLER_READFILE_FAILED, nullptr, PathParameter(path));
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) {
        return SetRootErrorFromMap(ZFILEHANDLER_READFILE_FAILED, nullptr, PathParameter(path));
    }
    if (!S_ISREG(info.st_mode)) {
        return SetRootErrorFromMap(ZFILEHANDLER_NOTREGULARFILE, nullptr, PathParameter(path));
    }
    const std::string tooLarge = PathParameter(path) + "," + ErrorParameter("$maxBytes", std::to_string(maxBytes));
    if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > maxBytes) {
        return SetRootErrorFromMap(ZFILEHANDLER_READFILE_TOOLARGE, nullptr, tooLarge);
    }
    std::string read;
    read.reserve(static_cast<size_t>(info.st_size));
    char block[65536];
    for (;;) {
        const ssize_t got = ::read(fd.Get(), block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return SetRootErrorFromMap(ZFILEHANDLER_READFILE_FAILED, nullptr, PathParameter(path));
        if (got == 0) break;
        // A file that grows while it is read is held to the same cap.
        if (read.size() + static_cast<size_t>(got) > maxBytes) {
            return SetRootErrorFromMap(ZFILEHANDLER_READFILE_TOOLARGE, nullptr, tooLarge);
        }
        read.append(block, static_cast<size_t>(got));
    }
    bytes = std::move(read);
    return 0;
}

#include "core/AtomicFileWriter.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/RegularFile.h"
#include "core/ZErrorReport.h"

namespace {

// The permission bits a file created now would get. umask() cannot be read
// without changing it for every thread, so the kernel's report is used.
mode_t DefaultFileMode()
{
    mode_t mask = 022;
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[128];
        while (std::fgets(line, sizeof line, status) != nullptr) {
            unsigned value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value);
                break;
            }
        }
        std::fclose(status);
    }
    return static_cast<mode_t>(0666 & ~mask);
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

void SyncFolder(const std::string& folder)
{
    const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd) ::fsync(fd.Get());  // the rename is done; a failed folder flush changes nothing we could undo
}

// The pid in a temporary file's name ("<prefix><pid>-XXXXXX"); 0 when the name
// is none of ours.
pid_t WriterOf(std::string_view name)
{
    if (!name.starts_with(AtomicFileWriter::kTemporaryPrefix)) return 0;
    name.remove_prefix(AtomicFileWriter::kTemporaryPrefix.size());
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || pid <= 0 || end == name.data() + name.size() || *end != '-') return 0;
    return pid;
}

bool ProcessRuns(pid_t pid)
{
    return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM;
}

// Removes the temporary files that killed or crashed writers left in the
// folder. A file goes only when the process its name names has ended and no
// one holds its lock: a live writer in a process whose pid is not visible
// here (another pid namespace sharing the folder) still holds the lock.
void RemoveStaleTemporaries(const std::string& folder)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (dir == nullptr) return;
    const int dirFd = ::dirfd(dir.get());
    while (const dirent* entry = ::readdir(dir.get())) {
        const pid_t writer = WriterOf(entry->d_name);
        if (writer == 0 || ProcessRuns(writer)) continue;
        const UniqueFd fd(::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!fd || ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) continue;
        struct stat info {};
        if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        ::unlinkat(dirFd, entry->d_name, 0);  // one left behind is tried again at the next store
    }
}

// The file a store replaces: the path itself when nothing or a regular file
// is there, the target of a symbolic link that leads to a regular file.
// Anything else (a FIFO, a device, a directory, a dangling link) is refused:
// renaming over it would replace it by a regular file.
int StoreTarget(const std::string& path, std::string& target)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) return errno;
        target = path;
        return 0;
    }
    if (S_ISREG(info.st_mode)) {
        target = path;
        return 0;
    }
    if (S_ISLNK(info.st_mode)) {
        const std::unique_ptr<char, void (*)(void*)> resolved(::realpath(path.c_str(), nullptr), std::free);
        if (resolved != nullptr && ::stat(resolved.get(), &info) == 0 && S_ISREG(info.st_mode)) {
            target = resolved.get();
            return 0;
        }
    }
    (void)SetRootErrorFromMap(ZFILEHANDLER_NOTREGULARFILE, nullptr, ErrorParameter("$filepath", path));
    return EINVAL;
}

}  // namespace

AtomicFileWriter::~AtomicFileWriter()
{
    Discard();
}

int AtomicFileWriter::Open(const std::string& givenPath)
{
    Discard();
    if (givenPath.empty()) return ENOENT;
    if (RefuseZeroByte(givenPath) != 0) return EINVAL;
    const size_t givenSlash = givenPath.rfind('/');
    const size_t nameLength = givenSlash == std::string::npos ? givenPath.size() : givenPath.size() - givenSlash - 1;
    if (givenPath.size() >= PATH_MAX || nameLength > NAME_MAX) return ENAMETOOLONG;
    std::string path;
    if (const int err = StoreTarget(givenPath, path)) return err;
    const std::string folder = FolderOf(path);
    RemoveStaleTemporaries(folder);

    std::string temp = folder == "/" ? std::string() : folder;
    temp.append("/").append(kTemporaryPrefix).append(std::to_string(::getpid())).append("-XXXXXX");
    if (temp.size() >= PATH_MAX) return ENAMETOOLONG;
    UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (!fd) return errno;
    // Held until the file is renamed or removed: it marks the file as a live
    // writer's for every other process's clean-up. A file system without
    // locks still stores; there the pid in the name alone guards the file.
    while (::flock(fd.Get(), LOCK_EX) != 0 && errno == EINTR) {
    }
    m_targetPath = path;
    m_tempPath = std::move(temp);
    m_fd = std::move(fd);
    struct stat old {};
    const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : DefaultFileMode();
    if (::fchmod(m_fd.Get(), mode) != 0) {
        const int err = errno;
        Discard();
        return err;
    }
    return 0;
}

int AtomicFileWriter::Write(const void* data, size_t size)
{
    if (!m_fd) return EBADF;
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(m_fd.Get(), bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (written == 0) return EIO;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return 0;
}

int AtomicFileWriter::Commit()
{
    if (!m_fd) return EBADF;
    // Renamed while still open, so the lock covers the file until it has its
    // final name. After a successful flush the data is on disk; a failing
    // close cannot take it back.
    int err = 0;
    if (::fsync(m_fd.Get()) != 0) err = errno;
    if (err == 0 && ::rename(m_tempPath.c_str(), m_targetPath.c_str()) != 0) err = errno;
    if (err != 0) {
        Discard();
        return err;
    }
    (void)m_fd.Reset();
    m_tempPath.clear();
    SyncFolder(FolderOf(m_targetPath));
    return 0;
}

void AtomicFileWriter::Discard()
{
    if (!m_tempPath.empty()) {
        // Removed before the descriptor (and with it the lock) goes.
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
    (void)m_fd.Reset();
}

int WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    AtomicFileWriter writer;
    if (const int err = writer.Open(path)) return err;
    if (const int err = writer.Write(bytes.data(), bytes.size())) return err;
    return writer.Commit();
}

int RaiseFileWriteFailure(const std::string& path, int err)
{
    // Open refuses these names with EINVAL after raising why.
    if (err == EINVAL && HasZeroByte(path)) return ZFILEHANDLER_PATH_ZEROBYTE;
    if (err == EINVAL && IsNonRegularFile(path)) return ZFILEHANDLER_NOTREGULARFILE;
    return SetRootErrorFromMap(ZFILEHANDLER_WRITEFILE_FAILED, nullptr,
                               ErrorParameter("$filepath", path) + "," +
                                   ErrorParameter("$reason", std::generic_category().message(err)));
}

bool RegularFileExists(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

#include "platform/InstanceLock.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsPlainFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        if (c == '/' || c == '\0') return false;
    }
    return true;
}

// The folder must be a folder of this user that nobody else may write into:
// otherwise another user could take the name first.
int CheckFolder(const std::string& folder)
{
    if (folder.find('\0') != std::string::npos) return EINVAL;
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return errno;
    if (!S_ISDIR(info.st_mode)) return ENOTDIR;
    if (info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return EPERM;
    return 0;
}

// What the holder wrote into the lock file, read through the refused descriptor.
std::string ReadNote(int fd)
{
    char bytes[InstanceLock::kMaxNoteBytes];
    const ssize_t got = ::pread(fd, bytes, sizeof bytes, 0);
    if (got <= 0) return {};
    return std::string(bytes, static_cast<size_t>(got));
}

}  // namespace

InstanceLock::~InstanceLock()
{
    Release();
}

std::string InstanceLock::RuntimeFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0') return runtime;
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return std::string(home) + "/.cache";
    return {};
}

std::string InstanceLock::ScopeTag(const std::string& folder)
{
    const std::string name = folder.empty() ? RuntimeFolder() : folder;
    // FNV-1a: short, stable from run to run and across builds, unlike std::hash.
    uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : name) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    std::string tag(16, '0');
    for (size_t digit = tag.size(); digit-- > 0; hash >>= 4) tag[digit] = "0123456789abcdef"[hash & 0xF];
    return tag;
}

int InstanceLock::Acquire(const std::string& name, const std::string& folder)
{
    Release();
    m_holderNote.clear();
    if (!IsPlainFileName(name)) return EINVAL;
    std::string where = folder.empty() ? RuntimeFolder() : folder;
    if (where.empty()) return ENOENT;
    if (folder.empty() && ::mkdir(where.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    if (int status = CheckFolder(where)) return status;

    const std::string path = where + "/" + name + ".lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return EPERM;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno == EWOULDBLOCK ? EWOULDBLOCK : errno;
        if (error == EWOULDBLOCK) m_holderNote = ReadNote(fd);
        ::close(fd);
        return error;
    }
    // The note of the last holder is read only while a holder runs: each one
    // clears it when it takes the lock.
    if (::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    m_fd = fd;
    m_path = path;
    return 0;
}

int InstanceLock::SetNote(const std::string& note)
{
    if (m_fd < 0) return EBADF;
    if (note.size() > kMaxNoteBytes || note.find('\0') != std::string::npos) return EINVAL;
    if (::ftruncate(m_fd, 0) != 0) return errno;
    const ssize_t written = ::pwrite(m_fd, note.data(), note.size(), 0);
    if (written < 0) return errno;
    return static_cast<size_t>(written) == note.size() ? 0 : EIO;
}

void InstanceLock::Release()
{
    if (m_fd < 0) return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

#include "core/AtomicFileWriter.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

void SyncDirectoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // the rename is done; a failed directory flush changes nothing we could undo
    ::close(fd);
}

}  // namespace

AtomicFileWriter::~AtomicFileWriter()
{
    Discard();
}

int AtomicFileWriter::Open(const std::string& path)
{
    Discard();
    if (path.empty()) return ENOENT;
    if (path.size() >= PATH_MAX - 16) return ENAMETOOLONG;
    m_targetPath = path;
    m_tempPath = path + ".tmpXXXXXX";
    const int fd = ::mkostemp(m_tempPath.data(), O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        m_tempPath.clear();
        return err;
    }
    m_fd = fd;
    struct stat old {};
    const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : DefaultFileMode();
    if (::fchmod(m_fd, mode) != 0) {
        const int err = errno;
        Discard();
        return err;
    }
    return 0;
}

int AtomicFileWriter::Write(const void* data, size_t size)
{
    if (m_fd < 0) return EBADF;
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(m_fd, bytes, size);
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
    if (m_fd < 0) return EBADF;
    int err = 0;
    if (::fsync(m_fd) != 0) err = errno;
    if (::close(m_fd) != 0 && err == 0) err = errno;
    m_fd = -1;
    if (err == 0 && ::rename(m_tempPath.c_str(), m_targetPath.c_str()) != 0) err = errno;
    if (err != 0) {
        Discard();
        return err;
    }
    m_tempPath.clear();
    SyncDirectoryOf(m_targetPath);
    return 0;
}

void AtomicFileWriter::Discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}

int WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    AtomicFileWriter writer;
    if (const int err = writer.Open(path)) return err;
    if (const int err = writer.Write(bytes.data(), bytes.size())) return err;
    return writer.Commit();
}

bool RegularFileExists(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

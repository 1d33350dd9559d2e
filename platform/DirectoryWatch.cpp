/*
 * Counts changes to one file by watching its folder through inotify. Start opens a non-blocking
 * descriptor and stores it with the folder and file name; TakeEvents drains the queue and filters
 * the records by that name. The result counts events, not changes: creating and writing a file
 * once can give several.
 */
#include "platform/DirectoryWatch.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

bool SameNameIgnoringCase(const char* name, size_t length, const std::string& wanted)
{
    if (length != wanted.size()) return false;
    for (size_t i = 0; i < length; ++i) {
        unsigned char a = static_cast<unsigned char>(name[i]);
        unsigned char b = static_cast<unsigned char>(wanted[i]);
        if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

}  // namespace

DirectoryWatch::~DirectoryWatch()
{
    Stop();
}

int DirectoryWatch::Start(const std::string& folder, const std::string& fileName)
{
    Stop();
    if (fileName.empty() || fileName.find('/') != std::string::npos ||
        fileName.find('\0') != std::string::npos || folder.find('\0') != std::string::npos) {
        return EINVAL;
    }
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return errno;
    // Added (created, moved in) or written; the folder itself only, and no
    // link followed to somewhere else.
    const uint32_t mask = IN_CREATE | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE | IN_ONLYDIR | IN_DONT_FOLLOW;
    if (::inotify_add_watch(fd, folder.empty() ? "." : folder.c_str(), mask) < 0) {
        // Saved before close, which may overwrite errno.
        const int error = errno;
        ::close(fd);
        return error;
    }
    // The fields are set only once the watch exists; after a failure the object stays stopped, as
    // Stop left it.
    m_fd = fd;
    m_folder = folder;
    m_fileName = fileName;
    return 0;
}

void DirectoryWatch::Stop()
{
    // Closing the descriptor also drops its watch and any events still queued.
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_folder.clear();
    m_fileName.clear();
}

size_t DirectoryWatch::TakeEvents()
{
    if (m_fd < 0) return 0;
    size_t count = 0;
    alignas(struct inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got <= 0) break;  // EAGAIN: the queue is empty
        const size_t size = static_cast<size_t>(got);
        size_t offset = 0;
        // Every record is checked against the bytes the read returned.
        while (offset + sizeof(struct inotify_event) <= size) {
            struct inotify_event header;
            std::memcpy(&header, buffer + offset, sizeof header);
            // The length includes the zero bytes that pad the name, so strnlen below finds the
            // real one: "a.dat" in a 16-byte field compares as 5 bytes, while the offset moves on
            // by the header and all 16.
            const size_t nameSpace = header.len;
            if (nameSpace > size - offset - sizeof header) break;
            const char* name = buffer + offset + sizeof header;
            // An overflow record carries no name. It counts because events about the file may be
            // among those lost. Events about folders are left out below, even under the wanted
            // name.
            if ((header.mask & IN_Q_OVERFLOW) != 0) {
                ++count;
            } else if ((header.mask & IN_ISDIR) == 0 &&
                       SameNameIgnoringCase(name, ::strnlen(name, nameSpace), m_fileName)) {
                ++count;
            }
            offset += sizeof header + nameSpace;
        }
    }
    return count;
}

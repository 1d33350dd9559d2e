#pragma once
// The log of a peer program on the companion channel: standard output, or
// a file it appends to. Each line is written with one write, so that a test
// reading the log while the peer runs never sees half a line.

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "core/UniqueFd.h"

namespace vornsim {

class PeerLog {
public:
    // The lines go to the file (appended to, made when missing); standard
    // output when the path is empty. False when the file cannot be opened.
    [[nodiscard]] bool Open(const std::string& path)
    {
        if (path.empty()) return true;
        m_file = UniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
        return m_file.IsValid();
    }

    void Line(std::string text)
    {
        text += '\n';
        const int fd = m_file.IsValid() ? m_file.Get() : STDOUT_FILENO;
        const char* data = text.data();
        size_t left = text.size();
        while (left > 0) {
            const ssize_t written = ::write(fd, data, left);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return;   // nobody reads any more; the peer goes on
            data += written;
            left -= static_cast<size_t>(written);
        }
    }

private:
    UniqueFd m_file;
};

}  // namespace vornsim

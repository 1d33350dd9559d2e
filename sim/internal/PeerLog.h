#pragma once
// The log of a peer program on the companion channel: each line is written
// with one write, so that a test reading the log while the peer runs never
// sees half a line.

#include <cerrno>
#include <string>

#include <unistd.h>

namespace vornsim {

class PeerLog {
public:
    explicit PeerLog(int fd) : m_fd(fd) {}
    void Line(std::string text)
    {
        text += '\n';
        const char* data = text.data();
        size_t left = text.size();
        while (left > 0) {
            const ssize_t written = ::write(m_fd, data, left);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return;   // nobody reads any more; the peer goes on
            data += written;
            left -= static_cast<size_t>(written);
        }
    }

private:
    int m_fd;
};

}  // namespace vornsim

#pragma once

// A pseudo-terminal pair for tests of serial-line code: the code under test
// opens SlavePath() as its serial device, the test reads and writes the
// master side. Never a real device. Header-only.
//
//   PseudoTerminal pty;
//   ASSERT_TRUE(pty.IsOpen());
//   ... code opens pty.SlavePath() and writes ...
//   EXPECT_EQ(pty.ReadAvailable(), "expected bytes");

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>

class PseudoTerminal {
public:
    PseudoTerminal()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0) return;
        char name[128];
        if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0 || ::ptsname_r(m_master, name, sizeof name) != 0) {
            Close();
            return;
        }
        m_slavePath = name;
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    }
    ~PseudoTerminal() { Close(); }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool IsOpen() const { return m_master >= 0; }
    const std::string& SlavePath() const { return m_slavePath; }

    // What the slave side has written so far.
    std::string ReadAvailable() const
    {
        std::string bytes;
        char buffer[512];
        for (;;) {
            const ssize_t count = ::read(m_master, buffer, sizeof buffer);
            if (count > 0) {
                bytes.append(buffer, static_cast<size_t>(count));
                continue;
            }
            if (count < 0 && errno == EINTR) continue;
            return bytes;
        }
    }
    // Waits up to timeoutMs for at least `count` bytes (a generous deadline,
    // not a timing the test depends on).
    std::string ReadAtLeast(size_t count, int timeoutMs = 10000) const
    {
        std::string bytes = ReadAvailable();
        while (bytes.size() < count) {
            struct pollfd wait {m_master, POLLIN, 0};
            if (::poll(&wait, 1, timeoutMs) <= 0) break;
            const std::string more = ReadAvailable();
            if (more.empty()) break;
            bytes += more;
        }
        return bytes;
    }
    // Hands bytes to the slave side's reader.
    bool Send(const std::string& bytes) const
    {
        return ::write(m_master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

private:
    void Close()
    {
        if (m_master >= 0) ::close(m_master);
        m_master = -1;
    }

    int m_master = -1;
    std::string m_slavePath;
};

/*
 * Runs the serial port against a pseudo-terminal, whose other end plays the outside device, and
 * against paths that Open must refuse. The good cases check that bytes pass unchanged both ways
 * and that the line settings are the promised ones; the refusals check the error, the recorded
 * step and that the port stays closed.
 */
#include "platform/SerialPort.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "core/testsupport/TempFolder.h"
#include "platform/testsupport/PseudoTerminal.h"

namespace {

TEST(SerialPort, CarriesEveryByteUnchanged)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.IsOpen());
    SerialPort port;
    ASSERT_EQ(port.Open(pty.SlavePath()), 0);
    // Line feeds, carriage returns, XON/XOFF and zero bytes pass untouched:
    // hosts frame their messages with them.
    const std::string bytes("A\n\r\x11\x13\x00\xFF\x7F", 8);
    size_t written = 0;
    ASSERT_EQ(port.Write(bytes.data(), bytes.size(), written), 0);
    EXPECT_EQ(written, bytes.size());
    EXPECT_EQ(pty.ReadAtLeast(bytes.size()), bytes);

    // The explicit length keeps the final zero byte, at which a plain literal would end.
    ASSERT_TRUE(pty.Send(std::string("\r\nok\x00", 5)));
    std::string received;
    // ReadAvailable does not wait, so the test polls for about a second at most; received keeps
    // growing across the calls.
    for (int tries = 0; tries < 1000 && received.size() < 5; ++tries) {
        ASSERT_EQ(port.ReadAvailable(received, 100), 0);
        if (received.size() < 5) ::usleep(1000);
    }
    EXPECT_EQ(received, std::string("\r\nok\x00", 5));
}

TEST(SerialPort, SetsNineThousandSixHundredEightNoneOneRaw)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.IsOpen());
    {
        // The scope ends the port's exclusive hold before the test opens the same line itself.
        SerialPort port;
        ASSERT_EQ(port.Open(pty.SlavePath()), 0);
    }
    // The line keeps its settings while the master side stays open.
    const int fd = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct termios line {};
    ASSERT_EQ(::tcgetattr(fd, &line), 0);
    ::close(fd);
    EXPECT_EQ(::cfgetospeed(&line), B9600);
    EXPECT_EQ(::cfgetispeed(&line), B9600);
    EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(line.c_oflag & OPOST, 0u);
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF | ICRNL), 0u);
}

TEST(SerialPort, RefusesWhatIsNoTerminalDevice)
{
    TempFolder folder;
    const std::string file = folder / "settings.xml";
    WriteWholeFile(file, "keep me");
    // The folder already fails in open, which refuses it for writing. The null device is a
    // character device but no terminal, so isatty turns it down. The embedded zero would otherwise
    // shorten its path to that of the null device.
    const struct {
        const char* name;
        std::string path;
        int error;
    } kCases[] = {
        {"RegularFile", file, ENOTTY},
        {"Folder", folder.Path(), EISDIR},
        {"Missing", folder / "ttyS9", ENOENT},
        {"Empty", "", EINVAL},
        {"EmbeddedZero", std::string("/dev/null\0x", 11), EINVAL},
        {"NullDevice", "/dev/null", ENOTTY},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SerialPort port;
        EXPECT_EQ(port.Open(c.path), c.error);
        EXPECT_FALSE(port.IsOpen());
        EXPECT_EQ(port.FailedStep(), SerialPort::Step::kOpen);
        size_t written = 0;
        EXPECT_EQ(port.Write("x", 1, written), EBADF);
    }
    // Unchanged contents show that the refused Open and Write left the file alone.
    EXPECT_EQ(ReadWholeFile(file), "keep me");
}

}  // namespace

#pragma once

// A serial line to an outside device (a PLC, a robot controller), opened
// exclusively and set to 9600 baud, 8 data bits, no parity, 1 stop bit, raw.
// Reads return at once with what has arrived; a write waits at most 10 ms
// per byte plus 10 ms for the line to take it, as the port's write time-outs
// always allowed.
//
// Only character devices that are terminals are opened: a path that names a
// file, a folder or anything else is refused before a byte is written.
// Results are errno values (0 for success); FailedStep says which step of
// the set-up failed, so that the caller can name it. One thread at a time.
//
//   SerialPort port;
//   if (int err = port.Open("/dev/ttyS1")) return Report(port.FailedStep(), err);
//   size_t written = 0;
//   if (int err = port.Write(bytes.data(), bytes.size(), written)) ...

#include <cstddef>
#include <string>

class SerialPort {
public:
    // The set-up steps, in the order Open takes them.
    enum class Step {
        kNone,       // nothing failed
        kOpen,       // the device could not be opened (or is no terminal device)
        kGetState,   // its line settings could not be read
        kSetState,   // 9600 8N1 raw could not be set
    };

    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens and sets up the device; an open port is closed first. ENOTTY for
    // a path that names no terminal device, ENOENT for a missing one, EBUSY
    // when another program holds it exclusively.
    [[nodiscard]] int Open(const std::string& devicePath);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    Step FailedStep() const { return m_failedStep; }

    // Writes the bytes; written says how many went out. ETIMEDOUT when the
    // line did not take them in time, EBADF when the port is closed.
    [[nodiscard]] int Write(const void* bytes, size_t count, size_t& written);
    // Appends what has arrived, at most maxBytes, without waiting.
    [[nodiscard]] int ReadAvailable(std::string& received, size_t maxBytes);

private:
    int m_fd = -1;
    Step m_failedStep = Step::kNone;
};

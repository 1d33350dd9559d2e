#pragma once
// The Quenlo application for tests: it listens on 127.0.0.1 at a free port,
// takes the main program's connection and sends text commands ("start;"),
// split over writes as the test likes, and collects the answers. It shares
// no code with the client it talks to (plain POSIX sockets). One thread.
//
//   QuenloPeer quenlo;
//   ASSERT_EQ(quenlo.Listen(), 0);                 // then configure quenlo.Port()
//   ... the client connects in its pass ...
//   ASSERT_TRUE(quenlo.Accept(std::chrono::seconds(5)));
//   ASSERT_TRUE(quenlo.Send("start;"));
//   EXPECT_EQ(quenlo.Receive(6, std::chrono::seconds(5)), "ready;");

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

class QuenloPeer {
public:
    QuenloPeer() = default;
    ~QuenloPeer();
    QuenloPeer(const QuenloPeer&) = delete;
    QuenloPeer& operator=(const QuenloPeer&) = delete;

    // Listens on 127.0.0.1 at a port the system picks; 0 or errno.
    [[nodiscard]] int Listen();
    uint16_t Port() const { return m_port; }
    // Takes the client's connection; false when none came within the time.
    [[nodiscard]] bool Accept(std::chrono::milliseconds timeout);
    // Whether a client waits to be accepted, without waiting.
    bool HasPendingConnection() const;
    // Writes the whole text; false when the connection failed.
    [[nodiscard]] bool Send(const std::string& text);
    // What the client sent, until `bytes` have come or the time is up.
    std::string Receive(size_t bytes, std::chrono::milliseconds timeout);
    // What the client sent so far, without waiting.
    std::string ReceiveAvailable();
    // Ends the connection (the Quenlo application closes).
    void CloseConnection();

private:
    int m_listener = -1;
    int m_connection = -1;
    uint16_t m_port = 0;
};

#pragma once
// A stand-in for the router helper service, which does not exist on Linux.
//
// It listens on a UDP port of 127.0.0.1 (port 0: a free one) on a thread of its
// own and answers each request as the real service does: 934 with 935 (the
// network status byte), 941 with 940 (the gateway address), every other
// request with 936, each carrying the request's sequence number as its
// reference number and sent back to where the request came from. Each request
// takes the next step of the script; once the script is used up every request
// is answered normally.
//
//   vornsim::RouterHelperService service;
//   service.Script({{vornsim::RouterHelperService::Noise::Short, vornsim::RouterHelperService::Answer::Normal}});
//   ZRouterHelperProxy proxy("127.0.0.1", service.GetPort());

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/UniqueFd.h"
#include "sim/internal/WireFrame.h"

namespace vornsim {

class RouterHelperService {
public:
    // What goes out before the answer.
    enum class Noise {
        None,
        Empty,      // a datagram of zero bytes
        Short,      // the first five bytes of the answer
        Oversized,  // a 300-byte datagram whose header claims 300 bytes
        Foreign,    // the whole answer, but from another port
    };
    // What answers the request.
    enum class Answer {
        Normal,
        Error,   // 943 with the error tree set by SetErrorTree
        Silent,  // nothing
        Late,    // held back and sent just before the answer to the next request
    };
    struct Step {
        Noise noise = Noise::None;
        Answer answer = Answer::Normal;
    };

    explicit RouterHelperService(uint16_t port = 0);
    ~RouterHelperService();
    RouterHelperService(const RouterHelperService&) = delete;
    RouterHelperService& operator=(const RouterHelperService&) = delete;

    uint16_t GetPort() const { return m_port; }
    bool IsRunning() const { return m_fd.IsValid(); }

    void Script(std::vector<Step> steps);
    void SetNetworkStatus(uint8_t status);
    void SetGateway(const std::string& address);
    // Code and text pairs joined by the 0xA7 byte, as an error tree travels.
    void SetErrorTree(const std::string& encodedTree);

    // The requests received so far, in order.
    std::vector<WireFrame> GetRequests() const;
    // Waits (up to the deadline) until at least count requests have come.
    bool WaitForRequests(size_t count, std::chrono::milliseconds deadline) const;

private:
    void Run();
    void Handle(const std::string& datagram, const void* sender, unsigned senderLength);
    WireFrame AnswerFor(const WireFrame& request) const;

    UniqueFd m_fd;
    UniqueFd m_foreignFd;
    UniqueFd m_wakeFd;
    uint16_t m_port = 0;
    std::thread m_thread;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_received;
    std::deque<Step> m_script;
    uint8_t m_networkStatus = 1;
    std::string m_gateway = "192.168.10.1";
    std::string m_errorTree;
    std::vector<WireFrame> m_requests;
    std::string m_heldAnswer;  // a late answer's bytes, empty when none is held
};

}  // namespace vornsim

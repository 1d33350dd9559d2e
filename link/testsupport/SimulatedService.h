#pragma once
// The simulated controller service on loopback with free ports, and the
// connection-client settings that reach it, for the connection tests.

#include <chrono>
#include <memory>
#include <string>

#include "link/ZPyloConnectionClient.h"
#include "sim/ControllerService.h"

namespace linktest {

constexpr const char* kLoopback = "127.0.0.1";
constexpr const char* kHostMask = "255.255.255.255";
constexpr const char* kNoNetwork = "0.0.0.0";
constexpr auto kGenerousDeadline = std::chrono::seconds(10);

class SimulatedService {
public:
    SimulatedService();
    // False (with a reason in the test log) when the service could not start.
    [[nodiscard]] bool Start();
    vornsim::ControllerService& Service() { return *m_service; }
    ZPyloConnectionClient::Options ClientOptions() const;
    // The set-up that names two output channel groups of the service.
    static std::string Setup();

private:
    std::unique_ptr<vornsim::ControllerService> m_service;
};

}  // namespace linktest

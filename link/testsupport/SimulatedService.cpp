#include "link/testsupport/SimulatedService.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace linktest {

namespace {

const char kScenario[] =
    "controller C1 127.0.0.1\n"
    "camera 101 name Left\n"
    "probe 4711 Aerotip 3 2 0 1 127.0.0.1\n"
    "marker 10 0 0\n"
    "marker 0 10 0\n"
    "cycle-period-us 0\n"
    "feedback 2 0 Button1Pressed\n";

}  // namespace

SimulatedService::SimulatedService()
{
    vornsim::ControllerServiceScenario scenario;
    std::string error;
    EXPECT_TRUE(vornsim::ControllerServiceScenario::Parse(kScenario, scenario, error)) << error;
    vornsim::ControllerServiceSettings settings;
    settings.commandPort = 0;
    settings.dataPort = 0;
    settings.discoveryPort = 0;
    settings.discoveryGroup.clear();
    m_service = std::make_unique<vornsim::ControllerService>(scenario, settings);
}

bool SimulatedService::Start()
{
    std::string error;
    const bool started = m_service->Start(error);
    EXPECT_TRUE(started) << error;
    return started;
}

ZPyloConnectionClient::Options SimulatedService::ClientOptions() const
{
    ZPyloConnectionClient::Options options;
    options.replyTimeoutMs = 2000;
    options.connectStepMs = 5;
    options.connector.scanAddress = kLoopback;
    options.connector.scanPort = m_service->GetDiscoveryPort();
    options.connector.replyGroup.clear();
    options.connector.primaryPort = m_service->GetCommandPort();
    options.connector.secondaryPort = m_service->GetDataPort();
    options.connector.openingHoldOffMs = 0;
    options.connector.scanPeriodMs = 200;
    options.connector.routerHelperEnabled = false;
    return options;
}

std::string SimulatedService::Setup()
{
    // The simulated service's own sample set-up, beside its sources.
    std::ifstream file(VORN_TESTDATA_DIR "/../../sim/testdata/controller-service-setup.xml");
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace linktest

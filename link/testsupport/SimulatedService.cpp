/*
 * Wraps a simulated controller service built from a fixed scenario text, and derives client
 * options from that same instance. Construction parses the scenario and creates the service; Start
 * must then be called to run it. Failures are reported through test expectations with the error
 * text.
 */
#include "link/testsupport/SimulatedService.h"

#include <gtest/gtest.h>

#include "sim/ClientOptions.h"

namespace linktest {

namespace {

const char kScenario[] =
    "controller C1 127.0.0.1\n"
    "camera 101 name Left\n"
    "probe 4711 Aerotip 3 2 0 1 127.0.0.1\n"
    "marker 10 0 0\n"
    "marker 0 10 0\n"
    "cycle-period-us 2000\n"
    "feedback 2 0 Button1Pressed\n";

}  // namespace

SimulatedService::SimulatedService()
{
    vornsim::ControllerServiceScenario scenario;
    std::string error;
    // EXPECT is used because the fatal ASSERT form needs a function returning void and cannot
    // stand in a constructor.
    EXPECT_TRUE(vornsim::ControllerServiceScenario::Parse(kScenario, scenario, error)) << error;
    m_service = std::make_unique<vornsim::ControllerService>(scenario, vornsim::LoopbackServiceSettings());
}

bool SimulatedService::Start()
{
    std::string error;
    const bool started = m_service->Start(error);
    // The expectation logs the reason but does not end the test, so the caller must still check
    // the result.
    EXPECT_TRUE(started) << error;
    return started;
}

ZPyloConnectionClient::Options SimulatedService::ClientOptions() const
{
    return vornsim::ClientOptionsFor(*m_service);
}

// Channel numbers run on across the groups: 0 in the first, 1 to 4 in the second.
std::string SimulatedService::Setup()
{
    // Two output channel groups of the Pylo output device: a pose, and two
    // points with a time and a number.
    return "<Initialisation>\n<OutputDeviceGroup>\n<OutputDevice id=\"PyloOut\">\n"
           "<Identity>Pylo output driver</Identity>\n<Settings>\n"
           "<ChannelGroup>\n<Channel>\n<Number>0</Number>\n<DataType>6D</DataType>\n</Channel>\n</ChannelGroup>"
           "<ChannelGroup>\n<Channel>\n<Number>1</Number>\n<DataType>3D</DataType>\n</Channel>\n"
           "<Channel>\n<Number>2</Number>\n<DataType>3D</DataType>\n</Channel>\n"
           "<Channel>\n<Number>3</Number>\n<DataType>time</DataType>\n</Channel>\n"
           "<Channel>\n<Number>4</Number>\n<DataType>1D</DataType>\n</Channel>\n</ChannelGroup>\n"
           "</Settings>\n</OutputDevice>\n</OutputDeviceGroup>\n</Initialisation>\n";
}

}  // namespace linktest

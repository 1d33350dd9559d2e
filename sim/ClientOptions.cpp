#include "sim/ClientOptions.h"

namespace vornsim {

ControllerServiceSettings LoopbackServiceSettings()
{
    ControllerServiceSettings settings;
    settings.commandPort = 0;
    settings.dataPort = 0;
    settings.discoveryPort = 0;
    settings.discoveryGroup.clear();
    return settings;
}

ZPyloConnectionClient::Options ClientOptionsFor(const ControllerService& service)
{
    ZPyloConnectionClient::Options options;
    // The service acknowledges every request unless a test scripts a fault
    // (and such a test sets a short limit of its own): the wait only guards
    // against a hang, long enough that a loaded machine never runs it out.
    options.replyTimeoutMs = 60000;
    options.connectStepMs = 5;
    options.connector.scanAddress = "127.0.0.1";
    options.connector.scanPort = service.GetDiscoveryPort();
    options.connector.replyGroup.clear();
    options.connector.primaryPort = service.GetCommandPort();
    options.connector.secondaryPort = service.GetDataPort();
    options.connector.openingHoldOffMs = 0;
    options.connector.scanPeriodMs = 200;
    options.connector.routerHelperEnabled = false;
    return options;
}

}  // namespace vornsim

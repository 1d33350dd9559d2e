/*
 * Opens a UDP socket on the chosen local port through the base class, then joins the multicast
 * group, so that a connection left valid by the constructor is also a member of the group it was
 * given.
 */
#include "link/ZNetObjectPyloConfig.h"

#include "core/ZErrorHandler.h"
#include "core/ZErrorReport.h"
#include "core/ZLogger.h"
#include "link/internal/LinkReport.h"

namespace {

constexpr int kPyloConfigClass = 1342;

UdpConnectionOptions ConfigOptions(uint16_t localPort)
{
    UdpConnectionOptions options;
    options.sendBufferSize = 256;
    options.maximumMessageSize = 256;
    options.localPort = localPort;
    return options;
}

}  // namespace

ZNetObjectPyloConfig::ZNetObjectPyloConfig(uint16_t localPort, std::string group)
    : ZNetObjectEthernetUDP(nullptr, 0, ConfigOptions(localPort)), m_group(std::move(group))
{
    ZLogger::GetInstance()->RegisterClassName(kPyloConfigClass, "ZNetObjectPyloConfig");
    linkreport::LogConstruction(kPyloConfigClass, this);
    if (!IsValid() || m_group.empty()) return;
    if (JoinMulticastGroup(m_group, "") != 0) {
        AddCascadedError(ZNETOBJECTPYLOCONFIG_OPENING_SOCKET, this);
        Close();
    }
}

ZNetObjectPyloConfig::~ZNetObjectPyloConfig()
{
    // A socket closed after a failed join is no longer valid here, so it is not asked to leave a
    // group it did not enter.
    if (IsValid() && !m_group.empty() && LeaveMulticastGroup(m_group) != 0) {
        LogDismissedError(GetThreadErrorHandler()->GetErrorCode(), this);
    }
    linkreport::LogDestruction(kPyloConfigClass, this);
}

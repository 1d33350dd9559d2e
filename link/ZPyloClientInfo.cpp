/*
 * Turns the client description into six named archive values and back. The write and read sides
 * use the same names in the same order, so a change to one needs the same change to the other.
 * Both chain their calls with ||, which stops at the first failing value and leads to a single
 * error of this class.
 */
#include "link/ZPyloClientInfo.h"

#include <utility>

#include "archive/ZArchive.h"
#include "core/ZErrorReport.h"

VORN_DEFINE_CLASS(ZPyloClientInfo, ZAnyObject, 1341)

ZPyloClientInfo::ZPyloClientInfo(int32_t applicationIdentifier, std::string applicationDisplayName,
                                 std::string applicationVersion, int32_t applicationIntent, std::string clientVersion,
                                 std::string clientIpAddress)
    : m_applicationIdentifier(applicationIdentifier),
      m_applicationDisplayName(std::move(applicationDisplayName)),
      m_applicationVersion(std::move(applicationVersion)),
      m_applicationIntent(applicationIntent),
      m_clientVersion(std::move(clientVersion)),
      m_clientIpAddress(std::move(clientIpAddress))
{
}

int ZPyloClientInfo::WriteObject(ZArchive& archive)
{
    if (archive.WriteObject("ApplicationIdentifier", m_applicationIdentifier) != 0 ||
        archive.WriteObject("ApplicationDisplayName", m_applicationDisplayName) != 0 ||
        archive.WriteObject("ApplicationVersion", m_applicationVersion) != 0 ||
        archive.WriteObject("ApplicationIntent", m_applicationIntent) != 0 ||
        archive.WriteObject("ClientVersion", m_clientVersion) != 0 ||
        archive.WriteObject("ClientIpAddress", m_clientIpAddress) != 0) {
        return AddCascadedError(ZPYLOCLIENTINFO_WRITEOBJECT, this);
    }
    return 0;
}

int ZPyloClientInfo::ReadObject(ZArchive& archive)
{
    // Values go straight into the members, so a failure part way does not restore them: when
    // ClientVersion cannot be read, the first four values have already been replaced.
    if (archive.ReadObject("ApplicationIdentifier", &m_applicationIdentifier) != 0 ||
        archive.ReadObject("ApplicationDisplayName", &m_applicationDisplayName) != 0 ||
        archive.ReadObject("ApplicationVersion", &m_applicationVersion) != 0 ||
        archive.ReadObject("ApplicationIntent", &m_applicationIntent) != 0) {
        return AddCascadedError(ZPYLOCLIENTINFO_READOBJECT, this);
    }
    // An intent of 4 is kept, while 5 or -1 becomes 0, so after a successful read the value lies
    // between 0 and 4.
    if (m_applicationIntent < 1 || m_applicationIntent > 4) m_applicationIntent = 0;
    if (archive.ReadObject("ClientVersion", &m_clientVersion) != 0 ||
        archive.ReadObject("ClientIpAddress", &m_clientIpAddress) != 0) {
        return AddCascadedError(ZPYLOCLIENTINFO_READOBJECT, this);
    }
    return 0;
}

#pragma once
// The description of the program that the handshake presents to the
// controller service: written into an XML archive whose whole text travels in
// the manifest. A plain value; one thread at a time.
//
//   ZPyloClientInfo info(2600, "Vorn", "3.1.0", 0, "3.1.3", "");
//   ZArchiveXML archive("", 0, false, "");  ...  info.WriteObject(archive);

#include <cstdint>
#include <string>

#include "core/ZAnyObject.h"

enum : int {
    ZPYLOCLIENTINFO_READOBJECT = 134100,
    ZPYLOCLIENTINFO_WRITEOBJECT = 134101,
};

class ZPyloClientInfo : public ZAnyObject {
    VORN_DECLARE_CLASS(ZPyloClientInfo)
public:
    ZPyloClientInfo() = default;
    ZPyloClientInfo(int32_t applicationIdentifier, std::string applicationDisplayName, std::string applicationVersion,
                    int32_t applicationIntent, std::string clientVersion, std::string clientIpAddress);

    int32_t GetApplicationIdentifier() const { return m_applicationIdentifier; }
    std::string GetApplicationDisplayName() const { return m_applicationDisplayName; }
    std::string GetApplicationVersion() const { return m_applicationVersion; }
    int32_t GetApplicationIntent() const { return m_applicationIntent; }
    std::string GetClientVersion() const { return m_clientVersion; }
    std::string GetClientIpAddress() const { return m_clientIpAddress; }

    // The six values in order; the first failure stops and adds 134100.
    // An intent other than 1 to 4 reads as 0.
    [[nodiscard]] int ReadObject(ZArchive& archive) override;
    // The six values in order; the first failure stops and adds 134101.
    [[nodiscard]] int WriteObject(ZArchive& archive) override;

private:
    int32_t m_applicationIdentifier = 0;
    std::string m_applicationDisplayName = "Undefined";
    std::string m_applicationVersion = "Undefined";
    int32_t m_applicationIntent = 0;
    std::string m_clientVersion;
    std::string m_clientIpAddress;
};

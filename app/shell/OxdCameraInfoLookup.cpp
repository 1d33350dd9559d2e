#include "app/shell/OxdCameraInfoLookup.h"

#include <climits>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/LeadingNumber.h"
#include "settings/DovanSettings.h"
#include "settings/Oxd_Settings.h"

namespace {

// The number after the first '-', read leniently (leading blanks
// and a sign allowed, anything after the digits ignored); none when there is
// no '-', nothing after it, no digit, or a number beyond 32 bits.
std::optional<int32_t> SerialOfName(const std::string& cameraName)
{
    const size_t dash = cameraName.find('-');
    if (dash == std::string::npos) return std::nullopt;
    int32_t serial = 0;
    if (ReadLeadingNumber(std::string_view(cameraName).substr(dash + 1), INT32_MIN, INT32_MAX, serial) == 0) {
        return std::nullopt;
    }
    return serial;
}

// The entry that covers the camera, or the built-in one, which names the
// standard model and no target positions.
Oxd_CameraInfo CameraInfoFor(const std::string& cameraName, const std::vector<Oxd_CameraInfo>& infos)
{
    if (const std::optional<int32_t> serial = SerialOfName(cameraName)) {
        for (const Oxd_CameraInfo& info : infos) {
            if (info.m_startRange <= *serial && *serial <= info.m_endRange) return info;
        }
    }
    Oxd_CameraInfo builtIn;
    builtIn.m_targetPositionIndeces.clear();
    return builtIn;
}

std::vector<Oxd_CameraInfo> CameraInfosOf(DovanSettings& settings)
{
    std::vector<Oxd_CameraInfo> infos;
    settings.GetOxdSettings().GetCameraInfos(infos);
    return infos;
}

}  // namespace

std::string GetOxdVolumeNodeName(const std::string& cameraName, const std::vector<Oxd_CameraInfo>& infos)
{
    return "Vorn_" + CameraInfoFor(cameraName, infos).m_modelName + "_Volume";
}

std::vector<int32_t> GetOxdCameraTargetIndices(const std::string& cameraName,
                                               const std::vector<Oxd_CameraInfo>& infos)
{
    return CameraInfoFor(cameraName, infos).m_targetPositionIndeces;
}

std::string GetOxdVolumeNodeName(const std::string& cameraName, DovanSettings& settings)
{
    return GetOxdVolumeNodeName(cameraName, CameraInfosOf(settings));
}

std::vector<int32_t> GetOxdCameraTargetIndices(const std::string& cameraName, DovanSettings& settings)
{
    return GetOxdCameraTargetIndices(cameraName, CameraInfosOf(settings));
}

Oxd_CameraInfo GetOxdCameraInfo(const std::string& cameraName, DovanSettings& settings)
{
    return CameraInfoFor(cameraName, CameraInfosOf(settings));
}

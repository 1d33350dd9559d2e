#include "app/shell/OxdCameraInfoLookup.h"

#include <cctype>
#include <charconv>
#include <optional>

#include "settings/DovanSettings.h"
#include "settings/Oxd_Settings.h"

namespace {

// The number after the first '-', read as older versions did (leading blanks
// and a sign allowed, anything after the digits ignored); none when there is
// no '-', nothing after it, no digit, or a number beyond 32 bits.
std::optional<int32_t> SerialOfName(const std::string& cameraName)
{
    const size_t dash = cameraName.find('-');
    if (dash == std::string::npos) return std::nullopt;
    size_t at = dash + 1;
    while (at < cameraName.size() && std::isspace(static_cast<unsigned char>(cameraName[at])) != 0) ++at;
    if (at < cameraName.size() && cameraName[at] == '+') ++at;  // from_chars takes '-' only
    int32_t serial = 0;
    const char* first = cameraName.data() + at;
    const char* last = cameraName.data() + cameraName.size();
    const auto [end, error] = std::from_chars(first, last, serial);
    if (error != std::errc() || end == first) return std::nullopt;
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

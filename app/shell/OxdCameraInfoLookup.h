#pragma once
// Which camera-information entry of the reference-check settings covers a
// camera: the entry whose serial-number range (both ends included) holds the
// number after the first '-' of the camera's name ("Z740-1234" -> 1234);
// the first such entry in the settings' list wins. A name without a number
// there, or a number no entry covers, falls back to the built-in entry
// (model "Z740", no target positions). Never fails; any thread that owns
// the settings it passes.
//
//   scene.volumeNode = GetOxdVolumeNodeName(cameraName, dovanSettings);   // "Vorn_Z740_Volume"

#include <cstdint>
#include <string>
#include <vector>

class DovanSettings;
class Oxd_CameraInfo;

// "Vorn_" + the entry's model name + "_Volume": the measuring volume's node
// in the procedure's scene.
std::string GetOxdVolumeNodeName(const std::string& cameraName, DovanSettings& settings);
// The entry's target-position indices; empty for the built-in entry.
std::vector<int32_t> GetOxdCameraTargetIndices(const std::string& cameraName, DovanSettings& settings);

// The entry itself (the built-in one without target positions).
Oxd_CameraInfo GetOxdCameraInfo(const std::string& cameraName, DovanSettings& settings);

// The same two over a list of entries as the settings hold it.
std::string GetOxdVolumeNodeName(const std::string& cameraName, const std::vector<Oxd_CameraInfo>& infos);
std::vector<int32_t> GetOxdCameraTargetIndices(const std::string& cameraName,
                                               const std::vector<Oxd_CameraInfo>& infos);

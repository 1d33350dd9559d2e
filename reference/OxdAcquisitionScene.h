#pragma once
// The 3D scene of the automatic reference procedure: the camera, its measuring
// volume, the two target markers (where the user must bring the bar, and the
// same place once the bar is within tolerance), the six LEDs of the bar and the
// bar itself, each moved by one live data channel. The procedure builds it once
// per start of its acquisition window and hands the description's text to it.
//
//   const std::string templatePath = MakeOxdTemplatePath(pattern, barSerial, programFolder);
//   std::string description;
//   if (int err = BuildOxdVisualisationText(templatePath, programFolder, lengths, volumeName, description))
//       return err;
//
// The template must define "VornCamera", "VornLed" and the volume node; the
// markers and the bar are generated when it does not. Errors go to the calling
// thread's error tree (module 13405). Any thread may call these.

#include <string>
#include <vector>

inline constexpr int VORNOXDUTILITY_INIT_ACQUISITION_WINDOW_ADD_CAMERA_FAILED = 1340509;
inline constexpr int VORNOXDUTILITY_INIT_ACQUISITION_WINDOW_ADD_VOLUME_FAILED = 1340510;
inline constexpr int VORNOXDUTILITY_INIT_ACQUISITION_WINDOW_ADD_TARGET_POSITION_FAILED = 1340511;
inline constexpr int VORNOXDUTILITY_INIT_ACQUISITION_WINDOW_ADD_LED_FAILED = 1340512;
inline constexpr int VORNOXDUTILITY_INIT_ACQUISITION_WINDOW_ADD_EZQ_FAILED = 1340513;
inline constexpr int VORNOXDUTILITY_INIT_ACQUISITION_WINDOW_GENERATE_VISUALISATION_FAILED = 1340514;
inline constexpr int VORNOXDUTILITY_INIT_ACQUISITION_WINDOW_NO_EZQ_MODEL_LOADED = 1340515;

// What a generator reads: the bar's lengths in millimetres (at least three),
// and whether it has already given its definition in this scene.
struct OxdGeneratorParam {
    const std::vector<double>* lengths = nullptr;  // borrowed; outlives the scene's build
    bool used = false;
};

// The base-node definitions of the bar ("VornEzq"), the target marker
// ("VornTargetPos") and the marker within tolerance ("VornTargetPos_InPos"),
// sized by L, the mean of the first three lengths in metres. Each gives its
// text on the first call with a parameter and an empty text afterwards.
std::string GenerateOxdEzqDefinition(void* param);
std::string GenerateOxdTargetPosDefinition(void* param);
std::string GenerateOxdTargetPosInPosDefinition(void* param);

// The bar's own template: the pattern's file part (after its last "/" or "\")
// replaced by "Oxd_<serial>_Template.xml", when that file (taken from
// programFolder, or the program's folder when empty) is a regular file; else
// the unchanged pattern. A serial that is no plain file name (a separator,
// "..", a wildcard, a control character) is never put into a path.
std::string MakeOxdTemplatePath(const std::string& pattern, const std::string& barSerial,
                                const std::string& programFolder = {});

// Adds the eleven objects of the scene, all routed (camera and volume in
// group -4, the markers in -5, the LEDs and the bar in 4) and writes the
// description as XML text. 1340515 for fewer than three lengths; 1340509 to
// 1340514 on top of the scene's error; description then stays as it was.
[[nodiscard]] int BuildOxdVisualisationText(const std::string& templatePath, const std::string& programFolder,
                                            const std::vector<double>& lengths, const std::string& volumeName,
                                            std::string& description);

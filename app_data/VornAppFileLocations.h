#pragma once
// The seven paths through which the main program finds its companion programs,
// its camera calibration and camera-jump folders, its dynamic-reference and
// probe files and the template of the automatic reference-check view. Not a
// file of its own: the application settings embed one and store it under
// "PathSettings".
//
// Paths are held absolute: relative ones ("../data", "..\data\dynRef") are
// resolved against the program's folder on construction, after a read and
// before a write; a setter stores its argument as given until then. Paths
// accept "\" and "/" and come out with "/".
//
// Older installations kept the camera calibration in "C:\ZCamera\calib"; here
// its default lies in the program's data folder like the others.
//
// No locking: each instance belongs to the application settings that embed it,
// and threads work on their own copies.

#include <cstdint>
#include <string>

#include "core/ZAnyObject.h"
#include "settings/SettingKeys.h"

class VornAppFileLocations : public ZAnyObject {
    VORN_DECLARE_CLASS(VornAppFileLocations)
public:
    enum KeyIndex : size_t {
        kOstrelExe,
        kCameraCalibrationPath,
        kDynReferenceSearchPath,
        kJumpFileSearchPath,
        kDovanExe,
        kOstrelSearchPath,
        kAutoDovanVRMLTemplate,
    };

    // The defaults, already made absolute.
    VornAppFileLocations();
    VornAppFileLocations(const VornAppFileLocations& other);
    VornAppFileLocations& operator=(const VornAppFileLocations& other);
    ~VornAppFileLocations() override;

    std::string GetOstrelExe() const { return Path(kOstrelExe); }
    std::string GetCameraCalibrationPath() const { return Path(kCameraCalibrationPath); }
    std::string GetDynReferenceSearchPath() const { return Path(kDynReferenceSearchPath); }
    std::string GetJumpFileSearchPath() const { return Path(kJumpFileSearchPath); }
    std::string GetDovanExe() const { return Path(kDovanExe); }
    std::string GetOstrelSearchPath() const { return Path(kOstrelSearchPath); }
    // Holds a "%s" that the user of the value fills in.
    std::string GetAutoDovanVRMLTemplate() const { return Path(kAutoDovanVRMLTemplate); }

    void SetOstrelExe(std::string path) { SetPath(kOstrelExe, std::move(path)); }
    void SetCameraCalibrationPath(std::string path) { SetPath(kCameraCalibrationPath, std::move(path)); }
    void SetDynReferenceSearchPath(std::string path) { SetPath(kDynReferenceSearchPath, std::move(path)); }
    void SetJumpFileSearchPath(std::string path) { SetPath(kJumpFileSearchPath, std::move(path)); }
    void SetDovanExe(std::string path) { SetPath(kDovanExe, std::move(path)); }
    void SetOstrelSearchPath(std::string path) { SetPath(kOstrelSearchPath, std::move(path)); }
    void SetAutoDovanVRMLTemplate(std::string path) { SetPath(kAutoDovanVRMLTemplate, std::move(path)); }

    // Resolves each path against the program's folder, in table order.
    void MakePathsAbsolute();

    // Reads every path even after one failed (that one keeps its value), then
    // resolves them all; 0, or 98300 above the archive's error.
    [[nodiscard]] int ReadObject(ZArchive& archive) override;
    // Resolves the paths first, so the object and the file both hold the
    // absolute form; 0, or 98301 above the archive's error.
    [[nodiscard]] int WriteObject(ZArchive& archive) override;

    static std::span<const settings_keys::Key> KeyTable();

private:
    std::string Path(size_t index) const { return m_keys.Get<std::string>(index, nullptr); }
    void SetPath(size_t index, std::string path) { m_keys.Set<std::string>(index, std::move(path), nullptr); }

    settings_keys::Table m_keys;
};

enum : int {
    VORNAPPFILELOCATIONS_READOBJECT = 98300,
    VORNAPPFILELOCATIONS_WRITEOBJECT = 98301,
};

#pragma once
// The settings of the installation rather than of a measurement set-up: when
// the probe assistant shows, where the toolbar window sits and how it behaves,
// the file locations, the toolbar buttons, and per camera series (11000 and
// 12000) four sets of cycle and camera settings from which a set-up takes
// those of a camera.
//
// The application owns one instance, read from the enciphered archive
// "../settings/VORN_App_settings.lmx" at start-up and written back at the end
// (the program does not start when it cannot be read). The worker and the
// command processor each Assign a copy of their own when they are made; later
// changes to the application's instance do not reach those copies.
//
// The cycle settings read from a file make their nested objects through the
// class registry, so the settings library must be registered before a read
// (RegisterAppCoreLibrary does it).
//
// No locking: one thread per instance.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app_data/VornAppFileLocations.h"
#include "core/ZAnyObject.h"
#include "settings/CToolbarConfig.h"
#include "settings/SettingKeys.h"

class ZZ740CameraSettings;
class ZZ740CycleSettings;

// What code that only reads the application settings sees of them.
class VornAppSettingsInterface {
public:
    // 0 never, 1 only for special tasks, 2 always.
    virtual int32_t GetProbeAssistantSetting(int* accessLevel) const = 0;
    // True: the toolbar window sits at the top of the screen.
    virtual bool GetToolbarPosTop(int* accessLevel) const = 0;
    virtual bool GetAutoShowToolbarTopMost(int* accessLevel) const = 0;
    virtual bool GetAutoScrollToolbar(int* accessLevel) const = 0;
    // The embedded object itself.
    virtual const VornAppFileLocations& GetFileLocations() const = 0;

protected:
    ~VornAppSettingsInterface() = default;
};

class VornAppSettings : public VornAppSettingsInterface, public ZAnyObject {
    VORN_DECLARE_CLASS(VornAppSettings)
public:
    enum KeyIndex : size_t {
        kProbeAssistantSetting,
        kToolbarPosTop,
        kAutoShowToolbarTopMost,
        kAutoScrollToolbar,
    };
    static constexpr int kSetsPerSeries = 4;
    enum Series : int { kSeries11000 = 0, kSeries12000 = 1 };

    using CycleSettingsList = std::vector<std::unique_ptr<ZZ740CycleSettings>>;
    using CameraSettingsList = std::vector<std::unique_ptr<ZZ740CameraSettings>>;

    // The defaults; the four lists empty.
    VornAppSettings();
    ~VornAppSettings() override;
    VornAppSettings(const VornAppSettings&) = delete;
    VornAppSettings& operator=(const VornAppSettings&) = delete;

    // A getter writes the access level when the pointer is given; a setter
    // always stores the value and the access level only when given.
    int32_t GetProbeAssistantSetting(int* accessLevel = nullptr) const override;
    bool GetToolbarPosTop(int* accessLevel = nullptr) const override;
    bool GetAutoShowToolbarTopMost(int* accessLevel = nullptr) const override;
    bool GetAutoScrollToolbar(int* accessLevel = nullptr) const override;
    const VornAppFileLocations& GetFileLocations() const override { return m_fileLocations; }
    void SetProbeAssistantSetting(int32_t value, const int* accessLevel = nullptr);
    void SetToolbarPosTop(bool value, const int* accessLevel = nullptr);
    void SetAutoShowToolbarTopMost(bool value, const int* accessLevel = nullptr);
    void SetAutoScrollToolbar(bool value, const int* accessLevel = nullptr);
    // Copies all seven paths.
    void SetFileLocations(const VornAppFileLocations& locations) { m_fileLocations = locations; }

    CToolbarConfig& GetToolbarConfiguration() { return m_toolbarConfiguration; }
    const CToolbarConfig& GetToolbarConfiguration() const { return m_toolbarConfiguration; }

    using ZAnyObject::Assign;   // the base slot stays as it is
    // Every value and access level, the paths and the toolbar; each list of
    // this object is brought to four entries and takes the source's sets.
    void Assign(const VornAppSettings& source);

    // The set of the series a camera belongs to: serial numbers strictly
    // between "Z3Q-10999" and "Z3Q-12000" in byte order use the 11000 series,
    // all others the 12000 series. False, outputs untouched, as below.
    [[nodiscard]] bool GetCameraSeriesSettings(int setIndex, const std::string& cameraSerialNumber,
                                               ZZ740CycleSettings& cycleSettings,
                                               ZZ740CameraSettings& cameraSettings) const;
    // Copies entry setIndex of the series' two lists into the outputs with
    // the classes' own Assign. False, outputs untouched, for an index or
    // series outside the lists.
    [[nodiscard]] bool GetSeriesSettings(int setIndex, int seriesIndex, ZZ740CycleSettings& cycleSettings,
                                         ZZ740CameraSettings& cameraSettings) const;
    static Series SeriesOfCamera(const std::string& cameraSerialNumber);

    // The lists of a series, for the preference pages and tests.
    CycleSettingsList& CycleSettings(int seriesIndex) { return m_cycleSettings[seriesIndex & 1]; }
    CameraSettingsList& CameraSettings(int seriesIndex) { return m_cameraSettings[seriesIndex & 1]; }

    // Only from an XML archive (98403). Reads every key even after one failed;
    // a list that is not exactly four entries long fails with 98404 before the
    // access levels are read; otherwise 0, or 98400 above the archive's error.
    [[nodiscard]] int ReadObject(ZArchive& archive) override;
    // Writes the values, the paths (made absolute) and the toolbar; then, on an
    // archive that is not XML, stops with 98402; else the lists and the access
    // levels. 0, or 98401 above the archive's error.
    [[nodiscard]] int WriteObject(ZArchive& archive) override;

    static std::span<const settings_keys::Key> KeyTable();

private:
    settings_keys::Table m_keys;
    VornAppFileLocations m_fileLocations;
    CToolbarConfig m_toolbarConfiguration;
    CycleSettingsList m_cycleSettings[2];   // per series; each entry owned here
    CameraSettingsList m_cameraSettings[2];
};

enum : int {
    VORNAPPSETTINGS_READOBJECT = 98400,
    VORNAPPSETTINGS_WRITEOBJECT = 98401,
    // Its registered text names it ZCAMERASETUP_WRITEOBJECT_NO_ZARCHIVEXML, as peers
    // know it; that enumerator is the camera set-up's 92902 (settings/ZCameraSetup.h).
    VORNAPPSETTINGS_WRITEOBJECT_NO_ZARCHIVEXML = 98402,
    VORNAPPSETTINGS_READOBJECT_NO_ZARCHIVEXML = 98403,
    VORNAPPSETTINGS_READOBJECT_WRONGNUMBEROFCAMERA_SETTINGS = 98404,
};

#pragma once
// The root of the settings tree: one settings object per area (cameras, the
// three kinds of probe, probe selection, dynamic reference, image mode,
// script protocol, file locations, temperatures, automatic reference bar,
// toolbar) and the program-wide scalars.
//
// Two pairs of operations: ReadSettings / WriteSettings carry the settings
// file (the probe selection in its reduced form, no toolbar), ReadObject /
// WriteObject the settings text exchanged with remote-control clients (the
// file's keys plus the full probe selection and the toolbar).
//
//   VornSettings settings;
//   if (int status = settings.LoadSettingsFile()) ...   // "../settings/VORN_settings.xml"
//   ...
//   if (int status = settings.SaveSettingsFile()) ...   // a whole new file, stored atomically
//
// The hidden diagnostic mode is on only while the file or a client's text
// carries the diagnostic-mode word in DiagnosticMode.

#include <cstdint>
#include <string>

#include "core/ZAnyObject.h"
#include "settings/CToolbarConfig.h"
#include "settings/SettingKeys.h"
#include "settings/VeliqProbeSettings.h"
#include "settings/ZAutoDovanSettings.h"
#include "settings/ZCameraSetup.h"
#include "settings/ZDynRefSettings.h"
#include "settings/ZFileLocations.h"
#include "settings/ZImageModeSettings.h"
#include "settings/ZProbeSelection.h"
#include "settings/ZProbeSettings.h"
#include "settings/ZScriptSettings.h"
#include "settings/ZTemperatureSettings.h"
#include "settings/ZUserProbeSettings.h"

// The settings file, relative to the program's folder.
inline constexpr const char* kVornSettingsFile = "../settings/VORN_settings.xml";

class VornSettings : public ZAnyObject, private settings_keys::CustomValues {
    VORN_DECLARE_CLASS(VornSettings)
public:
    enum KeyIndex : size_t {
        kPyloIpAddress,
        kPyloIpMask,
        kDiagnosticMode,
        kDiagnosticLevel,
        kTriggerAveraging,
        kTriggerPointDelay_s,
        kMeasurementFrequency,
        kOptimizeNbrMarkers,
        kAutoStart,
        kSendInvisiblesAsOrigin,
        kWindowsBeepOnTrigger,
        kShutDownOnTCPDisconnect,
        kCameraSetup,
        kAerotip,
        kVeliqProbe,
        kUserDefProbe,
        kProbeSelection,
        kDynamicReference,
        kImageMode,
        kScript,
        kFileLocations,
        kTemperatures,
        kAutoDovanBar,
        kDovan,
        kTipDatabase,
        kLanguageSelection,
    };

    VORN_SETTINGS_OBJECT(VornSettings)

    VORN_SETTING(std::string, PyloIpAddress)
    VORN_SETTING(std::string, PyloIpMask)
    VORN_SETTING(bool, DiagnosticMode)
    int8_t GetDiagnosticLevel(int* accessLevel = nullptr) const
    {
        return static_cast<int8_t>(m_keys.Get<int32_t>(kDiagnosticLevel, accessLevel));
    }
    void SetDiagnosticLevel(int8_t value, const int* accessLevel = nullptr)
    {
        m_keys.Set<int32_t>(kDiagnosticLevel, value, accessLevel);
    }
    VORN_SETTING(int32_t, TriggerAveraging)
    VORN_SETTING(int32_t, TriggerPointDelay_s)
    VORN_SETTING(int32_t, MeasurementFrequency)
    VORN_SETTING(int32_t, OptimizeNbrMarkers)
    VORN_SETTING(bool, AutoStart)
    VORN_SETTING(bool, SendInvisiblesAsOrigin)
    VORN_SETTING(bool, WindowsBeepOnTrigger)
    int GetShutDownOnTCPDisconnect(int* accessLevel = nullptr) const
    {
        return m_keys.Get<bool>(kShutDownOnTCPDisconnect, accessLevel) ? 1 : 0;
    }
    void SetShutDownOnTCPDisconnect(bool value, const int* accessLevel = nullptr)
    {
        m_keys.Set<bool>(kShutDownOnTCPDisconnect, value, accessLevel);
    }

    ZCameraSetup* GetCameraSetup(int* accessLevel = nullptr);
    void SetCameraSetup(const ZCameraSetup& value, const int* accessLevel = nullptr);
    ZProbeSettings* GetAerotip(int* accessLevel = nullptr);
    void SetAerotip(const ZProbeSettings& value, const int* accessLevel = nullptr);
    VeliqProbeSettings* GetVeliqProbe(int* accessLevel = nullptr);
    void SetVeliqProbe(const VeliqProbeSettings& value, const int* accessLevel = nullptr);
    ZUserProbeSettings* GetUserDefProbe(int* accessLevel = nullptr);
    void SetUserDefProbe(const ZUserProbeSettings& value, const int* accessLevel = nullptr);
    ZProbeSelection* GetProbeSelection(int* accessLevel = nullptr);
    void SetProbeSelection(const ZProbeSelection& value, const int* accessLevel = nullptr);
    ZDynRefSettings* GetDynamicReference(int* accessLevel = nullptr);
    void SetDynamicReference(const ZDynRefSettings& value, const int* accessLevel = nullptr);
    ZImageModeSettings* GetImageMode(int* accessLevel = nullptr);
    void SetImageMode(const ZImageModeSettings& value, const int* accessLevel = nullptr);
    ZScriptSettings* GetScript(int* accessLevel = nullptr);
    void SetScript(const ZScriptSettings& value, const int* accessLevel = nullptr);
    ZFileLocations* GetFileLocations(int* accessLevel = nullptr);
    void SetFileLocations(const ZFileLocations& value, const int* accessLevel = nullptr);
    ZTemperatureSettings* GetTemperatures(int* accessLevel = nullptr);
    void SetTemperatures(const ZTemperatureSettings& value, const int* accessLevel = nullptr);
    ZAutoDovanSettings* GetAutoDovanBar(int* accessLevel = nullptr);
    void SetAutoDovanBar(const ZAutoDovanSettings& value, const int* accessLevel = nullptr);
    CToolbarConfig* GetToolbarConfiguration(int* accessLevel = nullptr);
    void SetToolbarConfiguration(const CToolbarConfig& value, const int* accessLevel = nullptr);

    // Access levels of parts of the preference pages that hold no value.
    void GetDovan_AL(int* accessLevel) const;
    void GetTipDatabase_AL(int* accessLevel) const;
    void GetLanguageSelection_AL(int* accessLevel) const;

    // The settings file's keys at the archive's current level: 0 or 90002 /
    // 90003 above the archive's error.
    [[nodiscard]] int ReadSettings(ZArchive& archive);
    [[nodiscard]] int WriteSettings(ZArchive& archive);

    // Reads the settings file (empty path: kVornSettingsFile in the program's
    // folder) with ReadSettings. 0 or the archive's or ReadSettings' code.
    [[nodiscard]] int LoadSettingsFile(const std::string& path = {});
    // The reduced probe selection the settings file holds (the user-defined
    // probe chosen, and whether it is measured with), which reading the file
    // never gives the live selection. 0 or the archive's code.
    [[nodiscard]] static int ReadStoredProbeSelection(const std::string& path, ZProbeSelectionRedux& stored);
    // Writes a new settings file with WriteSettings: the old file is replaced
    // whole, and stays as it was when anything fails.
    [[nodiscard]] int SaveSettingsFile(const std::string& path = {});

    // The word that switches the diagnostic mode on; a setting of the
    // installation, never shown or logged. Every settings object of the
    // process compares against the one word; the built-in word holds until
    // the installation's settings name another.
    static void SetDiagnosticModeWord(std::string word);
    // Takes the word from the installation's key "DiagnosticModeWord" at the
    // archive's current level (the application's own settings file, which
    // clients never reach). A key that is missing, cannot be read or is empty
    // leaves the word as it is. 0, or the archive's code when the key could
    // not be read.
    [[nodiscard]] static int ReadDiagnosticModeWord(ZArchive& archive);

private:
    [[nodiscard]] int ReadCustom(ZArchive& archive, size_t index) override;
    [[nodiscard]] int WriteCustom(ZArchive& archive, size_t index) override;
    ZAnyObject* Child(size_t index);

    settings_keys::Table m_keys;
    ZCameraSetup m_cameraSetup;
    ZProbeSettings m_aerotip;
    VeliqProbeSettings m_veliqProbe;
    ZUserProbeSettings m_userDefProbe;
    ZProbeSelection m_probeSelection;
    ZDynRefSettings m_dynamicReference;
    ZImageModeSettings m_imageMode;
    ZScriptSettings m_script;
    ZFileLocations m_fileLocations;
    ZTemperatureSettings m_temperatures;
    ZAutoDovanSettings m_autoDovanBar;
    CToolbarConfig m_toolbar;
    int32_t m_toolbarLevel = 32;
    bool m_reading = false;  // transient: ReadObject is reading the file's keys
};

enum : int {
    VORNSETTINGS_READOBJECT = 90000,
    VORNSETTINGS_WRITEOBJECT = 90001,
    VORNSETTINGS_READSETTINGS = 90002,
    VORNSETTINGS_WRITESETTINGS = 90003,
};

#pragma once
// The dynamic-reference page's model: for each camera, whether its dynamic
// reference is active, which configuration file ("<name>.dat" in the
// dynamic-reference search folder) it uses, and that configuration's partial
// references (up to three runs of consecutive LEDs on port 3, or a set of
// walk-around references).
//
// The page keeps every camera's edited configuration in memory; the files
// are written only when the sheet's owner asks after OK
// (SaveCameraConfiguration), so Cancel leaves every file as it was. Changing
// the LED layout of a configuration that holds an initialisation asks once
// whether that initialisation may go.
//
// GUI thread only.

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app_data/CDynRefConfiguration.h"
#include "app/shell/PreferencePage.h"

// A configuration file that could not be written.
inline constexpr int CPSETTINGSDYNREF_CONFIGURATION_NOT_WRITTEN = 159021;

class CPSettingsDynRef : public PreferencePage {
public:
    // Control ids.
    enum : int {
        kCameraLabel = 1447,
        kCamera = 1448,
        kActive = 1225,
        kNameLabel = 1385,
        kName = 1307,
        kDescription1 = 1311,
        kDescription2 = 1312,
        kDescription3 = 1313,
        kReference2 = 1309,
        kReference3 = 1310,
        kPort1 = 1314,
        kPort2 = 1315,
        kPort3 = 1316,
        kFirstLed1 = 1317,
        kFirstLed2 = 1318,
        kFirstLed3 = 1319,
        kCount1 = 1320,
        kCount2 = 1321,
        kCount3 = 1322,
        kWalkAround = 1226,
        kCountLabel = 1363,
        kWalkAroundCountLabel = 1364,
        kWalkAroundFirstLabel = 1365,
        kFirstLedLabel = 1366,
        kSemiAutomaticText = 1362,
    };
    static constexpr int kMinimumLeds = 3;
    static constexpr int kReferencePort = 3;

    // searchFolder: the dynamic-reference search folder, absolute.
    CPSettingsDynRef(const VornSettings& settings, std::string searchFolder);

    // The advanced page's semi-automatic-detection member (1 on), read
    // while the page runs; set before the sheet is shown.
    void SetSemiAutomaticFlag(const int* semiAutomatic) { m_semiAutomatic = semiAutomatic; }
    bool IsSemiAutomatic() const { return m_semiAutomatic != nullptr && *m_semiAutomatic == 1; }

    // The configuration names of the search folder, in name order.
    std::vector<std::string> FillConfigurationList() const;
    // The first display: the camera edited and its configuration loaded.
    void Initialize();
    bool IsInitialized() const { return m_initialized; }
    // Reads "<name>.dat" of the search folder into target; false (target as
    // it was) when there is no such file or it does not read.
    [[nodiscard]] bool LoadDynRefFile(CDynRefConfiguration& target, bool& hasInitialisation) const;
    void LoadConfiguration();
    void ResetReferences();
    // A new name typed: the default references.
    void TakeNewName(const std::string& name);
    // Chooses another camera (after the page's check passed).
    void ChooseCamera(int index);

    // Switching reference 2 or 3 on: false, leaving it off, when the
    // reference before it has fewer than 3 LEDs (FailedDescription names it).
    [[nodiscard]] bool SwitchReference(int reference, bool on);
    // The first LEDs after a count changed: 0, or the reference (1 to 3)
    // whose count is below 3.
    [[nodiscard]] int CountChanged(int reference);
    // The name made storable: separators, wildcards, quotes and dots become "_".
    static std::string CleanConfigurationName(const std::string& name);
    // The reference (1 to 3) whose LED count is too small; 0 when all fit.
    int ReferenceWithTooFewLeds() const;
    // True when the file of the current name holds an initialisation and
    // the page's layout differs from the file's.
    bool IsInitialisationAffected() const;
    bool IsDeletionConfirmed() const { return m_deletionConfirmed.count(m_editedSerial) != 0; }
    void ConfirmDeletion() { m_deletionConfirmed.insert(m_editedSerial); }
    // Leaving the page once its check passed: the camera's switch and name
    // into the copy, its references as its edited configuration.
    void StoreConfiguration();

    // Whether the configuration's controls may be changed at all.
    bool AreConfigurationControlsEditable() const;
    // Reference 2 is on, reference 3 is on: which fields can be edited.
    struct ReferenceControls {
        std::array<bool, 3> count{}, description{};
        bool reference2 = false, reference3 = false;
    };
    ReferenceControls UpdateReferenceControls();

    // ---- What the sheet's owner calls after OK ----
    bool IsConfigurationModified(const std::string& serial) const;
    ZCameraSetup& GetCameraSetup();
    // 0, or CPSETTINGSDYNREF_CONFIGURATION_NOT_WRITTEN raised with the file.
    [[nodiscard]] int SaveCameraConfiguration(const std::string& serial);
    void StoreSettings(PreferenceWriteBack& back) override;

    // Members bound to the controls.
    int m_cameraIndex = -1;
    int m_active = 0;
    std::string m_configurationName;
    std::array<std::string, 3> m_descriptions{"Ref1", "Ref2", "Ref3"};
    int m_reference2 = 0;
    int m_reference3 = 0;
    std::array<int, 3> m_ports{kReferencePort, kReferencePort, kReferencePort};
    std::array<int, 3> m_firstLeds{1, 4, 0};
    std::array<int, 3> m_counts{3, 0, 0};
    int m_walkAround = 0;

    int m_referencesInUse = 1;
    std::string m_editedSerial;
    std::vector<int> m_failedSaves;   // statuses of configuration files that could not be written

private:
    std::string FilePath(const std::string& name) const;
    void ApplyCameraLevels();

    std::string m_searchFolder;
    bool m_initialized = false;
    bool m_cameraSelected = false;   // the edited camera carries the Selected flag
    bool m_readOnly = false;
    VectorArray m_initialReference;
    bool m_hasInitialReference = false;
    std::map<std::string, CDynRefConfiguration> m_edited;
    std::map<std::string, CDynRefConfiguration> m_read;
    std::set<std::string> m_deletionConfirmed;
    const int* m_semiAutomatic = nullptr;   // the advanced page's member; that page outlives the sheet's loop
};

#pragma once
// What every page of the settings sheet shares, without its widgets: the
// page's own copy of the settings tree (it never writes the live tree), the
// access levels of its controls, the locale-free reading of typed numbers with
// their range check, and the write-back the sheet runs after OK.
//
// A page's model derives from PreferencePage: its constructor copies the
// settings, reads its value members from the copy and sets the level of each
// control from the key's _AL companion; its widget (app/gui) exchanges the
// members with the controls and applies AccessMap() at CurrentLevel() on its
// first display and each time it is shown again. After OK the sheet calls
// StoreSettings of every page in the sheet's order with one write-back.
//
//   class CPExample : public PreferencePage {
//   public:
//       explicit CPExample(const VornSettings& settings) : PreferencePage(settings)
//       {
//           int level = 0;
//           m_frequency = m_settings.GetMeasurementFrequency(&level);
//           SetLevel(level, {kFrequencyEdit, kFrequencyLabel});
//       }
//       void StoreSettings(PreferenceWriteBack& back) override
//       {
//           back.Store(back.settings.GetMeasurementFrequency(), m_frequency,
//                      [&](int32_t v) { back.settings.SetMeasurementFrequency(v); });
//       }
//       int32_t m_frequency = 0;
//   };
//
// GUI thread only; a page lives as long as the sheet's modal loop.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/ControlAccessMap.h"
#include "settings/VornSettings.h"

class VornAppSettings;

// The level every page applies its map at.
inline constexpr int kPreferencePageCurrentLevel = 32;
// The level of the controls of a feature whose toolbar button is switched off.
inline constexpr int kFeatureDisabledLevel = 128;

// The caption of the pages' message boxes (two blanks before "Error").
inline constexpr const char* kPreferenceErrorCaption = "Vorn -  Error";

// The level of a control of a feature with a toolbar button: raised to
// kFeatureDisabledLevel while the button's Enable flag is 0, unless it is
// above that already.
int FeatureAccessLevel(int level, int32_t enableFlag);

// "Incorrect value entered for 'label'\r\nEnter a value between low and high."
std::string PreferenceRangeMessage(std::string_view label, int low, int high);

// A typed whole number (blanks around it allowed) within low ... high, read
// without regard to the user's locale. False, leaving value as it was, for a
// text that is no whole number (a sign and digits only) or out of range.
[[nodiscard]] bool ReadIntegerField(std::string_view text, int low, int high, int& value);
// A typed decimal number with a point, likewise: no locale, no grouping, no
// "inf" or "nan"; false, leaving value as it was, outside low ... high.
[[nodiscard]] bool ReadDecimalField(std::string_view text, double low, double high, double& value);
// A number as a field shows it: with that many decimals and a point.
std::string DecimalFieldText(double value, unsigned decimals);

// What the sheet's OK gathers while every page stores its values: the trees
// it stores into and the follow-ups the sheet's owner runs afterwards.
struct PreferenceWriteBack {
    PreferenceWriteBack(VornSettings& settingsTree, VornAppSettings& application)
        : settings(settingsTree), appSettings(application)
    {
    }

    // Writes value through set when it differs from stored, and then counts
    // the settings as changed.
    template <class T, class Setter>
    void Store(const T& stored, const T& value, Setter&& set)
    {
        if (stored == value) return;
        set(value);
        changed = true;
    }

    VornSettings& settings;         // the live tree, held by the sheet's owner
    VornAppSettings& appSettings;
    bool imageModeOn = false;       // the GUI document reports image mode on as the sheet closes
    bool changed = false;                  // the settings are released as changed
    bool dynamicReferenceChanged = false;  // the toolbar's reference list is rebuilt
    bool scriptEdited = false;             // the output protocol ends at once and starts again after release
    bool toolbarMoved = false;             // the band goes to the other edge of the desktop
    std::optional<std::string> language;   // the language the user chose; not a change of the settings
    std::optional<bool> assistantShown;    // the probe assistant's shown flag after the assistant's page
    std::vector<std::string> errors;       // files that could not be stored, told to the user afterwards
};

class PreferencePage {
public:
    explicit PreferencePage(const VornSettings& settings);
    virtual ~PreferencePage();
    PreferencePage(const PreferencePage&) = delete;
    PreferencePage& operator=(const PreferencePage&) = delete;

    // The level the page's map is applied at.
    virtual int CurrentLevel() const { return kPreferencePageCurrentLevel; }
    const ControlAccessMap& AccessMap() const { return m_access; }
    // The page's copy, read at construction; edits of the page may go into it.
    VornSettings& SettingsCopy() { return m_settings; }
    // After the sheet was closed with OK: the members into back's trees.
    virtual void StoreSettings(PreferenceWriteBack& back) = 0;

protected:
    // Gives each control the level; a later level for a control replaces it.
    void SetLevel(int level, std::initializer_list<int> controls);

    VornSettings m_settings;
    ControlAccessMap m_access;
};

#pragma once
// The "Hardware Configuration::Probe Configuration" page without its
// window: the probe type used for measurements (the Aerotip or Veliq probe,
// or a user-defined probe), the tip database of any Aerotip whose probe file
// lies in the probe-calibration folder, and the user-defined probe with its
// port. The page only reads probe files; its choices reach the settings
// tree after OK.
//
//   CTipDatabaseDlg page(settings, appSettings.GetFileLocations());
//   page.Initialize();                   // lists, tip grid, control levels
//   page.SetProbeType(1);                // the window's radio buttons
//   page.StoreUserProbeSelection(shown); // the page is left, or OK pressed on it
//   ... on OK: page.StoreSettings(back);
//
// GUI thread only.

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "app/shell/PreferencePage.h"

class VornAppFileLocations;

class CTipDatabaseDlg : public PreferencePage {
public:
    CTipDatabaseDlg(const VornSettings& settings, const VornAppFileLocations& locations);

    enum Control {
        kTypeLabel = 1435, kAerotipType = 1432, kAerotipLabel = 1437, kAerotipList = 1436, kTipGrid = 1238,
        kUserType = 1433, kUserList = 1434, kPortLabel = 1440, kPort3 = 1438, kPort4 = 1439,
    };

    // The first display: both lists, the tip grid and the probe type's levels.
    void Initialize();
    // 0 Aerotip or Veliq probe, 1 user-defined probe; without user-defined
    // probes the type stays 0. Levels and tip grid follow.
    void SetProbeType(int type);
    void SelectAerotip(int index);
    void SelectUserProbe(int index);
    void SetPortChoice(int choice) { m_portChoice = choice == 0 ? 0 : 1; }
    // Leaving the page (also OK while it is shown): the entry the user-probe
    // list shows is the chosen user probe, replacing the name read;
    // with no entry shown (-1, or past the list) the name read is kept.
    void StoreUserProbeSelection(int shownIndex);

    // After OK: the probe type, the user-defined probe and its port into the
    // tree, each counted as a change only when it differs. A user-defined
    // probe chosen is made the active probe and its model loaded.
    void StoreSettings(PreferenceWriteBack& back) override;

    // The tip grid as shown: headings (one empty heading while the chosen
    // serial number has no calibration data), then one row per tip.
    struct TipGrid {
        std::vector<std::string> headings;
        std::vector<std::vector<std::string>> rows;
        bool headingsGrey = false;
        bool missing = false;   // the single cell says the data is missing, in red
    };
    const TipGrid& Grid() const { return m_grid; }

    int m_probeType = 0;
    std::vector<std::string> m_aerotips;     // sorted, as the list shows them
    int m_aerotipIndex = 0;
    std::vector<std::string> m_userProbes;   // sorted
    int m_userProbeIndex = 0;
    std::string m_chosenUserProbe;
    int m_portChoice = 0;                    // 0 port 3, 1 port 4

private:
    void FillLists();
    void UpdateProbeTypeControls();
    void ShowTipDatabase();

    // The folder the lists show and the chosen model is read from.
    std::string m_probeFolder;
    // (serial number or probe name, probe file), Aerotip files first.
    std::vector<std::pair<std::string, std::string>> m_entries;
    int m_probeTypeLevel = 32;
    int m_userProbeLevel = 32;
    TipGrid m_grid;
};

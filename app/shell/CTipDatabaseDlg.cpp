/*
 * Lets the user choose between an Aerotip and a user-defined probe and shows the chosen Aerotip's
 * tips with their calibration. Initialize reads the probe files of one folder into two sorted name
 * lists and a table from name to file; the grid then rereads the file of the selected serial.
 * Choices stay in members until StoreSettings compares them with the settings and writes what
 * differs. The constructor reads enough for StoreSettings to work on a page that was never shown.
 */
#include "app/shell/CTipDatabaseDlg.h"

#include <algorithm>

#include "app_data/VornAppSettings.h"
#include "app/shell/internal/ProbeFileList.h"
#include "core/ZErrorReport.h"
#include "settings/ZUnifiedProbeModelArchive.h"

namespace {

// The list's first entry that begins with the text, searching from entry 1
// on and then entry 0, as the list box searches after its first entry; 0
// when none does.
int FindFromSecond(const std::vector<std::string>& list, const std::string& start)
{
    // With three entries the indexes run 1, 2, 0. An empty list skips the loop, so the modulo
    // never sees a count of 0.
    const size_t count = list.size();
    for (size_t step = 1; step <= count; ++step) {
        const size_t i = step % count;
        if (StartsWithNoCase(list[i], start)) return static_cast<int>(i);
    }
    return 0;
}

// True when at least one model in the archive is of the given type, so an archive with mixed
// models can answer true for several types.
template <class Model>
bool Holds(const ZUnifiedProbeModelArchive& archive)
{
    const auto& models = archive.GetProbeModels();
    return std::any_of(models.begin(), models.end(),
                       [](const auto& model) { return dynamic_cast<const Model*>(model.get()) != nullptr; });
}

// The binary search needs a list that is already sorted; this holds because the lists start empty
// and grow only through here.
void InsertSortedOnce(std::vector<std::string>& list, const std::string& entry)
{
    const auto at = std::lower_bound(list.begin(), list.end(), entry);
    if (at == list.end() || *at != entry) list.insert(at, entry);
}

}  // namespace

CTipDatabaseDlg::CTipDatabaseDlg(const VornSettings& settings, const VornAppFileLocations& locations)
    : PreferencePage(settings), m_probeFolder(locations.GetOstrelSearchPath())
{
    int level = 0;
    // Called for the level alone; the returned probe settings are not needed.
    m_settings.GetAerotip(&level);
    SetLevel(level, {kAerotipList, kTipGrid, kTypeLabel, kAerotipLabel});
    const ZProbeSelection& selection = *m_settings.GetProbeSelection();
    // The level is kept in a member because UpdateProbeTypeControls needs it again each time the
    // type changes.
    m_probeType = selection.GetSelectedProbeType(&m_probeTypeLevel);
    SetLevel(m_probeTypeLevel, {kAerotipType, kUserType});
    // The user-defined probe and its port are read here, not when the lists
    // are filled: a page never shown stores back what it read, and OK
    // stores every page.
    m_chosenUserProbe = selection.GetSelectedUserDefinedProbe(&m_userProbeLevel);
    SetLevel(m_userProbeLevel, {kUserList, kPortLabel, kPort3, kPort4});
    // Choice 0 is port 3; a stored port other than 3 shows as port 4.
    m_portChoice = m_settings.GetUserDefProbe()->GetPortNumber() == 3 ? 0 : 1;
}

void CTipDatabaseDlg::Initialize()
{
    // The lists come first: the controls depend on whether user probes were found, and the grid on
    // the entries and the selected index.
    FillLists();
    UpdateProbeTypeControls();
}

void CTipDatabaseDlg::FillLists()
{
    m_aerotips.clear();
    m_userProbes.clear();
    m_entries.clear();
    // Collected apart so that the Aerotip entries come first in m_entries. ShowTipDatabase takes
    // the first match, so a user probe named like a serial number cannot hide that Aerotip's file.
    std::vector<std::pair<std::string, std::string>> userEntries;
    for (const std::string& file : ProbeFilesIn(m_probeFolder)) {
        ZUnifiedProbeModelArchive archive;
        if (archive.ReadFromFile(file) != 0) continue;   // unreadable files are left out
        if (Holds<ZUnifiedAerotipModel>(archive)) {
            InsertSortedOnce(m_aerotips, archive.GetProbeSerialNumber());
            // Unlike the list, this table also keeps duplicates: with two files for one serial,
            // the one read first is shown.
            m_entries.emplace_back(archive.GetProbeSerialNumber(), file);
        }
        // Not an else branch, as one archive may hold models of both kinds and then belongs in
        // both lists.
        if (Holds<ZUnifiedUserProbeModel>(archive)) {
            InsertSortedOnce(m_userProbes, archive.GetProbeName());
            userEntries.emplace_back(archive.GetProbeName(), file);
        }
    }
    m_entries.insert(m_entries.end(), userEntries.begin(), userEntries.end());
    const ZProbeSelection& selection = *m_settings.GetProbeSelection();
    const std::string aerotip = selection.GetSelectedAerotipSerialNumber();
    // Falls back to the first entry when nothing is stored or the list is empty. Only the shown
    // index is set here; for user probes the stored name stays in m_chosenUserProbe.
    m_aerotipIndex = aerotip.empty() || m_aerotips.empty() ? 0 : FindFromSecond(m_aerotips, aerotip);
    m_userProbeIndex =
        m_chosenUserProbe.empty() || m_userProbes.empty() ? 0 : FindFromSecond(m_userProbes, m_chosenUserProbe);
}

void CTipDatabaseDlg::SetProbeType(int type)
{
    m_probeType = type == 1 ? 1 : 0;
    UpdateProbeTypeControls();
}

void CTipDatabaseDlg::SelectAerotip(int index)
{
    // The index drives the grid only: StoreSettings takes the Aerotip's serial number from the
    // settings, not from this list. It is not checked here because ShowTipDatabase checks its
    // range.
    m_aerotipIndex = index;
    ShowTipDatabase();
}

void CTipDatabaseDlg::SelectUserProbe(int index)
{
    // Kept at once, as leaving the page keeps it: a change of the list
    // followed directly by OK reaches the settings.
    m_userProbeIndex = index;
    // An index outside the list, such as -1 for no selection, keeps the name chosen before.
    if (index >= 0 && index < static_cast<int>(m_userProbes.size())) m_chosenUserProbe = m_userProbes[index];
}

void CTipDatabaseDlg::StoreUserProbeSelection(int shownIndex)
{
    // An index outside the list changes nothing here, whereas SelectUserProbe still records the
    // index.
    if (shownIndex < 0 || shownIndex >= static_cast<int>(m_userProbes.size())) return;
    m_userProbeIndex = shownIndex;
    m_chosenUserProbe = m_userProbes[static_cast<size_t>(shownIndex)];
}

void CTipDatabaseDlg::UpdateProbeTypeControls()
{
    // Without user probes the type falls back to the Aerotip, which also sends the code below into
    // the branch that disables the port controls.
    if (m_userProbes.empty()) {
        m_probeType = 0;
        SetLevel(kFeatureDisabledLevel, {kUserType, kUserList});
    }
    // Exactly one of the two lists is usable at a time; the active side gets back the level read
    // in the constructor instead of a fixed one.
    if (m_probeType == 1) {
        SetLevel(kFeatureDisabledLevel, {kAerotipList});
        SetLevel(m_userProbeLevel, {kUserList, kPortLabel, kPort3, kPort4});
    } else {
        SetLevel(m_probeTypeLevel, {kAerotipList});
        SetLevel(kFeatureDisabledLevel, {kUserList, kPortLabel, kPort3, kPort4});
    }
    // Comes last because the grid is greyed according to the type settled above.
    ShowTipDatabase();
}

void CTipDatabaseDlg::ShowTipDatabase()
{
    // A user-defined probe greys the grid but does not empty it, so the Aerotip's tips stay
    // readable.
    const bool grey = m_access.IsLocked(kTipGrid, CurrentLevel()) || m_probeType == 1;
    const std::string serial = m_aerotipIndex >= 0 && m_aerotipIndex < static_cast<int>(m_aerotips.size())
                                   ? m_aerotips[m_aerotipIndex]
                                   : std::string();
    const auto entry = std::find_if(m_entries.begin(), m_entries.end(),
                                    [&](const auto& e) { return e.first == serial; });
    // Replaces the grid with a single message cell, so that the tips of an earlier selection do
    // not remain under the new serial number.
    if (entry == m_entries.end()) {
        m_grid = TipGrid{{""}, {{"Aerotip " + serial + " calibration data missing."}}, grey, true};
        return;
    }
    // Read again on each call, since FillLists keeps only names and paths and drops the models.
    ZUnifiedProbeModelArchive archive;
    if (int status = archive.ReadFromFile(entry->second)) {
        LogDismissedError(status, this);   // the grid stays as it was
        return;
    }
    // The old rows are dropped only after the file has been read.
    m_grid = TipGrid{{"Tip", "Calibrated", "Diam."}, {}, grey, false};
    for (const auto& model : archive.GetProbeModels()) {
        const auto* tip = dynamic_cast<const ZUnifiedAerotipModel*>(model.get());
        if (tip == nullptr) continue;
        const ZCalibrationRecord& record = tip->GetCalibrationRecord();
        // The model stores a radius while the column shows a diameter: a radius of 1.5 is passed
        // on as 3.0.
        m_grid.rows.push_back({std::to_string(tip->GetTipNumber()), record.GetDate() + " " + record.GetTime(),
                               DecimalFieldText(2.0 * tip->GetTipRadius(), 2)});
    }
}

void CTipDatabaseDlg::StoreSettings(PreferenceWriteBack& back)
{
    ZProbeSelection& selection = *back.settings.GetProbeSelection();
    const std::string aerotip = selection.GetSelectedAerotipSerialNumber();
    bool chosenNow = false;   // the user-defined probe replaces the Aerotip or Veliq probe
    // The active probe is rewritten only on a real switch between the two types, so pressing OK on
    // an unchanged page does not touch it here.
    if (m_probeType == 1 && selection.GetSelectedProbeType() == 0) {
        selection.SetSelectedProbeType(1);
        selection.SetSelectedActiveProbe(m_chosenUserProbe, ZProbeSelection::kUserDefined);
        back.changed = true;
        chosenNow = true;
    } else if (m_probeType == 0 && selection.GetSelectedProbeType() == 1) {
        selection.SetSelectedProbeType(0);
        // Without a stored Aerotip serial number, the Veliq probe's serial number becomes the
        // active one.
        if (!aerotip.empty()) {
            selection.SetSelectedActiveProbe(aerotip, ZProbeSelection::kAerotip);
        } else {
            selection.SetSelectedActiveProbe(selection.GetSelectedVeliqProbeSerialNumber(), ZProbeSelection::kVeliq);
        }
        back.changed = true;
    }
    // The user probe's name and port are stored only while that type is chosen; edits made before
    // switching back to the Aerotip are dropped.
    if (m_probeType != 1) return;
    // A probe chosen now is measured with at the next start, also when its
    // name was stored before: its model is loaded unless it is held already,
    // from the folder the list shows.
    if (chosenNow || selection.GetSelectedUserDefinedProbe() != m_chosenUserProbe) {
        selection.SetSelectedUserDefinedProbe(m_chosenUserProbe);
        selection.SetSelectedActiveProbe(m_chosenUserProbe, ZProbeSelection::kUserDefined);
        selection.LoadUserProbeModel(m_chosenUserProbe, m_probeFolder);
        back.changed = true;
    }
    ZUserProbeSettings& userProbe = *back.settings.GetUserDefProbe();
    const int port = m_portChoice != 0 ? 4 : 3;
    // Compared first so that an unchanged port does not raise the changed flag.
    if (userProbe.GetPortNumber() != port) {
        userProbe.SetPortNumber(port);
        back.changed = true;
    }
}

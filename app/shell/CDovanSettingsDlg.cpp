/*
 * Keeps the state of a settings page that picks the bar for the reference check and shows a
 * camera's last results, and does the page's file work. The constructor copies the bar choice and
 * serial number from the settings; Initialize then fills the lists and reads the nominal length.
 * The setters change only members, which StoreSettings later writes back. Selecting a camera and
 * resetting its compensation both end in ShowResultsOfCamera, which rebuilds the result members
 * that the grid, WriteReport and ControlStates use. Operations that fail fill a message and return
 * a code described in the table at the end.
 */
#include "app/shell/CDovanSettingsDlg.h"

#include <algorithm>

#include "app_data/VornAppFileLocations.h"
#include "app/shell/ResolveRelativePath.h"
#include "app/shell/internal/AppShellErrorTexts.h"
#include "app/shell/internal/ProbeFileList.h"
#include "archive/ZArchiveXML.h"
#include "core/Status.h"
#include "core/ZErrorHandler.h"
#include "core/ZErrorReport.h"
#include "core/ZFileHandler.h"
#include "math/FltMatrix.h"
#include "reference/CameraModel.h"
#include "settings/DovanSettings.h"
#include "settings/ZUnifiedProbeModelArchive.h"

namespace {

constexpr double kDefaultNominalLength = 1500.0;
// Upper bound for typed text, in millimetres. The number 5000 is also spelled out in the
// CDOVANSETTINGSDLG_NOMINAL_LENGTH text at the end, so the two must change together.
constexpr double kMaxNominalLength = 5000.0;

// Gives the first entry that begins with the start text, or -1. In a sorted list "SN1" stands
// before "SN10", so the exact entry wins; where only "SN10" is listed, a search for "SN1" selects
// it.
int FindStartingWith(const std::vector<std::string>& list, const std::string& start)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if (StartsWithNoCase(list[i], start)) return static_cast<int>(i);
    }
    return -1;
}

// A single blank counts as missing, just like an empty string. The serial-number list, the import
// and CheckLedBarSerialNumber share this test.
bool NoSerialNumber(const std::string& serial) { return serial.empty() || serial == " "; }

std::string Fixed(double value, unsigned decimals) { return DecimalFieldText(value, decimals); }

// Inserts into a sorted list, as the sorted drop-down lists do; the entry's index.
int InsertSorted(std::vector<std::string>& list, const std::string& entry)
{
    // The list must already be sorted. upper_bound finds the place behind equal entries, so
    // duplicates are kept: inserting "B2" into {"A1", "B2", "C3"} returns index 2.
    const auto index = std::upper_bound(list.begin(), list.end(), entry) - list.begin();
    list.insert(list.begin() + index, entry);
    return static_cast<int>(index);
}

}  // namespace

CDovanSettingsDlg::CDovanSettingsDlg(const VornSettings& settings, const VornAppFileLocations& locations,
                                     std::string settingsFile)
    : PreferencePage(settings),
      m_probeFolder(locations.GetOstrelSearchPath()),
      m_calibrationFolder(locations.GetCameraCalibrationPath()),
      m_settingsFile(settingsFile.empty() ? ResolveRelativePath(kDovanSettingsFile) : std::move(settingsFile))
{
    // Read here, not on the first display: a page never shown stores back
    // what it read, and OK stores every page.
    m_serialNumber = m_settings.GetAutoDovanBar()->GetSerialNumber();
    m_barChoice = m_settings.GetAutoDovanBar()->GetAutoZoltSelected() ? 1 : 0;
}

// Until this has run, m_settingsFileRead is false and m_nominalLength is 0, so SaveNominalLength
// leaves the file alone for a page that was never displayed. A failed read does not stop the page:
// the lists are filled before it, and the default length takes over.
int CDovanSettingsDlg::Initialize(std::string& message)
{
    int level = 0;
    m_settings.GetDovan_AL(&level);
    SetLevel(level, {kStandardBar, kLedBar, kNominalLength, kMillimetres, kBrowse, kReport, kReset, kResultsGrid,
                     kResultLine, kCompensationGroup, kCameraList, kCameraLabel});
    FillCameraList();
    FillSerialNumberList();
    DovanSettings dovan;
    ZArchiveXML archive(m_settingsFile);
    m_settingsFileRead = archive.Open(true) == 0 && dovan.ReadObject(archive) == 0;
    BestEffort(archive.Close());
    int status = 0;
    if (!m_settingsFileRead) {
        message = "Failed reading the file " + m_settingsFile + " \nVerify if the file exists and retry.";
        status = AddCascadedError(CDOVANSETTINGSDLG_READSETTINGS, this);
        // Set explicitly, because a read that broke off may have left another value in dovan.
        dovan.m_nominalLength = kDefaultNominalLength;
    }
    m_nominalLength = dovan.m_nominalLength;
    return status;
}

void CDovanSettingsDlg::FillCameraList()
{
    ZCameraSetup& setup = *m_settings.GetCameraSetup();
    m_cameras.clear();
    // Null entries are skipped and the list is sorted, so an index into m_cameras is not the index
    // of the camera in the setup. The serial number is what links the two.
    for (int i = 0; i < setup.GetNumberOfCameras(); ++i) {
        if (const ZCameraSpecificSettings* camera = setup.GetCameraSpecificSettingsByIndex(i)) {
            InsertSorted(m_cameras, camera->GetCameraSerialNumber());
        }
    }
    const ZCameraSpecificSettings* selected = setup.GetSelectedCamera();
    m_cameraIndex = selected != nullptr ? FindStartingWith(m_cameras, selected->GetCameraSerialNumber()) : -1;
    ShowResultsOfCamera();
}

void CDovanSettingsDlg::FillSerialNumberList()
{
    m_serialNumbers.clear();
    m_serialIndex = -1;
    const std::vector<std::string> files = ProbeFilesIn(m_probeFolder);
    // With no probe files the function ends here: m_serialNumber keeps the value the constructor
    // read and the page is not marked as modified, so the stored number survives an OK.
    if (files.empty()) return;
    for (const std::string& file : files) {
        ZUnifiedProbeModelArchive archive;
        if (archive.ReadFromFile(file) != 0) continue;   // unreadable files are left out
        if (NoSerialNumber(archive.GetProbeSerialNumber())) continue;
        // The dynamic_cast gives null for other kinds of model, so a file without a
        // ZUnifiedEzqModel adds nothing to the list.
        for (const auto& model : archive.GetProbeModels()) {
            if (dynamic_cast<const ZUnifiedEzqModel*>(model.get()) != nullptr) {
                InsertSorted(m_serialNumbers, archive.GetProbeSerialNumber());
            }
        }
    }
    const std::string stored = m_settings.GetAutoDovanBar()->GetSerialNumber();
    // An empty stored number must not reach the prefix search, where it would match the first
    // entry and look like a number found. It goes to the default selection below instead, which
    // marks the page as modified.
    m_serialIndex = stored.empty() ? -1 : FindStartingWith(m_serialNumbers, stored);
    // A stored number that is not listed gives way to the first entry: "C3" with the list {"A1",
    // "B2"} selects "A1", and m_modified makes StoreSettings report the change. If the list is
    // empty, the stored number is kept.
    if (m_serialIndex < 0 && !m_serialNumbers.empty()) {
        m_serialIndex = 0;
        m_modified = true;
    }
    m_serialNumber = m_serialIndex >= 0 ? m_serialNumbers[m_serialIndex] : stored;
}

void CDovanSettingsDlg::SetBarChoice(int choice)
{
    // Kept in the page until OK, so that Cancel leaves the bar chosen as it
    // was.
    m_barChoice = choice == 1 ? 1 : 0;
    m_modified = true;
}

// The number is cleared first, so an index outside the list leaves none selected. With three
// entries 0 to 2 are taken, while 3 and -1 both give -1, after which CheckLedBarSerialNumber can
// refuse the LED bar.
void CDovanSettingsDlg::SelectSerialNumber(int index)
{
    m_serialNumber.clear();
    m_serialIndex = index >= 0 && index < static_cast<int>(m_serialNumbers.size()) ? index : -1;
    if (m_serialIndex < 0) return;
    m_serialNumber = m_serialNumbers[m_serialIndex];
    m_modified = true;
}

// m_modified is not set here, because the length does not belong to the settings tree:
// SaveNominalLength writes it to its own file whatever that flag says.
int CDovanSettingsDlg::SetNominalLengthText(const std::string& text, std::string& message)
{
    if (ReadDecimalField(text, 0.0, kMaxNominalLength, m_nominalLength)) return 0;
    message = PreferenceRangeMessage("standard Dovan bar nominal length", 0, static_cast<int>(kMaxNominalLength));
    return SetRootErrorFromMap(CDOVANSETTINGSDLG_NOMINAL_LENGTH, this, ErrorParameter("$text", text));
}

int CDovanSettingsDlg::CheckLedBarSerialNumber(std::string& message)
{
    if (m_barChoice != 1 || !NoSerialNumber(m_serialNumber)) return 0;
    // Refused only where the user can choose the standard bar instead: with
    // the page's access level above the user's, the choice is the stored one,
    // and a refusal would leave the user nothing but Cancel, losing every
    // other edit of the sheet.
    if (m_access.IsLocked(kStandardBar, CurrentLevel())) return 0;
    // Without it the next reference check would look for a file ".probe".
    message = "No Dovan LED bar serial number is selected.\nSelect a serial number, import a Dovan LED bar "
              "calibration file with Browse... or choose the standard Dovan bar.";
    return SetRootErrorFromMap(CDOVANSETTINGSDLG_NO_LED_BAR_SERIAL, this);
}

// Members change only after the file has been read, its serial number accepted and the copy
// written, so each failing return leaves the list and the selection as they were. The serial
// number becomes the selected one here, but the settings receive it only in StoreSettings.
int CDovanSettingsDlg::ImportBarFile(const std::string& path, std::string& message)
{
    ZUnifiedProbeModelArchive archive;
    if (archive.ReadFromFile(path) != 0) {
        message = "Failed to open the Dovan LED bar calibration file " + path + "\nThe file is either corrupt or missing.";
        return AddCascadedError(CDOVANSETTINGSDLG_IMPORT_UNREADABLE, this);
    }
    const std::string serial = archive.GetProbeSerialNumber();
    if (NoSerialNumber(serial)) {
        message = "No serial number in Dovan LED bar calibration file " + path;
        return SetRootErrorFromMap(CDOVANSETTINGSDLG_IMPORT_NO_SERIAL, this, ErrorParameter("$file", path));
    }
    // The serial number comes from the file and names the copy: a separator,
    // ".." or a wildcard in it would put the copy somewhere else.
    if (!ZFileHandler::IsValidFileName(serial, true)) {
        message = "The serial number " + serial + " in Dovan LED bar calibration file " + path +
                  " cannot name a file.";
        return SetRootErrorFromMap(CDOVANSETTINGSDLG_IMPORT_SERIAL_NOT_A_NAME, this,
                                   ErrorParameter("$serial", serial) + "," + ErrorParameter("$file", path));
    }
    std::string destination = m_probeFolder;
    if (destination.empty() || (destination.back() != '/' && destination.back() != '\\')) destination += '/';
    destination += serial + ".probe";
    if (destination != path) {
        if (archive.WriteToFile(destination) != 0) {
            message = "Failed to write file " + destination + ".";
            return AddCascadedError(CDOVANSETTINGSDLG_IMPORT_WRITE, this);
        }
        m_serialIndex = InsertSorted(m_serialNumbers, serial);
    } else {
        // The file in place is listed already (unless it holds no bar
        // model): the list shows the bar that OK stores.
        const auto listed = std::find(m_serialNumbers.begin(), m_serialNumbers.end(), serial);
        m_serialIndex = listed != m_serialNumbers.end() ? static_cast<int>(listed - m_serialNumbers.begin())
                                                        : InsertSorted(m_serialNumbers, serial);
    }
    m_serialNumber = serial;
    m_modified = true;
    return 0;
}

void CDovanSettingsDlg::SelectCamera(int index)
{
    m_cameraIndex = index >= 0 && index < static_cast<int>(m_cameras.size()) ? index : -1;
    // The flag belongs to the camera shown until now; clearing it lets ControlStates enable the
    // reset for the next one.
    m_resetDone = false;
    ShowResultsOfCamera();
}

// Clears the shown data before reading, so that a camera without results does not show those of
// the one before. ReadDovanResults is tried first and ReadAutoDovanResults only if it finds
// nothing; m_autoResults records which one supplied the data, and WriteReport depends on it.
void CDovanSettingsDlg::ShowResultsOfCamera()
{
    m_currentCamera = m_cameraIndex >= 0 ? m_cameras[m_cameraIndex] : std::string();
    m_results.clear();
    m_date.clear();
    std::fill(std::begin(m_temperatures), std::end(m_temperatures), 0.0);
    m_orientation = 0;
    m_rows.clear();
    if (ReadDovanResults(m_calibrationFolder, m_currentCamera, m_results, m_date, m_temperatures)) {
        m_autoResults = false;
        m_resultsAvailable = true;
        // ReadDovanResults delivers no orientation, so it comes from the settings file together
        // with the nominal distance. That is the saved length, not one just typed into the page.
        // If the file cannot be read, the orientation stays 0.
        DovanSettings dovan;
        ZArchiveXML archive(m_settingsFile);
        if (archive.Open(true) == 0 && dovan.ReadObject(archive) == 0) {
            m_orientation = dovan.m_cameraOrientation;
            for (DovanPositionResult& result : m_results) result.nominalDistance = dovan.m_nominalLength;
        }
        BestEffort(archive.Close());
    } else {
        m_autoResults = ReadAutoDovanResults(m_calibrationFolder, m_currentCamera, m_orientation, m_results, m_date,
                                             m_temperatures);
        m_resultsAvailable = m_autoResults;
    }
    if (!m_resultsAvailable) {
        m_resultLine = "No Dovan data available.";
        return;
    }
    std::string orientation;
    GetCameraOrientationText(m_orientation, orientation);
    // The literal is split before the C because a hex escape takes every hex digit that follows:
    // "\xB0C" would be read as one character instead of the degree sign and a C.
    m_resultLine = m_currentCamera + " - " + orientation + "\r\nDate: " + m_date + " at [" +
                   Fixed(m_temperatures[0], 1) + "  " + Fixed(m_temperatures[1], 1) + "  " +
                   Fixed(m_temperatures[2], 1) + "]\xB0" "C";
    // The order of the cells must match GridHeadings. Rounding to three decimals affects only
    // these texts; m_results keeps the full values for the report.
    for (const DovanPositionResult& result : m_results) {
        m_rows.push_back({result.name, Fixed(result.deviationBefore, 3), Fixed(result.tolerance, 3),
                          Fixed(result.deviationAfter, 3)});
    }
}

const std::array<const char*, 4>& CDovanSettingsDlg::GridHeadings()
{
    // The first column holds the positions' names under an empty heading.
    static const std::array<const char*, 4> kHeadings = {"", "Initial Deviation mm", "Tolerance mm",
                                                         "Deviation mm"};
    return kHeadings;
}

int CDovanSettingsDlg::WriteReport(const std::string& path, std::string& message)
{
    const std::string bar = m_autoResults ? m_serialNumber : Fixed(m_nominalLength, 3);
    if (WriteDovanReport(path, m_currentCamera, m_orientation, bar, m_results, m_date, m_temperatures,
                         m_autoResults)) {
        return 0;
    }
    message = "Failed writing the file " + path + " \nVerify if the file is not marked as read-only and retry.";
    return SetRootErrorFromMap(CDOVANSETTINGSDLG_REPORT, this, ErrorParameter("$file", path));
}

// Without a camera this returns 0 and does nothing, so 0 alone does not mean that a reset took
// place; m_resetDone tells.
int CDovanSettingsDlg::ResetCompensation(std::string& message)
{
    if (m_currentCamera.empty()) return 0;
    std::string tpcFile;
    if (!SearchTPCFile(tpcFile, m_currentCamera, m_calibrationFolder)) {
        message = "Dovan compensation parameter file for camera " + m_currentCamera + " not found.\nCopy the camera "
                  "TPC-file " + m_currentCamera + "_Dovan.tpc to the folder " + m_calibrationFolder +
                  " or re-install Vorn.";
        return SetRootErrorFromMap(CDOVANSETTINGSDLG_RESET_NO_TPC, this, ErrorParameter("$camera", m_currentCamera));
    }
    // The old results are deleted only after the changed model has been written. If reading or
    // writing fails, they stay in the folder and on the page.
    FltMatrix model;
    double h = 0.0;
    double tgAlfa0 = 0.0;
    if (!ReadTPCParameters(tpcFile, model, h, tgAlfa0)) {
        message = "Failed to read the Dovan compensation parameter file " + tpcFile +
                  ". \nThe file is corrupt. Re-install Vorn";
        return AddCascadedError(CDOVANSETTINGSDLG_RESET_READ, this);
    }
    // Zeroes the last two columns in each row and keeps the others: of five columns, 3 and 4
    // become 0. The model needs at least two columns, or the column index would start below zero.
    // h and tgAlfa0 are written back as read.
    for (int row = 0; row < model.GetRows(); ++row) {
        for (int column = model.GetColumns() - 2; column < model.GetColumns(); ++column) model(row, column) = 0.0;
    }
    if (!WriteTPCFile(tpcFile, model, h, tgAlfa0)) {
        // The system's reason below the text, as the installation's table
        // words it: read-only is only one of the reasons a write fails.
        message = "Failed writing the file " + tpcFile + " \nVerify if the file is not marked as read-only and retry." +
                  "\n\n" + GetThreadErrorHandler()->GetUserMessage(-1);
        return AddCascadedError(CDOVANSETTINGSDLG_RESET_WRITE, this);
    }
    // The new model stands; old results that cannot go are in the error report.
    BestEffort(DeleteDovanResultFiles(m_calibrationFolder, m_currentCamera));
    // Reads the folder again instead of just emptying the grid, so results that could not be
    // deleted still show.
    ShowResultsOfCamera();
    m_resetDone = true;
    return 0;
}

int CDovanSettingsDlg::SaveNominalLength(std::string& message)
{
    if (!m_settingsFileRead) return 0;
    // Only the nominal length changes: the file's other values are read
    // again and written back as they are.
    DovanSettings dovan;
    ZArchiveXML archive(m_settingsFile);
    // The same archive is read and then written, hence Open(false), where the places that only
    // read pass true. The && chain skips ReadObject if opening failed.
    bool written = archive.Open(false) == 0 && dovan.ReadObject(archive) == 0;
    if (written) {
        dovan.m_nominalLength = m_nominalLength;
        written = dovan.WriteObject(archive) == 0;   // in place; the rest of the file stays
    }
    // Close stands left of the && so that it runs even after a failed step, and a failure to close
    // also counts as a failed write.
    written = archive.Close() == 0 && written;
    if (written) return 0;
    message = "Failed writing the file " + m_settingsFile + " \nVerify if the file is not marked as read-only and retry.";
    return AddCascadedError(CDOVANSETTINGSDLG_SAVENOMINALLENGTH, this);
}

void CDovanSettingsDlg::StoreSettings(PreferenceWriteBack& back)
{
    // Writes into the settings of the write-back, not into m_settings, and calls a setter only
    // where the value differs. The bar values are set before the file is written, so a failed
    // write adds its message to the errors but does not hold them back.
    ZAutoDovanSettings& bar = *back.settings.GetAutoDovanBar();
    if (bar.GetSerialNumber() != m_serialNumber) bar.SetSerialNumber(m_serialNumber);
    if (bar.GetAutoZoltSelected() != (m_barChoice == 1)) bar.SetAutoZoltSelected(m_barChoice == 1);
    m_storeMessage.clear();
    // The sheet tells the user once it has closed.
    if (SaveNominalLength(m_storeMessage) != 0) back.errors.push_back(m_storeMessage);
    if (m_modified || m_resetDone) back.changed = true;
}

// For example, with the LED bar chosen, a camera selected, no results and no reset yet, the serial
// list, Browse, the camera controls and Reset are enabled, while the nominal length, the grid and
// the report are not.
std::vector<std::pair<int, bool>> CDovanSettingsDlg::ControlStates() const
{
    const bool standard = m_barChoice == 0;
    const bool cameraChosen = m_cameraIndex >= 0;
    return {{kMillimetres, standard},
            {kNominalLength, standard},
            {kSerialList, !standard},
            {kBrowse, !standard},
            {kCameraList, cameraChosen},
            {kCameraLabel, cameraChosen},
            {kResultsGrid, cameraChosen && m_resultsAvailable},
            {kCompensationGroup, cameraChosen && m_resultsAvailable},
            {kReset, !m_resetDone},
            {kReport, m_resultsAvailable}};
}

std::span<const ErrorText> DovanSettingsPageErrorTexts()
{
    // The flag is true for exactly those texts that contain a ${...} placeholder, so adding or
    // removing one means changing the flag too. The placeholder's name must agree with the
    // ErrorParameter at the place that raises the code. The array is static because the returned
    // span only refers to it.
    static constexpr ErrorText kTexts[] = {
        {CDOVANSETTINGSDLG_READSETTINGS, false,
         "CDovanSettingsDlg::OnInitDialog() Error. \n\t The reference-check settings file could not be read. "
         "(CDOVANSETTINGSDLG_READSETTINGS)"},
        {CDOVANSETTINGSDLG_SAVENOMINALLENGTH, false,
         "CDovanSettingsDlg::SaveNominalLength() Error. \n\t The nominal length could not be written into the "
         "reference-check settings file. (CDOVANSETTINGSDLG_SAVENOMINALLENGTH)"},
        {CDOVANSETTINGSDLG_IMPORT_UNREADABLE, false,
         "CDovanSettingsDlg::OnBrowse() Error. \n\t The bar calibration file could not be read. "
         "(CDOVANSETTINGSDLG_IMPORT_UNREADABLE)"},
        {CDOVANSETTINGSDLG_IMPORT_NO_SERIAL, true,
         "CDovanSettingsDlg::OnBrowse() Error. \n\t The bar calibration file ${file} holds no serial number. "
         "(CDOVANSETTINGSDLG_IMPORT_NO_SERIAL)"},
        {CDOVANSETTINGSDLG_IMPORT_SERIAL_NOT_A_NAME, true,
         "CDovanSettingsDlg::OnBrowse() Error. \n\t The serial number ${serial} of the bar calibration file "
         "${file} is no plain file name. (CDOVANSETTINGSDLG_IMPORT_SERIAL_NOT_A_NAME)"},
        {CDOVANSETTINGSDLG_IMPORT_WRITE, false,
         "CDovanSettingsDlg::OnBrowse() Error. \n\t The bar calibration file could not be copied into the "
         "probe-calibration folder. (CDOVANSETTINGSDLG_IMPORT_WRITE)"},
        {CDOVANSETTINGSDLG_REPORT, true,
         "CDovanSettingsDlg::OnReport() Error. \n\t The report ${file} could not be written. "
         "(CDOVANSETTINGSDLG_REPORT)"},
        {CDOVANSETTINGSDLG_RESET_NO_TPC, true,
         "CDovanSettingsDlg::OnReset() Error. \n\t No compensation parameter file of camera ${camera}. "
         "(CDOVANSETTINGSDLG_RESET_NO_TPC)"},
        {CDOVANSETTINGSDLG_RESET_READ, false,
         "CDovanSettingsDlg::OnReset() Error. \n\t The compensation parameter file could not be read. "
         "(CDOVANSETTINGSDLG_RESET_READ)"},
        {CDOVANSETTINGSDLG_RESET_WRITE, false,
         "CDovanSettingsDlg::OnReset() Error. \n\t The compensation parameter file could not be written. "
         "(CDOVANSETTINGSDLG_RESET_WRITE)"},
        {CDOVANSETTINGSDLG_NOMINAL_LENGTH, true,
         "CDovanSettingsDlg::DoDataExchange() Error. \n\t The nominal length ${text} is no number from 0 to "
         "5000. (CDOVANSETTINGSDLG_NOMINAL_LENGTH)"},
        {CDOVANSETTINGSDLG_NO_LED_BAR_SERIAL, false,
         "CDovanSettingsDlg::OnKillActive() Error. \n\t The LED bar is chosen without a serial number. "
         "(CDOVANSETTINGSDLG_NO_LED_BAR_SERIAL)"},
    };
    return kTexts;
}

#pragma once
// The "Dovan" page of the settings sheet, without its window: which
// reference bar the reference check uses (a standard bar of a nominal
// length, or an LED bar by its serial number), the import of LED bar
// calibration files, the last reference-check results of a camera with
// their report, and the reset of a camera's reference compensation.
//
// The bar choice and the serial number reach the settings tree only when
// the sheet is closed with OK (StoreSettings), together with the nominal
// length, which goes into the reference-check settings file; Cancel leaves
// both as they were. Import, report and reset act on files at once. Every
// operation that fails returns its code with the text of the box the window
// shows, and leaves the page as it was.
//
//   CDovanSettingsDlg page(settings, appSettings.GetFileLocations());
//   std::string message;
//   if (page.Initialize(message) != 0) ShowError(message);   // the page still opens
//   page.SetBarChoice(1);
//   if (page.ImportBarFile(chosenPath, message) != 0) ShowError(message);
//
// GUI thread only.

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "app/shell/PreferencePage.h"
#include "reference/DovanResults.h"

class VornAppFileLocations;

class CDovanSettingsDlg : public PreferencePage {
public:
    // settingsFile: the reference-check settings file; empty for
    // "../settings/Dovan_settings.xml" beside the program.
    CDovanSettingsDlg(const VornSettings& settings, const VornAppFileLocations& locations,
                      std::string settingsFile = {});

    enum Control {
        kStandardBar = 1455, kLedBar = 1456, kNominalLength = 1103, kMillimetres = 1414,
        kSerialList = 1495, kBrowse = 1457, kCompensationGroup = 1425, kCameraLabel = 1461,
        kCameraList = 1460, kReset = 1096, kResultsGrid = 1105, kResultLine = 1106, kReport = 1459,
    };

    // The first display: levels, the lists, the settings file. 0, or the code
    // with the message that the file could not be read (the nominal length
    // then stays 1500 and OK does not write the file).
    [[nodiscard]] int Initialize(std::string& message);

    // 0 standard bar with nominal length, 1 LED bar with serial number.
    void SetBarChoice(int choice);
    // The serial-number list's entry; -1 for none.
    void SelectSerialNumber(int index);
    // Takes a typed nominal length (0 ... 5000 mm, C form); 0, or the code
    // with the range message.
    [[nodiscard]] int SetNominalLengthText(const std::string& text, std::string& message);
    // With the LED bar chosen, a serial number must name it: the reference
    // check finds the bar's file by it. 0, or the code with the message that
    // none is selected. Run when the page is left or the sheet is closed with
    // OK; a stored tree without one still loads, and a page whose bar choice
    // the access level keeps from the user refuses nothing.
    [[nodiscard]] int CheckLedBarSerialNumber(std::string& message);
    // Reads a bar calibration file and copies it into the probe-calibration
    // folder under its serial number, which must be a plain file name; a
    // file there already is not written. The list then selects the serial
    // number.
    [[nodiscard]] int ImportBarFile(const std::string& path, std::string& message);
    // The camera list's entry; clears the reset-done flag and shows its results.
    void SelectCamera(int index);
    // Writes the HTML report of the shown results.
    [[nodiscard]] int WriteReport(const std::string& path, std::string& message);
    // The report's default file name.
    std::string DefaultReportName() const { return m_currentCamera + "_Dovan_Report.htm"; }
    // Zeroes the reference compensation in the camera's TPC file and deletes
    // its results.
    [[nodiscard]] int ResetCompensation(std::string& message);

    // After OK: the serial number and the bar choice into the tree's
    // AutoDovanBar (levels unchanged), the nominal length into the
    // reference-check settings file. A file that cannot be written leaves
    // its message in StoreMessage and among the write-back's errors, which
    // the sheet shows.
    void StoreSettings(PreferenceWriteBack& back) override;
    const std::string& StoreMessage() const { return m_storeMessage; }

    // The controls that the bar choice and the page's state enable or
    // disable whatever their access level, applied after the levels.
    std::vector<std::pair<int, bool>> ControlStates() const;
    // The results grid: headings, then one row per position.
    static const std::array<const char*, 4>& GridHeadings();
    const std::vector<std::array<std::string, 4>>& GridRows() const { return m_rows; }
    // The grid's text is grey while it is restricted at the page's level.
    bool GridGreyed() const { return m_access.IsLocked(kResultsGrid, CurrentLevel()); }

    int m_barChoice = 0;
    double m_nominalLength = 0.0;          // mm
    std::string m_serialNumber;
    std::vector<std::string> m_serialNumbers;   // sorted, as the list shows them
    int m_serialIndex = -1;
    std::vector<std::string> m_cameras;         // sorted
    int m_cameraIndex = -1;
    std::string m_resultLine;
    bool m_modified = false;
    bool m_resetDone = false;
    bool m_resultsAvailable = false;
    bool m_autoResults = false;

private:
    void FillCameraList();
    void FillSerialNumberList();
    void ShowResultsOfCamera();
    [[nodiscard]] int SaveNominalLength(std::string& message);

    std::string m_probeFolder;
    std::string m_calibrationFolder;
    std::string m_settingsFile;
    bool m_settingsFileRead = false;
    std::string m_currentCamera;
    DovanResultList m_results;
    double m_temperatures[3] = {0.0, 0.0, 0.0};
    std::string m_date;
    int m_orientation = 0;
    std::vector<std::array<std::string, 4>> m_rows;
    std::string m_storeMessage;
};

enum : int {
    CDOVANSETTINGSDLG_READSETTINGS = 159060,
    CDOVANSETTINGSDLG_SAVENOMINALLENGTH = 159061,
    CDOVANSETTINGSDLG_IMPORT_UNREADABLE = 159062,
    CDOVANSETTINGSDLG_IMPORT_NO_SERIAL = 159063,
    CDOVANSETTINGSDLG_IMPORT_SERIAL_NOT_A_NAME = 159064,
    CDOVANSETTINGSDLG_IMPORT_WRITE = 159065,
    CDOVANSETTINGSDLG_REPORT = 159066,
    CDOVANSETTINGSDLG_RESET_NO_TPC = 159067,
    CDOVANSETTINGSDLG_RESET_READ = 159068,
    CDOVANSETTINGSDLG_RESET_WRITE = 159069,
    CDOVANSETTINGSDLG_NOMINAL_LENGTH = 159070,
    CDOVANSETTINGSDLG_NO_LED_BAR_SERIAL = 159071,
};

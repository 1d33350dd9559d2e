#pragma once

// The results of a reference check, stored per camera in the camera-calibration
// folder: "<camera>_DovanResults.xml" from the manual check with Dovan and
// "<camera>_ADovanResults.xml" from the automatic check inside Vorn, both
// unnamed-value XML archives; and the HTML report of a check.
//
// The folder is the configured camera-calibration folder, passed by the
// caller. Files are replaced whole (temporary file, then rename): a write that
// fails keeps the previous results. Readers check every value and change their
// outputs only when the whole file was read. Any thread; errors of the archive
// go to the calling thread's error handler.

#include <string>
#include <vector>

class ZArchive;

// The result of one bar position.
struct DovanPositionResult {
    std::string name;
    double measuredDistance = 0.0;   // mm
    double deviationBefore = 0.0;    // mm, from the nominal distance before compensation
    double deviationAfter = 0.0;     // mm, after compensation
    int index = 0;                   // in memory only
    double tolerance = 0.0;          // mm, allowed absolute deviation
    bool flagA = false;              // in memory only
    bool flagB = false;              // in memory only
    double nominalDistance = 0.0;    // mm
};
using DovanResultList = std::vector<DovanPositionResult>;

// The two files' paths for a camera in folder.
std::string GetDovanResultFilePath(const std::string& folder, const std::string& camera);
std::string GetAutoDovanResultFilePath(const std::string& folder, const std::string& camera);

// Deletes both result files of the camera (missing ones are no error); an
// empty camera name does nothing. A folder or camera name with a zero byte
// deletes nothing and gives ZFILEHANDLER_PATH_ZEROBYTE (raised).
[[nodiscard]] int DeleteDovanResultFiles(const std::string& folder, const std::string& camera);

// Writes the automatic file, dated now; then deletes the manual file. False
// for an empty camera name or when the file cannot be written (both files
// then stay as they were).
[[nodiscard]] bool WriteAutoDovanResults(const std::string& folder, const std::string& camera, int orientation,
                                         const DovanResultList& results, const double temperatures[3]);
// False for an empty name, a missing file or one that does not hold a whole
// result (outputs untouched then).
[[nodiscard]] bool ReadAutoDovanResults(const std::string& folder, const std::string& camera, int& orientation,
                                        DovanResultList& results, std::string& date, double temperatures[3]);
// The manual file; its positions carry no nominal distance (0.0).
[[nodiscard]] bool ReadDovanResults(const std::string& folder, const std::string& camera, DovanResultList& results,
                                    std::string& date, double temperatures[3]);

// 0 "horizontal, handle up", 1 "vertical, handle right", 2 "horizontal,
// handle down", 3 "vertical, handle left"; empty for any other index.
void GetCameraOrientationText(int index, std::string& text);

// Writes the HTML report (see HtmlReportDocument). barText is the bar's serial number when
// serialFlag is set, else its nominal length; temperatures may be null.
// Every inserted text is escaped. False when the file cannot be written.
[[nodiscard]] bool WriteDovanReport(const std::string& path, const std::string& title, int orientation,
                                    const std::string& barText, const DovanResultList& results, const std::string& date,
                                    const double* temperatures, bool serialFlag);

// One unnamed TEXT or DOUBLE value; the archive records a failure.
ZArchive& WriteArchiveTextValue(ZArchive& archive, const std::string& text);
ZArchive& WriteArchiveNumberValue(ZArchive& archive, double value);

/*
 * Keeps the outcome of a bar check on disk as a flat run of unnamed XML archive values and renders
 * such an outcome as an HTML report. Since the values carry no names, writing and reading agree
 * only through their order: date, a second value, three temperatures, a position count, then the
 * positions. One reader serves both kinds of file and is told by a flag which layout to expect.
 * Saving a new automatic result also removes the manual one for that camera, but only after the
 * archive has closed without error. The report takes its data from the caller and touches neither
 * result file.
 */
#include "reference/DovanResults.h"

#include <cmath>
#include <ctime>
#include <unistd.h>

#include "archive/ZArchiveXML.h"
#include "core/AtomicFileWriter.h"
#include "core/NumberText.h"
#include "core/RegularFile.h"
#include "core/Status.h"
#include "reference/HtmlReportDocument.h"

namespace {

// Local time, such as "05/03/2024 14:07". localtime_r fills the caller's own struct, so threads
// don't share a static one, and the 16 characters plus the terminator fit the buffer.
std::string FormatNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%d/%m/%Y %H:%M", &local);
    return text;
}

std::string Format(const char* format, double value)
{
    return PrintfText(format, value);
}

// Reads the header after the date (and for the manual file its second text)
// and the positions; false at the first value that is missing.
[[nodiscard]] bool ReadResultFile(const std::string& path, bool automatic, int& orientation, DovanResultList& results,
                                  std::string& date, double temperatures[3])
{
    ZArchiveXML archive(path);
    if (archive.Open(true) != 0) return false;
    std::string readDate;
    int32_t readOrientation = 0;
    double t[3] = {20.0, 20.0, 20.0};
    int32_t count = 0;
    if (archive.ReadObject("", &readDate) != 0) return false;
    // The layouts part here: the automatic file has an integer orientation, the manual one a text
    // that must be present but is dropped. For a manual file readOrientation therefore stays 0.
    if (automatic) {
        if (archive.ReadObject("", &readOrientation) != 0) return false;
    } else {
        std::string skipped;
        if (archive.ReadObject("", &skipped) != 0) return false;
    }
    for (double& value : t) {
        if (archive.ReadObject("", &value) != 0) return false;
    }
    // A negative count is refused, while 0 is accepted and gives an empty list.
    if (archive.ReadObject("", &count) != 0 || count < 0) return false;
    DovanResultList read;
    // No room is reserved from the count: a count larger than the file holds
    // ends at the first missing value.
    for (int32_t i = 0; i < count; ++i) {
        // Made afresh in each round, so a field the file doesn't hold keeps its default, such as
        // nominalDistance in a manual file.
        DovanPositionResult position;
        if (archive.ReadObject("", &position.name) != 0 || archive.ReadObject("", &position.measuredDistance) != 0 ||
            archive.ReadObject("", &position.deviationBefore) != 0 ||
            archive.ReadObject("", &position.deviationAfter) != 0 || archive.ReadObject("", &position.tolerance) != 0) {
            return false;
        }
        // Last value of a position, matching the order in which WriteAutoDovanResults writes it;
        // reading it from a manual file would take the next position's name instead.
        if (automatic && archive.ReadObject("", &position.nominalDistance) != 0) return false;
        read.push_back(std::move(position));
    }
    // Everything was gathered in locals up to here, so an early return above leaves the caller's
    // values alone.
    orientation = readOrientation;
    results = std::move(read);
    date = readDate;
    for (int k = 0; k < 3; ++k) temperatures[k] = t[k];
    return true;
}

}  // namespace

// The name goes in unchecked: "w" and "1234" give "w/1234_DovanResults.xml". The functions below
// turn away an empty camera name before they build a path.
std::string GetDovanResultFilePath(const std::string& folder, const std::string& camera)
{
    return folder + "/" + camera + "_DovanResults.xml";
}

std::string GetAutoDovanResultFilePath(const std::string& folder, const std::string& camera)
{
    return folder + "/" + camera + "_ADovanResults.xml";
}

int DeleteDovanResultFiles(const std::string& folder, const std::string& camera)
{
    if (camera.empty()) return 0;
    // Both paths are the same folder and camera with a fixed ending, so checking the first for a
    // zero byte covers the second too.
    const std::string manual = GetDovanResultFilePath(folder, camera);
    const std::string automatic = GetAutoDovanResultFilePath(folder, camera);
    // The system takes a path only up to a zero byte: "w/keep\0" would delete w/keep.
    if (const int status = RefuseZeroByte(manual); status != 0) return status;
    ::unlink(manual.c_str());
    ::unlink(automatic.c_str());
    // Both deletions were tried and neither outcome is looked at, which is why a missing file also
    // ends in 0.
    return 0;
}

// Drops the write's status and returns the archive so that calls can be chained. Code that must
// know at once whether a value was written calls WriteObject itself, as WriteAutoDovanResults
// does.
ZArchive& WriteArchiveTextValue(ZArchive& archive, const std::string& text)
{
    BestEffort(archive.WriteObject("", text));
    return archive;
}

ZArchive& WriteArchiveNumberValue(ZArchive& archive, double value)
{
    BestEffort(archive.WriteObject("", value));
    return archive;
}

bool WriteAutoDovanResults(const std::string& folder, const std::string& camera, int orientation,
                           const DovanResultList& results, const double temperatures[3])
{
    if (camera.empty()) return false;
    ZArchiveXML archive(GetAutoDovanResultFilePath(folder, camera));
    if (archive.OpenNew() != 0) return false;
    // In the lines that follow, "&& ok" stands after the call, so each value is still written
    // after an earlier failure and one failure keeps ok false to the end.
    bool ok = archive.WriteObject("", FormatNow()) == 0;
    ok = archive.WriteObject("", int32_t{orientation}) == 0 && ok;
    for (int k = 0; k < 3; ++k) ok = archive.WriteObject("", temperatures[k]) == 0 && ok;
    // The count must come before the positions, because the reader uses it to know how many to
    // expect.
    ok = archive.WriteObject("", static_cast<int32_t>(results.size())) == 0 && ok;
    for (const DovanPositionResult& position : results) {
        ok = archive.WriteObject("", position.name) == 0 && ok;
        ok = archive.WriteObject("", position.measuredDistance) == 0 && ok;
        ok = archive.WriteObject("", position.deviationBefore) == 0 && ok;
        ok = archive.WriteObject("", position.deviationAfter) == 0 && ok;
        ok = archive.WriteObject("", position.tolerance) == 0 && ok;
        ok = archive.WriteObject("", position.nominalDistance) == 0 && ok;
    }
    // The manual file goes only once the new automatic file is complete, so
    // a failed write never costs the camera's last results.
    if (!ok || archive.Close() != 0) return false;
    ::unlink(GetDovanResultFilePath(folder, camera).c_str());
    return true;
}

bool ReadAutoDovanResults(const std::string& folder, const std::string& camera, int& orientation,
                          DovanResultList& results, std::string& date, double temperatures[3])
{
    if (camera.empty()) return false;
    return ReadResultFile(GetAutoDovanResultFilePath(folder, camera), true, orientation, results, date, temperatures);
}

bool ReadDovanResults(const std::string& folder, const std::string& camera, DovanResultList& results,
                      std::string& date, double temperatures[3])
{
    if (camera.empty()) return false;
    // The shared reader needs somewhere to put an orientation; a manual file has none, so this
    // value is discarded.
    int orientation = 0;
    return ReadResultFile(GetDovanResultFilePath(folder, camera), false, orientation, results, date, temperatures);
}

void GetCameraOrientationText(int index, std::string& text)
{
    static const char* const kTexts[] = {"horizontal, handle up", "vertical, handle right", "horizontal, handle down",
                                         "vertical, handle left"};
    // The range is tested before the table is indexed, so -1 or 4 clears the text instead of
    // reading outside the four entries.
    text = index >= 0 && index < 4 ? kTexts[index] : "";
}

bool WriteDovanReport(const std::string& path, const std::string& title, int orientation,
                      const std::string& barText, const DovanResultList& results, const std::string& date,
                      const double* temperatures, bool serialFlag)
{
    HtmlReportDocument report;
    report.barIsSerialNumber = serialFlag;
    report.title = title;
    report.date = date;
    // The literals below are split after \xB0 because C is a hex digit and would otherwise be
    // taken into the escape. With a null pointer the report's temperature text is left as
    // constructed.
    if (temperatures != nullptr) {
        // "°" in Windows-1252, as the result files carry it; the values are
        // set apart by " , " as in every printed report.
        report.temperatures = Format("%.2f\xB0" "C", temperatures[0]) + " , " +
                              Format("%.2f\xB0" "C", temperatures[1]) + " , " +
                              Format("%.2f\xB0" "C", temperatures[2]);
    }
    report.bar = barText;
    GetCameraOrientationText(orientation, report.orientation);
    // The two flags of a row mean "within tolerance" before and after compensation. They compare
    // the unrounded values, the sign aside: with a tolerance of 0.030, a deviation of -0.0304
    // prints as -0.030 yet counts as outside.
    for (const DovanPositionResult& position : results) {
        // Equal to the tolerance still counts as within it.
        report.rows.push_back({{position.name, Format("%.3lf", position.tolerance),
                                Format("%.3lf", position.nominalDistance), Format("%.3lf", position.measuredDistance),
                                Format("%.3lf", position.deviationBefore), Format("%.3lf", position.deviationAfter)},
                               !(std::fabs(position.deviationBefore) > position.tolerance),
                               !(std::fabs(position.deviationAfter) > position.tolerance)});
    }
    return WriteFileAtomically(path, report.ToHtml()) == 0;
}

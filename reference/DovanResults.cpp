#include "reference/DovanResults.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <unistd.h>

#include "archive/ZArchiveXML.h"
#include "core/AtomicFileWriter.h"

namespace {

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
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string EscapeHtml(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Reads the header after the date (and for the manual file its second text)
// and the positions; false at the first value that is missing.
bool ReadResultFile(const std::string& path, bool automatic, int& orientation, DovanResultList& results,
                    std::string& date, double temperatures[3])
{
    ZArchiveXML archive(path);
    if (archive.Open(true) != 0) return false;
    std::string readDate;
    int32_t readOrientation = 0;
    double t[3] = {20.0, 20.0, 20.0};
    int32_t count = 0;
    if (archive.ReadObject("", &readDate) != 0) return false;
    if (automatic) {
        if (archive.ReadObject("", &readOrientation) != 0) return false;
    } else {
        std::string skipped;
        if (archive.ReadObject("", &skipped) != 0) return false;
    }
    for (double& value : t) {
        if (archive.ReadObject("", &value) != 0) return false;
    }
    if (archive.ReadObject("", &count) != 0 || count < 0) return false;
    DovanResultList read;
    // No room is reserved from the count: a count larger than the file holds
    // ends at the first missing value.
    for (int32_t i = 0; i < count; ++i) {
        DovanPositionResult position;
        if (archive.ReadObject("", &position.name) != 0 || archive.ReadObject("", &position.measuredDistance) != 0 ||
            archive.ReadObject("", &position.deviationBefore) != 0 ||
            archive.ReadObject("", &position.deviationAfter) != 0 || archive.ReadObject("", &position.tolerance) != 0) {
            return false;
        }
        if (automatic && archive.ReadObject("", &position.nominalDistance) != 0) return false;
        read.push_back(std::move(position));
    }
    orientation = readOrientation;
    results = std::move(read);
    date = readDate;
    for (int k = 0; k < 3; ++k) temperatures[k] = t[k];
    return true;
}

}  // namespace

std::string GetDovanResultFilePath(const std::string& folder, const std::string& camera)
{
    return folder + "/" + camera + "_DovanResults.xml";
}

std::string GetAutoDovanResultFilePath(const std::string& folder, const std::string& camera)
{
    return folder + "/" + camera + "_ADovanResults.xml";
}

void DeleteDovanResultFiles(const std::string& folder, const std::string& camera)
{
    if (camera.empty()) return;
    ::unlink(GetDovanResultFilePath(folder, camera).c_str());
    ::unlink(GetAutoDovanResultFilePath(folder, camera).c_str());
}

ZArchive& WriteArchiveTextValue(ZArchive& archive, const std::string& text)
{
    (void)archive.WriteObject("", text);
    return archive;
}

ZArchive& WriteArchiveNumberValue(ZArchive& archive, double value)
{
    (void)archive.WriteObject("", value);
    return archive;
}

bool WriteAutoDovanResults(const std::string& folder, const std::string& camera, int orientation,
                           const DovanResultList& results, const double temperatures[3])
{
    if (camera.empty()) return false;
    ZArchiveXML archive(GetAutoDovanResultFilePath(folder, camera));
    if (archive.OpenNew() != 0) return false;
    bool ok = archive.WriteObject("", FormatNow()) == 0;
    ok = archive.WriteObject("", int32_t{orientation}) == 0 && ok;
    for (int k = 0; k < 3; ++k) ok = archive.WriteObject("", temperatures[k]) == 0 && ok;
    ok = archive.WriteObject("", static_cast<int32_t>(results.size())) == 0 && ok;
    for (const DovanPositionResult& position : results) {
        ok = archive.WriteObject("", position.name) == 0 && ok;
        ok = archive.WriteObject("", position.measuredDistance) == 0 && ok;
        ok = archive.WriteObject("", position.deviationBefore) == 0 && ok;
        ok = archive.WriteObject("", position.deviationAfter) == 0 && ok;
        ok = archive.WriteObject("", position.tolerance) == 0 && ok;
        ok = archive.WriteObject("", position.nominalDistance) == 0 && ok;
    }
    // Older versions deleted both files before writing, so a failed write
    // lost the camera's last results; the manual file goes only once the new
    // automatic file is complete.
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
    int orientation = 0;
    return ReadResultFile(GetDovanResultFilePath(folder, camera), false, orientation, results, date, temperatures);
}

void GetCameraOrientationText(int index, std::string& text)
{
    static const char* const kTexts[] = {"horizontal, handle up", "vertical, handle right", "horizontal, handle down",
                                         "vertical, handle left"};
    text = index >= 0 && index < 4 ? kTexts[index] : "";
}

bool WriteDovanReport(const std::string& path, const std::string& title, int orientation,
                      const std::string& barText, const DovanResultList& results, const std::string& date,
                      const double* temperatures, bool serialFlag)
{
    std::string html = "<html>\n\t<head>\n\t\t<style type=\"text/css\">\n";
    for (const char* line :
         {"h1 {font-family:Arial; font-weight:bold; font-size:11pt; text-align:center; line-height:18pt;}",
          "h2 {font-family:Arial; font-weight:bold; font-size:11pt; line-height:18pt;}",
          "body {font-family:Arial; font-weight:normal; font-size:11pt; line-height:18pt;}",
          "table.tbl {border:thin; border-color:black; border-style:solid; border-width:1px; "
          "border-collapse:collapse;}",
          "table.tbl td {font-family:Arial; font-size:11pt; border-color:black; border-style:inset; "
          "border-width:1px;}",
          ".column {font-family:Arial; font-style:italic; font-size:11pt;}",
          ".error {font-family:Arial; font-weight:bold; font-size:11pt; color:red;}"}) {
        html += "\t\t\t";
        html += line;
        html += "\n";
    }
    html += "\t\t</style>\n\t</head>\n\n\t<body>\n";
    html += "\t\t<h1>\n\t\t\tDovan report<br>\n\t\t\t" + EscapeHtml(title) + "\n\t\t</h1>\n\n";
    if (!date.empty()) html += "\t\t<p>Date: " + EscapeHtml(date) + "<br>\n\t\t";
    if (temperatures != nullptr) {
        // "°" as the files of older versions carry it (Windows-1252).
        const std::string text = Format("%.2f\xB0" "C", temperatures[0]) + ", " +
                                 Format("%.2f\xB0" "C", temperatures[1]) + ", " +
                                 Format("%.2f\xB0" "C", temperatures[2]);
        html += "Temperatures: " + text + "<br>\n\t\t";
    }
    if (!barText.empty()) {
        html += (serialFlag ? "Dovan LED bar serial number: " : "Dovan bar nominal length: ") + EscapeHtml(barText) +
                "<br>\n\t\t";
    }
    std::string orientationText;
    GetCameraOrientationText(orientation, orientationText);
    if (!orientationText.empty()) html += "Camera orientation: " + EscapeHtml(orientationText) + "\n\n";
    html += "\t\t<h2>Results</h2>\n\n\t\t<p>\n\n";
    if (!results.empty()) {
        html += "\t\t<table class=\"tbl\" cellspacing=\"0\" cellpadding=\"5\">\n\t\t\t<tr class=\"column\">\n";
        html += "\t\t\t\t<td>Position</td>\n\t\t\t\t<td>Tolerance<br>(mm)</td>\n"
                "\t\t\t\t<td>Nominal<br>distance (mm)</td>\n\t\t\t\t<td>Measured<br>distance (mm)</td>\n"
                "\t\t\t\t<td>Deviation<br>before (mm)</td>\n\t\t\t\t<td>Deviation<br>after (mm)</td>\n";
        html += "\t\t\t</tr>\n";
        for (const DovanPositionResult& position : results) {
            html += "\t\t\t<tr>\n";
            html += "\t\t\t\t<td>" + EscapeHtml(position.name) + "</td>\n";
            html += "\t\t\t\t<td>" + Format("%.3lf", position.tolerance) + "</td>\n";
            html += "\t\t\t\t<td>" + Format("%.3lf", position.nominalDistance) + "</td>\n";
            html += "\t\t\t\t<td>" + Format("%.3lf", position.measuredDistance) + "</td>\n";
            for (double deviation : {position.deviationBefore, position.deviationAfter}) {
                // Equal to the tolerance still counts as within it.
                const bool error = std::fabs(deviation) > position.tolerance;
                html += std::string(error ? "\t\t\t\t<td class=\"error\">" : "\t\t\t\t<td>") +
                        Format("%.3lf", deviation) + "</td>\n";
            }
            html += "\t\t\t</tr>\n";
        }
        html += "\t\t</table>\n";
    }
    html += "\t</body>\n</html>";
    return WriteFileAtomically(path, html) == 0;
}

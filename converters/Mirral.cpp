#include "converters/Mirral.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <map>

#include "archive/ZArchiveXML.h"
#include "converters/CTipDatabase.h"
#include "converters/ConverterConsole.h"
#include "converters/ConvertersRegistration.h"
#include "converters/internal/ConverterPaths.h"
#include "core/ZErrorReport.h"
#include "core/ZFileHandler.h"
#include "math/FltMatrix.h"
#include "math/VectorArray.h"
#include "settings/ZUnifiedProbeModel.h"
#include "settings/ZUnifiedProbeModelArchive.h"

using converters_internal::FileNamePart;
using converters_internal::IsFolder;
using converters_internal::PathIsTaken;
using converters_internal::PathInFolder;
using converters_internal::WithSlashes;

namespace {


void PrintMirralUsage(ConverterConsole& console)
{
    console.Line(ConverterBanner("Mirral"));
    console.Line("Mirral can be used for converting .tdb files to the new .PROBE format,");
    console.Line("as well as .clb files to the new .PROBE format.");
    console.Line("Usage converting .tdb files: Mirral <path to folder of old tipdb.tdb> "
                 "[path to folder save new .PROBE files]");
    console.Line("Example: Mirral C:\\VORN_OLD\\data C:\\VORN\\data");
    console.Line("Usage converting .clb files: Mirral <path to .clb file> <path to folder to save new .PROBE file>");
    console.Line("Example: Mirral C:\\VORN\\data\\WVD-1001.clb C:\\Vorn\\data");
}

// Prints the problem and keeps it on the screen for a while.
int MirralReport(ConverterConsole& console, const std::string& text)
{
    console.Line("Mirral - Error: " + text);
    console.Pause(std::chrono::milliseconds(1000));
    return kConverterFailure;
}

// A problem found here: the root of a new error tree, then reported.
int MirralFailure(ConverterConsole& console, int code, const std::string& text, const std::string& parameter)
{
    SetRootErrorFromMap(code, nullptr, ErrorParameter("$FILE_PATH", parameter));
    return MirralReport(console, text);
}

// The header of a probe file that does not exist yet.
struct ProbeFileHeader {
    std::string probeName;
    std::string serialNumber;
};

// Adds the model to the probe file at path: an existing file keeps its
// header and loses the models that the test picks; a new one gets the header.
[[nodiscard]] int StoreProbeModel(ConverterConsole& console, const std::string& path, const ProbeFileHeader& header,
                                  const std::function<bool(ZUnifiedProbeModel&)>& replaces,
                                  const ZUnifiedProbeModel& model)
{
    ZUnifiedProbeModelArchive file;
    if (PathIsTaken(path)) {
        // A file that cannot be read stays; no new file starts over it.
        if (file.ReadFromFile(path) != 0) {
            AddCascadedError(CONVERTER_WRITE_OUTPUT);
            return MirralReport(console, "the existing probe file cannot be read and stays as it is: " + path);
        }
    } else {
        file.SetVersion("1.0");
        file.SetProbeName(header.probeName);
        file.SetProbeSerialNumber(header.serialNumber);
    }
    for (int i = file.GetNumberOfProbeModels() - 1; i >= 0; --i) {
        if (replaces(*file.GetProbeModel(i))) file.RemoveProbeModel(i);
    }
    file.AddProbeModel(model);
    if (file.WriteToFile(path) != 0) {
        AddCascadedError(CONVERTER_WRITE_OUTPUT);
        console.Line("Error writing Unified Archive to disk.");
        console.Line(path);
        console.Pause(std::chrono::milliseconds(1000));
        return kConverterFailure;
    }
    return kConverterSuccess;
}

ZCalibrationRecord StampedRecord(const std::string& date, const std::string& time)
{
    ZCalibrationRecord record;
    record.SetAgent(ConverterBanner("Mirral"));
    record.SetDate(date);
    record.SetTime(time);
    return record;
}

std::string FormatTime(const std::tm& time, const char* format)
{
    char text[64] = {};
    const size_t length = std::strftime(text, sizeof text, format, &time);
    return std::string(text, length);
}

// The calibration file's own part of the probe name: the last four
// characters of the file's name before its four-character extension, never
// of the folder's name, nor before the path's start when the name is short.
std::string SerialPart(const std::string& path)
{
    const std::string name = FileNamePart(path);
    const std::string stem = name.substr(0, name.size() - std::min<size_t>(name.size(), 4));
    return stem.substr(stem.size() - std::min<size_t>(stem.size(), 4));
}

// The probe file's path for "<prefix><s>.probe", or empty (reported) when s
// gives no file name.
std::string CalibrationOutputPath(ConverterConsole& console, const std::string& input, const std::string& prefix,
                                  const std::string& outputFolder)
{
    const std::string serial = SerialPart(input);
    const std::string name = prefix + serial + ".probe";
    if (serial.empty() || !ZFileHandler::IsValidFileName(name, true)) {
        MirralFailure(console, CONVERTER_BAD_FILE_NAME, "no probe file name can be made from: " + input, input);
        return {};
    }
    return PathInFolder(outputFolder, name);
}

// The named matrices a calibration file holds (names missing from it are
// left out); false (reported) when the file cannot be read.
[[nodiscard]] bool ReadCalibrationMatrices(ConverterConsole& console, const std::string& input,
                                           std::initializer_list<const char*> names,
                                           std::map<std::string, FltMatrix>& found)
{
    // Read-only, so a missing file never becomes an empty one.
    ZArchiveXML archive(input);
    if (archive.Open(true) != 0) {
        AddCascadedError(CONVERTER_OPEN_INPUT);
        MirralReport(console, "cannot read: " + input);
        return false;
    }
    for (const char* name : names) {
        FltMatrix matrix;
        if (archive.ReadObject(name, &matrix) == 0) found.emplace(name, matrix);
    }
    return true;
}

// 0 when the file holds every named matrix, else the reported failure.
[[nodiscard]] int RequireMatrices(ConverterConsole& console, const std::string& input,
                                  std::initializer_list<const char*> names,
                                  const std::map<std::string, FltMatrix>& found)
{
    for (const char* name : names) {
        if (found.count(name) == 0) {
            return MirralFailure(console, CONVERTER_INPUT_REFUSED, std::string("no matrix ") + name + " in: " + input,
                                 input);
        }
    }
    return kConverterSuccess;
}

// 0 when the matrix has at least (exactly, with exact) the rows, else the
// reported failure.
[[nodiscard]] int RequireRows(ConverterConsole& console, const std::string& input, const char* name,
                              const FltMatrix& matrix, int rows, bool exact)
{
    if (matrix.GetRows() == rows || (!exact && matrix.GetRows() > rows)) return kConverterSuccess;
    return MirralFailure(console, CONVERTER_INPUT_REFUSED,
                         std::string("the matrix ") + name + (exact ? " has not " : " has fewer than ") +
                             std::to_string(rows) + " rows in: " + input,
                         input);
}

[[nodiscard]] int ConvertScannerCalibration(ConverterConsole& console, const std::string& input,
                                            const std::string& outputFolder, const std::tm& now)
{
    std::map<std::string, FltMatrix> found;
    if (!ReadCalibrationMatrices(console, input, {"Model", "Normals", "Parameters"}, found)) return kConverterFailure;
    const bool hasNormals = found.count("Normals") != 0;
    if (int status = RequireMatrices(console, input, {"Model"}, found)) return status;
    if (hasNormals) {
        if (int status = RequireMatrices(console, input, {"Parameters"}, found)) return status;
        if (int status = RequireRows(console, input, "Normals", found["Normals"], 3, false)) return status;
    }
    const FltMatrix& markers = found["Model"];
    if (int status = RequireRows(console, input, "Model", markers, 4, true)) return status;
    const std::string path = CalibrationOutputPath(console, input, "WVD-", outputFolder);
    if (path.empty()) return kConverterFailure;
    const std::string serial = "WVD-" + SerialPart(input);

    ZUnifiedVeliqProbeModel model;
    model.SetAlgorithm(hasNormals ? 2 : 1);
    model.SetMarkers(VectorArray(markers));
    if (hasNormals) {
        const FltMatrix& normals = found["Normals"];
        VectorArray directions(normals.GetColumns(), 1.0);
        for (int column = 0; column < normals.GetColumns(); ++column) {
            for (int row = 0; row < 3; ++row) directions(row, column) = normals(row, column);
        }
        model.SetNormals(directions);
        model.SetParameters(found["Parameters"]);
    }
    model.SetCalibrationRecord(StampedRecord(FormatTime(now, "%Y-%m-%d"), FormatTime(now, "%H:%M:%S")));
    const auto isSecondAlgorithm = [](ZUnifiedProbeModel& existing) {
        const auto* veliq = dynamic_cast<ZUnifiedVeliqProbeModel*>(&existing);
        return veliq != nullptr && veliq->GetAlgorithm() == 2;
    };
    return StoreProbeModel(console, path, {"Veliq Probe (" + serial + ")", serial}, isSecondAlgorithm, model);
}

[[nodiscard]] int ConvertReferenceBar(ConverterConsole& console, const std::string& input,
                                      const std::string& outputFolder, const std::tm& now)
{
    std::map<std::string, FltMatrix> found;
    const std::initializer_list<const char*> names = {"Markers", "Normals", "Lengths", "ExposureIndex"};
    if (!ReadCalibrationMatrices(console, input, names, found)) return kConverterFailure;
    if (int status = RequireMatrices(console, input, names, found)) return status;
    if (int status = RequireRows(console, input, "Markers", found["Markers"], 4, true)) return status;
    const std::string path = CalibrationOutputPath(console, input, "EZQ-", outputFolder);
    if (path.empty()) return kConverterFailure;
    const std::string serial = "EZQ-" + SerialPart(input);

    ZUnifiedEzqModel model;
    model.SetMarkers(VectorArray(found["Markers"]));
    model.SetNormals(VectorArray(found["Normals"]));
    model.SetLengths(VectorArray(found["Lengths"]));
    model.SetExposureIndex(VectorArray(found["ExposureIndex"]));
    model.SetCalibrationRecord(StampedRecord(FormatTime(now, "%Y-%m-%d"), FormatTime(now, "%H:%M:%S")));
    const auto nothing = [](ZUnifiedProbeModel&) { return false; };
    return StoreProbeModel(console, path, {"Auto Dovan Bar (" + serial + ")", serial}, nothing, model);
}

// The record's calibration text "14:05 21/03/2004" as the time "14:05:0" and
// the date "21-03-2004", as probe files hold them.
ZCalibrationRecord TipCalibrationRecord(const std::string& calibrated)
{
    const size_t blank = calibrated.find(' ');
    const std::string time = blank == std::string::npos ? calibrated : calibrated.substr(0, blank);
    std::string date = blank == std::string::npos ? calibrated : calibrated.substr(blank + 1);
    std::replace(date.begin(), date.end(), '/', '-');
    return StampedRecord(date, time + ":0");
}

[[nodiscard]] int ConvertTipDatabase(ConverterConsole& console, const std::string& folder,
                                     const std::string& outputFolder)
{
    const std::string input = PathInFolder(folder, "tipdb.tdb");
    // The database is read up to its first damaged record before the first
    // probe file is written.
    CTipDatabase database;
    const int loaded = database.Load(input);
    if (loaded == CONVERTER_OPEN_INPUT) {
        return MirralReport(console, input + ": " + database.GetProblem() + "; nothing converted");
    }
    // An empty file, or one without a single tip record, is not a tip
    // database: it fails rather than succeed having written nothing.
    if (loaded == 0 && database.GetCount() == 0) {
        return MirralFailure(console, CONVERTER_INPUT_REFUSED, input + ": no tip record in it; nothing converted",
                             input);
    }
    for (int i = 0; i < database.GetCount(); ++i) {
        const CTipStruct& record = *database.GetAt(i);
        const std::string serial = "UXD-" + std::to_string(record.m_serialNumber);
        ZUnifiedAerotipModel model;
        model.SetTipNumber(record.m_tipNumber);
        model.SetTipRadius(static_cast<double>(record.m_diameter));   // the diameter, as probe files hold it
        model.SetMarkers(record.m_positions);
        model.SetCalibrationRecord(TipCalibrationRecord(record.m_calibrated));
        const auto sameTip = [&record](ZUnifiedProbeModel& existing) {
            const auto* tip = dynamic_cast<ZUnifiedAerotipModel*>(&existing);
            return tip != nullptr && tip->GetTipNumber() == record.m_tipNumber;
        };
        const ProbeFileHeader header{record.m_name.empty() ? "Aerotip (" + serial + ")" : record.m_name, serial};
        if (StoreProbeModel(console, PathInFolder(outputFolder, serial + ".probe"), header, sameTip, model) != 0) {
            return kConverterFailure;
        }
    }
    if (loaded != 0) {
        // The complete records before a damaged one are converted; that the
        // rest was not is told, and the run fails.
        const std::string stopped = std::to_string(database.GetCount() + 1);
        return MirralFailure(console, loaded,
                             input + ": reading stopped in record " + stopped + ", " + database.GetProblem() +
                                 "; record " + stopped + " and the records after it were not converted",
                             input);
    }
    return kConverterSuccess;
}

bool EndsWith(const std::string& text, const char* ending)
{
    const std::string tail(ending);
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

int RunMirral(const std::vector<std::string>& arguments, ConverterConsole& console,
              const std::string& defaultOutputFolder, const std::tm& now)
{
    if (arguments.empty() || (arguments.size() == 1 && arguments[0] == "--help")) {
        PrintMirralUsage(console);
        if (!arguments.empty()) return kConverterSuccess;
        console.Pause(std::chrono::milliseconds(5000));
        return kConverterFailure;
    }
    for (const std::string& argument : arguments) {
        if (!argument.empty() && argument[0] == '-') {
            return MirralFailure(console, CONVERTER_COMMANDLINE, "unknown option: " + argument, argument);
        }
    }
    // Further arguments are refused, never ignored.
    if (arguments.size() > 2) return MirralFailure(console, CONVERTER_COMMANDLINE, "too many arguments", arguments[2]);

    const std::string input = WithSlashes(arguments[0]);
    const std::string outputFolder = arguments.size() > 1 ? WithSlashes(arguments[1]) : defaultOutputFolder;
    if (!IsFolder(outputFolder)) {
        return MirralFailure(console, CONVERTER_NO_FOLDER, "output folder does not exist: " + outputFolder,
                             outputFolder);
    }
    if (EndsWith(input, ".clb")) return ConvertScannerCalibration(console, input, outputFolder, now);
    if (EndsWith(input, ".ezq")) return ConvertReferenceBar(console, input, outputFolder, now);
    return ConvertTipDatabase(console, input, outputFolder);
}

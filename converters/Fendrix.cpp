/*
 * Converts old marker-point files into current dynamic-reference files, driven by a command line.
 * A run first settles whatever can stop it as a whole: the arguments, the list of inputs, the
 * output folder and a clash between input and output. Only then does it go file by file, handing
 * the points from the reader to the writer in a VectorArray. The reader and writer record errors
 * but print nothing; the console lines come from the run itself.
 */
#include "converters/Fendrix.h"

#include <chrono>
#include <sstream>

#include "app_data/CDynRefConfiguration.h"
#include "archive/ZArchiveXML.h"
#include "converters/ConverterConsole.h"
#include "converters/ConvertersRegistration.h"
#include "converters/internal/ConverterPaths.h"
#include "core/AtomicFileWriter.h"
#include "core/RegularFile.h"
#include "core/ZErrorReport.h"
#include "core/ZFileHandler.h"
#include "core/ZPathTokenList.h"
#include "math/VectorArray.h"

using converters_internal::FileNamePart;
using converters_internal::IsFolder;
using converters_internal::IsSameFile;
using converters_internal::PathInFolder;
using converters_internal::WithSlashes;

namespace {

struct FendrixCommandLine {
    std::string input;
    std::string outputFolder;
    // Tells a named output folder from none, so that the caller knows when to take the default.
    bool outputGiven = false;
    bool readOnly = false;
};

bool IsReadOnlySwitch(const std::string& argument)
{
    return argument == "-R" || argument == "-r";
}

// The pause keeps the message on a console window that closes with us.
int FendrixFailure(ConverterConsole& console, const std::string& text)
{
    console.Line("Fendrix - Error: " + text);
    console.Pause(std::chrono::milliseconds(1000));
    return kConverterFailure;
}

// Empty text when the command line is good, else what is wrong with it.
std::string ParseFendrixCommandLine(const std::vector<std::string>& arguments, FendrixCommandLine& line)
{
    // Every argument is either a path or a whole switch, so that a mistyped
    // switch is neither taken for the output folder nor let go unnoticed.
    if (arguments.size() > 3) return "too many arguments";
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool isSwitch = !argument.empty() && argument[0] == '-';
        // The first argument must be a path, so even -R is an unknown option there. An empty
        // argument counts as a path here and fails later, when it is looked up.
        if (isSwitch && !(i > 0 && IsReadOnlySwitch(argument))) return "unknown option: " + argument;
        // For "in -R out" the switch stands at index 1 of 3 and is refused; for "in out -R" it
        // stands at index 2 and passes.
        if (IsReadOnlySwitch(argument) && i + 1 != arguments.size()) return "-R must come last";
    }
    // Needs at least one argument; RunFendrix answers an empty list with the usage text before it
    // calls this.
    line.input = WithSlashes(arguments[0]);
    if (arguments.size() > 1 && !IsReadOnlySwitch(arguments[1])) {
        line.outputFolder = WithSlashes(arguments[1]);
        line.outputGiven = true;
    }
    // The loop has refused a switch in any other place, so looking at the last argument is enough.
    line.readOnly = IsReadOnlySwitch(arguments.back());
    return {};
}

}  // namespace

int ReadOldDynRefPoints(const std::string& path, VectorArray& points)
{
    std::string bytes;
    if (ReadRegularFile(path, bytes) != 0) return AddCascadedError(CONVERTER_OPEN_INPUT);
    // Anything after the matrix is not read.
    std::istringstream text(bytes);
    // Parsed into a local array, so that a refused text leaves the caller's points as they were.
    VectorArray read;
    if (!read.Read(text)) {
        return SetRootErrorFromMap(CONVERTER_INPUT_REFUSED, nullptr, ErrorParameter("$FILE_PATH", path));
    }
    points = read;
    return 0;
}

int WriteConvertedDynRefFile(const std::string& path, const VectorArray& points, bool readOnly)
{
    const int count = points.GetCount();
    CDynRefConfiguration configuration;
    configuration.SetReadOnly(readOnly);
    configuration.SetPerivoReference(false);
    configuration.SetDynRef1Description("Ref1");
    configuration.SetDynRef2Description("Ref2");
    configuration.SetDynRef3Description("Ref3");
    configuration.SetDynRef2Activated(false);
    configuration.SetDynRef3Activated(false);
    configuration.SetNumberOfMarkersDynRef1(count);
    configuration.SetNumberOfMarkersDynRef2(0);
    configuration.SetNumberOfMarkersDynRef3(0);
    configuration.SetFirstMarkerDynRef1(1);
    // Markers are numbered from 1, so the second reference would start right after the first: five
    // points take markers 1 to 5 and this becomes 6.
    configuration.SetFirstMarkerDynRef2(count + 1);
    configuration.SetFirstMarkerDynRef3(0);
    configuration.SetInitialDynRef(points);

    // A new document: the old file at the path is replaced whole, never read.
    ZArchiveXML archive(path);
    // The order matters and the first failure skips the remaining calls. Close counts as part of
    // the write, so its failure is reported like the others.
    if (archive.OpenNew() != 0 || configuration.WriteObject(archive) != 0 || archive.Close() != 0) {
        return AddCascadedError(CONVERTER_WRITE_OUTPUT);
    }
    return 0;
}

int RunFendrix(const std::vector<std::string>& arguments, ConverterConsole& console,
               const std::string& defaultOutputFolder)
{
    const std::string banner = ConverterBanner("Fendrix");
    // Only a lone --help asks for the usage text; together with other arguments it goes to the
    // parser, which refuses it as an unknown option.
    if (arguments.empty() || (arguments.size() == 1 && arguments[0] == "--help")) {
        console.Line(banner);
        console.Line("usage: ");
        console.Line("Fendrix <input directory> <output directory> <-R(eadOnly)>");
        if (!arguments.empty()) return kConverterSuccess;
        console.Pause(std::chrono::milliseconds(1000));
        return kConverterFailure;
    }
    FendrixCommandLine line;
    if (const std::string problem = ParseFendrixCommandLine(arguments, line); !problem.empty()) {
        SetRootErrorFromMap(CONVERTER_COMMANDLINE, nullptr, ErrorParameter("$problem", problem));
        return FendrixFailure(console, problem);
    }

    std::vector<std::string> inputs;
    // A file named directly is taken whatever its ending; the *.dat pattern applies to folders
    // only.
    if (RegularFileExists(line.input)) {
        inputs.push_back(line.input);
    } else if (IsFolder(line.input)) {
        ZFileHandler files;
        ZPathTokenList found;
        files.FindFiles(line.input, found, "*.dat");
        // A folder without a match leaves the list empty; both loops below then do nothing and the
        // run succeeds, provided the output folder exists.
        for (int i = 0; i < found.GetCount(); ++i) inputs.emplace_back(found.GetAt(i));
    } else {
        SetRootErrorFromMap(CONVERTER_OPEN_INPUT, nullptr, ErrorParameter("$FILE_PATH", line.input));
        return FendrixFailure(console, " path does not exist: " + line.input);
    }
    // A missing output folder is reported before any file, so no file fails
    // without a word.
    const std::string& outputFolder = line.outputGiven ? line.outputFolder : defaultOutputFolder;
    // The default folder is checked in the same way as a named one; neither is created here.
    if (!IsFolder(outputFolder)) {
        SetRootErrorFromMap(CONVERTER_NO_FOLDER, nullptr, ErrorParameter("$FILE_PATH", outputFolder));
        return FendrixFailure(console, "output path does not exist: " + outputFolder);
    }

    // Nothing is written while any output is an input (both folders one):
    // the old file must never open as the new document.
    std::vector<std::string> outputs;
    // This loop finishes before the first conversion, so a clash at the last input still leaves
    // every file unwritten. It also keeps outputs[i] paired with inputs[i], which the conversion
    // loop relies on.
    for (const std::string& input : inputs) {
        outputs.push_back(PathInFolder(outputFolder, FileNamePart(input)));
        if (IsSameFile(input, outputs.back())) {
            SetRootErrorFromMap(CONVERTER_OUTPUT_IS_INPUT, nullptr, ErrorParameter("$FILE_PATH", input));
            return FendrixFailure(console, "output path is the input path: " + outputFolder);
        }
    }

    bool allConverted = true;
    for (size_t i = 0; i < inputs.size(); ++i) {
        VectorArray points;
        if (ReadOldDynRefPoints(inputs[i], points) != 0) {
            // A file that cannot be opened and one whose content is refused share this line; the
            // code in the error tree tells them apart.
            console.Line("Fendrix - Error: no point list (4 rows, or 4 columns and 5 rows or more, w 1 or 0) "
                         "could be read, not converted: " + inputs[i]);
            allConverted = false;
        } else if (WriteConvertedDynRefFile(outputs[i], points, line.readOnly) != 0) {
            console.Line("Fendrix - Error: failed to write: " + outputs[i]);
            allConverted = false;
        }
    }
    if (allConverted) return kConverterSuccess;
    // One pause for the whole run, however many files failed.
    console.Pause(std::chrono::milliseconds(1000));
    return kConverterFailure;
}

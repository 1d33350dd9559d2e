#include "converters/Tymbrel.h"

#include <chrono>

#include "archive/ZArchiveXML.h"
#include "converters/ConverterConsole.h"
#include "converters/ConvertersRegistration.h"
#include "converters/internal/ConverterPaths.h"
#include "core/Status.h"
#include "core/ZErrorHandler.h"
#include "core/ZErrorReport.h"
#include "settings/VeliqProbeSettings.h"
#include "settings/VornSettings.h"

using converters_internal::FolderPart;
using converters_internal::IsFolder;
using converters_internal::IsSameFile;
using converters_internal::WithSlashes;

namespace {

void PrintTymbrelUsage(ConverterConsole& console)
{
    console.Line(ConverterBanner("Tymbrel"));
    console.Line("usage: Tymbrel <path old v5.9/v6.0 settingsfile> <path new v6.0 settingsfile>");
}

// Prints the error line with the path between quotes, waits for Enter, and
// gives the failure exit code.
int TymbrelError(ConverterConsole& console, const char* text, const std::string& path)
{
    console.Line(ConverterBanner("Tymbrel") + " error: " + text + " '" + path + "'");
    console.Line("Press enter to quit...");
    console.WaitForEnter();
    return kConverterFailure;
}

int TymbrelCommandLineError(ConverterConsole& console, const std::string& problem)
{
    SetRootErrorFromMap(CONVERTER_COMMANDLINE, nullptr, ErrorParameter("$problem", problem));
    PrintTymbrelUsage(console);
    console.Line(ConverterBanner("Tymbrel") + " error: " + problem);
    console.Pause(std::chrono::milliseconds(1000));
    return kConverterFailure;
}

}  // namespace

int RunTymbrel(const std::vector<std::string>& arguments, ConverterConsole& console)
{
    if (arguments.empty()) {
        PrintTymbrelUsage(console);
        console.Pause(std::chrono::milliseconds(1000));
        return kConverterFailure;
    }
    if (arguments.size() == 1 && arguments[0] == "--help") {
        PrintTymbrelUsage(console);
        return kConverterSuccess;
    }
    for (const std::string& argument : arguments) {
        if (!argument.empty() && argument[0] == '-') {
            return TymbrelCommandLineError(console, "unknown option " + argument);
        }
    }
    // The output must be named and a third argument is refused: without an
    // output the live settings file would be written over.
    if (arguments.size() == 1) return TymbrelCommandLineError(console, "no output settingsfile given");
    if (arguments.size() > 2) return TymbrelCommandLineError(console, "too many arguments");

    const std::string input = WithSlashes(arguments[0]);
    const std::string output = WithSlashes(arguments[1]);
    if (IsSameFile(input, output)) {
        SetRootErrorFromMap(CONVERTER_OUTPUT_IS_INPUT, nullptr, ErrorParameter("$FILE_PATH", output));
        return TymbrelError(console, "Output settingsfile is the input settingsfile", output);
    }

    VornSettings settings;
    ZArchiveXML inputArchive(input);
    if (inputArchive.Open(true) != 0) {
        // A file that was read but is no XML document (empty, cut off, of
        // another kind) is not a file that failed to open.
        const bool unreadable = GetThreadErrorHandler()->ContainsErrorCode(ZARCHIVEXML_XMLPARSER);
        AddCascadedError(CONVERTER_OPEN_INPUT);
        return TymbrelError(console,
                            unreadable ? "Failed to parse input settingsfile" : "Failed to open input settingsfile",
                            input);
    }
    // Keys the old file lacks or holds in a form no longer read keep their
    // defaults; that is the point of the conversion, not a failure.
    BestEffort(settings.ReadSettings(inputArchive));
    settings.SetVeliqProbe(VeliqProbeSettings());

    // The store at the end would fail on a missing folder and say only that
    // closing failed: name the folder's absence before anything is done.
    if (!IsFolder(FolderPart(output))) {
        SetRootErrorFromMap(CONVERTER_NO_FOLDER, nullptr, ErrorParameter("$FILE_PATH", FolderPart(output)));
        return TymbrelError(console, "Folder of output settingsfile does not exist", output);
    }
    // A new document replaces the output whole, through a temporary file.
    ZArchiveXML outputArchive(output);
    if (outputArchive.OpenNew() != 0) {
        AddCascadedError(CONVERTER_WRITE_OUTPUT);
        return TymbrelError(console, "Failed to open output settingsfile", output);
    }
    // The output is a settings file, so it takes the settings file's form,
    // the one Vorn stores itself: the probe selection reduced, no toolbar.
    // The full probe selection and the toolbar elements belong to the text
    // exchanged with remote-control clients; a settings file's reader skips
    // them (the toolbar comes from the application settings).
    if (settings.WriteSettings(outputArchive) != 0) {
        AddCascadedError(CONVERTER_WRITE_OUTPUT);
        return TymbrelError(console, "Failed to write output settingsfile", output);
    }
    if (outputArchive.Close() != 0) {
        AddCascadedError(CONVERTER_WRITE_OUTPUT);
        return TymbrelError(console, "Failed to close output settingsfile", output);
    }
    return kConverterSuccess;
}

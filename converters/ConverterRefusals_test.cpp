// Every command line and input the converters refuse: a failure exit code, a
// message that names the problem, the code in the error tree, and not one
// file written or changed. Beside them, a valid input of each converter:
// exit code 0, nothing printed, one file written.

#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/ZArchiveXML.h"
#include "converters/ConvertersRegistration.h"
#include "converters/Fendrix.h"
#include "converters/Mirral.h"
#include "converters/Tymbrel.h"
#include "converters/testsupport/ConverterTestSupport.h"
#include "converters/testsupport/OldProbeFiles.h"
#include "core/testsupport/TempFolder.h"
#include "core/testsupport/ThreadErrors.h"

namespace {

using Converter = std::function<int(const std::vector<std::string>&, ConverterConsole&)>;

// The three Run functions take different parameters; these wrappers give them the one signature of
// Converter, so a table row can name any of them. RunTymbrel has no default folder to fill in.
int Tymbrel(const std::vector<std::string>& arguments, ConverterConsole& console)
{
    return RunTymbrel(arguments, console);
}

// The default output folder, which tests fill only in their own folder.
int Fendrix(const std::vector<std::string>& arguments, ConverterConsole& console)
{
    // For the input "{d}/refs" the default is "{d}/refs/../default", a folder beside the input and
    // still inside the test's own folder. FendrixMissingDefaultFolder expects this path in the
    // message just as it is joined here, with the ".." in it. The usage test passes no arguments,
    // and arguments[0] must not be touched then.
    return RunFendrix(arguments, console, arguments.empty() ? std::string() : arguments[0] + "/../default");
}

int Mirral(const std::vector<std::string>& arguments, ConverterConsole& console)
{
    // The time is a constant instead of the clock's, so a run does not depend on the day it takes
    // place. The default folder is made as for Fendrix: "{d}/old" gives "{d}/old/../default".
    return RunMirral(arguments, console, arguments.empty() ? std::string() : arguments[0] + "/../default", std::tm{});
}

// A settings file Tymbrel accepts, as the accept case below shows. A refusal case that uses it is
// therefore about its arguments or its output path, not about the content of its input.
const char kSettingsFile[] =
    "<ZArchiveXML version=\"2.0\">\r\n<TriggerAveraging>9</TriggerAveraging>\r\n</ZArchiveXML>\r\n";
// Five rows of four numbers, the last of each row being 1. With only four rows the matrix would be
// 4 by 4, and its shape would no longer tell whether a point is a row or a column.
const char kPointsFile[] = "[0,0,0,1; 1,0,0,1; 0,1,0,1; 0,0,1,1; 1,1,1,1]";

// One run that must fail. The rows of the table fill the fields by position, so a field added or
// moved here changes the meaning of each row.
struct RefusalCase {
    // Becomes the last part of the test's name through the lambda at the end of the table, so it
    // must be unique within the table and hold only letters, digits and underscores.
    const char* name;
    Converter converter;
    // The content "<folder>" asks for an empty folder in place of a file. Content with zero bytes
    // is built with its length, such as 19: from a plain char pointer the string would end at the
    // first zero, after 7 bytes. There "\x7f" stands as a literal of its own because the E after
    // it would be read as one more hex digit.
    std::map<std::string, std::string> files;   // name in the folder -> content
    std::vector<std::string> arguments;          // "{d}" stands for the folder
    // Looked for anywhere in the printed text, so a fragment is enough. A row that gives the whole
    // line with its line feed also fixes how that line starts and ends.
    std::string message;                         // printed, "{d}" for the folder
    // With 0 the error tree is not looked at; the cases that only show the usage text have it.
    int code;                                    // in the error tree; 0 for none
};

// Names the case in a failure report instead of dumping its bytes.
void PrintTo(const RefusalCase& refusal, std::ostream* out)
{
    *out << refusal.name;
}

// Works on its own copy of the text, so the shared table rows keep their "{d}" marks.
std::string WithFolder(std::string text, const std::string& folder)
{
    // The search goes on behind the inserted path, so a "{d}" inside the path itself could not be
    // replaced again and again. With the folder "/t", "{d}/a {d}" first becomes "/t/a {d}"; the
    // search resumes at 2, finds the second mark at 5 and ends with "/t/a /t".
    for (size_t at = text.find("{d}"); at != std::string::npos; at = text.find("{d}", at + folder.size())) {
        text.replace(at, 3, folder);
    }
    return text;
}

// Every entry below the folder with its content ("<folder>" for folders).
std::map<std::string, std::string> FolderContent(const std::string& folder)
{
    // The order in which a directory is walked is unspecified. The map sorts by name, so two walks
    // over the same files compare equal.
    std::map<std::string, std::string> content;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        // Names are relative to the folder: "/t/out/new.xml" below "/t" becomes "out/new.xml".
        // That is also why the accept test can count the entries of "out" alone.
        const std::string name = entry.path().lexically_relative(folder).string();
        // A folder has no bytes to read, so a marker takes their place. Through it, an empty
        // folder that a converter creates or removes shows up as a difference too.
        content[name] = entry.is_directory() ? std::string("<folder>") : ReadWholeFile(entry.path().string());
    }
    return content;
}

// Adds nothing to its base; TEST_P and the table below need a fixture type of their own to find
// each other by.
class ConverterRefusal : public testing::TestWithParam<RefusalCase> {};

// The order of the steps matters: the files are written, then the snapshot is taken, then the
// error tree is reset, and only then does the converter run. Whatever differs afterwards was done
// by the converter.
TEST_P(ConverterRefusal, FailsAndWritesNothing)
{
    const RefusalCase& refusal = GetParam();
    TempFolder folder;
    for (const auto& [name, content] : refusal.files) {
        // A name such as "refs/a.dat" needs its folder first. For a plain "old.xml" the parent is
        // the test folder itself, which exists already, and the call then changes nothing.
        std::filesystem::create_directories(std::filesystem::path(folder / name).parent_path());
        if (content == "<folder>") {
            std::filesystem::create_directories(folder / name);
        } else {
            WriteWholeFile(folder / name, content);
        }
    }
    std::vector<std::string> arguments;
    // The folder's path is known only once the test runs, while the table was built before, hence
    // the marks in the arguments and in the message.
    for (const std::string& argument : refusal.arguments) arguments.push_back(WithFolder(argument, folder.Path()));
    const auto before = FolderContent(folder.Path());
    // An earlier test on the same thread may have left the very code this case expects. Starting
    // from a root error of 0 ties the check below to this run.
    GetThreadErrorHandler()->SetRootError(0, "");
    RecordingConsole console;

    EXPECT_EQ(refusal.converter(arguments, console), 1);

    // The printed text is added to the report, because a failed search alone would not tell what
    // the converter said instead.
    EXPECT_NE(console.Text().find(WithFolder(refusal.message, folder.Path())), std::string::npos) << console.Text();
    if (refusal.code != 0) {
        // The code may stand anywhere in the tree, not only at its root. For a truncated settings
        // file, for example, the expected code is the XML parser's, while the message is Tymbrel's
        // own.
        EXPECT_TRUE(GetThreadErrorHandler()->ContainsErrorCode(refusal.code)) << ErrorCodeList();
    }
    // Compares names and bytes in both directions: a new file, a missing one and a changed one all
    // fail, and so does an output begun and left behind. In MirralDamagedProbeFile this is the
    // proof that the existing probe file stays as it was.
    EXPECT_EQ(FolderContent(folder.Path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Converters, ConverterRefusal,
    testing::Values(
        RefusalCase{"TymbrelWithoutArguments", Tymbrel, {}, {}, "usage: Tymbrel", 0},
        RefusalCase{"TymbrelWithoutOutput",
                    Tymbrel,
                    {{"old.xml", kSettingsFile}},
                    {"{d}/old.xml"},
                    "error: no output settingsfile given",
                    CONVERTER_COMMANDLINE},
        RefusalCase{"TymbrelWithThreePaths",
                    Tymbrel,
                    {{"old.xml", kSettingsFile}},
                    {"{d}/old.xml", "{d}/new.xml", "{d}/other.xml"},
                    "error: too many arguments",
                    CONVERTER_COMMANDLINE},
        RefusalCase{"TymbrelUnknownOption",
                    Tymbrel,
                    {{"old.xml", kSettingsFile}},
                    {"-o", "{d}/old.xml", "{d}/new.xml"},
                    "error: unknown option -o",
                    CONVERTER_COMMANDLINE},
        RefusalCase{"TymbrelOutputIsInput",
                    Tymbrel,
                    {{"old.xml", kSettingsFile}},
                    {"{d}/old.xml", "{d}/sub/../old.xml"},
                    "error: Output settingsfile is the input settingsfile '{d}/sub/../old.xml'",
                    CONVERTER_OUTPUT_IS_INPUT},
        RefusalCase{"TymbrelMissingInput",
                    Tymbrel,
                    {},
                    {"{d}/missing.xml", "{d}/new.xml"},
                    "Tymbrel v6.5.31.46275 error: Failed to open input settingsfile '{d}/missing.xml'\n"
                    "Press enter to quit...\n",
                    CONVERTER_OPEN_INPUT},
        RefusalCase{"TymbrelTruncatedInput",
                    Tymbrel,
                    {{"old.xml", "<ZArchiveXML version=\"2.0\">\r\n<TriggerAveraging>9</Trigg"}},
                    {"{d}/old.xml", "{d}/new.xml"},
                    "Tymbrel v6.5.31.46275 error: Failed to parse input settingsfile '{d}/old.xml'\n",
                    ZARCHIVEXML_XMLPARSER},
        RefusalCase{"TymbrelEmptyInput",
                    Tymbrel,
                    {{"old.xml", ""}},
                    {"{d}/old.xml", "{d}/new.xml"},
                    "Tymbrel v6.5.31.46275 error: Failed to parse input settingsfile '{d}/old.xml'\n",
                    CONVERTER_OPEN_INPUT},
        RefusalCase{"TymbrelGarbageInput",
                    Tymbrel,
                    {{"old.xml", std::string("\x7f" "ELF\x02\x01\x01\0\0\0 binary\r\n", 19)}},
                    {"{d}/old.xml", "{d}/new.xml"},
                    "Tymbrel v6.5.31.46275 error: Failed to parse input settingsfile '{d}/old.xml'\n",
                    CONVERTER_OPEN_INPUT},
        RefusalCase{"TymbrelOutputInMissingFolder",
                    Tymbrel,
                    {{"old.xml", kSettingsFile}},
                    {"{d}/old.xml", "{d}/none/new.xml"},
                    "Tymbrel v6.5.31.46275 error: Folder of output settingsfile does not exist '{d}/none/new.xml'\n",
                    CONVERTER_NO_FOLDER},
        RefusalCase{"TymbrelOutputIsFolder",
                    Tymbrel,
                    {{"old.xml", kSettingsFile}, {"out", "<folder>"}},
                    {"{d}/old.xml", "{d}/out"},
                    "output settingsfile '{d}/out'",
                    CONVERTER_WRITE_OUTPUT},
        RefusalCase{"FendrixWithoutArguments", Fendrix, {}, {}, "usage: ", 0},
        RefusalCase{"FendrixMissingInput",
                    Fendrix,
                    {{"out", "<folder>"}},
                    {"{d}/refs", "{d}/out"},
                    "Fendrix - Error:  path does not exist: {d}/refs\n",
                    CONVERTER_OPEN_INPUT},
        RefusalCase{"FendrixMissingOutputFolder",
                    Fendrix,
                    {{"refs/a.dat", kPointsFile}},
                    {"{d}/refs", "{d}/out"},
                    "Fendrix - Error: output path does not exist: {d}/out\n",
                    CONVERTER_NO_FOLDER},
        RefusalCase{"FendrixMissingDefaultFolder",
                    Fendrix,
                    {{"refs/a.dat", kPointsFile}},
                    {"{d}/refs", "-r"},
                    "Fendrix - Error: output path does not exist: {d}/refs/../default\n",
                    CONVERTER_NO_FOLDER},
        RefusalCase{"FendrixUnknownSwitch",
                    Fendrix,
                    {{"refs/a.dat", kPointsFile}, {"out", "<folder>"}},
                    {"{d}/refs", "{d}/out", "-x"},
                    "Fendrix - Error: unknown option: -x",
                    CONVERTER_COMMANDLINE},
        RefusalCase{"FendrixSwitchFirst",
                    Fendrix,
                    {{"refs/a.dat", kPointsFile}, {"out", "<folder>"}},
                    {"-R", "{d}/refs", "{d}/out"},
                    "Fendrix - Error: unknown option: -R",
                    CONVERTER_COMMANDLINE},
        RefusalCase{"FendrixSwitchBeforeFolder",
                    Fendrix,
                    {{"refs/a.dat", kPointsFile}, {"out", "<folder>"}},
                    {"{d}/refs", "-R", "{d}/out"},
                    "Fendrix - Error: -R must come last",
                    CONVERTER_COMMANDLINE},
        RefusalCase{"FendrixTooManyArguments",
                    Fendrix,
                    {{"refs/a.dat", kPointsFile}, {"out", "<folder>"}},
                    {"{d}/refs", "{d}/out", "-R", "{d}/more"},
                    "Fendrix - Error: too many arguments",
                    CONVERTER_COMMANDLINE},
        RefusalCase{"FendrixOutputFolderIsInputFolder",
                    Fendrix,
                    {{"refs/a.dat", kPointsFile}, {"refs/b.dat", kPointsFile}},
                    {"{d}/refs", "{d}/refs/."},
                    "Fendrix - Error: output path is the input path: {d}/refs/.",
                    CONVERTER_OUTPUT_IS_INPUT},
        RefusalCase{"FendrixOutputIsInputFile",
                    Fendrix,
                    {{"refs/a.dat", kPointsFile}},
                    {"{d}/refs/a.dat", "{d}/refs"},
                    "Fendrix - Error: output path is the input path: {d}/refs",
                    CONVERTER_OUTPUT_IS_INPUT},
        RefusalCase{"FendrixEmptyFile",
                    Fendrix,
                    {{"refs/a.dat", ""}, {"out", "<folder>"}},
                    {"{d}/refs/a.dat", "{d}/out"},
                    "not converted: {d}/refs/a.dat",
                    CONVERTER_INPUT_REFUSED},
        RefusalCase{"FendrixGarbageFile",
                    Fendrix,
                    {{"refs/a.dat", std::string("\x7f" "ELF\x02\x01\x01\0\0\0 binary\r\n", 19)}, {"out", "<folder>"}},
                    {"{d}/refs/a.dat", "{d}/out"},
                    "not converted: {d}/refs/a.dat",
                    CONVERTER_INPUT_REFUSED},
        RefusalCase{"FendrixTruncatedFile",
                    Fendrix,
                    {{"refs/a.dat", "[0,0,0,1; 1,0,0,1; 0,1"}, {"out", "<folder>"}},
                    {"{d}/refs/a.dat", "{d}/out"},
                    "not converted: {d}/refs/a.dat",
                    CONVERTER_INPUT_REFUSED},
        RefusalCase{"MirralWithoutArguments", Mirral, {}, {}, "Usage converting .tdb files", 0},
        RefusalCase{"MirralTooManyArguments",
                    Mirral,
                    {{"old/tipdb.tdb", OldTipRecord{}.Text()}, {"out", "<folder>"}},
                    {"{d}/old", "{d}/out", "{d}/more"},
                    "Mirral - Error: too many arguments",
                    CONVERTER_COMMANDLINE},
        RefusalCase{"MirralUnknownOption",
                    Mirral,
                    {{"old/tipdb.tdb", OldTipRecord{}.Text()}, {"out", "<folder>"}},
                    {"{d}/old", "-o"},
                    "Mirral - Error: unknown option: -o",
                    CONVERTER_COMMANDLINE},
        RefusalCase{"MirralMissingOutputFolder",
                    Mirral,
                    {{"old/tipdb.tdb", OldTipRecord{}.Text()}},
                    {"{d}/old", "{d}/out"},
                    "Mirral - Error: output folder does not exist: {d}/out",
                    CONVERTER_NO_FOLDER},
        RefusalCase{"MirralMissingTipDatabase",
                    Mirral,
                    {{"old", "<folder>"}, {"out", "<folder>"}},
                    {"{d}/old", "{d}/out"},
                    "Mirral - Error: {d}/old/tipdb.tdb: cannot be read; nothing converted",
                    CONVERTER_OPEN_INPUT},
        RefusalCase{"MirralEmptyTipDatabase",
                    Mirral,
                    {{"old/tipdb.tdb", ""}, {"out", "<folder>"}},
                    {"{d}/old", "{d}/out"},
                    "Mirral - Error: {d}/old/tipdb.tdb: no tip record in it; nothing converted",
                    CONVERTER_INPUT_REFUSED},
        RefusalCase{"MirralGarbageTipDatabase",
                    Mirral,
                    {{"old/tipdb.tdb", std::string("\x7f" "ELF\x02\x01\x01\0\0\0 binary, no records\r\n", 31)},
                     {"out", "<folder>"}},
                    {"{d}/old", "{d}/out"},
                    "Mirral - Error: {d}/old/tipdb.tdb: no tip record in it; nothing converted",
                    CONVERTER_INPUT_REFUSED},
        RefusalCase{"MirralTipDatabaseWithoutTips",
                    Mirral,
                    {{"old/tipdb.tdb", "[NAME]\r\nprobe\r\n[SERIAL NR]\r\n1234\r\n"}, {"out", "<folder>"}},
                    {"{d}/old", "{d}/out"},
                    "Mirral - Error: {d}/old/tipdb.tdb: no tip record in it; nothing converted",
                    CONVERTER_INPUT_REFUSED},
        RefusalCase{"MirralGarbageCalibrationFile",
                    Mirral,
                    {{"WVD-1001.clb", "not XML at all"}, {"out", "<folder>"}},
                    {"{d}/WVD-1001.clb", "{d}/out"},
                    "Mirral - Error: cannot read: {d}/WVD-1001.clb",
                    CONVERTER_OPEN_INPUT},
        RefusalCase{"MirralCapitalExtensionIsAFolder",
                    Mirral,
                    {{"WVD-1001.CLB", OldScannerCalibration(false)}, {"out", "<folder>"}},
                    {"{d}/WVD-1001.CLB", "{d}/out"},
                    "{d}/WVD-1001.CLB/tipdb.tdb: cannot be read",
                    CONVERTER_OPEN_INPUT},
        RefusalCase{"MirralTruncatedTipDatabase",
                    Mirral,
                    {{"old/tipdb.tdb", OldTipRecord{}.TextUpTo("[POSITIONS]")}, {"out", "<folder>"}},
                    {"{d}/old", "{d}/out"},
                    "Mirral - Error: {d}/old/tipdb.tdb: reading stopped in record 1, line 8: the record ends "
                    "before its section [POSITIONS]; record 1 and the records after it were not converted",
                    CONVERTER_RECORD_INCOMPLETE},
        RefusalCase{"MirralOverLongLine",
                    Mirral,
                    {{"old/tipdb.tdb", std::string(5000, '[') + "\r\n" + OldTipRecord{}.Text()}, {"out", "<folder>"}},
                    {"{d}/old", "{d}/out"},
                    "reading stopped in record 1, line 1: a line longer than 1999 characters; record 1 and",
                    CONVERTER_LINE_TOO_LONG},
        RefusalCase{"MirralMissingCalibrationFile",
                    Mirral,
                    {{"out", "<folder>"}},
                    {"{d}/WVD-1001.clb", "{d}/out"},
                    "Mirral - Error: cannot read: {d}/WVD-1001.clb",
                    CONVERTER_OPEN_INPUT},
        RefusalCase{"MirralCalibrationWithoutModel",
                    Mirral,
                    {{"WVD-1001.clb", "<ZArchiveXML version=\"2.0\">\r\n</ZArchiveXML>\r\n"}, {"out", "<folder>"}},
                    {"{d}/WVD-1001.clb", "{d}/out"},
                    "Mirral - Error: no matrix Model in: {d}/WVD-1001.clb",
                    CONVERTER_INPUT_REFUSED},
        RefusalCase{"MirralModelOfThreeRows",
                    Mirral,
                    {{"WVD-1001.clb", "<ZArchiveXML version=\"2.0\">\r\n<Model>[0, 1; 0, 0; 1, 1]</Model>\r\n"
                                      "</ZArchiveXML>\r\n"},
                     {"out", "<folder>"}},
                    {"{d}/WVD-1001.clb", "{d}/out"},
                    "Mirral - Error: the matrix Model has not 4 rows in: {d}/WVD-1001.clb",
                    CONVERTER_INPUT_REFUSED},
        RefusalCase{"MirralNormalsWithoutParameters",
                    Mirral,
                    {{"WVD-1001.clb", OldScannerCalibration(true, false)}, {"out", "<folder>"}},
                    {"{d}/WVD-1001.clb", "{d}/out"},
                    "Mirral - Error: no matrix Parameters in: {d}/WVD-1001.clb",
                    CONVERTER_INPUT_REFUSED},
        RefusalCase{"MirralBarWithoutLengths",
                    Mirral,
                    {{"EZQ-0042.ezq", OldReferenceBar("Lengths")}, {"out", "<folder>"}},
                    {"{d}/EZQ-0042.ezq", "{d}/out"},
                    "Mirral - Error: no matrix Lengths in: {d}/EZQ-0042.ezq",
                    CONVERTER_INPUT_REFUSED},
        RefusalCase{"MirralNameWithoutSerial",
                    Mirral,
                    {{".clb", OldScannerCalibration(false)}, {"out", "<folder>"}},
                    {"{d}/.clb", "{d}/out"},
                    "Mirral - Error: no probe file name can be made from: {d}/.clb",
                    CONVERTER_BAD_FILE_NAME},
        RefusalCase{"MirralDamagedProbeFile",
                    Mirral,
                    {{"WVD-1001.clb", OldScannerCalibration(false)}, {"out/WVD-1001.probe", "not a probe file"}},
                    {"{d}/WVD-1001.clb", "{d}/out"},
                    "the existing probe file cannot be read and stays as it is: {d}/out/WVD-1001.probe",
                    CONVERTER_WRITE_OUTPUT}),
    [](const auto& info) { return std::string(info.param.name); });

// One run that must succeed. It has no message and no code, because the test expects the same of
// each row: exit code 0, no output and one file.
struct AcceptCase {
    const char* name;
    Converter converter;
    // Unlike in RefusalCase, "<folder>" has no special meaning here: the test writes each entry as
    // a file.
    std::map<std::string, std::string> files;   // name in the folder -> content
    std::vector<std::string> arguments;          // "{d}" stands for the folder
};

// Found by googletest through the type of its argument, so it has to stay in the same namespace as
// AcceptCase.
void PrintTo(const AcceptCase& accepted, std::ostream* out)
{
    *out << accepted.name;
}

class ConverterAccept : public testing::TestWithParam<AcceptCase> {};

TEST_P(ConverterAccept, SucceedsSilentlyAndWritesOneFile)
{
    const AcceptCase& accepted = GetParam();
    TempFolder folder;
    // Made before the run because the converters refuse an output folder that does not exist, as
    // the CONVERTER_NO_FOLDER cases above show. The arguments of each row point into it.
    std::filesystem::create_directories(folder / "out");
    for (const auto& [name, content] : accepted.files) {
        std::filesystem::create_directories(std::filesystem::path(folder / name).parent_path());
        WriteWholeFile(folder / name, content);
    }
    std::vector<std::string> arguments;
    for (const std::string& argument : accepted.arguments) arguments.push_back(WithFolder(argument, folder.Path()));
    RecordingConsole console;

    EXPECT_EQ(accepted.converter(arguments, console), 0);

    // Even a banner would fail here: a successful run is expected to print nothing at all.
    EXPECT_EQ(console.Text(), "");
    // The inputs lie outside "out" and do not count. Subfolders would, as would a temporary file
    // left behind, so a count of 1 also shows that nothing else remained.
    EXPECT_EQ(FolderContent(folder / "out").size(), 1u);
}

// These rows are the counterpart of the refusals: they show that the inputs the refusal cases
// start from are good ones, so those cases do not fail for a reason they do not name.
INSTANTIATE_TEST_SUITE_P(
    Converters, ConverterAccept,
    testing::Values(AcceptCase{"Tymbrel", Tymbrel, {{"old.xml", kSettingsFile}}, {"{d}/old.xml", "{d}/out/new.xml"}},
                    AcceptCase{"Fendrix", Fendrix, {{"refs/a.dat", kPointsFile}}, {"{d}/refs/a.dat", "{d}/out"}},
                    AcceptCase{"Mirral", Mirral, {{"old/tipdb.tdb", OldTipRecord{}.Text()}}, {"{d}/old", "{d}/out"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The texts a converter shows when started without arguments, and its pause.
struct UsageCase {
    const char* name;
    Converter converter;
    // Compared as a whole, unlike the message of a refusal. It spells out the version, so a new
    // kConverterVersion needs new texts here.
    std::string text;
    // The length asked of the console. RecordingConsole notes it, and the test reads it back
    // through Pauses().
    int pauseMilliseconds;
};

class ConverterUsage : public testing::TestWithParam<UsageCase> {};

// Runs the converter twice for the same text: without arguments, which is a failure and pauses,
// and with "--help", which is a success and does not.
TEST_P(ConverterUsage, ShowsUsageAndPauses)
{
    RecordingConsole console;
    EXPECT_EQ(GetParam().converter({}, console), 1);
    EXPECT_EQ(console.Text(), GetParam().text);
    // An ASSERT, because the next line indexes the list and must not run on an empty one.
    ASSERT_EQ(console.Pauses().size(), 1u);
    EXPECT_EQ(console.Pauses()[0].count(), GetParam().pauseMilliseconds);
    // The usage text is held by a timed pause alone. The prompt for Enter belongs to other
    // failures, such as TymbrelMissingInput, whose text ends with "Press enter to quit...".
    EXPECT_EQ(console.EnterWaits(), 0);

    // A second console starts empty, so neither the text nor the pause of the first run can be
    // taken for this one's.
    RecordingConsole help;
    // The default-folder wrappers see "--help" as arguments[0] and pass on "--help/../default";
    // the exit code 0 shows that help is given without that folder existing.
    EXPECT_EQ(GetParam().converter({"--help"}, help), 0);
    EXPECT_EQ(help.Text(), GetParam().text);
    EXPECT_TRUE(help.Pauses().empty());
}

// The texts count to the last character: the blank after Fendrix's "usage:" belongs to its line. A
// doubled backslash in the Mirral examples is printed as one. Mirral asks for 5000 milliseconds
// where the two others ask for 1000.
INSTANTIATE_TEST_SUITE_P(
    Converters, ConverterUsage,
    testing::Values(UsageCase{"Tymbrel", Tymbrel,
                              "Tymbrel v6.5.31.46275\n"
                              "usage: Tymbrel <path old v5.9/v6.0 settingsfile> <path new v6.0 settingsfile>\n",
                              1000},
                    UsageCase{"Fendrix", Fendrix,
                              "Fendrix v6.5.31.46275\n"
                              "usage: \n"
                              "Fendrix <input directory> <output directory> <-R(eadOnly)>\n",
                              1000},
                    UsageCase{"Mirral", Mirral,
                              "Mirral v6.5.31.46275\n"
                              "Mirral can be used for converting .tdb files to the new .PROBE format,\n"
                              "as well as .clb files to the new .PROBE format.\n"
                              "Usage converting .tdb files: Mirral <path to folder of old tipdb.tdb> "
                              "[path to folder save new .PROBE files]\n"
                              "Example: Mirral C:\\VORN_OLD\\data C:\\VORN\\data\n"
                              "Usage converting .clb files: Mirral <path to .clb file> "
                              "<path to folder to save new .PROBE file>\n"
                              "Example: Mirral C:\\VORN\\data\\WVD-1001.clb C:\\Vorn\\data\n",
                              5000}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The converters' inputs: an old dynamic-reference file for Fendrix (a
// matrix text of points), an old settings file for Tymbrel, and the command
// lines of Fendrix, Tymbrel and Mirral (arguments separated by zero bytes,
// which no argument can hold). Input: one byte whose value modulo 3 picks the
// input, then its text; for a command line the next byte picks the program.
// The command lines run in this process's scratch folder, which holds an old
// file of each kind; lines that name a path outside it ("/", "\", "..") are
// skipped.
//
// Checks: points that read are written as a dynamic-reference file that
// reads with as many markers (three at least), every w 1 or 0, and stores to
// the same bytes again; an old settings file that converts gives a settings
// file that loads and stores to the same bytes twice; every run ends with 0
// or 1, and a failure is printed.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "app_data/AppCoreRegistration.h"
#include "app_data/CDynRefConfiguration.h"
#include "archive/ZArchiveXML.h"
#include "converters/ConverterConsole.h"
#include "converters/ConvertersRegistration.h"
#include "converters/Fendrix.h"
#include "converters/Mirral.h"
#include "converters/Tymbrel.h"
#include "fuzz/FuzzSupport.h"
#include "math/VectorArray.h"
#include "settings/VornSettings.h"

namespace {

int LoadDynRef(const std::string& path, CDynRefConfiguration& configuration)
{
    ZArchiveXML archive(path);
    if (const int status = archive.Open(true)) return status;
    return configuration.ReadObject(archive);
}

void CheckOldDynRefFile(const std::string& text)
{
    const std::string input = fuzzsupport::Scratch() / "old-input.dat";
    const std::string converted = fuzzsupport::Scratch() / "converted.dat";
    const std::string twice = fuzzsupport::Scratch() / "converted-twice.dat";
    fuzzsupport::WriteFile(input, text);
    VectorArray points;
    if (ReadOldDynRefPoints(input, points) != 0) return;
    for (int k = 0; k < points.GetCount(); ++k) FUZZ_CHECK(points(3, k) == 0.0 || points(3, k) == 1.0);
    FUZZ_CHECK(WriteConvertedDynRefFile(converted, points, false) == 0);
    CDynRefConfiguration read;
    FUZZ_CHECK(LoadDynRef(converted, read) == 0);
    // A reference counts three markers at least.
    FUZZ_CHECK(read.GetNumberOfMarkersDynRef1() ==
               std::max(points.GetCount(), CDynRefConfiguration::kMinimumMarkers));
    if (points.GetCount() >= 3) {
        FUZZ_CHECK(read.HasInitialDynRef());
        FUZZ_CHECK(read.GetInitialDynRef().GetCount() == points.GetCount());
    }
    fuzzsupport::StoreArchive(twice, false, read);
    FUZZ_CHECK(ReadWholeFile(twice) == ReadWholeFile(converted));
}

void CheckOldSettingsFile(const std::string& text)
{
    const std::string input = fuzzsupport::Scratch() / "old-settings.xml";
    const std::string output = fuzzsupport::Scratch() / "new-settings.xml";
    const std::string again = fuzzsupport::Scratch() / "new-settings-again.xml";
    const std::string third = fuzzsupport::Scratch() / "new-settings-third.xml";
    fuzzsupport::WriteFile(input, text);
    ::unlink(output.c_str());
    std::ostringstream printed;
    ConverterConsole console(printed);
    if (RunTymbrel({input, output}, console) != kConverterSuccess) return;
    VornSettings converted;
    FUZZ_CHECK(converted.LoadSettingsFile(output) == 0);
    FUZZ_CHECK(converted.SaveSettingsFile(again) == 0);
    VornSettings reloaded;
    FUZZ_CHECK(reloaded.LoadSettingsFile(again) == 0);
    FUZZ_CHECK(reloaded.SaveSettingsFile(third) == 0);
    FUZZ_CHECK(ReadWholeFile(again) == ReadWholeFile(third));
}

// Runs in the scratch folder as the working directory, which holds an old
// file of each kind and an output folder; libFuzzer's own relative paths
// (corpus, artifacts) need the old working directory back afterwards.
class InScratch {
public:
    InScratch() : m_previous(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        FUZZ_CHECK(m_previous >= 0);
        FUZZ_CHECK(::chdir(fuzzsupport::Scratch().Path().c_str()) == 0);
        static const bool prepared = [] {
            fuzzsupport::WriteFile("old.dat", "[1, 0, 0, 1;\n 0, 1, 0, 1;\n 0, 0, 1, 1;\n 1, 1, 1, 1]\n");
            fuzzsupport::WriteFile("old.xml", "<ZArchiveXML version=\"2.0\">\r\n</ZArchiveXML>\r\n");
            fuzzsupport::WriteFile("1234.clb", "<ZArchiveXML version=\"2.0\">\r\n</ZArchiveXML>\r\n");
            if (::mkdir("out", 0700) != 0 || ::mkdir("olddat", 0700) != 0) return false;
            fuzzsupport::WriteFile("olddat/a.dat", "[1, 0, 0, 1;\n 0, 1, 0, 1;\n 0, 0, 1, 1;\n 1, 1, 1, 1]\n");
            return true;
        }();
        FUZZ_CHECK(prepared);
    }
    ~InScratch()
    {
        FUZZ_CHECK(::fchdir(m_previous) == 0);
        ::close(m_previous);
    }
    InScratch(const InScratch&) = delete;
    InScratch& operator=(const InScratch&) = delete;

private:
    int m_previous;
};

void CheckCommandLine(const std::string& text)
{
    if (text.empty()) return;
    if (text.find('/') != std::string::npos || text.find('\\') != std::string::npos ||
        text.find("..") != std::string::npos) {
        return;
    }
    const InScratch inScratch;
    const std::vector<std::string> arguments = fuzzsupport::SplitArguments(text.substr(1));
    std::ostringstream printed;
    ConverterConsole console(printed);
    const std::string outputFolder = fuzzsupport::Scratch() / "out";
    int code = 0;
    switch (static_cast<unsigned char>(text[0]) % 3) {
    case 0:
        code = RunFendrix(arguments, console, outputFolder);
        break;
    case 1:
        code = RunTymbrel(arguments, console);
        break;
    default: {
        std::tm now{};
        now.tm_year = 126;
        now.tm_mday = 1;
        code = RunMirral(arguments, console, outputFolder, now);
        break;
    }
    }
    FUZZ_CHECK(code == kConverterSuccess || code == kConverterFailure);
    // A failure is always printed.
    if (code == kConverterFailure) FUZZ_CHECK(!printed.str().empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RegisterLibraries();
    static const bool registered = (RegisterConvertersLibrary(), RegisterAppCoreLibrary(), true);
    FUZZ_CHECK(registered);
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
    case 0: CheckOldDynRefFile(text); break;
    case 1: CheckOldSettingsFile(text); break;
    default: CheckCommandLine(text); break;
    }
    return 0;
}

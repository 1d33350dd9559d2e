// The main program's small inputs from outside: the camera-jump file, the
// line of "./desktopSize.dat" (and the probe assistant's rectangle, stored in
// the same form), a recording of the data-queue simulation, the command line
// (arguments separated by zero bytes, which no argument can hold) and the
// camera names the controller reports, as the reference check looks its
// camera up, the application settings pick the camera's series and the
// camera's temperature-test file is looked for. Input: one
// byte whose value modulo 5 picks the reader, then its text.
//
// Checks: a jump file that reads is written, and that text reads to the same
// points and names and writes to the same text again; a size line that reads
// is written to the same line and reads to the same rectangle, a refused one
// leaves the rectangle alone; each line of a recording loaded from a file is
// the record of that line alone, and a LED that is seen has the numbers that
// strtod reads at its place; the command line keeps its bounds (host length,
// ".xml" settings, a port no port can have drops the connection arguments);
// a camera name finds the entry whose range holds the number strtoll reads
// after its first '-', the series follows the serial's byte order, and a
// serial finds no other camera's temperature-test file and names no other
// folder.

#include <sys/stat.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/DesktopBand.h"
#include "app/shell/OxdCameraInfoLookup.h"
#include "app/shell/ProbeAssistantLayout.h"
#include "app/shell/VornAppCommandLine.h"
#include "app/shell/cOxdDataQueueSimulation.h"
#include "app_data/CameraJump.h"
#include "app_data/VornAppSettings.h"
#include "fuzz/FuzzSupport.h"
#include "settings/Oxd_Settings.h"
#include "settings/ZCameraTemperatureTestSettings.h"

namespace {

void CheckJumpFile(const std::string& text)
{
    CameraJump read;
    read.Parse(text);
    const std::string once = read.Format();
    CameraJump again;
    again.Parse(once);
    FUZZ_CHECK(again.Names() == read.Names());
    FUZZ_CHECK(again.Points().size() == read.Points().size());
    FUZZ_CHECK(again.NominalPoints().size() == read.NominalPoints().size());
    FUZZ_CHECK(again.Format() == once);
}

void CheckDesktopSizeLine(const std::string& text)
{
    const DesktopRect sentinel{-7, -8, -9, -10};
    DesktopRect rect = sentinel;
    if (!ParseDesktopSizeLine(text, rect)) {
        FUZZ_CHECK(rect == sentinel);
    } else {
        const std::string line = FormatDesktopSizeLine(rect);
        FUZZ_CHECK(!line.empty() && line.back() == '\n');
        DesktopRect again = sentinel;
        FUZZ_CHECK(ParseDesktopSizeLine(line, again));
        FUZZ_CHECK(again == rect);
        FUZZ_CHECK(FormatDesktopSizeLine(again) == line);
    }
    // The probe assistant's rectangle: only one the picture fits and that
    // meets the desktop.
    const DesktopRect desktop{0, 0, 1920, 1080};
    DesktopRect assistant = sentinel;
    if (ParseProbeAssistantRect(text, 400, 300, desktop, assistant)) {
        FUZZ_CHECK(assistant.right > assistant.left && assistant.bottom > assistant.top);
        FUZZ_CHECK(assistant.left < desktop.right && assistant.right > desktop.left);
        FUZZ_CHECK(assistant.top < desktop.bottom && assistant.bottom > desktop.top);
    } else {
        FUZZ_CHECK(assistant == sentinel);
    }
}

bool SameLed(const ZValue3D& a, const ZValue3D& b)
{
    if (a.GetStatus() != b.GetStatus()) return false;
    if (a.GetStatus() != 0) return true;
    for (int axis = 0; axis < 3; ++axis) {
        if (!fuzzsupport::SameDouble(a.GetValue()[axis], b.GetValue()[axis])) return false;
    }
    return true;
}

bool SameRecord(const ZAutoDovanData& a, const ZAutoDovanData& b)
{
    for (size_t k = 0; k < 6; ++k) {
        if (!SameLed(a.m_ledValues[k], b.m_ledValues[k])) return false;
    }
    return a.m_barValue.GetStatus() == b.m_barValue.GetStatus();
}

// The LED's three numbers as strtod reads them from its 48 columns, when
// there are three (blanks between, as the recording writes them).
bool StrtodPoint(const std::string& line, size_t k, double (&point)[3])
{
    const size_t first = 17 + 48 * k;
    if (first >= line.size()) return false;
    const std::string field = line.substr(first, 48);
    const char* at = field.c_str();
    for (double& value : point) {
        char* end = nullptr;
        errno = 0;
        value = std::strtod(at, &end);
        if (end == at || errno == ERANGE) return false;
        at = end;
    }
    return true;
}

void CheckSimulationFile(const std::string& text)
{
    const std::string path = fuzzsupport::Scratch() / "recording.txt";
    fuzzsupport::WriteFile(path, text);
    cOxdDataQueueSimulation simulation;
    ChannelDataQueue* queue = nullptr;
    FUZZ_CHECK(simulation.Load(path, 40, &queue) == 0);
    FUZZ_CHECK(queue == &simulation.GetQueue());
    std::istringstream lines(text);
    std::string line;
    size_t index = 0;
    while (std::getline(lines, line)) {
        FUZZ_CHECK(index < simulation.GetRecords().size());
        const ZAutoDovanData& record = simulation.GetRecords()[index++];
        FUZZ_CHECK(SameRecord(record, cOxdDataQueueSimulation::ParseLine(line)));
        // Only the first 1000 characters count.
        FUZZ_CHECK(SameRecord(record, cOxdDataQueueSimulation::ParseLine(line.substr(0, kOxdSimulationLineLength))));
        const std::string counted = line.substr(0, kOxdSimulationLineLength);
        for (size_t k = 0; k < 6; ++k) {
            const ZValue3D& led = record.m_ledValues[k];
            if (led.GetStatus() != 0) continue;
            FUZZ_CHECK(!(29 + 48 * k < counted.size() && counted[29 + 48 * k] == 'N'));
            double point[3];
            FUZZ_CHECK(StrtodPoint(counted, k, point));
            for (int axis = 0; axis < 3; ++axis) FUZZ_CHECK(fuzzsupport::SameDouble(led.GetValue()[axis], point[axis]));
        }
    }
    FUZZ_CHECK(index == simulation.GetRecords().size());
}

bool IsDigits(const std::string& word)
{
    return !word.empty() && word.find_first_not_of("0123456789") == std::string::npos;
}

void CheckCommandLine(const std::string& text)
{
    const std::vector<std::string> arguments = fuzzsupport::SplitArguments(text);
    const VornCommandLine line = ParseVornCommandLine(arguments);
    FUZZ_CHECK(line.connection.mode == 1 || line.connection.mode == 2);
    FUZZ_CHECK(line.connection.host.size() <= VornCommandLine::kMaxHostLength);
    FUZZ_CHECK(line.settingsFile.empty() || line.settingsFile.ends_with(".xml"));
    if (line.exportErrorTexts) FUZZ_CHECK(!line.splash);
    if (line.connection.mode == 1) {
        FUZZ_CHECK(line.connection.port == -1 && line.connection.quenloCommandPort == -1);
        FUZZ_CHECK(line.connection.host == "127.0.0.1");
    }
    // A plain word of digits beyond 65535 that is no option's value drops the
    // connection arguments.
    bool afterSettingsOption = false;
    for (const std::string& argument : arguments) {
        const bool isValue = afterSettingsOption;
        afterSettingsOption = argument == "-i";
        if (isValue || !IsDigits(argument)) continue;
        errno = 0;
        const unsigned long long port = std::strtoull(argument.c_str(), nullptr, 10);
        if (errno == ERANGE || port > 65535) {
            FUZZ_CHECK(line.connection.mode == 1);
        }
    }
}

void CheckCameraName(const std::string& name)
{
    std::vector<Oxd_CameraInfo> infos(3);
    const std::array<std::array<int32_t, 2>, 3> ranges = {{{-500, 99}, {100, 1999}, {1000, INT32_MAX}}};
    for (size_t i = 0; i < infos.size(); ++i) {
        infos[i].m_modelName = "M" + std::to_string(i);
        infos[i].m_startRange = ranges[i][0];
        infos[i].m_endRange = ranges[i][1];
        infos[i].m_targetPositionIndeces = {static_cast<int32_t>(i)};
    }
    // The number as strtoll reads it after the first '-', within 32 bits.
    std::string expected = "Z740";
    const size_t dash = name.find('-');
    if (dash != std::string::npos) {
        const std::string rest = name.substr(dash + 1);
        char* end = nullptr;
        errno = 0;
        const long long serial = std::strtoll(rest.c_str(), &end, 10);
        if (end != rest.c_str() && errno != ERANGE && serial >= INT32_MIN && serial <= INT32_MAX) {
            for (size_t i = 0; i < infos.size(); ++i) {
                if (ranges[i][0] <= serial && serial <= ranges[i][1]) {
                    expected = infos[i].m_modelName;
                    break;
                }
            }
        }
    }
    FUZZ_CHECK(GetOxdVolumeNodeName(name, infos) == "Vorn_" + expected + "_Volume");
    const std::vector<int32_t> indices = GetOxdCameraTargetIndices(name, infos);
    FUZZ_CHECK(expected == "Z740" ? indices.empty() : indices.size() == 1);

    const bool in11000 = name > std::string("Z3Q-10999") && name < std::string("Z3Q-12000");
    FUZZ_CHECK(VornAppSettings::SeriesOfCamera(name) ==
               (in11000 ? VornAppSettings::kSeries11000 : VornAppSettings::kSeries12000));

    // The serial picks the camera's temperature-test file by a name pattern:
    // only camera 4321 finds the one file of the folder, and a serial that
    // could reach elsewhere is refused.
    const std::string folder = fuzzsupport::Scratch() / "calib";
    static const bool made = ::mkdir(folder.c_str(), 0700) == 0 &&
                             (fuzzsupport::WriteFile(folder + "/4321_CTT1.lmx", "no archive"), true);
    FUZZ_CHECK(made);
    const std::string serial = name.substr(0, name.find('\0'));
    ZCameraTemperatureTestSettings temperatureTest;
    const int loaded = temperatureTest.LoadSettings(serial.c_str(), folder.c_str());
    if (loaded == ZCAMERATEMPERATURETESTSETTINGS_LOADSETTINGS_INVALIDSERIALNUMBER) return;
    FUZZ_CHECK(!serial.empty() && serial != "." && serial != "..");
    for (const char c : serial) {
        FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
        FUZZ_CHECK(std::string_view("/\\:?*\"<>|").find(c) == std::string_view::npos);
    }
    std::string lowered = serial;
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lowered != "4321") FUZZ_CHECK(loaded == ZCAMERATEMPERATURETESTSETTINGS_LOADSETTINGS_NOFILESFOUND);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RegisterLibraries();
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 5) {
    case 0: CheckJumpFile(text); break;
    case 1: CheckDesktopSizeLine(text); break;
    case 2: CheckSimulationFile(text); break;
    case 3: CheckCommandLine(text); break;
    default: CheckCameraName(text); break;
    }
    return 0;
}

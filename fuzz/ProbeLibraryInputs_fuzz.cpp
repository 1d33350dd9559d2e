// The probe library's files and Ostrel's command line: an object file of the
// trigger, input-device or probe family read as the library finds and reads
// it, a sample file of the file input device (numbers closed by ";", "#loop"
// blocks), and the command line (arguments separated by zero bytes, which no
// argument can hold). Input: one byte whose value modulo 3 picks the reader,
// then its text. Texts that name other files are skipped when the name
// leaves the working directory.
//
// Checks: an object file that reads is written to a file, which reads into
// the same class and writes to the same text again; a file that does not
// read is reported by its name. Two devices replay a sample file alike, and
// a copy started over the same file too; a sample holds the numbers the line
// holds. A command line that reads has the tip that the last "-t" names in
// decimal digits; one that does not leaves the options alone with a reason.

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "probe_calibration/LibraryMessages.h"
#include "probe_calibration/OstrelStartup.h"
#include "probe_calibration/ProbeCalibrationRegistration.h"
#include "probe_calibration/T6DProbe.h"
#include "probe_calibration/TInputDevice.h"
#include "probe_calibration/TObject.h"
#include "probe_calibration/TTrigger.h"

namespace {

std::string WrittenText(const TObject& object)
{
    std::ostringstream text;
    object.Write(text);
    return text.str();
}

template <class T>
void CheckObjectFile(const std::string& input, const T& family, std::ostringstream& reports)
{
    std::string path = fuzzsupport::Scratch() / "object.txt";
    fuzzsupport::WriteFile(path, input);
    reports.str("");
    std::unique_ptr<T> read;
    if (!ReadObjectFromFile(path, family, read, 1, ".", nullptr)) {
        FUZZ_CHECK(read != nullptr);
        FUZZ_CHECK(reports.str().find(path) != std::string::npos);
        return;
    }
    const std::string once = WrittenText(*read);
    std::string again = fuzzsupport::Scratch() / "again.txt";
    fuzzsupport::WriteFile(again, once);
    std::unique_ptr<T> reread;
    FUZZ_CHECK(ReadObjectFromFile(again, family, reread, 1, ".", nullptr) == 1);
    FUZZ_CHECK(reread->IsSameClass(*read));
    FUZZ_CHECK(WrittenText(*reread) == once);
}

constexpr int kChannels = 3;
constexpr int kSamples = 40;

std::vector<double> Replay(TFileInputDevice& device)
{
    std::vector<double> samples;
    double sample[kChannels] = {};
    for (int n = 0; n < kSamples; ++n) {
        if (device.GetData(sample) == 0) {
            samples.push_back(-0.125);   // a marker for a sample that did not read
            continue;
        }
        samples.insert(samples.end(), sample, sample + kChannels);
    }
    return samples;
}

bool SameSamples(const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!fuzzsupport::SameDouble(a[i], b[i])) return false;
    }
    return true;
}

void CheckSampleFile(const std::string& input)
{
    const std::string path = fuzzsupport::Scratch() / "samples.txt";
    fuzzsupport::WriteFile(path, input);
    TFileInputDevice first(path, kChannels);
    TFileInputDevice second(path, kChannels);
    if (!first.Startup()) return;
    FUZZ_CHECK(second.Startup() == 1);
    const std::vector<double> replayed = Replay(first);
    FUZZ_CHECK(SameSamples(Replay(second), replayed));
    TFileInputDevice copy(first);
    FUZZ_CHECK(copy.Startup() == 1);
    FUZZ_CHECK(SameSamples(Replay(copy), replayed));
    FUZZ_CHECK(first.Shutdown() == 1 && second.Shutdown() == 1 && copy.Shutdown() == 1);

    // A file of plain lines: the first sample is the first line's numbers.
    if (input.empty() || input[0] == '#' || replayed[0] == -0.125) return;
    const std::string line = input.substr(0, input.find(';'));
    const char* at = line.c_str();
    for (int channel = 0; channel < kChannels; ++channel) {
        char* end = nullptr;
        errno = 0;
        const double value = std::strtod(at, &end);
        if (end == at || errno == ERANGE) return;   // spelled in a way strtod does not take
        FUZZ_CHECK(fuzzsupport::SameDouble(value, replayed[static_cast<size_t>(channel)]));
        at = end;
        while (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r') ++at;
    }
}

void CheckCommandLine(const std::string& text)
{
    const std::vector<std::string> arguments = fuzzsupport::SplitArguments(text);
    OstrelCommandLine options;
    options.tipNumber = -77;
    options.probePath = "untouched";
    std::string why;
    if (!ParseOstrelCommandLine(arguments, options, why)) {
        FUZZ_CHECK(!why.empty());
        FUZZ_CHECK(options.tipNumber == -77 && options.probePath == "untouched");
        return;
    }
    int64_t expected = 12;
    if (const std::string* tip = fuzzsupport::LastOptionValue(arguments, "-t")) {
        const size_t digits = (*tip)[0] == '-' ? 1 : 0;
        FUZZ_CHECK(tip->size() > digits && tip->find_first_not_of("0123456789", digits) == std::string::npos);
        errno = 0;
        expected = std::strtoll(tip->c_str(), nullptr, 10);
        FUZZ_CHECK(errno == 0 && expected >= INT32_MIN && expected <= INT32_MAX);
    }
    FUZZ_CHECK(options.tipNumber == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RegisterLibraries();
    RegisterProbeCalibrationLibrary();
    static std::ostringstream reports;
    SetReportStream(&reports);
    if (size < 1) return 0;
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
    case 0:
        if (input.find("\"/") != std::string::npos || input.find("..") != std::string::npos) return 0;
        CheckObjectFile(input, TTrigger::Prototype(), reports);
        CheckObjectFile(input, TInputDevice::Prototype(), reports);
        CheckObjectFile(input, TProbe::Prototype(), reports);
        break;
    case 1: CheckSampleFile(input); break;
    default: CheckCommandLine(input); break;
    }
    GetErrorMessage().str("");
    return 0;
}

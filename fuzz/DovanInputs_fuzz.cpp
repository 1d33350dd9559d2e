// What the reference check reads from outside: its settings file, the camera
// parameter file ("ZCameraParams.xml"), a camera's temperature-test file
// ("<serial>_CTT*.lmx", stored enciphered; the input is the plain document,
// which the target enciphers with the archive's key), the version section of
// a program file, and its command line (arguments separated by zero bytes,
// which no argument can hold). Input: one byte whose value modulo 6 picks the
// reader, then its text; for the version section the text is the section's
// bytes (4), which the target puts into a small ELF file, or the whole file
// (5).
//
// Checks: settings and temperature-test files that read are stored anew, and
// that file reads and stores to the same bytes again (a settings file that
// does not read is kept as "<file>.bak" with the same bytes); the camera
// parameters' ranges, stored anew, give every serial the same answer and the
// same constants (to the 15 digits the archive keeps); a program file's
// version is there exactly when the section holds a complete version block,
// and its texts show its numbers; a command line that reads gives the serial
// of the last camera option's digits, and one that does not leaves the
// options alone with a reason.

#include <elf.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "archive/BlowfishCipher.h"
#include "archive/ZArchive.h"
#include "archive/ZArchiveXML.h"
#include "core/CoreRegistration.h"
#include "core/ZVersionInfo.h"
#include "fuzz/FuzzSupport.h"
#include "reference_verification/CExecImageVersion.h"
#include "reference_verification/DovanCommandLine.h"
#include "reference_verification/DovanSettingsFile.h"
#include "reference_verification/ZCameraParamSettings.h"
#include "settings/DovanSettings.h"
#include "settings/SettingsRegistration.h"
#include "settings/ZCameraTemperatureTestSettings.h"

namespace {

template <class T>
int Load(const std::string& path, T& object)
{
    ZArchiveXML archive(path);
    if (const int status = archive.Open(true)) return status;
    return object.ReadObject(archive);
}

void CheckSettingsFile(const std::string& text)
{
    const std::string input = fuzzsupport::Scratch() / "Dovan_settings.xml";
    const std::string once = fuzzsupport::Scratch() / "once.xml";
    const std::string twice = fuzzsupport::Scratch() / "twice.xml";
    // A save of settings whose lists were cut short writes into the file it
    // finds; each run starts without the last run's files.
    for (const std::string& path : {input + ".bak", once, twice}) std::remove(path.c_str());
    fuzzsupport::WriteFile(input, text);
    DovanSettings probe;
    const bool reads = Load(input, probe) == 0;

    // As the program loads it: a file that opens but does not read is kept
    // first, then written anew.
    DovanSettings loaded;
    if (!LoadDovanSettings(input, loaded)) return;
    if (!reads) FUZZ_CHECK(ReadWholeFile(input + ".bak") == text);
    FUZZ_CHECK(SaveDovanSettings(once, loaded));
    DovanSettings reloaded;
    FUZZ_CHECK(Load(once, reloaded) == 0);
    FUZZ_CHECK(SaveDovanSettings(twice, reloaded));
    FUZZ_CHECK(ReadWholeFile(once) == ReadWholeFile(twice));
}

// The archive keeps doubles to 15 significant digits.
std::string AsStored(double value)
{
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%.15g", value);
    FUZZ_CHECK(length > 0 && length < static_cast<int>(sizeof text));
    return std::string(text, static_cast<size_t>(length));
}

void CheckCameraParameters(const std::string& text)
{
    const std::string input = fuzzsupport::Scratch() / "ZCameraParams.xml";
    const std::string stored = fuzzsupport::Scratch() / "ZCameraParamsStored.xml";
    fuzzsupport::WriteFile(input, text);

    // The ranges as the loader walks them, written anew under the same names.
    std::vector<ZCameraParamSettings> ranges;
    {
        ZArchiveXML archive(input);
        if (archive.Open(true) == 0) {
            for (int number = 1; number <= 1000; ++number) {
                ZCameraParamSettings range;
                if (archive.ReadObject("CameraSettings" + std::to_string(number), range) != 0) break;
                ranges.push_back(range);
            }
        }
    }
    {
        ZArchiveXML archive(stored);
        FUZZ_CHECK(archive.OpenNew() == 0);
        for (size_t i = 0; i < ranges.size(); ++i) {
            FUZZ_CHECK(archive.WriteObject("CameraSettings" + std::to_string(i + 1), ranges[i]) == 0);
        }
        FUZZ_CHECK(archive.Close() == 0);
    }
    for (const int serial : {0, 1, 101, 999, 1000, 12345, 999999, -7}) {
        double h = -1.5, tgAlfa0 = -2.5;
        const int status = LoadCameraParameters(input, serial, h, tgAlfa0);
        FUZZ_CHECK(status == 0 || status == LOADCAMERAPARAMETERS_ZCAMERAPARAMSETTINGS_SERIALNBROUTOFRANGE);
        double storedH = -1.5, storedTgAlfa0 = -2.5;
        FUZZ_CHECK(LoadCameraParameters(stored, serial, storedH, storedTgAlfa0) == status);
        FUZZ_CHECK(AsStored(h) == AsStored(storedH) && AsStored(tgAlfa0) == AsStored(storedTgAlfa0));
        if (status != 0) FUZZ_CHECK(h == -1.5 && tgAlfa0 == -2.5);
    }
}

void CheckTemperatureTestFile(std::string text)
{
    if (!BlowfishCipher(ZArchive::DefaultKey()).Encrypt(text, kBlowfishModeEcb)) return;
    const std::string folder = fuzzsupport::Scratch() / "calib";
    static const bool made = ::mkdir(folder.c_str(), 0700) == 0;
    FUZZ_CHECK(made);
    fuzzsupport::WriteFile(folder + "/4321_CTT_a.lmx", text);
    ZCameraTemperatureTestSettings loaded;
    if (loaded.LoadSettings("4321", folder.c_str()) != 0) return;
    const std::string once = fuzzsupport::Scratch() / "ctt-once.lmx";
    const std::string twice = fuzzsupport::Scratch() / "ctt-twice.lmx";
    fuzzsupport::StoreArchive(once, true, loaded);
    ZCameraTemperatureTestSettings reloaded;
    {
        ZArchiveXML archive(once, 0, true, "");
        FUZZ_CHECK(archive.Open(true) == 0);
        FUZZ_CHECK(reloaded.ReadObject(archive) == 0);
    }
    fuzzsupport::StoreArchive(twice, true, reloaded);
    FUZZ_CHECK(ReadWholeFile(once) == ReadWholeFile(twice));
}

// A 64-bit ELF file of three sections: none, the section names, and the
// version section holding the bytes.
std::string ElfWithSection(const std::string& bytes)
{
    static constexpr char kNames[] = "\0.shstrtab\0.vorn_version";
    const size_t namesAt = sizeof(Elf64_Ehdr);
    const size_t bytesAt = namesAt + sizeof kNames;
    const size_t sectionsAt = (bytesAt + bytes.size() + 7) & ~size_t{7};
    Elf64_Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = ET_EXEC;
    header.e_machine = EM_X86_64;
    header.e_version = EV_CURRENT;
    header.e_ehsize = sizeof(Elf64_Ehdr);
    header.e_shoff = sectionsAt;
    header.e_shentsize = sizeof(Elf64_Shdr);
    header.e_shnum = 3;
    header.e_shstrndx = 1;
    Elf64_Shdr sections[3]{};
    sections[1].sh_name = 1;
    sections[1].sh_type = SHT_STRTAB;
    sections[1].sh_offset = namesAt;
    sections[1].sh_size = sizeof kNames;
    sections[2].sh_name = 11;
    sections[2].sh_type = SHT_PROGBITS;
    sections[2].sh_offset = bytesAt;
    sections[2].sh_size = bytes.size();
    std::string file(sectionsAt + sizeof sections, '\0');
    std::memcpy(file.data(), &header, sizeof header);
    std::memcpy(file.data() + namesAt, kNames, sizeof kNames);
    std::memcpy(file.data() + bytesAt, bytes.data(), bytes.size());
    std::memcpy(file.data() + sectionsAt, sections, sizeof sections);
    return file;
}

// Whether the bytes are a complete version block: the marker, then pairs of
// zero-ended texts up to an empty key.
bool IsVersionBlock(const std::string& bytes)
{
    static const std::string kMarker("VORN-VERSION-BLOCK\0", 19);
    if (bytes.compare(0, kMarker.size(), kMarker) != 0) return false;
    size_t at = kMarker.size();
    for (;;) {
        const size_t keyEnd = bytes.find('\0', at);
        if (keyEnd == std::string::npos) return false;
        if (keyEnd == at) return true;
        const size_t valueEnd = bytes.find('\0', keyEnd + 1);
        if (valueEnd == std::string::npos) return false;
        at = valueEnd + 1;
    }
}

void CheckVersionSection(const std::string& text, bool wrap)
{
    const std::string path = fuzzsupport::Scratch() / "program";
    fuzzsupport::WriteFile(path, wrap ? ElfWithSection(text) : text);
    ZVersionInfo version(path);
    uint16_t numbers[4] = {1, 2, 3, 4};
    const bool hasVersion = version.GetFileVersion(numbers[0], numbers[1], numbers[2], numbers[3]);
    if (wrap && !IsVersionBlock(text)) {
        FUZZ_CHECK(!hasVersion);
        FUZZ_CHECK(version.GetShortVersionString() == "unknown");
    }
    if (hasVersion) {
        const std::string full = std::to_string(numbers[0]) + "." + std::to_string(numbers[1]) + "." +
                                 std::to_string(numbers[2]) + "." + std::to_string(numbers[3]);
        const std::string brief = std::to_string(numbers[0]) + "." + std::to_string(numbers[1]);
        for (const auto& [shown, expected] : {std::pair{version.GetFullVersionString(), full},
                                              std::pair{version.GetShortVersionString(), brief}}) {
            FUZZ_CHECK(shown == expected || shown.starts_with(expected + " "));
        }
    } else {
        FUZZ_CHECK(numbers[0] == 0 && numbers[1] == 0 && numbers[2] == 0 && numbers[3] == 0);
    }
    CExecImageVersion program(path);
    uint16_t again[4] = {7, 7, 7, 7};
    FUZZ_CHECK(program.GetFileVersion(again[0], again[1], again[2], again[3]) == hasVersion);
    if (hasVersion) FUZZ_CHECK(std::memcmp(again, numbers, sizeof numbers) == 0);
    FUZZ_CHECK(program.GetProductName() == version.GetProductName());
}

void CheckCommandLine(const std::string& text)
{
    const std::vector<std::string> arguments = fuzzsupport::SplitArguments(text);
    DovanCommandLine options;
    options.cameraSerial = -3;
    options.settingsPath = "untouched";
    std::string why;
    if (!ParseDovanCommandLine(arguments, options, why)) {
        FUZZ_CHECK(!why.empty());
        FUZZ_CHECK(options.cameraSerial == -3 && options.settingsPath == "untouched");
        return;
    }
    // The serial of the last camera option: the digits after its last dash.
    int expected = 0;
    if (const std::string* camera = fuzzsupport::LastOptionValue(arguments, "-c")) {
        const size_t dash = camera->rfind('-');
        const std::string digits = dash == std::string::npos ? *camera : camera->substr(dash + 1);
        FUZZ_CHECK(!digits.empty() && digits.size() <= 9);
        FUZZ_CHECK(digits.find_first_not_of("0123456789") == std::string::npos);
        expected = static_cast<int>(std::strtol(digits.c_str(), nullptr, 10));
    }
    FUZZ_CHECK(options.cameraSerial == expected);
    for (const std::string* path : {&options.settingsPath, &options.tpcPath}) {
        const std::string resolved = ResolveProgramPath(*path, "/opt/vorn/bin");
        FUZZ_CHECK(path->empty() == resolved.empty());
        if (!path->empty()) FUZZ_CHECK(resolved[0] == '/');
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RegisterLibraries();
    RegisterSettingsLibrary();
    RegisterReferenceVerificationLibrary();
    if (size < 1) return 0;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 6) {
    case 0: CheckSettingsFile(text); break;
    case 1: CheckCameraParameters(text); break;
    case 2: CheckTemperatureTestFile(std::move(text)); break;
    case 3: CheckCommandLine(text); break;
    case 4: CheckVersionSection(text, true); break;
    default: CheckVersionSection(text, false); break;
    }
    return 0;
}

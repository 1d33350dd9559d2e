// Probe files ("<serial>.probe") as the program reads them. Probe files are
// stored enciphered; the input is the document in plain text, which the target
// enciphers with the archive's key before the loader reads the file (the
// deciphering of damaged text is ArchiveXML_fuzz's part).
//
// Checks: a file that loads is written anew, and that file loads and writes
// to the same bytes again with the same texts and number of models.

#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/BlowfishCipher.h"
#include "archive/ZArchive.h"
#include "core/testsupport/TempFolder.h"
#include "fuzz/FuzzSupport.h"
#include "settings/SettingsRegistration.h"
#include "settings/ZUnifiedProbeModelArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RegisterLibraries();
    RegisterSettingsLibrary();
    std::string file(reinterpret_cast<const char*>(data), size);
    if (!BlowfishCipher(ZArchive::DefaultKey()).Encrypt(file, kBlowfishModeEcb)) return 0;
    const std::string input = fuzzsupport::Scratch() / "input.probe";
    const std::string once = fuzzsupport::Scratch() / "once.probe";
    const std::string twice = fuzzsupport::Scratch() / "twice.probe";
    fuzzsupport::WriteFile(input, file);

    ZUnifiedProbeModelArchive loaded;
    if (loaded.ReadFromFile(input) != 0) return 0;
    FUZZ_CHECK(loaded.WriteToFile(once) == 0);
    ZUnifiedProbeModelArchive reloaded;
    FUZZ_CHECK(reloaded.ReadFromFile(once) == 0);
    FUZZ_CHECK(reloaded.GetVersion() == loaded.GetVersion());
    FUZZ_CHECK(reloaded.GetProbeName() == loaded.GetProbeName());
    FUZZ_CHECK(reloaded.GetProbeSerialNumber() == loaded.GetProbeSerialNumber());
    FUZZ_CHECK(reloaded.GetNumberOfProbeModels() == loaded.GetNumberOfProbeModels());
    FUZZ_CHECK(reloaded.WriteToFile(twice) == 0);
    FUZZ_CHECK(ReadWholeFile(once) == ReadWholeFile(twice));
    return 0;
}

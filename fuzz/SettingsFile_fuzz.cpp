// The settings file ("VORN_settings.xml") as the program loads it at start-up.
// The input is the file.
//
// Checks: a file that loads is stored anew, and that file loads and stores to
// the same bytes again.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/testsupport/TempFolder.h"
#include "fuzz/FuzzSupport.h"
#include "settings/SettingsRegistration.h"
#include "settings/VornSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RegisterLibraries();
    RegisterSettingsLibrary();
    const std::string input = fuzzsupport::Scratch() / "input.xml";
    const std::string once = fuzzsupport::Scratch() / "once.xml";
    const std::string twice = fuzzsupport::Scratch() / "twice.xml";
    fuzzsupport::WriteFile(input, std::string(reinterpret_cast<const char*>(data), size));

    VornSettings loaded;
    if (loaded.LoadSettingsFile(input) != 0) return 0;
    FUZZ_CHECK(loaded.SaveSettingsFile(once) == 0);
    VornSettings reloaded;
    FUZZ_CHECK(reloaded.LoadSettingsFile(once) == 0);
    FUZZ_CHECK(reloaded.SaveSettingsFile(twice) == 0);
    FUZZ_CHECK(ReadWholeFile(once) == ReadWholeFile(twice));
    return 0;
}

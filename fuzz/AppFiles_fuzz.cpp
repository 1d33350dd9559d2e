// The application's own files: the dynamic-reference files (".dat", plain XML
// archives) and the application settings ("VORN_App_settings.lmx", stored
// enciphered; the input is the plain document, which the target enciphers
// with the archive's key before the file is read). Input: one byte whose low
// bit picks the file (0 .dat, 1 application settings), then the document.
//
// Checks: a file that reads is stored anew as the program stores it, and that
// file reads and stores to the same bytes again.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app_data/AppCoreRegistration.h"
#include "app_data/CDynRefConfiguration.h"
#include "app_data/VornAppSettings.h"
#include "archive/BlowfishCipher.h"
#include "archive/ZArchive.h"
#include "archive/ZArchiveXML.h"
#include "core/testsupport/TempFolder.h"
#include "fuzz/FuzzSupport.h"

namespace {

template <class T>
int Load(const std::string& path, bool enciphered, T& object)
{
    ZArchiveXML archive(path, 0, enciphered, "");
    if (const int status = archive.Open(true)) return status;
    return object.ReadObject(archive);
}

template <class T>
void Check(std::string file, bool enciphered)
{
    if (enciphered && !BlowfishCipher(ZArchive::DefaultKey()).Encrypt(file, kBlowfishModeEcb)) return;
    const std::string input = fuzzsupport::Scratch() / "input";
    const std::string once = fuzzsupport::Scratch() / "once";
    const std::string twice = fuzzsupport::Scratch() / "twice";
    fuzzsupport::WriteFile(input, file);
    T loaded;
    if (Load(input, enciphered, loaded) != 0) return;
    fuzzsupport::StoreArchive(once, enciphered, loaded);
    T reloaded;
    FUZZ_CHECK(Load(once, enciphered, reloaded) == 0);
    fuzzsupport::StoreArchive(twice, enciphered, reloaded);
    FUZZ_CHECK(ReadWholeFile(once) == ReadWholeFile(twice));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RegisterLibraries();
    RegisterAppCoreLibrary();
    if (size < 1) return 0;
    std::string document(reinterpret_cast<const char*>(data + 1), size - 1);
    if ((data[0] & 1) == 0)
        Check<CDynRefConfiguration>(std::move(document), false);
    else
        Check<VornAppSettings>(std::move(document), true);
    return 0;
}

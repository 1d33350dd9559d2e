// The probe library's keyword text as its readers take it: one object of any
// class of the trigger, input-device or probe family, with its members and
// nested objects. Texts that name other files are skipped when the name leaves
// the working directory.
//
// Checks: an object that reads is written, the text reads back into the same
// class and writes to the same text again.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "probe_calibration/LibraryMessages.h"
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

void CheckFamily(const std::string& input, const TObject& family)
{
    std::istringstream text(input);
    std::unique_ptr<TObject> read;
    if (!ReadObject(text, family, read, 1)) return;
    const std::string once = WrittenText(*read);
    std::istringstream again(once);
    std::unique_ptr<TObject> reread;
    FUZZ_CHECK(ReadObject(again, family, reread, 1) == 1);
    FUZZ_CHECK(reread->IsSameClass(*read));
    FUZZ_CHECK(WrittenText(*reread) == once);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RegisterLibraries();
    RegisterProbeCalibrationLibrary();
    static std::ostringstream reports;
    SetReportStream(&reports);
    reports.str("");
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (input.find("\"/") != std::string::npos || input.find("..") != std::string::npos) return 0;
    CheckFamily(input, TTrigger::Prototype());
    CheckFamily(input, TInputDevice::Prototype());
    CheckFamily(input, TProbe::Prototype());
    return 0;
}

// The camera-system settings as they travel to and from the controller
// service: cycle, camera and sensor settings, the timing board's settings,
// the bare board base and the data-exchange mode. Input: one byte that picks
// the class (modulo the number of classes), then the payload.
//
// Checks: a payload the class takes whole encodes to the same bytes, those
// decode into a new object that encodes to them again and is equal to the
// first (where the class compares at all: the bare board base equals
// nothing, nor does a cycle settings object that holds one, and a sensor's
// NaN ratio is not equal to itself).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <typeinfo>

#include "fuzz/FuzzSupport.h"
#include "fuzz/WireRoundTrip.h"
#include "settings/SettingsRegistration.h"
#include "settings/ZControllerInterfaceSettings.h"
#include "settings/ZDataExchangeMode.h"
#include "settings/ZTimingBoardSettings.h"
#include "settings/ZZ740CameraSettings.h"
#include "settings/ZZ740CycleSettings.h"
#include "settings/ZZ740SensorSettings.h"

namespace {

bool Comparable(const ZAnyObject&) { return true; }
bool Comparable(const ZControllerInterfaceSettings&) { return false; }
bool Comparable(const ZTimingBoardSettings&) { return true; }
// A NaN ratio compares unequal to itself, as every float field does.
bool Comparable(const ZZ740SensorSettings& sensor) { return !std::isnan(sensor.GetMaxSecondPeakRatio()); }
bool Comparable(const ZZ740CameraSettings& camera)
{
    for (size_t i = 0; i < ZZ740CameraSettings::kSensorCount; ++i)
        if (!Comparable(*camera.GetSensorSettings(i))) return false;
    return true;
}
bool Comparable(const ZZ740CycleSettings& settings)
{
    const ZControllerInterfaceSettings* board = settings.GetControllerInterfaceSettings();
    return board == nullptr || typeid(*board) != typeid(ZControllerInterfaceSettings);
}

template <class T>
void Check(const wireroundtrip::Bytes& payload)
{
    const std::unique_ptr<T> first =
        wireroundtrip::Check<T>([] { return std::make_unique<T>(); }, payload, true);
    if (first == nullptr || !Comparable(*first)) return;
    T again;
    FUZZ_CHECK(wireroundtrip::DecodeWhole(again, wireroundtrip::Encoded(*first)));
    FUZZ_CHECK(again.IsEqual(*first));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RegisterLibraries();
    RegisterSettingsLibrary();
    if (size < 1) return 0;
    const wireroundtrip::Bytes payload(data + 1, data + size);
    switch (data[0] % 6) {
    case 0: Check<ZZ740CycleSettings>(payload); break;
    case 1: Check<ZZ740CameraSettings>(payload); break;
    case 2: Check<ZZ740SensorSettings>(payload); break;
    case 3: Check<ZTimingBoardSettings>(payload); break;
    case 4: Check<ZControllerInterfaceSettings>(payload); break;
    default: Check<ZDataExchangeMode>(payload); break;
    }
    return 0;
}

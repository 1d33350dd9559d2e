// The registry of the probe library's classes, in reverse order of
// initialisation, as a list linked at its head from static initialisers
// holds them; it is built on first use, so that it survives static linking.

#include <array>

#include "probe_calibration/T6DProbe.h"
#include "probe_calibration/TInputDevice.h"
#include "probe_calibration/TN3DDevice.h"
#include "probe_calibration/TObject.h"
#include "probe_calibration/TTrigger.h"

std::span<const TClassInfo* const> GetRegisteredClasses()
{
    // In the order the classes are initialised; the registry lists them the
    // other way round.
    static const auto registry = [] {
        std::array initialisation{
            &TObject::ClassInfo(),          &TInputDevice::ClassInfo(),      &TIndirectedInputDevice::ClassInfo(),
            &TFileInputDevice::ClassInfo(), &TRandomInputDevice::ClassInfo(), &TPCClockInputDevice::ClassInfo(),
            &TN3DDevice::ClassInfo(),       &TProbe::ClassInfo(),            &T6DProbe::ClassInfo(),
            &TTrigger::ClassInfo(),          &TIndirectedTrigger::ClassInfo(),
            &TConstantTrigger::ClassInfo(), &TPeriodicTrigger::ClassInfo(),  &TKeyTrigger::ClassInfo(),
            &TRepeatingTrigger::ClassInfo(),
        };
        std::array<const TClassInfo*, initialisation.size()> reversed{};
        for (size_t i = 0; i < initialisation.size(); ++i) reversed[i] = initialisation[initialisation.size() - 1 - i];
        return reversed;
    }();
    return registry;
}

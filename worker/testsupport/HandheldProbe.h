#pragma once
// The handheld probe 4711 of the simulated measurements (the worker's tests,
// the benchmarks and the example installation of scripts/run): tip 3 with a
// radius of 1.5 mm and the nine LEDs of a handheld probe. Header-only, so
// that a test tool can use it without the tests' support library.

#include "settings/ZUnifiedProbeModel.h"
#include "worker/SetupXmlRequest.h"

namespace measurement_test {

// The probe's model as the command side loads it for tip 3.
inline ZUnifiedAerotipModel HandheldTipModel()
{
    ZUnifiedAerotipModel tip;
    tip.SetTipNumber(3);
    tip.SetTipRadius(1.5);
    tip.SetMarkers(SetupXmlRequest().markerPositions);   // the nine LEDs of a handheld probe
    return tip;
}

}  // namespace measurement_test

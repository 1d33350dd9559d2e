#pragma once
// A probe file that holds one user-defined probe of three LEDs under the
// name, as Ostrel stores one: with a serial number (the name), without which
// the file holds no model to measure with.

#include <string>

#include "math/VectorArray.h"
#include "settings/ZUnifiedProbeModelArchive.h"

// 0, or the archive's code when the file could not be written.
inline int WriteUserProbeFile(const std::string& path, const std::string& name)
{
    ZUnifiedProbeModelArchive archive;
    archive.SetProbeName(name);
    archive.SetProbeSerialNumber(name);
    ZUnifiedUserProbeModel model;
    model.GetMarkers() = VectorArray(3, 1.0);
    archive.AddProbeModel(model);
    return archive.WriteToFile(path);
}

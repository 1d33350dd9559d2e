#pragma once
// Probe files as Ostrel stores them: one user-defined probe of three LEDs
// under its name, or a reference bar's calibration under its serial number.

#include <string>

#include "math/VectorArray.h"
#include "settings/ZUnifiedProbeModelArchive.h"

// The probe under the name, with a serial number (the name), without which
// the file holds no model to measure with. 0, or the archive's code when the
// file could not be written.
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

// An LED bar's calibration file: one bar model of six LEDs under the serial
// number. 0, or the archive's code when the file could not be written.
inline int WriteLedBarFile(const std::string& path, const std::string& serial)
{
    ZUnifiedProbeModelArchive archive;
    archive.SetProbeSerialNumber(serial);
    ZUnifiedEzqModel bar;
    bar.GetMarkers() = VectorArray(6, 1.0);
    bar.SetNormals(VectorArray(6, 0.0));
    bar.SetLengths(VectorArray(3, 0.0));
    bar.SetExposureIndex(VectorArray(6, 1.0));
    archive.AddProbeModel(bar);
    return archive.WriteToFile(path);
}

/*
 * Gives the test classes their archive methods, which write each field under a name and read it
 * back under the same name in the same order. A status other than zero ends a method at once and
 * goes to the caller, so the fields after it are left alone. RegisterArchiveTestClasses registers
 * the classes, after the archive library itself.
 */
#include "archive/testsupport/ArchiveTestObjects.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "archive/ArchiveRegistration.h"
#include "core/ZErrorHandler.h"

VORN_DEFINE_CLASS(ZTemperatureSettings, ZAnyObject, 906)
VORN_DEFINE_CLASS(ZCameraTemperatureTestSettings, ZTemperatureSettings, 908)
VORN_DEFINE_CLASS(VornSettings, ZAnyObject, 900)
VORN_DEFINE_CLASS(ZProbeSettings, ZAnyObject, 901)

int ZTemperatureSettings::WriteObject(ZArchive& archive)
{
    return archive.WriteObject("WorkpieceTemperature", workpieceTemperature);
}

int ZTemperatureSettings::ReadObject(ZArchive& archive)
{
    return archive.ReadObject("WorkpieceTemperature", &workpieceTemperature);
}

int ZCameraTemperatureTestSettings::WriteObject(ZArchive& archive)
{
    // The base class's field comes first in both methods, so that reading meets the fields in the
    // order they were written. A failure there is returned before CameraCount is touched.
    if (int status = ZTemperatureSettings::WriteObject(archive)) return status;
    return archive.WriteObject("CameraCount", cameraCount);
}

int ZCameraTemperatureTestSettings::ReadObject(ZArchive& archive)
{
    if (int status = ZTemperatureSettings::ReadObject(archive)) return status;
    return archive.ReadObject("CameraCount", &cameraCount);
}

int VornSettings::WriteObject(ZArchive& archive)
{
    if (int status = archive.WriteObject("TriggerAveraging", triggerAveraging)) return status;
    if (int status = archive.WriteObject("TriggerAveraging_AL", triggerAveragingAl)) return status;
    if (int status = archive.WriteObject("AutoStart", autoStart)) return status;
    if (int status = archive.WriteObject("Temperatures", temperatures)) return status;
    // The count must match the length of values, here and in ReadObject.
    return archive.WriteArray("", values, 2);
}

int VornSettings::ReadObject(ZArchive& archive)
{
    if (int status = archive.ReadObject("TriggerAveraging", &triggerAveraging)) return status;
    if (int status = archive.ReadObject("TriggerAveraging_AL", &triggerAveragingAl)) return status;
    if (int status = archive.ReadObject("AutoStart", &autoStart)) return status;
    if (int status = archive.ReadObject("Temperatures", temperatures)) return status;
    return archive.ReadFixedArray("", values, 2);
}

int ZProbeSettings::WriteObject(ZArchive& archive)
{
    if (int status = archive.WriteObject("Name", name)) return status;
    // A field name no tag may carry makes the write fail after the first field.
    return failWrite ? archive.WriteObject("bad name", 1) : 0;
}

int ZProbeSettings::ReadObject(ZArchive& archive) { return archive.ReadObject("Name", &name); }

void RegisterArchiveTestClasses()
{
    // A local static is initialised on the first call only, so later calls register nothing a
    // second time, even when several threads make them at once.
    static const bool registered = [] {
        RegisterArchiveLibrary();
        RegisterClass<ZTemperatureSettings>();
        RegisterClass<ZCameraTemperatureTestSettings>();
        RegisterClass<VornSettings>();
        RegisterClass<ZProbeSettings>();
        return true;
    }();
    (void)registered;
}


/*
 * Builds the input files and settings for set-up creation through the program's own archive and
 * model classes, so their format follows those classes. The void helpers check each step with
 * ASSERT, which records the failure and leaves that helper alone; the calling test runs on unless
 * it checks for it.
 */
#include "worker/testsupport/SetupFiles.h"

#include <gtest/gtest.h>

#include "app_data/CDynRefConfiguration.h"
#include "app_data/VornAppFileLocations.h"
#include "archive/ZArchiveXML.h"
#include "math/FltMatrix.h"
#include "reference/CameraModel.h"
#include "settings/VornSettings.h"
#include "settings/ZCameraTemperatureTestSettings.h"
#include "settings/ZProbeSelection.h"
#include "settings/ZUnifiedProbeModelArchive.h"

namespace setup_test {

void WriteDynRefFile(const std::string& path, CDynRefConfiguration& configuration)
{
    ZArchiveXML archive(path);
    ASSERT_EQ(archive.OpenNew(), 0);
    ASSERT_EQ(configuration.WriteObject(archive), 0);
    ASSERT_EQ(archive.Close(), 0);
}

// EXPECT is used because ASSERT cannot return from a function with a result. After a failure the
// configuration is still returned, as far as it was filled.
CDynRefConfiguration ReadDynRefFile(const std::string& path)
{
    CDynRefConfiguration configuration;
    ZArchiveXML archive(path);
    EXPECT_EQ(archive.Open(true), 0) << path;
    EXPECT_EQ(configuration.ReadObject(archive), 0) << path;
    return configuration;
}

void WriteProbeFile(const std::string& path, ZUnifiedProbeModelArchive& file)
{
    ASSERT_EQ(file.WriteToFile(path), 0);
}

void WriteProbeFile(const std::string& path, const std::string& serial, const ZUnifiedProbeModel& model)
{
    ZUnifiedProbeModelArchive file;
    file.SetProbeSerialNumber(serial);
    file.AddProbeModel(model);
    WriteProbeFile(path, file);
}

VornAppFileLocations LocationsIn(const std::string& folder)
{
    VornAppFileLocations locations;
    locations.SetDynReferenceSearchPath(folder);
    locations.SetOstrelSearchPath(folder);
    locations.SetCameraCalibrationPath(folder);
    return locations;
}

void WriteTpcFile(const std::string& folder, const std::string& serial)
{
    FltMatrix model(3, 7);
    for (int row = 0; row < 3; ++row) {
        // The last element, row 2 and column 6, becomes 27; all 21 values differ, so a swapped row
        // or column shows.
        for (int column = 0; column < 7; ++column) model(row, column) = 10.0 * row + column + 1.0;
    }
    ASSERT_TRUE(WriteTPCFile(folder + "/" + serial + "_1.tpc", model, 5.5, 0.25));
}

void WriteCttFile(const std::string& folder, const std::string& serial)
{
    // The settings are first written to one archive, whose text then goes as a whole into the
    // enciphered one.
    ZArchiveXML text("");
    ASSERT_EQ(text.SetContents("", false), 0);
    ZCameraTemperatureTestSettings settings;
    ASSERT_EQ(settings.WriteObject(text), 0);
    // Camera files are stored enciphered with the default key.
    ZArchiveXML archive(folder + "/" + serial + "_CTT.lmx", 0, true, "");
    ASSERT_EQ(archive.OpenNew(), 0);
    ASSERT_EQ(archive.SetContents(text.GetContents(), false), 0);
    ASSERT_EQ(archive.Close(), 0);
}

// Goes through the selection's XML text: write it out, replace the element, read it back. The
// settings change only in the last step, so a failed check before it leaves them as they were.
void SelectUserDefinedProbe(VornSettings& settings, const std::string& name)
{
    ZArchiveXML archive("");
    ASSERT_EQ(archive.SetContents("", false), 0);
    ZProbeSelection selection = *settings.GetProbeSelection();
    ASSERT_EQ(selection.WriteObject(archive), 0);
    std::string document = archive.GetContents();
    // The element is "<SelectedUserDefinedProbe/>" or holds an earlier name.
    const size_t at = document.find("<SelectedUserDefinedProbe");
    ASSERT_NE(at, std::string::npos);
    // Replaces everything up to the line's end, so the element must stand alone on one line. The
    // name is inserted unescaped and must hold no XML markup characters.
    const size_t end = document.find('\n', at);
    document.replace(at, end - at, "<SelectedUserDefinedProbe>" + name + "</SelectedUserDefinedProbe>");
    ZArchiveXML changed("");
    ASSERT_EQ(changed.SetContents(document, false), 0);
    ASSERT_EQ(selection.ReadObject(changed), 0);
    settings.SetProbeSelection(selection);
}

}  // namespace setup_test

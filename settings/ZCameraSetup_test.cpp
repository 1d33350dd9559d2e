// The camera set-up: its stored form, the priority walk that picks the
// cameras to measure with, and lookups that never reach past the list.

#include "settings/ZCameraSetup.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/ZArchiveM.h"
#include "core/ZErrorHandler.h"
#include "core/ZFileHandler.h"
#include "settings/testsupport/SettingsDocuments.h"

namespace {

using settings_test::Body;
using settings_test::Read;
using settings_test::Write;

// One row of a test set-up; leaving out the last value means the camera is not selected.
struct Camera {
    const char* serial;
    int priority;
    bool available;
    bool selected = false;
};

// Goes through SetCameraSpecificSettings as a caller would, so its rules apply: a repeated serial
// number replaces the earlier record, and of several selected cameras the last one stays selected.
ZCameraSetup MakeSetup(const std::vector<Camera>& cameras)
{
    ZCameraSetup setup;
    for (const Camera& c : cameras) {
        ZCameraSpecificSettings record;
        record.SetCameraSerialNumber(c.serial);
        record.SetPriority(c.priority);
        record.SetIsAvailable(c.available);
        record.SetSelected(c.selected);
        setup.SetCameraSpecificSettings(record);
    }
    return setup;
}

// Gives each counted camera as serial:priority with a space after it, as in "A:0 B:1 ". The loop
// follows the count, so a placeholder does not show up.
std::string Serials(ZCameraSetup& setup)
{
    std::string text;
    for (int i = 0; i < setup.GetNumberOfCameras(); ++i) {
        ZCameraSpecificSettings* c = setup.GetCameraSpecificSettingsByIndex(i);
        text += c->GetCameraSerialNumber() + ":" + std::to_string(c->GetPriority()) + " ";
    }
    return text;
}

TEST(ZCameraSetup, StoresOneObjectElementPerCameraThenTheListLevel)
{
    ZCameraSetup setup = MakeSetup({{"C1", 0, true, true}});
    // Starts at a value other than 0, so the assertion below holds only if Write sets the status.
    int status = -1;
    const std::string document = Write(setup, "CameraSetup", &status);
    ASSERT_EQ(status, 0);
    // Pins the exact order: all nine values first, then eight access levels, as the serial number
    // has none. The level of the list itself follows outside the container.
    EXPECT_EQ(Body(document, "CameraSetup"),
              "<CameraSpecificSettings>\n"
              "<value0 type=\"ZCameraSpecificSettings\" classID=\"985\">\n"
              "<CameraSerialNumber>C1</CameraSerialNumber>\n"
              "<CameraName/>\n"
              "<Selected>true</Selected>\n"
              "<Priority>0</Priority>\n"
              "<IsAvailable>true</IsAvailable>\n"
              "<DynamicReferenceActive>false</DynamicReferenceActive>\n"
              "<CameraJumpFile>default</CameraJumpFile>\n"
              "<DynReferenceFile>default</DynReferenceFile>\n"
              "<PerivoReferenceFile>C:\\VORN\\data\\omnidir.dat</PerivoReferenceFile>\n"
              "<CameraName_AL>0</CameraName_AL>\n"
              "<Selected_AL>16</Selected_AL>\n"
              "<Priority_AL>16</Priority_AL>\n"
              "<IsAvailable_AL>64</IsAvailable_AL>\n"
              "<DynamicReferenceActive_AL>16</DynamicReferenceActive_AL>\n"
              "<CameraJumpFile_AL>16</CameraJumpFile_AL>\n"
              "<DynReferenceFile_AL>16</DynReferenceFile_AL>\n"
              "<PerivoReferenceFile_AL>16</PerivoReferenceFile_AL>\n"
              "</value0>\n"
              "</CameraSpecificSettings>\n"
              "<CameraSpecificSettings_AL>16</CameraSpecificSettings_AL>\n");

    // Reading into a fresh set-up shows that the count is rebuilt from the list, since no count is
    // stored.
    ZCameraSetup back;
    ASSERT_EQ(Read(document, "CameraSetup", back), 0);
    EXPECT_EQ(back.GetNumberOfCameras(), 1);
    EXPECT_EQ(back.FindCameraIndex("C1"), 0);
    EXPECT_TRUE(back.GetSelectedCamera()->GetSelected());
}

TEST(ZCameraSetup, ReadingToleratesMissingAvailabilityAndDropsJumpFilePaths)
{
    std::string programDirectory;
    // The resolved path depends on where the test program runs, so the expected text is built from
    // its folder.
    ASSERT_TRUE(GetDirectoryPart(ReadProgramPath(), programDirectory));
    struct Case {
        const char* stored;
        std::string expected;
    };
    // The three cases are a backslash path, dropped for "default"; a relative path with a forward
    // slash, resolved against the program's folder; and a bare name, kept as it is.
    const Case cases[] = {
        {"..\\data\\cam.jmp", "default"},
        {"./cam_points", programDirectory + "cam_points"},
        {"cam_points", "cam_points"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ZCameraSpecificSettings record;
        record.SetCameraSerialNumber("C7");
        // Stored as false while the reading record is set to true, so a leftover IsAvailable
        // element would show up as false after the read.
        record.SetIsAvailable(false);
        record.SetCameraJumpFile(c.stored);
        std::string document = Write(record, "Camera");
        document = settings_test::Without(document, "IsAvailable");
        document = settings_test::Without(document, "IsAvailable_AL");
        ZCameraSpecificSettings back;
        back.SetIsAvailable(true);
        ASSERT_EQ(Read(document, "Camera", back), 0);
        EXPECT_TRUE(back.GetIsAvailable());
        // Starts at 0, so 64 can only come from the record, whose stored level was removed above.
        int level = 0;
        back.GetIsAvailable(&level);
        EXPECT_EQ(level, 64);
        EXPECT_EQ(back.GetCameraJumpFile(), c.expected);
    }
}

TEST(ZCameraSetup, PlaceholderIsNeverCountedNorStored)
{
    ZCameraSetup setup;
    // This call creates the placeholder; without it the set-up would hold no record at all and the
    // checks below would prove less.
    ZCameraSpecificSettings* placeholder = setup.GetSelectedCamera();
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->GetCameraSerialNumber(), "");
    EXPECT_EQ(setup.GetNumberOfCameras(), 0);
    EXPECT_EQ(setup.GetNumberOfAvailableCameras(), 0);
    ZCameraSetup result;
    // The placeholder is available by default, yet the set-up still reports that no camera is
    // available.
    EXPECT_EQ(setup.GetSetupForAvailableCameras(result), 92905);
    // Writing drops the placeholder, which leaves an empty container followed by the list level.
    EXPECT_EQ(Body(Write(setup, "CameraSetup"), "CameraSetup"),
              "<CameraSpecificSettings/>\n<CameraSpecificSettings_AL>16</CameraSpecificSettings_AL>\n");
}

TEST(ZCameraSetup, SettingACameraReplacesBySerialAndMovesTheSelection)
{
    ZCameraSetup setup = MakeSetup({{"A", 0, true, true}, {"B", 1, true}});
    // No priority is given, so C gets the default 0 and shares it with A. Setting a camera does
    // not check for shared priorities; only GetSetupForAvailableCameras does.
    ZCameraSpecificSettings c;
    c.SetCameraSerialNumber("C");
    c.SetSelected(true);
    setup.SetCameraSpecificSettings(c);
    EXPECT_EQ(Serials(setup), "A:0 B:1 C:0 ");
    EXPECT_FALSE(setup.GetCameraSpecificSettingsByIndex(0)->GetSelected());
    EXPECT_EQ(setup.GetSelectedCamera()->GetCameraSerialNumber(), "C");

    ZCameraSpecificSettings b;
    b.SetCameraSerialNumber("B");
    b.SetPriority(5);
    b.SetSelected(true);
    setup.SetCameraSpecificSettings(b);
    // B is replaced where it stands, at index 1, with its new priority 5. C lies behind it and
    // still has to lose its selection, which the next check confirms.
    EXPECT_EQ(Serials(setup), "A:0 B:5 C:0 ");
    EXPECT_EQ(setup.GetSelectedCamera()->GetCameraSerialNumber(), "B");

    setup.RemoveCamera("A");
    EXPECT_EQ(Serials(setup), "B:5 C:0 ");
    // An unknown serial number changes neither the list nor the count.
    setup.RemoveCamera("X");
    EXPECT_EQ(setup.GetNumberOfCameras(), 2);
}

TEST(ZCameraSetup, AvailableCamerasComeInPriorityOrderRenumbered)
{
    struct Case {
        const char* name;
        std::vector<Camera> cameras;
        int status;
        const char* expected;
    };
    // In the first case priority 0 is unavailable, so P1 and P2 move up to 0 and 1. In the third,
    // A is found first at priority 1 and is unavailable, which ends that priority before B is
    // looked at, leaving only C. In the last, two cameras make the walk try 0 and 1, so B at 7 is
    // not reached and nothing is left.
    const Case cases[] = {
        {"gap left by an unavailable camera", {{"P2", 2, true}, {"P0", 0, false}, {"P1", 1, true}}, 0, "P1:0 P2:1 "},
        {"two available cameras share priority 0", {{"A", 0, true}, {"B", 0, true}, {"C", 1, true}}, 92904, ""},
        {"first of a shared priority unavailable", {{"A", 1, false}, {"B", 1, true}, {"C", 0, true}}, 0, "C:0 "},
        {"all unavailable", {{"A", 0, false}, {"B", 1, false}}, 92905, ""},
        {"available camera outside the walk", {{"A", 0, false}, {"B", 7, true}}, 92905, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZCameraSetup setup = MakeSetup(c.cameras);
        // Holds a recognisable camera beforehand, so a failing call that wrote to the result would
        // be noticed.
        ZCameraSetup result = MakeSetup({{"untouched", 0, true}});
        EXPECT_EQ(setup.GetSetupForAvailableCameras(result), c.status);
        if (c.status == 0) {
            EXPECT_EQ(Serials(result), c.expected);
        } else {
            // The code is expected in the thread's error handler as well as in the return value.
            EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), c.status);
            EXPECT_EQ(Serials(result), "untouched:0 ");
        }
    }
}

TEST(ZCameraSetup, LookupsOutsideTheListGiveNull)
{
    // GetSelectedCamera is not called on this set-up, so it has no placeholder and index 0 really
    // lies outside the list.
    ZCameraSetup empty;
    EXPECT_EQ(empty.GetCameraSpecificSettingsByIndex(0), nullptr);
    EXPECT_EQ(empty.GetCameraSpecificSettingsBySerialNumber("X"), nullptr);
    EXPECT_EQ(empty.FindCameraIndex("X"), -1);

    ZCameraSetup setup = MakeSetup({{"A", 0, true}, {"B", 1, true}});
    EXPECT_EQ(setup.GetCameraSpecificSettingsByIndex(2), nullptr);
    EXPECT_EQ(setup.GetCameraSpecificSettingsByIndex(-1), nullptr);
    // On a list with records an unknown serial number gives the first one rather than null, so a
    // caller that must know whether the camera exists has to use FindCameraIndex.
    EXPECT_EQ(setup.GetCameraSpecificSettingsBySerialNumber("X")->GetCameraSerialNumber(), "A");
    EXPECT_EQ(setup.FindCameraIndex("B"), 1);
}

TEST(ZCameraSetup, OnlyXmlArchivesAreAccepted)
{
    ZCameraSetup setup = MakeSetup({{"A", 0, true}});
    ZArchiveM matrixText;
    EXPECT_EQ(setup.ReadObject(matrixText), 92903);
    EXPECT_EQ(setup.WriteObject(matrixText), 92902);
    // Camera A is still there because ReadObject refuses the archive before it clears the list.
    EXPECT_EQ(setup.GetNumberOfCameras(), 1);
}

}  // namespace

// The hardware configuration: the document sent to client software, and how
// it brings the camera set-up in line with the connected cameras.

#include "settings/VornHardwareConfiguration.h"

#include <string>

#include <gtest/gtest.h>

#include "app_data/VornAppSettings.h"
#include "archive/ZArchiveXML.h"
#include "core/testsupport/TempFolder.h"
#include "core/ZErrorHandler.h"
#include "settings/ZCameraSetup.h"
#include "settings/testsupport/SettingsDocuments.h"
#include "worker_boundary/VornWorkerHardwareConfiguration.h"
#include "worker_boundary/VornHardwareConfigurationFromWorker.h"

namespace {

using settings_test::Plain;

// Writes into a new in-memory archive with an empty file name and returns the text in the form
// Plain gives it, which the expected strings below rely on.
std::string WriteDocument(VornHardwareConfiguration& configuration)
{
    ZArchiveXML archive("");
    EXPECT_EQ(archive.SetContents("", false), 0);
    EXPECT_EQ(configuration.WriteObject(archive), 0);
    return Plain(archive.GetContents());
}

// Returns the status instead of checking it, because one test expects the read to fail. Only the
// parsing of the text itself must succeed here.
int ReadDocument(const std::string& document, VornHardwareConfiguration& configuration)
{
    ZArchiveXML archive("");
    EXPECT_EQ(archive.SetContents(document, true), 0);
    return configuration.ReadObject(archive);
}

// Turns a current document into an older one by cutting out a single key; a document without the
// key comes back unchanged.
std::string WithoutIfPresent(std::string document, const std::string& name)
{
    const size_t begin = document.find("<" + name + ">");
    if (begin == std::string::npos) return document;
    // Erases from the opening tag through the line end. This fits elements written on one line; a
    // filled list spans several lines and would lose only its first.
    return document.erase(begin, document.find('\n', begin) + 1 - begin);
}

// Without a tip argument the record says that no tip was identified, as for the Veliq probes
// below.
ProbeRecord Probe(const std::string& serialNumber, const std::string& ipAddress, int32_t tip = kNoIdentifiedTip)
{
    ProbeRecord probe;
    probe.serialNumber = serialNumber;
    probe.tipNumber = tip;
    probe.ipAddress = ipAddress;
    return probe;
}

// The worker's description, filled as the worker fills it. The probe folder
// is an empty one of the test's own: no tip radius is found there.
struct WorkerDescription {
    TempFolder probeFolder;
    VornAppSettings appSettings;
    VornWorkerHardwareConfiguration worker;
    // Collects what the worker's setters report; the tests pass it along but never look at it.
    HardwareChange changes = 0;

    WorkerDescription()
    {
        VornAppFileLocations locations = appSettings.GetFileLocations();
        // Points the probe search at the empty folder, so that the tip radius stays -1 and does
        // not depend on files of the machine running the test.
        locations.SetOstrelSearchPath(probeFolder.Path());
        appSettings.SetFileLocations(locations);
    }
    void Connect(const std::vector<std::string>& cameras, const std::string& activeCamera)
    {
        // Keyed by serial number, so the order of the argument is lost: cameras given as B, A are
        // expected back as A, B.
        ConnectedCameraMap map;
        for (const std::string& serial : cameras) map[serial] = serial;
        worker.SetConnectedCameras(map, changes);
        // An empty name leaves the worker without an active camera, a case that the selection test
        // needs.
        if (!activeCamera.empty()) {
            EXPECT_TRUE(worker.SetActiveCameraSerialNumber(activeCamera, changes));
        }
    }
};

// Two cameras, an Aerotip probe with tip 3 and the active Veliq probe, which
// hangs on controller K2 whose camera is B.
void TwoCamerasAndAVeliqProbe(WorkerDescription& description)
{
    VornWorkerHardwareConfiguration& worker = description.worker;
    description.Connect({"B", "A"}, "B");
    worker.SetConnectedAerotipProbes({Probe("T9", "", 3)}, description.changes, description.appSettings);
    // V1 carries the same address as controller K2 below; that match is what leads to camera B.
    worker.SetConnectedVeliqProbes({Probe("V1", "10.0.0.7")}, description.changes);
    EXPECT_TRUE(worker.SetActiveProbe("V1", description.changes, description.appSettings));
    worker.SetControllers({{"K1", "10.0.0.6", "A"}, {"K2", "10.0.0.7", "B"}}, description.changes);
    worker.SetTotalNumberOfLeds(42, description.changes);
    worker.SetMaxScanningRateInHz(4600.5, description.changes);
}

TEST(VornHardwareConfiguration, WritesTheClientDocument)
{
    WorkerDescription description;
    TwoCamerasAndAVeliqProbe(description);
    VornHardwareConfiguration configuration;
    SetFromWorkerConfiguration(configuration, description.worker);
    // Fixes the element names and their order as clients see them. The tip number 3 was given only
    // with T9, although V1 is the active probe, and the radius is -1 because the probe folder is
    // empty.
    EXPECT_EQ(WriteDocument(configuration),
              "<ZArchiveXML version=\"2.0\">\n"
              "<MaxScanningRateInHz>4600.5</MaxScanningRateInHz>\n"
              "<TotalNumberOfLeds>42</TotalNumberOfLeds>\n"
              "<ActiveCameraSerialNumber>B</ActiveCameraSerialNumber>\n"
              "<ActiveProbeSerialNumber>V1</ActiveProbeSerialNumber>\n"
              "<ActiveProbeTipRadius>-1</ActiveProbeTipRadius>\n"
              "<ActiveProbeTipNumber>3</ActiveProbeTipNumber>\n"
              "<VeliqCameraSerialNumber>B</VeliqCameraSerialNumber>\n"
              "<ConnectedCameraSerialNumbers>\n<value0>A</value0>\n<value1>B</value1>\n</ConnectedCameraSerialNumbers>\n"
              "<ConnectedAerotipList>\n<value0>T9</value0>\n</ConnectedAerotipList>\n"
              "<ConnectedVeliqProbeList>\n<value0>V1</value0>\n</ConnectedVeliqProbeList>\n"
              "</ZArchiveXML>\n");
    // The two answers come from separate lists: V1 is only in the Veliq list, so just one of them
    // is true.
    EXPECT_TRUE(configuration.IsActiveProbeAVeliqProbe());
    EXPECT_FALSE(configuration.IsActiveProbeAnAerotipProbe());
}

TEST(VornHardwareConfiguration, NoConnectedHardwareWritesEmptyListsThatReadBack)
{
    VornHardwareConfiguration empty;
    const std::string document = WriteDocument(empty);
    // An empty list is written as a single closed tag and not left out, since the read treats the
    // three lists as required.
    EXPECT_NE(document.find("<ConnectedCameraSerialNumbers/>\n<ConnectedAerotipList/>\n<ConnectedVeliqProbeList/>\n"),
              std::string::npos);
    // The target starts with two cameras and two probes, so the zero counts below show that
    // reading replaces the lists and does not add to them.
    WorkerDescription description;
    TwoCamerasAndAVeliqProbe(description);
    VornHardwareConfiguration back;
    SetFromWorkerConfiguration(back, description.worker);
    ASSERT_EQ(ReadDocument(document, back), 0);
    EXPECT_EQ(back.GetNumberOfConnectedCameras(), 0);
    EXPECT_EQ(back.GetNumberOfConnectedAerotipProbes(), 0);
    EXPECT_EQ(back.GetNumberOfConnectedVeliqProbes(), 0);
}

TEST(VornHardwareConfiguration, OlderDocumentsAndMissingKeys)
{
    WorkerDescription description;
    TwoCamerasAndAVeliqProbe(description);
    VornHardwareConfiguration source;
    SetFromWorkerConfiguration(source, description.worker);
    const std::string document = WriteDocument(source);

    VornHardwareConfiguration older;
    SetFromWorkerConfiguration(older, description.worker);
    // Takes out the three keys that ReadObject can do without, one after the other.
    std::string withoutTip = WithoutIfPresent(WithoutIfPresent(WithoutIfPresent(document, "VeliqCameraSerialNumber"), "ActiveProbeTipRadius"),
                                     "ActiveProbeTipNumber");
    ASSERT_EQ(ReadDocument(withoutTip, older), 0);
    EXPECT_EQ(older.GetActiveProbeTipRadius(), -1.0);
    // The tip number was 3 before the read, so 12 proves that a missing key resets it.
    EXPECT_EQ(older.GetActiveProbeTipNumber(), 12);
    // Unlike the tip, the Veliq camera keeps its earlier value when the key is missing.
    EXPECT_EQ(older.GetVeliqCameraSerialNumber(), "B");

    VornHardwareConfiguration broken;
    SetFromWorkerConfiguration(broken, description.worker);
    // The LED count is required, so this document has to fail. The radius is changed to 2.5 so
    // that it would show if the tip keys were read all the same.
    std::string withoutLeds = WithoutIfPresent(document, "TotalNumberOfLeds");
    const std::string radius = "<ActiveProbeTipRadius>-1<";
    withoutLeds.replace(withoutLeds.find(radius), radius.size(), "<ActiveProbeTipRadius>2.5<");
    EXPECT_EQ(ReadDocument(withoutLeds, broken), 159100);
    EXPECT_TRUE(GetThreadErrorHandler()->ContainsErrorCode(159100));
    // Still -1 and not 2.5, and the number below is still 3 and not 12: the failed read returned
    // before it came to the tip.
    EXPECT_EQ(broken.GetActiveProbeTipRadius(), -1.0);
    EXPECT_EQ(broken.GetActiveProbeTipNumber(), 3);
}

// Puts the set-up into one short line in index order: serial number, colon, priority, then "s" if
// selected and "u" if unavailable. "A:0su B:1 " is a selected but unavailable A followed by an
// available B; each entry ends in a space.
std::string Cameras(ZCameraSetup& setup)
{
    std::string text;
    for (int i = 0; i < setup.GetNumberOfCameras(); ++i) {
        const ZCameraSpecificSettings* c = setup.GetCameraSpecificSettingsByIndex(i);
        text += c->GetCameraSerialNumber() + ":" + std::to_string(c->GetPriority()) + (c->GetSelected() ? "s" : "") +
                (c->GetIsAvailable() ? "" : "u") + " ";
    }
    return text;
}

// Builds a configuration by way of the worker's description, as in production, with only the
// cameras and, on request, a Veliq probe.
VornHardwareConfiguration Connected(std::vector<std::string> cameras, const std::string& active,
                                    bool veliqOnCameraB = false)
{
    WorkerDescription description;
    description.Connect(cameras, active);
    // The probe and controller K2 share an address and the controller names camera B, which makes
    // B the probe's camera. No probe is made active, as the priority exchange asks only for a
    // connected one.
    if (veliqOnCameraB) {
        description.worker.SetConnectedVeliqProbes({Probe("V1", "10.0.0.7")}, description.changes);
        description.worker.SetControllers({{"K2", "10.0.0.7", "B"}}, description.changes);
    }
    VornHardwareConfiguration configuration;
    SetFromWorkerConfiguration(configuration, description.worker);
    return configuration;
}

TEST(VornHardwareConfiguration, NewCamerasAreAddedOnceAndTheFirstIsSelected)
{
    VornHardwareConfiguration configuration;
    ZArchiveXML archive("");
    // The text is written by hand because the worker's map would sort the cameras. With B before A
    // it can be seen that cameras are added in list order. The tip keys and the Veliq camera are
    // missing, and the read must still return 0.
    ASSERT_EQ(archive.SetContents("<ZArchiveXML version=\"2.0\"><ActiveCameraSerialNumber/><ActiveProbeSerialNumber/>"
                                  "<ConnectedCameraSerialNumbers><value0>B</value0><value1>A</value1>"
                                  "</ConnectedCameraSerialNumbers><ConnectedAerotipList/><ConnectedVeliqProbeList/>"
                                  "<MaxScanningRateInHz>0</MaxScanningRateInHz><TotalNumberOfLeds>0</TotalNumberOfLeds>"
                                  "</ZArchiveXML>",
                                  true),
              0);
    ASSERT_EQ(configuration.ReadObject(archive), 0);
    ZCameraSetup setup;
    bool changed = false;
    configuration.UpdateCameraSetup(setup, &changed);
    EXPECT_TRUE(changed);
    // B meets an empty set-up and gets priority 0 and the selection; A follows with 1 and is not
    // selected.
    EXPECT_EQ(Cameras(setup), "B:0s A:1 ");
    EXPECT_EQ(setup.GetCameraSpecificSettingsByIndex(1)->GetCameraName(), "A");
    EXPECT_EQ(setup.GetCameraSpecificSettingsByIndex(0)->GetCameraJumpFile(), "B_points");
    // The flag goes in as true and must come out as false, so this also checks that the call
    // clears it.
    configuration.UpdateCameraSetup(setup, &changed);
    EXPECT_FALSE(changed);
}

TEST(VornHardwareConfiguration, DisconnectedSelectedCameraHandsTheSelectionToTheActiveOne)
{
    struct Case {
        const char* active;
        const char* expected;
    };
    // With B active the selection moves away from the lost A. Without an active camera A stays
    // selected, though it is marked unavailable.
    for (const Case& c : {Case{"B", "A:0u B:1s "}, Case{"", "A:0su B:1 "}}) {
        SCOPED_TRACE(c.active);
        ZCameraSetup setup;
        bool changed = false;
        Connected({"A", "B"}, "A").UpdateCameraSetup(setup, &changed);
        ASSERT_EQ(Cameras(setup), "A:0s B:1 ");
        // A is no longer connected but stays in the set-up with its priority; only its
        // availability, and perhaps its selection, changes.
        Connected({"B"}, c.active).UpdateCameraSetup(setup, &changed);
        EXPECT_TRUE(changed);
        EXPECT_EQ(Cameras(setup), c.expected);
    }
}

TEST(VornHardwareConfiguration, VeliqProbesCameraTakesTheFirstPriority)
{
    ZCameraSetup setup;
    bool changed = false;
    Connected({"A", "C", "B"}, "A").UpdateCameraSetup(setup, &changed);
    // The cameras were given as A, C, B and arrive sorted, so indexes 1 and 2 below are B and C.
    ASSERT_EQ(Cameras(setup), "A:0s B:1 C:2 ");
    // Gives B priority 2 and C priority 1, so that priority and index differ and a plain shift
    // would give another result than an exchange.
    setup.GetCameraSpecificSettingsByIndex(1)->SetPriority(2);
    setup.GetCameraSpecificSettingsByIndex(2)->SetPriority(1);
    Connected({"A", "B", "C"}, "A").UpdateCameraSetup(setup, &changed);
    // Without a Veliq probe the call neither changes the priorities nor reports a change.
    EXPECT_FALSE(changed);
    Connected({"A", "B", "C"}, "A", true).UpdateCameraSetup(setup, &changed);
    EXPECT_TRUE(changed);
    // B and A have exchanged 0 and 2, while C keeps 1. The selection stays on A, as priority and
    // selection are independent.
    EXPECT_EQ(Cameras(setup), "A:2s B:0 C:1 ");
}

TEST(VornHardwareConfiguration, SelectFirstAvailableCameraLeavesAnAvailableSelection)
{
    ZCameraSetup setup;
    bool changed = false;
    Connected({"A", "B"}, "A").UpdateCameraSetup(setup, &changed);
    // Marks A as gone directly in the set-up, because UpdateCameraSetup could move the selection
    // itself.
    setup.GetCameraSpecificSettingsByIndex(0)->SetIsAvailable(false);
    changed = false;
    VornHardwareConfiguration::SelectFirstAvailableCamera(setup, &changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(Cameras(setup), "A:0u B:1s ");
    // Reset by hand, since SelectFirstAvailableCamera sets the flag but never clears it.
    changed = false;
    VornHardwareConfiguration::SelectFirstAvailableCamera(setup, &changed);
    EXPECT_FALSE(changed);

    // A set-up without cameras must be accepted too, with nothing selected and no change reported.
    ZCameraSetup empty;
    VornHardwareConfiguration::SelectFirstAvailableCamera(empty, &changed);
    EXPECT_FALSE(changed);
}

}  // namespace

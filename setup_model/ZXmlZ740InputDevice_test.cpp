// The camera-network device and its camera descriptions: settings text,
// temperature table, embedded settings archive and the refusals. Expected
// texts are written by hand from the layouts the controller service reads.

#include "setup_model/ZXmlZ740InputDevice.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "archive/ZArchive.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/TempFolder.h"
#include "settings/ZCameraTemperatureTestSettings.h"
#include "settings/ZControllerInterfaceSettings.h"
#include "settings/ZZ740CameraSettings.h"
#include "settings/ZZ740CycleSettings.h"
#include "setup_model/ZXmlInitialisation.h"

// Board settings whose archive form cannot be written: a tag name with blanks.
class UnwritableBoardSettings : public ZControllerInterfaceSettings {
    VORN_DECLARE_CLASS(UnwritableBoardSettings)
public:
    // The archive's refusal is returned unchanged, so it travels up from the settings holding this
    // object to the creation of the camera.
    int WriteObject(ZArchive& archive) override { return archive.WriteObject("not a tag", uint32_t{1}); }
};
VORN_DEFINE_CLASS(UnwritableBoardSettings, ZControllerInterfaceSettings, 14980)

namespace {

// No line feed follows the last element: the filter block or the caching switch comes directly
// behind it. The values are the ones PlainDevice passes, so the two have to change together.
constexpr char kNoCameraSettings[] =
    "<TargetPlatform>2.7</TargetPlatform>\n<BufferSize>500</BufferSize>\n<AlarmRefreshPeriod>400</AlarmRefreshPeriod>";

// Filtering and caching are off, so none of the zeros passed at the end shows in the settings
// text.
std::unique_ptr<ZXmlZ740InputDevice> PlainDevice()
{
    return std::make_unique<ZXmlZ740InputDevice>("Z-Network driver", "2.7", 500, 400, false, false, 0, 0, 0, 0, 0, 0);
}

// The period is in microseconds: 20000 is a cycle of 20 ms. The temperature table divides its
// intervals by the whole milliseconds in this value.
ZZ740CycleSettings Cycle(uint32_t cyclePeriod)
{
    ZZ740CycleSettings cycle;
    cycle.SetCyclePeriod(cyclePeriod);
    cycle.SetPulsesToSendToStroberPort(0, 5);
    cycle.SetPulsesToSendToStroberPort(1, 3);
    return cycle;
}

ZZ740CameraSettings Camera()
{
    ZZ740CameraSettings camera;
    camera.SetTemperatureCompensation(1);
    camera.SetDigitalIO(1 + 4);
    return camera;
}

// Adds a camera with default temperature limits.
int AddCamera(ZXmlZ740InputDevice& device, const std::string& identity, const ZZ740CycleSettings& cycle)
{
    // The name holds an ampersand and the parameters a less-than sign. Element content cannot
    // carry either as it stands, so a camera added here also exercises the escaping.
    return device.AddCamera(identity, "Left & right", cycle, Camera(), ZCameraTemperatureTestSettings(),
                            {20.5, 21, 22}, "k1=0.25 k2<0");
}

TEST(ZXmlZ740InputDevice, WritesASetupWithOneCameraAsExpected)
{
    const std::string expected = ReadWholeFile(std::string(VORN_TESTDATA_DIR) + "/" + "camera_setup.xml");
    ASSERT_FALSE(expected.empty());
    // Both switches are on, so the caching element and the filter block are both written. The last
    // two values need an exponent in the "%g" form: 1e-7 becomes "1e-07" and 1234567 becomes
    // "1.23457e+06".
    ZXmlZ740InputDevice device("Z-Network driver", "2.7", 500, 400, true, true, 100, 150.5, 40, 0.25, 1e-7, 1234567);
    // The flags and the camera must be set before AddDevice: the group keeps a clone, so later
    // changes to this device would not reach the document.
    device.SetCritical(true);
    device.SetMaster(true);
    ASSERT_EQ(AddCamera(device, "C0815", Cycle(20000)), 0);
    ZXmlInitialisation root("Vorn", 2600, "3.1.0.0", "", 0, kSetupNamespaceUri);
    ASSERT_TRUE(root.GetInputDeviceGroup()->AddDevice(device));
    EXPECT_EQ(root.WriteXml(), expected);

    // The camera pastes the archive's text with its CR LF line ends; only the
    // root drops the CRs.
    const std::string camera = device.GetCamera(0)->WriteXml();
    EXPECT_NE(camera.find("<CameraSettingsArchive><ZArchiveXML version=\"2.0\">\r\n<CycleSettings "),
              std::string::npos);
    EXPECT_TRUE(camera.ends_with("</ZArchiveXML>\r\n</CameraSettingsArchive>\n</Camera>"));
    // Writing a second time gives the same text, because the archive was made once when the camera
    // was added and writing only reads it.
    EXPECT_EQ(device.GetCamera(0)->WriteXml(), camera);
}

TEST(ZXmlZ740InputDevice, WritesTheNetworkSettingsInTheirFixedLayout)
{
    auto plain = PlainDevice();
    EXPECT_EQ(plain->GetSettings(), kNoCameraSettings);
    // The constructor's id serves twice, as the id attribute and as the Identity element. Unlike a
    // camera's text, the device's text ends with a line feed.
    EXPECT_EQ(plain->WriteXml(), std::string("<InputDevice id=\"Z-Network driver\">\n<Identity>Z-Network driver"
                                             "</Identity>\n<Settings>\n") +
                                     kNoCameraSettings + "\n</Settings>\n</InputDevice>\n");

    // "%31g" is a width: 100 stands behind 28 blanks, every value likewise.
    const ZXmlZ740InputDevice filtered("Net", "2.7 <beta>", 1, 2, false, true, 100, -0.5, 1e21, 0, 33.3333333, 7);
    // Each number fills 31 characters: "-0.5" has 4 and gets 27 blanks, "1e+21" has 5 and gets 26.
    // 33.3333333 is cut to six significant digits, which leaves 7 characters behind 24 blanks.
    EXPECT_EQ(filtered.GetSettings(),
              "<TargetPlatform>2.7 &lt;beta&gt;</TargetPlatform>\n<BufferSize>1</BufferSize>\n"
              "<AlarmRefreshPeriod>2</AlarmRefreshPeriod><Filtering><Passband_Hz>" +
                  std::string(28, ' ') + "100</Passband_Hz><Stopband_Hz>" + std::string(27, ' ') +
                  "-0.5</Stopband_Hz><Attenuation_dB>" + std::string(26, ' ') +
                  "1e+21</Attenuation_dB><MonitoringRetention>" + std::string(30, ' ') +
                  "0</MonitoringRetention><MonitoringWarningLevel>" + std::string(24, ' ') +
                  "33.3333</MonitoringWarningLevel><MonitoringCutoffLevel>" + std::string(30, ' ') +
                  "7</MonitoringCutoffLevel></Filtering>");

    // The passband of 100 is passed with filtering off and must leave no trace in the text.
    const ZXmlZ740InputDevice caching("Net", "2.7", 500, 400, true, false, 100, 0, 0, 0, 0, 0);
    EXPECT_EQ(caching.GetSettings(), std::string(kNoCameraSettings) + "<EnableInitialisationCaching/>");
}

TEST(ZXmlZ740InputDevice, UnwatchedLensesGetWideLimitsAndNoStabilityWindow)
{
    ZCameraTemperatureTestSettings ctt;
    // With monitoring off, the last three columns get the limits -273 and 1000 and a 0 in the
    // sixth row. The interval and the stability limit set below are still written there, in the
    // fifth and seventh rows.
    ctt.m_cameraTemperatureMonitingActive = false;
    ctt.m_cameraTemperatureMonitorInterval = 2500;
    ctt.m_cameraTemperatureStabilityLimit = 0.75;
    ctt.m_cameraCcdTemperatureWarningMin = 1.5;
    // 1999 us is one whole millisecond of cycle: the interval counts 2500 cycles.
    auto device = PlainDevice();
    // The reference lens temperatures 20, 21 and 22 appear nowhere in the expected table, since
    // the wide limits stand in the lens columns.
    ASSERT_EQ(device->AddCamera("C1", "N", Cycle(1999), Camera(), ctt, {20, 21, 22}, ""), 0);
    const std::string text = device->GetCamera(0)->WriteXml();
    // Rows end with a semicolon and a line feed, and each row after the first starts with a blank.
    // The numbers have six significant digits, so limits at the ends of the 32-bit range read as
    // 2.14748e+09 with either sign.
    EXPECT_NE(text.find("<TemperatureMonitoring>"
                        "[1.5, 1.5, 1.5, -2.14748e+09, -2.14748e+09, -273, -273, -273;\n"
                        " 60, 60, 60, 2.14748e+09, 2.14748e+09, 1000, 1000, 1000;\n"
                        " -10, -10, -10, -2.14748e+09, -2.14748e+09, -2.14748e+09, -2.14748e+09, -2.14748e+09;\n"
                        " 70, 70, 70, 2.14748e+09, 2.14748e+09, 2.14748e+09, 2.14748e+09, 2.14748e+09;\n"
                        " 0, 0, 0, 0, 0, 2500, 2500, 2500;\n"
                        " 0, 0, 0, 0, 0, 0, 0, 0;\n"
                        " 0, 0, 0, 0, 0, 0.75, 0.75, 0.75]</TemperatureMonitoring>\n"),
              std::string::npos)
        << text;
}

TEST(ZXmlZ740InputDevice, RefusesASecondCameraWithTheSameIdentity)
{
    auto device = PlainDevice();
    ASSERT_EQ(AddCamera(*device, "C1", Cycle(20000)), 0);
    ASSERT_EQ(AddCamera(*device, "c1", Cycle(20000)), 0);   // compared exactly
    // This copy of the text is compared again after the refusal, to show that a refused camera
    // leaves nothing behind.
    const std::string settings = device->GetSettings();
    EXPECT_NE(settings.find("</Camera>\n<Camera>\n<Identity>c1</Identity>"), std::string::npos);

    // The cycle period differs from the first camera's, yet the camera is refused: the identity
    // alone decides.
    EXPECT_EQ(AddCamera(*device, "C1", Cycle(30000)), ZXMLZ740INPUTDEVICE_ADDCAMERA_CAMERAEXCISTSALREADY);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), 1223600);
    // The root text keeps its placeholder, so the search is for the literal ${cameraSerial} and
    // not for "C1".
    EXPECT_NE(GetThreadErrorHandler()->GetRootErrorText().find("The camera ${cameraSerial} is already added."),
              std::string::npos);
    EXPECT_EQ(device->GetNumberOfCameras(), 2u);
    EXPECT_EQ(device->GetSettings(), settings);
    EXPECT_EQ(device->GetCamera(1)->GetIdentity(), "c1");
    // Two cameras are held, so 2 is the first index out of range and gives null.
    EXPECT_EQ(device->GetCamera(2), nullptr);
}

// A cycle of less than a millisecond would divide the monitoring intervals by
// 0; such a camera is refused and the device stays as it was.
TEST(ZXmlZ740InputDevice, RefusesACyclePeriodBelowOneMillisecond)
{
    // 999 is the largest period refused and 1000 the smallest accepted, the first that holds one
    // whole millisecond.
    const struct {
        uint32_t cyclePeriod;
        int status;
    } cases[] = {{0, 1223601}, {999, 1223601}, {1000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cyclePeriod);
        // A fresh device for each case keeps the repeated identity "C1" from being refused as a
        // duplicate.
        auto device = PlainDevice();
        EXPECT_EQ(AddCamera(*device, "C1", Cycle(c.cyclePeriod)), c.status);
        if (c.status == 0) {
            // 1000 us is one millisecond of cycle, so the default interval of 1000 is divided by 1
            // and stays 1000. Monitoring is on here, which puts 180 in the row that holds 0 when
            // it is off.
            EXPECT_NE(device->GetSettings().find(" 0, 0, 0, 0, 0, 1000, 1000, 1000;\n 0, 0, 0, 0, 0, 180, 180, 180;"),
                      std::string::npos);
            continue;
        }
        EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), c.status);
        EXPECT_NE(GetThreadErrorHandler()->GetRootErrorText().find("is shorter than 1000 us"), std::string::npos);
        EXPECT_EQ(device->GetNumberOfCameras(), 0u);
        EXPECT_EQ(device->GetSettings(), kNoCameraSettings);
    }
}

// Settings that cannot be archived refuse the camera instead of leaving its
// archive block empty.
TEST(ZXmlZ740InputDevice, RefusesACameraWhoseSettingsCannotBeArchived)
{
    RegisterClass<UnwritableBoardSettings>();
    ZZ740CycleSettings cycle = Cycle(20000);
    // The cycle settings take over the board object. The rest of the cycle is ordinary, so the
    // refusal can only come from the board's part of the archive.
    cycle.SetControllerInterfaceSettings(std::make_unique<UnwritableBoardSettings>());
    auto device = PlainDevice();
    EXPECT_EQ(AddCamera(*device, "C1", cycle), ZXMLZ740INPUTDEVICE_ADDCAMERA_SETTINGSARCHIVEFAILED);
    const std::string codes = GetThreadErrorHandler()->GetErrorCodeList();
    // The list runs from the cause outwards: the archive's 1144 stands first and the camera's
    // 1223602 last, which is also the status AddCamera returned.
    EXPECT_TRUE(codes.starts_with("1144:")) << codes;
    EXPECT_TRUE(codes.ends_with(":1223602")) << codes;
    EXPECT_EQ(device->GetNumberOfCameras(), 0u);
    EXPECT_EQ(device->GetSettings(), kNoCameraSettings);
}

// The archive is built in memory: a working folder that cannot take a file
// changes nothing, and nothing is left in it.
TEST(ZXmlZ740InputDevice, ArchivesTheSettingsWithoutTheWorkingFolder)
{
    // The working folder belongs to the whole process, so it is kept here to be put back for the
    // tests that follow.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::string text;
    {
        TempFolder folder;
        const std::string gone = folder / "gone";
        ASSERT_TRUE(std::filesystem::create_directory(gone));
        // The process enters the folder first and the folder is removed afterwards. From then on
        // no file can be created under a relative path.
        ASSERT_EQ(::chdir(gone.c_str()), 0);
        std::filesystem::remove(gone);
        auto device = PlainDevice();
        const int status = AddCamera(*device, "C1", Cycle(20000));
        // The folder is restored before the status is checked, because a failing ASSERT returns at
        // once and would leave later tests in a removed folder.
        std::filesystem::current_path(previous);
        ASSERT_EQ(status, 0);
        text = device->GetCamera(0)->WriteXml();
        // The parent folder must be empty too, so the archive was not diverted to a file beside
        // the removed folder.
        EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
    }
    EXPECT_NE(text.find("<CyclePeriod>20000</CyclePeriod>\r\n"), std::string::npos);
    EXPECT_NE(text.find("</SensorSettings2>\r\n</SensorSettings>\r\n</CameraSettings>\r\n</ZArchiveXML>\r\n"),
              std::string::npos);
}

TEST(ZXmlZ740InputDevice, CloneWritesTheSameTextAfterItsSourceIsGone)
{
    // The six filter values all differ and both switches are on, so a member lost or swapped in
    // copying changes the text compared below.
    auto device = std::make_unique<ZXmlZ740InputDevice>("Net", "2.7", 500, 400, true, true, 1, 2, 3, 4, 5, 6);
    device->SetCritical(true);
    ASSERT_EQ(AddCamera(*device, "C1", Cycle(20000)), 0);
    ASSERT_EQ(AddCamera(*device, "C2", Cycle(66666)), 0);
    const std::string text = device->WriteXml();
    std::unique_ptr<ZXmlZ740InputDevice> clone = CloneAs(*device);
    // The source is destroyed before the clone is used, so a clone that still pointed at the
    // source's cameras could not pass unnoticed as a full copy.
    device.reset();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->WriteXml(), text);
    EXPECT_EQ(clone->GetNumberOfCameras(), 2u);
    // The clone checks new identities against its own copies of the cameras, so "C2" is refused
    // there as well.
    EXPECT_EQ(AddCamera(*clone, "C2", Cycle(20000)), ZXMLZ740INPUTDEVICE_ADDCAMERA_CAMERAEXCISTSALREADY);
}

}  // namespace

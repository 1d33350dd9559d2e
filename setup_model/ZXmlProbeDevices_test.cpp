/*
 * Tests the probe devices through the XML they produce: the exact text of one description, the
 * joining of several, the refusal of a repeated serial and the independence of a clone. The
 * expected strings fix element order and line feeds, so a change to either in the writers has to
 * be matched here.
 */
#include "setup_model/ZXmlProbeDevices.h"

#include <memory>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"

namespace {

// Mixes negative, fractional and seven-digit values so that the number format shows: 1234567 has
// more than six significant digits and is expected as 1.23457e+06.
FltMatrix Limits()
{
    FltMatrix limits(2, 3);
    limits(0, 0) = -273;
    limits(0, 1) = 1000;
    limits(0, 2) = 0;
    limits(1, 0) = 0.5;
    limits(1, 1) = 2;
    limits(1, 2) = 1234567;
    return limits;
}

TEST(ZXmlProbeFeedbackDevice, WritesADescriptionWithHalfTheLifetickTimeout)
{
    ZXmlProbeFeedbackDevice device("ProbeFb");
    // The brackets in the serial check the escaping, and the odd time-out checks the rounding:
    // 1001 / 2 gives 500.
    EXPECT_EQ(device.AddProbe("A<12>", 12, 50, 800, 300, 1000, 2, Limits(), 5000, 1001), 0);
    EXPECT_EQ(device.GetSettings(),
              "<Probe>\n"
              "<Identity>A&lt;12&gt;</Identity>\n"
              "<Tip>12</Tip>\n"
              "<BeeperVolume>50</BeeperVolume>\n"
              "<LongButtonPressDelay>800</LongButtonPressDelay>\n"
              "<ThreeColouredLedHoldTime>300</ThreeColouredLedHoldTime>\n"
              "<ErrorRefreshPeriod>1000</ErrorRefreshPeriod>\n"
              "<TemperatureChangeThreshold>2</TemperatureChangeThreshold>\n"
              "<TemperatureMonitoring>\n"
              "<Parameters>[-273, 1000, 0;\n 0.5, 2, 1.23457e+06]</Parameters>\n"
              "<AlarmRefreshPeriod>5000</AlarmRefreshPeriod>\n"
              "</TemperatureMonitoring>\n"
              "<TimeToAskLifetickFromPylo_ms>500</TimeToAskLifetickFromPylo_ms>\n"
              "<LifetickTimeout_ms>1001</LifetickTimeout_ms>\n"
              "</Probe>");
}

TEST(ZXmlProbeFeedbackDevice, JoinsDescriptionsAndRefusesASecondSerial)
{
    ZXmlProbeFeedbackDevice device("ProbeFb");
    EXPECT_EQ(device.WriteXml(),
              "<FeedbackDevice id=\"ProbeFb\">\n<Identity>Probe feedback driver</Identity>\n<Settings/>\n"
              "</FeedbackDevice>\n");
    ASSERT_EQ(device.AddProbe("A1", 1, 0, 0, 0, 0, 0, FltMatrix(), 0, 0), 0);
    // A time-out of 3 yields an asking interval of 1, while the first probe's 0 yields 0, so the
    // search for 1 below can match only this probe.
    ASSERT_EQ(device.AddProbe("B2", 2, 0, 0, 0, 0, 0, FltMatrix(), 0, 3), 0);
    const std::string settings = device.GetSettings();
    EXPECT_NE(settings.find("<Parameters>[]</Parameters>"), std::string::npos);
    EXPECT_NE(settings.find("</Probe><Probe>\n<Identity>B2</Identity>"), std::string::npos);
    EXPECT_NE(settings.find("<TimeToAskLifetickFromPylo_ms>1</TimeToAskLifetickFromPylo_ms>"), std::string::npos);

    // Every other argument differs from the first A1, which shows that the serial alone decides.
    EXPECT_EQ(device.AddProbe("A1", 9, 9, 9, 9, 9, 9, Limits(), 9, 9), ZXMLPROBEFEEDBACKDEVICE_ADDPROBE);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), 1223700);
    // The text is expected with its placeholder still in it, not with the serial filled in.
    EXPECT_NE(GetThreadErrorHandler()->GetRootErrorText().find("The probe ${serial} is already added."),
              std::string::npos);
    // The refused call must leave the earlier text unchanged, not merely the count.
    EXPECT_EQ(device.GetSettings(), settings);
    EXPECT_EQ(device.GetNumberOfProbes(), 2u);
    EXPECT_EQ(device.GetProbe(1)->GetIdentity(), "B2");
    EXPECT_EQ(device.GetProbe(2), nullptr);
}

TEST(ZXmlProbeFeedbackDevice, CloneOutlivesItsSource)
{
    auto device = std::make_unique<ZXmlProbeFeedbackDevice>("ProbeFb");
    ASSERT_EQ(device->AddProbe("A1", 12, 50, 800, 300, 1000, 2, Limits(), 5000, 1001), 0);
    const std::string text = device->WriteXml();
    std::unique_ptr<ZXmlProbeFeedbackDevice> clone = CloneAs(*device);
    // The source is destroyed before the clone is used, so a clone that shared its probes or text
    // would fail here.
    device.reset();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->WriteXml(), text);
    // Matching text alone would not prove that the descriptions were copied; the refusal does,
    // because it searches the clone's own probes.
    EXPECT_EQ(clone->AddProbe("A1", 0, 0, 0, 0, 0, 0, FltMatrix(), 0, 0), ZXMLPROBEFEEDBACKDEVICE_ADDPROBE);

    const ZXmlProbeControlDevice control("ProbeCtl");
    EXPECT_EQ(control.WriteXml(),
              "<ControlDevice id=\"ProbeCtl\">\n<Identity>Probe control driver</Identity>\n<Settings/>\n"
              "</ControlDevice>\n");
    EXPECT_EQ(control.Clone()->WriteXml(), control.WriteXml());
}

}  // namespace

// Every whole number of a set-up is written "%d": the controller service reads
// them as signed 32 bits, so unsigned settings of 2^31 and more come out
// negative, as they always have.

#include <cstdint>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "math/FltMatrix.h"
#include "setup_model/ZXmlFileOutputDevice.h"
#include "setup_model/ZXmlProbeDevices.h"
#include "setup_model/ZXmlPyloDevices.h"
#include "setup_model/ZXmlStaticTCPDevices.h"
#include "setup_model/ZXmlZ740InputDevice.h"

namespace {

ZXmlFileOutputDevice FileDevice(uint32_t bufferSize, uint32_t blockSize, uint32_t checkPeriod)
{
    return ZXmlFileOutputDevice("F", "out", 1, false, bufferSize, blockSize, false, 90.0f, false, checkPeriod);
}

// The threshold belongs to a channel, so the device is given one before its settings are read.
std::string FileChannelThreshold(uint32_t threshold)
{
    ZXmlFileOutputDevice device = FileDevice(1, 1, 1);
    device.AddChannel("c", 1, 0, true, false, false, false, "", "", "", "", 1, threshold, 0.0);
    return device.GetSettings();
}

std::string ProbeText(uint32_t tip, uint32_t beeperVolume, uint32_t lifetickTimeout)
{
    ZXmlProbeFeedbackDevice device("P");
    // A failed AddProbe is reported with EXPECT_EQ because the fatal ASSERT forms need a function
    // that returns void.
    EXPECT_EQ(device.AddProbe("A1", tip, beeperVolume, 1, 1, 1, 1, FltMatrix(1, 1), 1, lifetickTimeout), 0);
    return device.GetSettings();
}

// The group is written by itself, without a Pylo device around it, since both numbers sit in its
// own text.
std::string PyloChannelGroupText(uint32_t cyclePeriod, uint32_t channelNumber)
{
    ZXmlPyloOutputChannelGroup group(cyclePeriod);
    group.AddChannel(channelNumber, 1);
    std::string out;
    group.AppendXml(out);
    return out;
}

std::string Z740Text(uint32_t bufferSize, uint32_t alarmRefreshPeriod)
{
    return ZXmlZ740InputDevice("Z", "2.7", bufferSize, alarmRefreshPeriod, false, false, 0, 0, 0, 0, 0, 0)
        .GetSettings();
}

// One setting under test: write puts the given value into that setting and returns the text, tag
// names the element that must hold it.
struct NumberCase {
    const char* name;
    std::function<std::string(uint32_t)> write;
    const char* tag;
};

TEST(SetupNumbers, WritesUnsignedSettingsAsSigned32BitNumbers)
{
    // The other settings a lambda fills in are 0 or 1, so none of the test values can come from a
    // neighbour: were BufferSize and BlockSize swapped, the tag would hold 1 and the search would
    // fail.
    const NumberCase cases[] = {
        {"FileBufferSize", [](uint32_t v) { return FileDevice(v, 1, 1).GetSettings(); }, "BufferSize"},
        {"FileBlockSize", [](uint32_t v) { return FileDevice(1, v, 1).GetSettings(); }, "BlockSize"},
        {"FileCheckDiskSpacePeriod", [](uint32_t v) { return FileDevice(1, 1, v).GetSettings(); },
         "CheckDiskSpacePeriodMs"},
        {"FileChannelThreshold", FileChannelThreshold, "InvalidStatusThreshold"},
        {"PyloBufferSize", [](uint32_t v) { return ZXmlPyloOutputDevice("P", 0, v, 0).GetSettings(); },
         "BufferSize"},
        {"PyloDiagnosticBlockSize", [](uint32_t v) { return ZXmlPyloOutputDevice("P", 0, 1, v).GetSettings(); },
         "DiagnosticBlockSize"},
        {"PyloCyclePeriod", [](uint32_t v) { return PyloChannelGroupText(v, 0); }, "CyclePeriod"},
        {"PyloChannelNumber", [](uint32_t v) { return PyloChannelGroupText(0, v); }, "Number"},
        {"Z740BufferSize", [](uint32_t v) { return Z740Text(v, 1); }, "BufferSize"},
        {"Z740AlarmRefreshPeriod", [](uint32_t v) { return Z740Text(1, v); }, "AlarmRefreshPeriod"},
        {"ProbeTip", [](uint32_t v) { return ProbeText(v, 1, 1); }, "Tip"},
        {"ProbeBeeperVolume", [](uint32_t v) { return ProbeText(1, v, 1); }, "BeeperVolume"},
        {"ProbeLifetickTimeout", [](uint32_t v) { return ProbeText(1, 1, v); }, "LifetickTimeout_ms"},
        {"StaticTcpBufferSize", [](uint32_t v) { return ZXmlStaticTCPOutputDevice("T", v, 0).GetSettings(); },
         "BufferSize"},
    };
    // The first two lie above the signed range and lose 2^32: 2147483648 - 4294967296 =
    // -2147483648 and 4294967295 - 4294967296 = -1. The third, 2^31 - 1, is the largest value that
    // stays positive.
    const struct {
        uint32_t value;
        const char* text;
    } values[] = {{2147483648u, "-2147483648"}, {4294967295u, "-1"}, {2147483647u, "2147483647"}};
    for (const NumberCase& c : cases) {
        for (const auto& v : values) {
            SCOPED_TRACE(std::string(c.name) + " " + v.text);
            // Both tags are part of the search text, so a number with further digits before or
            // after it does not match.
            const std::string element = std::string("<") + c.tag + ">" + v.text + "</" + c.tag + ">";
            const std::string text = c.write(v.value);
            EXPECT_NE(text.find(element), std::string::npos) << text;
        }
    }
}

// The timeout must be halved before it is turned into a signed number: the other way round,
// 4294967295 would become -1 and then 0, and 2147483648 would end as -1073741824.
TEST(SetupNumbers, AsksForTheLifetickAfterHalfTheTimeoutCountedUnsigned)
{
    // Half of 4294967295 is 2147483647; half of 2147483648 is 1073741824.
    EXPECT_NE(ProbeText(1, 1, 4294967295u).find("<TimeToAskLifetickFromPylo_ms>2147483647<"), std::string::npos);
    EXPECT_NE(ProbeText(1, 1, 2147483648u).find("<TimeToAskLifetickFromPylo_ms>1073741824<"), std::string::npos);
}

}  // namespace

// Building and writing the devices and channels of a set-up: 8 devices in the
// four device groups and n channels in one input and one output channel
// group, beside concatenating the same final text directly from the same
// field values in the same run. A second pair shows that the cost grows
// linearly: one set-up of 2000 channels beside four of 500.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/BenchAllocations.h"
#include "bench/BenchRatio.h"
#include "setup_model/ZXmlChannelGroup.h"
#include "setup_model/ZXmlConsoleDevices.h"
#include "setup_model/ZXmlDeviceGroup.h"
#include "setup_model/ZXmlFileOutputDevice.h"

namespace {

struct Fields {
    explicit Fields(int channels)
    {
        for (int i = 0; i < channels; ++i) ids.push_back("Camera1Led" + std::to_string(i));
        for (int i = 0; i < channels; ++i) sources.push_back("Pose" + std::to_string(i));
    }
    std::vector<std::string> ids;
    std::vector<std::string> sources;
};

std::string BuildAndWrite(const Fields& fields)
{
    ZXmlInputDeviceGroup inputs;
    ZXmlOutputDeviceGroup outputs;
    ZXmlControlDeviceGroup controls;
    ZXmlFeedbackDeviceGroup feedbacks;
    inputs.AddDevice(ZXmlInputDevice("Cams", "Z-Network driver", "", "", false, true, true));
    outputs.AddDevice(ZXmlOutputDevice("Pylo", "Pylo output driver", "", "", false, false));
    outputs.AddDevice(ZXmlFileOutputDevice("Log", "DebugOut", 2, false, 0, 50, true, 101.0f, false, 1000));
    controls.AddDevice(ZXmlConsoleControlDevice("Console"));
    controls.AddDevice(ZXmlControlDevice("Probe", "Probe control driver", "", "", false, false));
    feedbacks.AddDevice(ZXmlConsoleFeedbackDevice("ConsoleFb"));
    feedbacks.AddDevice(ZXmlFeedbackDevice("ProbeFb", "Probe feedback driver", "", "", false, false));
    feedbacks.AddDevice(ZXmlFeedbackDevice("PyloFb", "Pylo feedback driver", "", "", false, false));
    const int half = static_cast<int>(fields.ids.size()) / 2;
    ZXmlInputChannelGroup input("");
    for (int i = 0; i < half; ++i) input.AddChannel("Cams", i, fields.ids[i]);
    ZXmlOutputChannelGroup output("");
    for (int i = half; i < static_cast<int>(fields.ids.size()); ++i)
        output.AddChannel("Pylo", i - half, fields.ids[i], fields.sources[i]);

    std::string text;
    inputs.AppendXml(text);
    outputs.AppendXml(text);
    controls.AppendXml(text);
    feedbacks.AppendXml(text);
    input.AppendXml(text);
    output.AppendXml(text);
    return text;
}

// The same text written straight from the field values: the devices' texts
// are fixed, the channels concatenated one by one.
std::string Concatenate(const std::string& deviceText, const Fields& fields)
{
    std::string text = deviceText;
    const int half = static_cast<int>(fields.ids.size()) / 2;
    text += "<InputChannelGroup>\n";
    for (int i = 0; i < half; ++i) {
        text += "<InputChannel device=\"Cams\" nr=\"";
        text += std::to_string(i);
        text += "\" id=\"";
        text += fields.ids[i];
        text += "\"/>\n";
    }
    text += "</InputChannelGroup>\n<OutputChannelGroup>\n";
    for (int i = half; i < static_cast<int>(fields.ids.size()); ++i) {
        text += "<OutputChannel device=\"Pylo\" nr=\"";
        text += std::to_string(i - half);
        text += "\" id=\"";
        text += fields.ids[i];
        text += "\">\n<Source ref=\"";
        text += fields.sources[i];
        text += "\"/>\n</OutputChannel>\n";
    }
    text += "</OutputChannelGroup>\n";
    return text;
}

std::string DeviceText(const Fields& fields)
{
    const std::string whole = BuildAndWrite(fields);
    return whole.substr(0, whole.find("<InputChannelGroup>"));
}

void BM_SetupWrite_Anchor(benchmark::State& state)
{
    const Fields fields(static_cast<int>(state.range(0)));
    const std::string devices = DeviceText(fields);
    if (Concatenate(devices, fields) != BuildAndWrite(fields)) return state.SkipWithError("texts differ");
    for (auto _ : state) benchmark::DoNotOptimize(Concatenate(devices, fields));
}

void BM_SetupWrite_Ours(benchmark::State& state)
{
    const Fields fields(static_cast<int>(state.range(0)));
    const long before = vornbench::AllocationCount();
    benchmark::DoNotOptimize(BuildAndWrite(fields));
    vornbench::ReportFigure("SetupWrite/" + std::to_string(state.range(0)) + "/allocations_per_channel",
                            double(vornbench::AllocationCount() - before) / double(state.range(0)), "<=", 6);
    for (auto _ : state) benchmark::DoNotOptimize(BuildAndWrite(fields));
}

// Four set-ups of 500 channels against one of 2000.
void BM_SetupGrowth_Anchor(benchmark::State& state)
{
    const Fields fields(500);
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i) benchmark::DoNotOptimize(BuildAndWrite(fields));
    }
}

void BM_SetupGrowth_Ours(benchmark::State& state)
{
    const Fields fields(2000);
    for (auto _ : state) benchmark::DoNotOptimize(BuildAndWrite(fields));
}

}  // namespace

BENCHMARK(BM_SetupWrite_Anchor)->Arg(500)->Arg(2000);
BENCHMARK(BM_SetupWrite_Ours)->Arg(500)->Arg(2000);
BENCHMARK(BM_SetupGrowth_Anchor);
BENCHMARK(BM_SetupGrowth_Ours);
VORN_RATIO_TARGET(SetupWrite, "<=", 5);
VORN_RATIO_TARGET(SetupGrowth, "<=", 1.3);

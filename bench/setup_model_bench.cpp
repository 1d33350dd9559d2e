// Building and writing the devices and channels of a set-up: 8 devices in the
// four device groups and n channels in one input and one output channel
// group, beside building plain records of the same set-up (with an index of
// the channels by id) and concatenating the same final text from them, in
// the same run. A second pair shows that the cost grows
// linearly: one set-up of 2000 channels beside four of 500.

#include <malloc.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/BenchAllocations.h"
#include "bench/BenchRatio.h"
#include "setup_model/ZXmlChannelGroup.h"
#include "setup_model/ZXmlConsoleDevices.h"
#include "setup_model/ZXmlDeviceGroup.h"
#include "setup_model/ZXmlFileOutputDevice.h"

namespace {

// Glibc's malloc by default gives the top of the heap back to the system as
// soon as a large free leaves enough of it unused, and serves large blocks
// (the text of a big set-up) by mmap. Each iteration then faults its pages in
// again, and a 2000-channel run measured mostly page faults. With both
// thresholds raised (which also stops their adjusting themselves) freed
// memory stays in the arena, so both sides of every pair measure their work
// on a settled allocator. Called at the start of each benchmark; idempotent.
void SettleAllocator()
{
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

struct Fields {
    explicit Fields(int channels)
    {
        for (int i = 0; i < channels; ++i) ids.push_back("Camera1Led" + std::to_string(i));
        for (int i = 0; i < channels; ++i) sources.push_back("Pose" + std::to_string(i));
    }
    std::vector<std::string> ids;
    std::vector<std::string> sources;
};

// The set-up's 8 devices in its four device groups.
struct DeviceGroups {
    DeviceGroups()
    {
        inputs.AddDevice(ZXmlInputDevice("Cams", "Z-Network driver", "", "", false, true, true));
        outputs.AddDevice(ZXmlOutputDevice("Pylo", "Pylo output driver", "", "", false, false));
        outputs.AddDevice(ZXmlFileOutputDevice("Log", "DebugOut", 2, false, 0, 50, true, 101.0f, false, 1000));
        controls.AddDevice(ZXmlConsoleControlDevice("Console"));
        controls.AddDevice(ZXmlControlDevice("Probe", "Probe control driver", "", "", false, false));
        feedbacks.AddDevice(ZXmlConsoleFeedbackDevice("ConsoleFb"));
        feedbacks.AddDevice(ZXmlFeedbackDevice("ProbeFb", "Probe feedback driver", "", "", false, false));
        feedbacks.AddDevice(ZXmlFeedbackDevice("PyloFb", "Pylo feedback driver", "", "", false, false));
    }
    ZXmlInputDeviceGroup inputs;
    ZXmlOutputDeviceGroup outputs;
    ZXmlControlDeviceGroup controls;
    ZXmlFeedbackDeviceGroup feedbacks;
};

std::string BuildAndWrite(const Fields& fields)
{
    const DeviceGroups devices;
    const int half = static_cast<int>(fields.ids.size()) / 2;
    ZXmlInputChannelGroup input("");
    for (int i = 0; i < half; ++i) input.AddChannel("Cams", i, fields.ids[i]);
    ZXmlOutputChannelGroup output("");
    for (int i = half; i < static_cast<int>(fields.ids.size()); ++i)
        output.AddChannel("Pylo", i - half, fields.ids[i], fields.sources[i]);

    std::string text;
    devices.inputs.AppendXml(text);
    devices.outputs.AppendXml(text);
    devices.controls.AppendXml(text);
    devices.feedbacks.AppendXml(text);
    input.AppendXml(text);
    output.AppendXml(text);
    return text;
}

// The anchor's own structures for the same set-up: plain records, built anew
// each time as ours are. A device record holds its finished text (eight
// devices of fixed fields; their writing is not what grows with a set-up), a
// channel record its fields; like our groups, the channels are indexed by id
// so that a repeated id is found, not added twice.
struct PlainChannel {
    std::string device;
    int number;
    std::string id;
    std::string source;
};

struct PlainSetup {
    std::vector<std::string> devices;
    std::vector<PlainChannel> inputs;
    std::vector<PlainChannel> outputs;
    std::unordered_map<std::string_view, size_t> inputIndex;
    std::unordered_map<std::string_view, size_t> outputIndex;
};

void AddPlainChannel(std::vector<PlainChannel>& channels, std::unordered_map<std::string_view, size_t>& index,
                     PlainChannel channel)
{
    if (index.contains(channel.id)) return;
    channels.push_back(std::move(channel));
    // The strings stay where they are while the vector grows (reserved below).
    index.emplace(channels.back().id, channels.size() - 1);
}

// The texts of the four device groups, as our writers make them (computed once).
std::vector<std::string> DeviceGroupTexts()
{
    const DeviceGroups devices;
    std::vector<std::string> texts(4);
    devices.inputs.AppendXml(texts[0]);
    devices.outputs.AppendXml(texts[1]);
    devices.controls.AppendXml(texts[2]);
    devices.feedbacks.AppendXml(texts[3]);
    return texts;
}

std::string PlainBuildAndWrite(const std::vector<std::string>& deviceTexts, const Fields& fields)
{
    PlainSetup setup;
    setup.devices.assign(deviceTexts.begin(), deviceTexts.end());
    const int half = static_cast<int>(fields.ids.size()) / 2;
    setup.inputs.reserve(static_cast<size_t>(half));
    setup.outputs.reserve(fields.ids.size() - static_cast<size_t>(half));
    for (int i = 0; i < half; ++i) AddPlainChannel(setup.inputs, setup.inputIndex, {"Cams", i, fields.ids[i], ""});
    for (int i = half; i < static_cast<int>(fields.ids.size()); ++i)
        AddPlainChannel(setup.outputs, setup.outputIndex, {"Pylo", i - half, fields.ids[i], fields.sources[i]});

    std::string text;
    for (const std::string& device : setup.devices) text += device;
    text += "<InputChannelGroup>\n";
    for (const PlainChannel& channel : setup.inputs) {
        text += "<InputChannel device=\"";
        text += channel.device;
        text += "\" nr=\"";
        text += std::to_string(channel.number);
        text += "\" id=\"";
        text += channel.id;
        text += "\"/>\n";
    }
    text += "</InputChannelGroup>\n<OutputChannelGroup>\n";
    for (const PlainChannel& channel : setup.outputs) {
        text += "<OutputChannel device=\"";
        text += channel.device;
        text += "\" nr=\"";
        text += std::to_string(channel.number);
        text += "\" id=\"";
        text += channel.id;
        text += "\">\n<Source ref=\"";
        text += channel.source;
        text += "\"/>\n</OutputChannel>\n";
    }
    text += "</OutputChannelGroup>\n";
    return text;
}

// Both sides build their set-up and write it on every iteration: what this
// pair measures is the set-up model's building and writing against plain
// records, not against text computed once.
void BM_SetupWrite_Anchor(benchmark::State& state)
{
    SettleAllocator();
    const Fields fields(static_cast<int>(state.range(0)));
    const std::vector<std::string> devices = DeviceGroupTexts();
    if (PlainBuildAndWrite(devices, fields) != BuildAndWrite(fields)) return state.SkipWithError("texts differ");
    for (auto _ : state) benchmark::DoNotOptimize(PlainBuildAndWrite(devices, fields));
}

void BM_SetupWrite_Ours(benchmark::State& state)
{
    SettleAllocator();
    const Fields fields(static_cast<int>(state.range(0)));
    const long before = vornbench::AllocationCount();
    benchmark::DoNotOptimize(BuildAndWrite(fields));
    const long made = vornbench::AllocationCount() - before;   // before the line's name allocates
    vornbench::AddWorstRatio("SetupWrite/" + std::to_string(state.range(0)) + "/allocations_per_channel",
                             double(made) / double(state.range(0)), 2);
    for (auto _ : state) benchmark::DoNotOptimize(BuildAndWrite(fields));
}

// Four set-ups of 500 channels against one of 2000.
void BM_SetupGrowth_Anchor(benchmark::State& state)
{
    SettleAllocator();
    const Fields fields(500);
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i) benchmark::DoNotOptimize(BuildAndWrite(fields));
    }
}

void BM_SetupGrowth_Ours(benchmark::State& state)
{
    SettleAllocator();
    const Fields fields(2000);
    for (auto _ : state) benchmark::DoNotOptimize(BuildAndWrite(fields));
}

}  // namespace

BENCHMARK(BM_SetupWrite_Anchor)->Arg(500)->Arg(2000);
BENCHMARK(BM_SetupWrite_Ours)->Arg(500)->Arg(2000);
BENCHMARK(BM_SetupGrowth_Anchor);
BENCHMARK(BM_SetupGrowth_Ours);
VORN_RATIO_TARGET_WALL(SetupWrite, "<=", 1.8);
VORN_RATIO_TARGET(SetupGrowth, "<=", 1.3);

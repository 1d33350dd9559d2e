// The 3D viewer's cycle: one channel group of points decoded and every point
// written into its transform of the scene (7, 64 and 1024 channels), as the
// control does for each group the host sends, beside a plain decode of the
// same bytes into a preallocated vector in the same run. Allocations per group
// are reported as a figure: the cycle must allocate nothing.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "archive/ZValue.h"
#include "bench/BenchAllocations.h"
#include "bench/BenchRatio.h"
#include "math/Vector.h"
#include "reference/ScenovaChannelgroupEncoder.h"
#include "viewer_control/gui/ScenovaComponent.h"
#include "viewer_control/gui/ViewerGuiRegistration.h"

namespace {

// A scene of n small boxes, each moved by one point channel of group std/4
// (points, as the LEDs are: 1024 poses would not fit the 64 KiB of a group).
std::string ViewerBenchDescription(int channels)
{
    std::string scene, routes;
    for (int i = 0; i < channels; ++i) {
        const std::string name = "Box" + std::to_string(i);
        scene += "DEF " + name + " Transform { children [ Shape { geometry Box { size 0.01 0.01 0.01 } } ] }\n";
        routes += "<ExternRoute from=\"std[4][" + std::to_string(i) + "](3D)\" to=\"" + name +
                  ".translation\" scale=\"1\"/>\n";
    }
    return "<?xml version=\"1.0\"?>\n<Visualisation>\n<Version>1.0</Version>\n<Scene format=\"VRML97\">"
           "#VRML V2.0 utf8\n" + scene + "</Scene>\n" + routes + "</Visualisation>\n";
}

std::vector<uint8_t> ViewerBenchGroup(int channels)
{
    std::vector<ZValue3D> points(static_cast<size_t>(channels));
    std::vector<ZValue*> values;
    for (int i = 0; i < channels; ++i) {
        points[i].SetValue(Vector(i, 2.0 * i, 3, 1));
        points[i].SetStatus(0);
        values.push_back(&points[i]);
    }
    ScenovaChannelgroupEncoder encoder;
    const uint8_t* bytes = nullptr;
    uint16_t size = 0;
    if (encoder.EncodeChannelgroup(5, "std", 4, &values, &bytes, &size) != 0) return {};
    return std::vector<uint8_t>(bytes, bytes + size);
}

struct ViewerBenchPoint {
    double xyz[3];
    int32_t status;
};

// The anchor: the same bytes read field by field into a vector made beforehand.
bool PlainDecode(const std::vector<uint8_t>& bytes, std::vector<ViewerBenchPoint>& out)
{
    const uint8_t* p = bytes.data();
    const uint8_t* const end = p + bytes.size();
    uint16_t nameLength = 0, count = 0;
    if (end - p < 4) return false;
    std::memcpy(&nameLength, p + 2, 2);
    p += 4 + nameLength + 4;
    if (end - p < 2) return false;
    std::memcpy(&count, p, 2);
    p += 2;
    if (count > out.size()) return false;
    for (uint16_t i = 0; i < count; ++i) {
        if (end - p < 1 + 24 + 4 || *p != 2) return false;
        std::memcpy(out[i].xyz, p + 1, 24);
        std::memcpy(&out[i].status, p + 25, 4);
        p += 29;
    }
    return true;
}

void ReportViewerAllocations(int channels, long before, long groups)
{
    // Taken before anything here allocates (the figure's name does).
    const long made = vornbench::AllocationCount() - before;
    static std::vector<int> reported;
    if (std::find(reported.begin(), reported.end(), channels) != reported.end()) return;
    reported.push_back(channels);
    vornbench::ReportFigure("ViewerCycle/" + std::to_string(channels) + "/allocations_per_group",
                            double(made) / double(groups), "<=", 0);
}

void BM_ViewerCycle_Anchor(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    const std::vector<uint8_t> bytes = ViewerBenchGroup(channels);
    std::vector<ViewerBenchPoint> points(static_cast<size_t>(channels));
    if (!PlainDecode(bytes, points) || points.back().xyz[0] != channels - 1) {
        return state.SkipWithError("plain decode differs");
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(PlainDecode(bytes, points));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void BM_ViewerCycle_Ours(benchmark::State& state)
{
    RegisterViewerControlGuiLibrary();
    const int channels = static_cast<int>(state.range(0));
    const std::vector<uint8_t> bytes = ViewerBenchGroup(channels);
    ScenovaComponent component;   // no window: the scene is updated, nothing drawn
    std::string annotated, groups;
    if (!component.InitializeViewer(ViewerBenchDescription(channels), annotated, groups).empty()) {
        return state.SkipWithError("the scene does not load");
    }
    if (!component.SendChannels(bytes.data(), bytes.size()).empty()) return state.SkipWithError("group refused");
    constexpr long kCountedGroups = 100;
    const long before = vornbench::AllocationCount();
    for (long i = 0; i < kCountedGroups; ++i) benchmark::DoNotOptimize(component.SendChannels(bytes.data(), bytes.size()));
    ReportViewerAllocations(channels, before, kCountedGroups);
    for (auto _ : state) {
        benchmark::DoNotOptimize(component.SendChannels(bytes.data(), bytes.size()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

}  // namespace

VORN_RATIO_TARGET(ViewerCycle, "<=", 3.0);

BENCHMARK(BM_ViewerCycle_Anchor)->Arg(7)->Arg(64)->Arg(1024);
BENCHMARK(BM_ViewerCycle_Ours)->Arg(7)->Arg(64)->Arg(1024);

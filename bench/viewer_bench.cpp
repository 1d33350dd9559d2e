// The 3D viewer's cycle: one channel group of points decoded and every point
// written into its transform of the scene (7, 64 and 1024 channels), as the
// control does for each group the host sends, beside a program that does the
// same straight on OpenSceneGraph, in the same run. Allocations per group are
// reported as a figure for both: the cycle must allocate nothing.
//
// Two loads of a scene report their own lines, without anchor: a scene of
// face sets beyond the build budget, refused (the seconds of the refusal on
// the calling thread and the resident memory above what it was before), and
// a large scene replaced by a small one (the resident memory above what it
// was before the large one).

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Material>
#include <osg/MatrixTransform>
#include <osg/StateSet>
#include <osg/Switch>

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

// The anchor: the leanest program written straight on OpenSceneGraph that
// shows the same scene after each group. Each box hangs below a switch (the
// "hide" of an invalid value) and a transform whose state set holds the
// material that shows the value's status class. Its own decoder reads the
// same bytes; for each point it writes the translation into the transform's
// matrix, the class's colours into the material (front and back) when the
// class changed, and shows the node when it was hidden - the writes the
// control makes, and the ones both may skip.
struct ViewerAnchorChannel {
    osg::ref_ptr<osg::Switch> visibility;
    osg::ref_ptr<osg::MatrixTransform> transform;
    osg::ref_ptr<osg::Material> material;
    int shownClass = -1;
    bool hidden = true;
};

struct ViewerAnchorColour {
    osg::Vec3 diffuse;
    osg::Vec3 emissive;
    float transparency;
};

// Nominal, meaningful, invalid: as the control colours them.
const ViewerAnchorColour kViewerAnchorColours[3] = {
    {{0.0f, 1.0f, 0.0f}, {0.0f, 0.25f, 0.0f}, 0.0f},
    {{1.0f, 0.5f, 0.0f}, {0.5f, 0.25f, 0.0f}, 0.0f},
    {{1.0f, 0.0f, 0.0f}, {0.25f, 0.0f, 0.0f}, 0.5f},
};

struct ViewerAnchorScene {
    osg::ref_ptr<osg::Group> root;
    std::vector<ViewerAnchorChannel> channels;
    float nominalThreshold = 0.0f;
    float meaningfulThreshold = 100.0f;
};

osg::ref_ptr<osg::Geometry> ViewerAnchorBox(float size)
{
    const float h = size / 2;
    osg::ref_ptr<osg::Vec3Array> corners = new osg::Vec3Array;
    for (int i = 0; i < 8; ++i) corners->push_back(osg::Vec3(i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h));
    static const GLuint kQuads[24] = {0, 2, 3, 1, 4, 5, 7, 6, 0, 1, 5, 4, 2, 6, 7, 3, 0, 4, 6, 2, 1, 3, 7, 5};
    osg::ref_ptr<osg::Geometry> box = new osg::Geometry;
    box->setVertexArray(corners.get());
    box->addPrimitiveSet(new osg::DrawElementsUInt(GL_QUADS, std::begin(kQuads), std::end(kQuads)));
    return box;
}

ViewerAnchorScene MakeViewerAnchorScene(int channels)
{
    ViewerAnchorScene scene;
    scene.root = new osg::Group;
    for (int i = 0; i < channels; ++i) {
        ViewerAnchorChannel channel;
        channel.visibility = new osg::Switch;
        channel.transform = new osg::MatrixTransform;
        channel.material = new osg::Material;
        osg::ref_ptr<osg::StateSet> stateSet = new osg::StateSet;
        stateSet->setAttributeAndModes(channel.material.get(), osg::StateAttribute::ON);
        osg::ref_ptr<osg::Geometry> box = ViewerAnchorBox(10.0f);
        box->setStateSet(stateSet.get());
        osg::ref_ptr<osg::Geode> geode = new osg::Geode;
        geode->addDrawable(box.get());
        channel.transform->addChild(geode.get());
        channel.visibility->addChild(channel.transform.get());
        channel.visibility->setAllChildrenOff();
        scene.root->addChild(channel.visibility.get());
        scene.channels.push_back(channel);
    }
    return scene;
}

template <class T>
bool ViewerAnchorRead(const uint8_t*& at, const uint8_t* end, T& value)
{
    if (static_cast<size_t>(end - at) < sizeof(T)) return false;
    std::memcpy(&value, at, sizeof(T));
    at += sizeof(T);
    return true;
}

void ViewerAnchorShowClass(ViewerAnchorChannel& channel, int valueClass)
{
    if (channel.shownClass == valueClass) return;
    channel.shownClass = valueClass;
    const ViewerAnchorColour& colour = kViewerAnchorColours[valueClass];
    osg::Material& material = *channel.material;
    const float alpha = material.getDiffuse(osg::Material::FRONT).a();
    material.setDiffuse(osg::Material::FRONT_AND_BACK, osg::Vec4(colour.diffuse, alpha));
    material.setEmission(osg::Material::FRONT_AND_BACK, osg::Vec4(colour.emissive, alpha));
    material.setAlpha(osg::Material::FRONT_AND_BACK, 1.0f - colour.transparency);
}

// Group "std" 4 with payload and status: the bytes the control is sent.
bool ViewerAnchorApply(const std::vector<uint8_t>& bytes, ViewerAnchorScene& scene)
{
    const uint8_t* at = bytes.data();
    const uint8_t* const end = at + bytes.size();
    uint16_t mask = 0, nameLength = 0, count = 0;
    uint32_t group = 0;
    if (!ViewerAnchorRead(at, end, mask) || !ViewerAnchorRead(at, end, nameLength) ||
        static_cast<size_t>(end - at) < nameLength) {
        return false;
    }
    const std::string_view name(reinterpret_cast<const char*>(at), nameLength);
    at += nameLength;
    if (!ViewerAnchorRead(at, end, group) || !ViewerAnchorRead(at, end, count)) return false;
    if (mask != 5 || name != "std" || group != 4 || count > scene.channels.size()) return false;
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t type = 0;
        double xyz[3];
        int32_t status = 0;
        if (!ViewerAnchorRead(at, end, type) || type != 2 || !ViewerAnchorRead(at, end, xyz) ||
            !ViewerAnchorRead(at, end, status)) {
            return false;
        }
        ViewerAnchorChannel& channel = scene.channels[i];
        const float statusValue = static_cast<float>(status);
        const bool isPoint = !std::isnan(xyz[0]) && !std::isnan(xyz[1]) && !std::isnan(xyz[2]);
        const int valueClass = !isPoint                                     ? 2
                               : statusValue <= scene.nominalThreshold     ? 0
                               : statusValue <= scene.meaningfulThreshold ? 1
                                                                          : 2;
        if (valueClass == 2) {
            if (!channel.hidden) {
                channel.visibility->setAllChildrenOff();
                channel.hidden = true;
            }
            continue;
        }
        osg::Matrixd matrix = channel.transform->getMatrix();
        for (int c = 0; c < 3; ++c) matrix(3, c) = static_cast<float>(xyz[c]) * 1000.0f;
        channel.transform->setMatrix(matrix);
        ViewerAnchorShowClass(channel, valueClass);
        if (channel.hidden) {
            channel.visibility->setSingleChildOn(0);
            channel.hidden = false;
        }
    }
    return true;
}

// The scene shows point i at (i, 2i, 3) metres, in millimetres, green.
bool ViewerAnchorShowsGroup(const ViewerAnchorScene& scene)
{
    for (size_t i = 0; i < scene.channels.size(); ++i) {
        const ViewerAnchorChannel& channel = scene.channels[i];
        const osg::Vec3d at = channel.transform->getMatrix().getTrans();
        if (at != osg::Vec3d(1000.0 * i, 2000.0 * i, 3000.0) || channel.hidden ||
            !channel.visibility->getValue(0) ||
            channel.material->getDiffuse(osg::Material::BACK) != osg::Vec4(0.0f, 1.0f, 0.0f, 1.0f)) {
            return false;
        }
    }
    return true;
}

void ReportViewerAllocations(const char* path, int channels, long before, long groups)
{
    // Taken before anything here allocates (the figure's name does).
    const long made = vornbench::AllocationCount() - before;
    vornbench::ReportFigure(std::string(path) + "/" + std::to_string(channels) + "/allocations_per_group",
                            double(made) / double(groups), "<=", 0);
}

void BM_ViewerCycle_Anchor(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    const std::vector<uint8_t> bytes = ViewerBenchGroup(channels);
    ViewerAnchorScene scene = MakeViewerAnchorScene(channels);
    if (!ViewerAnchorApply(bytes, scene) || !ViewerAnchorShowsGroup(scene)) {
        return state.SkipWithError("the anchor's scene differs");
    }
    constexpr long kCountedGroups = 100;
    const long before = vornbench::AllocationCount();
    for (long i = 0; i < kCountedGroups; ++i) benchmark::DoNotOptimize(ViewerAnchorApply(bytes, scene));
    ReportViewerAllocations("ViewerCycleAnchor", channels, before, kCountedGroups);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ViewerAnchorApply(bytes, scene));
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
    ReportViewerAllocations("ViewerCycle", channels, before, kCountedGroups);
    for (auto _ : state) {
        benchmark::DoNotOptimize(component.SendChannels(bytes.data(), bytes.size()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

std::string ViewerBenchSceneDescription(const std::string& scene)
{
    return "<?xml version=\"1.0\"?>\n<Visualisation>\n<Version>1.0</Version>\n<Scene format=\"VRML97\">"
           "#VRML V2.0 utf8\n" + scene + "</Scene>\n</Visualisation>\n";
}

// Face sets on grids of 100 x 100 points, two triangles a cell, until the
// text holds textBytes: each grid's 10,000 points and 19,602 triangles ask
// for some 5.5 MB to be built from 0.6 MB of text.
std::string ViewerBenchFaceSets(size_t textBytes)
{
    constexpr int kSide = 100;
    std::string scene;
    char number[64];
    for (int grid = 0; scene.size() < textBytes; ++grid) {
        scene += "Transform { translation 0 0 " + std::to_string(grid) +
                 " children [ Shape { geometry IndexedFaceSet { coord Coordinate { point [\n";
        for (int i = 0; i < kSide * kSide; ++i) {
            std::snprintf(number, sizeof number, "%.6f %.6f %.6f,\n", 0.01 * (i % kSide), 0.01 * (i / kSide),
                          0.001 * ((i * 7) % 13));
            scene += number;
        }
        scene += "] } coordIndex [\n";
        for (int row = 0; row + 1 < kSide; ++row) {
            for (int column = 0; column + 1 < kSide; ++column) {
                const int at = row * kSide + column;
                std::snprintf(number, sizeof number, "%d %d %d -1 %d %d %d -1\n", at, at + 1, at + kSide + 1, at,
                              at + kSide + 1, at + kSide);
                scene += number;
            }
        }
        scene += "] } } ] }\n";
    }
    return scene;
}

// The root code of an answer's error tree; empty for none.
std::string ViewerBenchRootCode(const std::vector<uint8_t>& answer)
{
    const std::string tree(answer.begin(), answer.end());
    return tree.substr(0, tree.find('\xA7'));
}

// One face set of 2,100,000 triangles over three points: 19 MB of text,
// 563 MB to build: about the least text a face set beyond the budget needs.
std::string ViewerBenchTriangles()
{
    std::string scene = "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }"
                        " coordIndex [\n";
    for (int i = 0; i < 2100000; ++i) scene += "0 1 2 -1\n";
    return scene + "] } }\n";
}

// A scene of face sets beyond the 512 MB budget (range(0): 70, the grids of
// 70 MB, some 640 MB to build; 19, the triangles over three points): the
// viewer refused it only after it had built it up to the budget (70 MB: 14.5
// to 20.4 s on the host's thread, 605 MB more resident). The refusal's
// seconds and the resident memory after it, above what was resident before
// it, against their targets.
void BM_ViewerFaceSetRefusal(benchmark::State& state)
{
    RegisterViewerControlGuiLibrary();
    const std::string description = ViewerBenchSceneDescription(
        state.range(0) == 70 ? ViewerBenchFaceSets(size_t{70} << 20) : ViewerBenchTriangles());
    ScenovaComponent component;   // no window: the scene is built, nothing drawn
    std::string annotated, groups;
    if (ViewerBenchRootCode(component.InitializeViewer(description, annotated, groups)) != "1290834") {
        return state.SkipWithError("the face sets are not refused for the budget");
    }
    const std::string name = "ViewerFaceSetRefusal/" + std::to_string(state.range(0)) + "MB";
    for (auto _ : state) {
        const double residentBefore = vornbench::ResidentMb();
        const auto start = std::chrono::steady_clock::now();
        std::vector<uint8_t> answer = component.InitializeViewer(description, annotated, groups);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        vornbench::AddWorstRatio(name + "/seconds", seconds, 1.0);
        vornbench::AddWorstRatio(name + "/resident_mb_above", vornbench::ResidentMb() - residentBefore, 64.0);
        benchmark::DoNotOptimize(answer);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(description.size()));
}

// Two scenes of 2,900 spheres (530 MB each to build, within the budget) and
// then one of a single sphere: the large scenes' memory stayed resident
// (1,030 MB) until the allocator was asked to give it back (21 MB).
void BM_ViewerLargeSceneReplaced(benchmark::State& state)
{
    RegisterViewerControlGuiLibrary();
    std::string spheres = "Group { children [ DEF S Shape { geometry Sphere { radius 0.01 } }";
    for (int i = 1; i < 2900; ++i) spheres += " USE S";
    spheres += " ] }";
    const std::string large = ViewerBenchSceneDescription(spheres);
    const std::string small = ViewerBenchSceneDescription("Shape { geometry Sphere { radius 0.01 } }");
    ScenovaComponent component;
    std::string annotated, groups;
    for (auto _ : state) {
        if (!component.InitializeViewer(small, annotated, groups).empty()) return state.SkipWithError("no sphere");
        const double residentBefore = vornbench::ResidentMb();
        for (int load = 0; load < 2; ++load) {
            if (!component.InitializeViewer(large, annotated, groups).empty()) {
                return state.SkipWithError("the spheres do not load");
            }
        }
        const double residentLarge = vornbench::ResidentMb() - residentBefore;
        if (!component.InitializeViewer(small, annotated, groups).empty()) return state.SkipWithError("no sphere");
        vornbench::AddWorstRatio("ViewerLargeSceneReplaced/resident_mb_above", vornbench::ResidentMb() - residentBefore,
                                 64.0);
        vornbench::ReportFigure("ViewerLargeSceneReplaced/large_resident_mb_above", residentLarge, ">", 0);
    }
}

}  // namespace

VORN_RATIO_TARGET(ViewerCycle, "<=", 1.3);

BENCHMARK(BM_ViewerCycle_Anchor)->Arg(7)->Arg(64)->Arg(1024);
BENCHMARK(BM_ViewerCycle_Ours)->Arg(7)->Arg(64)->Arg(1024);
BENCHMARK(BM_ViewerFaceSetRefusal)->Arg(70)->Arg(19)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerLargeSceneReplaced)->Iterations(1)->Unit(benchmark::kMillisecond);

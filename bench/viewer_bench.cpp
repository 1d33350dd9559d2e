// The 3D viewer's cycle: one channel group of points decoded and every point
// written into its transform of the scene (7, 64 and 1024 channels), as the
// control does for each group the host sends, beside a program that does the
// same straight on OpenSceneGraph, in the same run. Allocations per group are
// held to none for ours (the cycle must allocate nothing), a figure for the
// anchor.
//
// One face set of 20,000 and of 80,000 polygons (triangles, quads and
// pentagons) is built from its records and released, beside the leanest
// program that builds the same triangles straight on OpenSceneGraph; the time
// per triangle at 80,000 polygons is set against that at 5,000.
//
// Loads of a scene report their own lines, without anchor: a scene of face
// sets beyond the build budget, refused (the processor seconds of the refusal
// on the calling thread, the resident memory above what it was before, and
// the peak of the resident memory during the call above that), a large scene
// replaced by a small one (the resident memory above what it was before the
// large one), and the peak resident memory of reading a text of many list
// fields without brackets before one large list. The seconds per byte of
// reading that text at four times the size against those of the smaller
// text are a pair of their own.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <malloc.h>
#include <time.h>

#include <benchmark/benchmark.h>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Material>
#include <osg/MatrixTransform>
#include <osg/StateSet>
#include <osg/Switch>
#include <osgUtil/SmoothingVisitor>

#include "archive/ZValue.h"
#include "bench/BenchAllocations.h"
#include "bench/BenchRatio.h"
#include "math/Vector.h"
#include "reference/ScenovaChannelgroupEncoder.h"
#include "viewer_control/gui/ScenovaComponent.h"
#include "viewer_control/VRMLNode.h"
#include "viewer_control/gui/ViewerGuiRegistration.h"
#include "viewer_control/scene/NVSGSceneGraphBuilder.h"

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

// Ours is held to none; the anchor's count is a figure beside it.
void ReportViewerAllocations(const char* path, int channels, long before, long groups, bool held)
{
    // Taken before anything here allocates (the line's name does).
    const long made = vornbench::AllocationCount() - before;
    const std::string name = std::string(path) + "/" + std::to_string(channels) + "/allocations_per_group";
    if (held) {
        vornbench::AddWorstRatio(name, double(made) / double(groups), 0);
    } else {
        vornbench::ReportFigure(name, double(made) / double(groups));
    }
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
    ReportViewerAllocations("ViewerCycleAnchor", channels, before, kCountedGroups, false);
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
    ReportViewerAllocations("ViewerCycle", channels, before, kCountedGroups, true);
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

// The processor time of this thread in seconds: what a build costs, without
// the time other programs of a loaded machine take from it.
double ViewerBenchThreadSeconds()
{
    timespec now{};
    if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0) return 0;
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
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
// 70 MB, some 640 MB to build; 19, the triangles over three points) is
// refused before any of it is built. The refusal's processor seconds on this
// thread, where all of it runs (a loaded machine's waits left out), the
// resident memory after it above what was resident before it, and the peak
// resident memory during it above that (most of it the description's copies
// of the text), against their targets.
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
    // The parser's copy of the text and the records read before the refusal,
    // with room: the grids' records weigh little beside their text; the
    // triangles' text is its index list, whose 4 bytes an index come to
    // almost twice the text.
    const double textMb = static_cast<double>(description.size()) / (1024.0 * 1024.0);
    const double peakTarget = (state.range(0) == 70 ? 2.5 : 4.0) * textMb;
    for (auto _ : state) {
        if (!vornbench::ResetPeakResident()) return state.SkipWithError("the peak resident memory cannot be reset");
        const double residentBefore = vornbench::ResidentMb();
        const double start = ViewerBenchThreadSeconds();
        std::vector<uint8_t> answer = component.InitializeViewer(description, annotated, groups);
        const double seconds = ViewerBenchThreadSeconds() - start;
        const double peak = vornbench::PeakResidentMb();
        vornbench::AddWorstRatio(name + "/seconds", seconds, 1.0);
        vornbench::AddWorstRatio(name + "/resident_mb_above", vornbench::ResidentMb() - residentBefore, 64.0);
        vornbench::AddWorstRatio(name + "/peak_resident_mb_above", peak - residentBefore, peakTarget);
        benchmark::DoNotOptimize(answer);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(description.size()));
}

// Two scenes of 2,900 spheres (530 MB each to build, within the budget) and
// then one of a single sphere: the large scenes' memory goes back to the
// system once the small scene replaces them (some 1,030 MB resident would
// otherwise stay).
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
        vornbench::ReportFigure("ViewerLargeSceneReplaced/large_resident_mb_above", residentLarge);
    }
}

// Glibc's malloc gives the top of the heap back to the system as soon as a
// large free leaves enough of it unused, and then each build faults its
// pages in again: in one process a build of 80,000 polygons took 46 ms or
// 250-320 ms in turn, as the allocator had kept the room of the build before
// or not, while one of 5,000 always found its room kept. With both
// thresholds raised (which also stops their adjusting themselves) freed
// memory stays in the arena, so that the face-set lines measure the builds
// on a settled allocator. Called at the start of each; idempotent. A load
// through the component still gives its memory back (malloc_trim).
void SettleAllocator()
{
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

// One face set of polygons of three, four and five corners in turn, each
// around its own points on a unit circle, the polygons in rows of 300 one
// metre apart: its points (metres) and coordIndex.
struct ViewerBenchPolygons {
    std::vector<VRML::Float3> points;
    std::vector<int32_t> coordIndex;
    size_t triangles = 0;
};

ViewerBenchPolygons MakeViewerBenchPolygons(int polygons)
{
    ViewerBenchPolygons made;
    for (int p = 0; p < polygons; ++p) {
        const int corners = 3 + p % 3;
        const float x = static_cast<float>(p % 300);
        const float y = static_cast<float>(p / 300);
        for (int c = 0; c < corners; ++c) {
            const double angle = 2.0 * 3.14159265358979 * c / corners;
            made.coordIndex.push_back(static_cast<int32_t>(made.points.size()));
            made.points.push_back({x + 0.4f * static_cast<float>(std::cos(angle)),
                                   y + 0.4f * static_cast<float>(std::sin(angle)), 0.0f});
        }
        made.coordIndex.push_back(-1);
        made.triangles += static_cast<size_t>(corners - 2);
    }
    return made;
}

std::string ViewerBenchFaceSetText(const ViewerBenchPolygons& polygons)
{
    std::string scene = "#VRML V2.0 utf8\nShape { appearance Appearance { material Material { diffuseColor 0 1 0 } }"
                        " geometry IndexedFaceSet { coord Coordinate { point [\n";
    char number[96];
    for (const VRML::Float3& point : polygons.points) {
        std::snprintf(number, sizeof number, "%.6g %.6g %.6g,\n", point[0], point[1], point[2]);
        scene += number;
    }
    scene += "] } coordIndex [\n";
    for (const int32_t index : polygons.coordIndex) {
        scene += std::to_string(index);
        scene += index < 0 ? "\n" : " ";
    }
    return scene + "] } }\n";
}

// Ours: the scene's records read once; each iteration builds the scene from
// them as InitializeViewer does and releases it.
void BM_ViewerFaceSet_Ours(benchmark::State& state)
{
    SettleAllocator();
    const ViewerBenchPolygons polygons = MakeViewerBenchPolygons(static_cast<int>(state.range(0)));
    VRML::Group root;
    if (root.ParseScene(ViewerBenchFaceSetText(polygons)) != 0) return state.SkipWithError("the scene is not read");
    for (auto _ : state) {
        NVSGSceneGraphBuilder builder;
        SwitchPropertyList visibility;
        MaterialPropertyList properties;
        if (!builder.Build(&root, nullptr, &visibility, &properties)) return state.SkipWithError("not built");
        benchmark::DoNotOptimize(builder.GetBuiltRoot());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(polygons.triangles));
}

// The anchor: the leanest build of the same triangles straight on
// OpenSceneGraph from the same lists: the points in millimetres, each
// polygon's fan triangles in one list, normals made from the faces, a
// material, all under a group; then released.
osg::ref_ptr<osg::Group> ViewerAnchorFaceSet(const ViewerBenchPolygons& polygons)
{
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    vertices->reserve(polygons.points.size());
    for (const VRML::Float3& p : polygons.points) vertices->push_back(osg::Vec3(p[0], p[1], p[2]) * 1000.0f);
    osg::ref_ptr<osg::DrawElementsUInt> triangles = new osg::DrawElementsUInt(GL_TRIANGLES);
    triangles->reserve(3 * polygons.triangles);
    size_t first = 0;
    for (size_t i = 0; i < polygons.coordIndex.size(); ++i) {
        if (polygons.coordIndex[i] >= 0) continue;
        for (size_t c = first + 1; c + 1 < i; ++c) {
            triangles->push_back(static_cast<GLuint>(polygons.coordIndex[first]));
            triangles->push_back(static_cast<GLuint>(polygons.coordIndex[c]));
            triangles->push_back(static_cast<GLuint>(polygons.coordIndex[c + 1]));
        }
        first = i + 1;
    }
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    geometry->setVertexArray(vertices.get());
    geometry->addPrimitiveSet(triangles.get());
    osgUtil::SmoothingVisitor::smooth(*geometry);
    osg::ref_ptr<osg::Material> material = new osg::Material;
    material->setDiffuse(osg::Material::FRONT_AND_BACK, osg::Vec4(0, 1, 0, 1));
    geometry->getOrCreateStateSet()->setAttributeAndModes(material.get(), osg::StateAttribute::ON);
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(geometry.get());
    osg::ref_ptr<osg::Group> group = new osg::Group;
    group->addChild(geode.get());
    return group;
}

void BM_ViewerFaceSet_Anchor(benchmark::State& state)
{
    SettleAllocator();
    const ViewerBenchPolygons polygons = MakeViewerBenchPolygons(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        osg::ref_ptr<osg::Group> built = ViewerAnchorFaceSet(polygons);
        benchmark::DoNotOptimize(built.get());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(polygons.triangles));
}

// Our build's time per triangle at 80,000 polygons against that at 5,000:
// the least processor time of several builds of each, in turn, after one of
// each that makes the allocator's room.
void BM_ViewerFaceSetScaling(benchmark::State& state)
{
    SettleAllocator();
    struct Size {
        ViewerBenchPolygons polygons;
        VRML::Group root;
        double fastest = 0;
    };
    Size sizes[2];
    const int counts[2] = {5000, 80000};
    for (int i = 0; i < 2; ++i) {
        sizes[i].polygons = MakeViewerBenchPolygons(counts[i]);
        if (sizes[i].root.ParseScene(ViewerBenchFaceSetText(sizes[i].polygons)) != 0) {
            return state.SkipWithError("the scene is not read");
        }
    }
    for (auto _ : state) {
        for (int round = 0; round <= 5; ++round) {
            for (Size& size : sizes) {
                const double start = ViewerBenchThreadSeconds();
                {
                    NVSGSceneGraphBuilder builder;
                    if (!builder.Build(&size.root, nullptr, nullptr, nullptr)) return state.SkipWithError("not built");
                }
                const double seconds = ViewerBenchThreadSeconds() - start;
                if (round == 1 || (round > 1 && seconds < size.fastest)) size.fastest = seconds;
            }
        }
        const double perTriangleSmall = sizes[0].fastest / static_cast<double>(sizes[0].polygons.triangles);
        const double perTriangleLarge = sizes[1].fastest / static_cast<double>(sizes[1].polygons.triangles);
        vornbench::AddWorstRatio("ViewerFaceSetScaling/80000_over_5000_per_triangle", perTriangleLarge / perTriangleSmall,
                                 1.5);
    }
}

// Transforms whose list fields are written without brackets (the one child,
// an empty point list, one index) before one face set of five polygons per
// Transform: each field reads its own words, never the far list. Ours reads
// the text with 10,000 such Transforms, its anchor the text with 2,500 (both
// within the limit of records), each timed by the processor time of the
// reading thread per byte of its text: the pair's ratio is the seconds per
// byte at four times the text against those of the smaller, taken in rounds
// as every pair is, on texts of their own made once. Beside it, the peak
// resident memory above the start while the larger is read.
std::string ViewerBenchBracketless(int records)
{
    std::string scene = "#VRML V2.0 utf8\n";
    for (int i = 0; i < records; ++i) {
        scene += "Transform { children Shape { geometry IndexedFaceSet { coord Coordinate { point } coordIndex 0 } } }\n";
    }
    const std::string large = ViewerBenchFaceSetText(MakeViewerBenchPolygons(5 * records));
    return scene + large.substr(large.find('\n') + 1);
}

const std::string& ViewerBenchBracketlessText(bool large)
{
    static const std::string texts[2] = {ViewerBenchBracketless(2500), ViewerBenchBracketless(10000)};
    return texts[large ? 1 : 0];
}

// Each iteration reads the text once; its time is the reading thread's
// processor seconds scaled to the smaller text's bytes, so that both sides
// give seconds per byte on one scale.
void ViewerBracketlessReads(benchmark::State& state, bool large)
{
    SettleAllocator();
    const std::string& text = ViewerBenchBracketlessText(large);
    const double scale = static_cast<double>(ViewerBenchBracketlessText(false).size()) / static_cast<double>(text.size());
    for (auto _ : state) {
        const double start = ViewerBenchThreadSeconds();
        {
            VRML::Group root;
            if (root.ParseScene(text) != 0) return state.SkipWithError("the scene is not read");
        }
        state.SetIterationTime((ViewerBenchThreadSeconds() - start) * scale);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_ViewerBracketlessFields_Ours(benchmark::State& state) { ViewerBracketlessReads(state, true); }
void BM_ViewerBracketlessFields_Anchor(benchmark::State& state) { ViewerBracketlessReads(state, false); }

void BM_ViewerBracketlessPeak(benchmark::State& state)
{
    const std::string& text = ViewerBenchBracketlessText(true);
    double peak = 0;
    for (auto _ : state) {
        if (!vornbench::ResetPeakResident()) return state.SkipWithError("the peak cannot be reset");
        const double residentBefore = vornbench::ResidentMb();
        {
            VRML::Group root;
            if (root.ParseScene(text) != 0) return state.SkipWithError("the scene is not read");
        }
        peak = std::max(peak, vornbench::PeakResidentMb() - residentBefore);
    }
    vornbench::ReportFigure("ViewerBracketlessFields/large_text_mb", static_cast<double>(text.size()) / (1024.0 * 1024.0));
    // The records and arrays of the text, some 5 times its size.
    vornbench::AddWorstRatio("ViewerBracketlessFields/peak_resident_mb_above", peak,
                             8.0 * static_cast<double>(text.size()) / (1024.0 * 1024.0));
}

}  // namespace

VORN_RATIO_TARGET(ViewerCycle, "<=", 1.3);
VORN_RATIO_TARGET(ViewerFaceSet, "<=", 1.3);
VORN_RATIO_TARGET(ViewerBracketlessFields, "<=", 1.5);

BENCHMARK(BM_ViewerCycle_Anchor)->Arg(7)->Arg(64)->Arg(1024);
BENCHMARK(BM_ViewerCycle_Ours)->Arg(7)->Arg(64)->Arg(1024);
BENCHMARK(BM_ViewerFaceSetRefusal)->Arg(70)->Arg(19)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerLargeSceneReplaced)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerFaceSet_Anchor)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerFaceSet_Ours)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerFaceSetScaling)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerBracketlessFields_Anchor)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerBracketlessFields_Ours)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerBracketlessPeak)->Iterations(1)->Unit(benchmark::kMillisecond);

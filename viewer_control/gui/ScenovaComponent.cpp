/*
 * Connects one viewer control to the process-wide scene graph. A description goes through
 * m_reader, which builds the scene and hands its mappings back to this object; these are owned in
 * m_mappings and registered in m_decoder by plain pointer. Channel groups then go through
 * m_decoder, which calls those mappings to move the scene. Calls that change the picture end by
 * asking the graph for a redraw, and failures of loading and decoding are returned as the thread's
 * error tree in text form.
 */
#include "viewer_control/gui/ScenovaComponent.h"

#include <array>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer with this macro, Clang through __has_feature. That test is
// nested in its own #if because a preprocessor without __has_feature could not parse it.
#define VORN_SCENOVA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORN_SCENOVA_ASAN 1
#endif
#endif

#if defined(VORN_SCENOVA_ASAN)
#include <sanitizer/allocator_interface.h>
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

#include <QEvent>
#include <QWidget>

#include "core/ZErrorHandler.h"
#include "core/ZErrorReport.h"
#include "viewer_control/CameraText.h"
#include "viewer_control/ICamera.h"
#include "viewer_control/scene/NVSGSceneGraph.h"
#include "viewer_control/gui/ViewerHolderWnd.h"

namespace {

// Keeps the viewer window over the whole of the host's widget.
class FillParent final : public QObject {
public:
    // Being a child of the window, the filter is deleted with it, and Qt then drops it from the
    // parent's filter list.
    FillParent(QWidget* window, QWidget* parent) : QObject(window), m_window(window)
    {
        parent->installEventFilter(this);
        // Sets the size once at the start, since a parent that already has its size need not send
        // a resize event.
        window->setGeometry(parent->rect());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Comparing with the window's current parent ignores resizes of the old one should the
        // window be moved to another widget.
        if (event->type() == QEvent::Resize && watched == m_window->parentWidget()) {
            m_window->setGeometry(m_window->parentWidget()->rect());
        }
        // False lets the host's widget go on to handle its own event.
        return false;
    }

private:
    QWidget* m_window;   // the owner
};

// Gives the memory that a load freed back to the system: a refused
// description's reading, or the scene a new one replaced. The allocator keeps
// freed memory for the process otherwise: a large scene replaced by a small
// one left a gigabyte resident in the host. An address-sanitizer build runs on
// the sanitizer's allocator, which is asked instead.
void GiveBackFreedMemory()
{
#if defined(VORN_SCENOVA_ASAN)
    __sanitizer_purge_allocator();
#elif defined(__GLIBC__)
    // The 0 asks for no spare room to be kept at the top of the heap. Whether anything was
    // released does not matter, so the result is dropped.
    static_cast<void>(malloc_trim(0));
#endif
}

// A load that freed this much gives it back (a few milliseconds for a large
// heap); below it the allocator keeps it for the next.
constexpr size_t kGiveBackFromBytes = size_t{16} << 20;

// The scene is in millimetres, the host's texts in metres.
constexpr double kMetresPerSceneUnit = 0.001;
constexpr double kSceneUnitsPerMetre = 1000.0;

}  // namespace

// m_graph is declared before m_reader and so is already bound when the reader receives it; keep
// that order in the class.
ScenovaComponent::ScenovaComponent() : m_graph(*GetSceneGraph()), m_reader(m_graph)
{
}

ScenovaComponent::~ScenovaComponent()
{
    // The window was given references to m_manipulator and the graph, so it has to go while the
    // members still exist.
    DestroyViewerWindow();
    ClearSceneMappings();
}

void ScenovaComponent::CreateViewerWindow(QWidget* parent)
{
    // A second call while a window exists does nothing. Once the window is gone, m_window reads
    // null and a new one can be made.
    if (parent == nullptr || m_window != nullptr) return;
    m_window = new cViewerHolderWnd(m_manipulator, m_graph, parent);
    // Not a leak: the window owns the filter.
    new FillParent(m_window, parent);
    m_graph.CreateViewport(m_window->MakeHolder());
    m_window->show();
}

cViewerHolderWnd* ScenovaComponent::GetViewerWindow() const
{
    return m_window.data();
}

void ScenovaComponent::DestroyViewerWindow()
{
    if (m_window == nullptr) return;
    // The view ends first, because its holder was made by the window that is deleted next.
    m_graph.DestroyViewport();
    // Deleting the window also clears the QPointer, so a repeated call returns at the check above.
    delete m_window.data();
}

std::vector<uint8_t> ScenovaComponent::InitializeViewer(const std::string& description, std::string& annotated,
                                                        std::string& neededChannelGroups)
{
    // The scene shown goes when a new one is handed over; the reading's
    // copies and records, some times the description's length, go in any case.
    const size_t freedByLoad = m_graph.GetSceneBytes() + description.size();
    int result = 0;
    try {
        // Passing this lets the reader reach ClearSceneMappings and RegisterInDecoder while it
        // parses.
        result = m_reader.Parse(this, description, &annotated, &neededChannelGroups);
        // Adds this method's code to the errors that the reader left in the thread's tree.
        if (result != 0) AddCascadedError(SCENOVACOMPONENT_INITIALIZEVIEWER, this);
    } catch (const std::bad_alloc&) {
        // What the load had made went with its stack; the scene shown stays.
        result = SetRootErrorFromMap(SCENOVACOMPONENT_INITIALIZEVIEWER, this);
    }
    m_graph.Redraw(false);
    // A failed load gives memory back whatever its size. A successful one does so from 16 MiB: a
    // 12 MiB scene replaced through a 5 MiB description counts as 17 and qualifies, which is why
    // the sum is taken before Parse changes the scene.
    if (result != 0 || freedByLoad >= kGiveBackFromBytes) GiveBackFreedMemory();
    return ConvertErrorTreeForCOM(result != 0);
}

std::vector<uint8_t> ScenovaComponent::SendChannels(const uint8_t* bytes, size_t size)
{
    const int result = m_decoder.DecodeChannelgroup(bytes, size);
    // Asked for after a refused group as well, so every group leads to exactly one redraw request.
    m_graph.Redraw(false);
    return ConvertErrorTreeForCOM(result != 0);
}

std::vector<uint8_t> ScenovaComponent::EncodeErrorTree()
{
    // The code is added before encoding so that it appears in the text. Each call adds another
    // entry to the thread's tree, so call this once per failure.
    AddCascadedError(SCENOVACOMPONENT_CONVERTERRORTREEFORCOM, this);
    const std::string tree = GetThreadErrorHandler()->EncodeToString();
    return std::vector<uint8_t>(tree.begin(), tree.end());
}

void ScenovaComponent::ClearSceneMappings()
{
    // The decoder holds plain pointers to the mappings, so its registrations must go before the
    // mappings are destroyed; the other order would leave it with dangling pointers.
    m_decoder.ClearRegistrations();
    m_mappings.clear();
}

int ScenovaComponent::RegisterInDecoder(const std::string& controlPathName, int groupNumber, int channelNumber,
                                        std::unique_ptr<ZValueDecodingCallbackInterface> mapping)
{
    // Taken before the move below, which leaves mapping empty.
    ZValueDecodingCallbackInterface* callback = mapping.get();
    m_mappings.push_back(std::move(mapping));
    // The checks run left to right, so a null mapping or negative channel never reaches the
    // decoder; cast to unsigned, -1 would become 4294967295. A refused mapping stays in m_mappings
    // until the next ClearSceneMappings.
    if (callback == nullptr || channelNumber < 0 ||
        m_decoder.Register(controlPathName, groupNumber, static_cast<unsigned int>(channelNumber), callback) != 0) {
        return AddCascadedError(SCENOVACOMPONENT_REGISTERINDECODER, this);
    }
    return 0;
}

void ScenovaComponent::SetBackgroundColour(float rTop, float gTop, float bTop, float rBottom, float gBottom,
                                           float bBottom)
{
    m_graph.SetBackgroundColour(rTop, gTop, bTop, rBottom, gBottom, bBottom);
    m_graph.Redraw(false);
}

void ScenovaComponent::SetForegroundColour(double r, double g, double b)
{
    m_graph.ApplyHighlight(true, static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
    m_graph.Redraw(false);
}

void ScenovaComponent::RemoveForegroundColour()
{
    // False switches the highlight off; the zeros only fill the colour parameters.
    m_graph.ApplyHighlight(false, 0.0f, 0.0f, 0.0f);
    m_graph.Redraw(false);
}

void ScenovaComponent::SetViewportManipulationMode(unsigned int mode)
{
    static constexpr int kHostModes[] = {kModeZoom, kModePan, kModeRotate};
    // The host's number is the index into the table: 1 gives kModePan. As it is unsigned, one
    // comparison rejects everything from 3 up.
    if (mode < std::size(kHostModes)) m_manipulator.SetMode(kHostModes[mode]);
}

bool ScenovaComponent::GetCameraPosition(std::string& position, std::string& orientation, std::string& nearDistance,
                                         std::string& farDistance, std::string& focalDistance,
                                         std::string& zoomfactor)
{
    ICamera& camera = *m_graph.GetCamera();
    // Zeros stay where the stand-in camera, before a view exists, gives nothing.
    double x = 0.0, y = 0.0, z = 0.0, angle = 0.0;
    // Scene units become metres in the text: 1500 is written as 1.5.
    camera.GetPosition(x, y, z);
    if (!FormatCameraNumbers(std::array{x * kMetresPerSceneUnit, y * kMetresPerSceneUnit, z * kMetresPerSceneUnit},
                             position)) {
        return false;
    }
    // Cleared again so that a camera that gives no orientation yields zeros and not the position
    // just read.
    x = y = z = 0.0;
    camera.GetOrientation(x, y, z, angle);
    // Axis and angle are no lengths, so they are written unscaled.
    if (!FormatCameraNumbers(std::array{x, y, z, angle}, orientation)) return false;
    // Pairs each camera getter with the text it fills, so that one loop can treat the three
    // distances alike.
    struct Distance {
        void (ICamera::*get)(double&);
        std::string& text;
    };
    for (const Distance& d : {Distance{&ICamera::GetNearDistance, nearDistance},
                              Distance{&ICamera::GetFarDistance, farDistance},
                              Distance{&ICamera::GetFocalDistance, focalDistance}}) {
        double distance = 0.0;
        (camera.*d.get)(distance);
        if (!FormatCameraNumbers(std::array{distance * kMetresPerSceneUnit}, d.text)) return false;
    }
    double fieldOfView = 0.0;
    camera.GetFieldOfView(fieldOfView);
    // The text called zoomfactor carries the field of view, unscaled; SetCameraPosition reads it
    // the same way.
    return FormatCameraNumbers(std::array{fieldOfView}, zoomfactor);
}

bool ScenovaComponent::SetCameraPosition(const std::string& position, const std::string& orientation,
                                         const std::string& nearDistance, const std::string& farDistance,
                                         const std::string& focalDistance, const std::string& zoomfactor)
{
    ICamera& camera = *m_graph.GetCamera();
    // One buffer serves all the texts: three numbers for the position, four for the orientation,
    // one for each of the rest.
    std::array<double, 4> n{};
    if (!ParseCameraNumbers(position, std::span(n.data(), 3))) return false;
    // Each text is applied before the next is parsed. Metres become scene units, so 2.5 sets 2500.
    camera.SetPosition(n[0] * kSceneUnitsPerMetre, n[1] * kSceneUnitsPerMetre, n[2] * kSceneUnitsPerMetre);
    if (!ParseCameraNumbers(orientation, n)) return false;
    camera.SetOrientation(n[0], n[1], n[2], n[3]);
    struct Distance {
        void (ICamera::*set)(double);
        const std::string& text;
    };
    for (const Distance& d : {Distance{&ICamera::SetNearDistance, nearDistance},
                              Distance{&ICamera::SetFarDistance, farDistance},
                              Distance{&ICamera::SetFocalDistance, focalDistance}}) {
        if (!ParseCameraNumbers(d.text, std::span(n.data(), 1))) return false;
        (camera.*d.set)(n[0] * kSceneUnitsPerMetre);
    }
    if (!ParseCameraNumbers(zoomfactor, std::span(n.data(), 1))) return false;
    camera.SetFieldOfView(n[0]);
    // Reached only when all six texts were applied.
    m_graph.Redraw(false);
    return true;
}

bool ScenovaComponent::SetNodeVisibility(const std::string& nodeName, bool show)
{
    // An empty name is refused without asking the graph, and a failed lookup returns before the
    // redraw, since nothing changed.
    if (nodeName.empty() || !m_graph.SetNodeVisibility(nodeName, show)) return false;
    m_graph.Redraw(false);
    return true;
}

bool ScenovaComponent::HideNode(const std::string& nodeName)
{
    return SetNodeVisibility(nodeName, false);
}

bool ScenovaComponent::UnhideNode(const std::string& nodeName)
{
    return SetNodeVisibility(nodeName, true);
}

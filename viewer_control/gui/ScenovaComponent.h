#pragma once
// The working object behind one viewer control: it owns the channel-group
// decoder, the visualisation description reader, the scene mappings the
// reader made and the navigation of its window, makes the viewer window in
// the host's widget, and turns every method of the control into operations
// on the scene graph, the camera and the navigation. Failures of the two data
// methods come back as the calling thread's error tree in text form (codes
// and texts separated by the byte 0xA7, root first), empty on success.
//
//   ScenovaComponent component;            // one per control
//   component.CreateViewerWindow(hostWidget);
//   std::string annotated, groups;
//   std::vector<uint8_t> error = component.InitializeViewer(description, annotated, groups);
//   error = component.SendChannels(bytes.data(), bytes.size());
//
// The scene graph is the process's; the system shows one control at a time.
// GUI thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>

#include "viewer_control/ScenovaChannelgroupDecoder.h"
#include "viewer_control/ViewportManipulator.h"
#include "viewer_control/ZXMLParser.h"

class NVSGSceneGraph;
class QWidget;
class cViewerHolderWnd;

inline constexpr int SCENOVACOMPONENT_REGISTERINDECODER = 1290301;
inline constexpr int SCENOVACOMPONENT_CONVERTERRORTREEFORCOM = 1290302;
inline constexpr int SCENOVACOMPONENT_INITIALIZEVIEWER = 1290303;

class ScenovaComponent final : public ISceneMappingOwner {
public:
    ScenovaComponent();
    ~ScenovaComponent() override;
    ScenovaComponent(const ScenovaComponent&) = delete;
    ScenovaComponent& operator=(const ScenovaComponent&) = delete;

    // Makes the viewer window filling parent (which keeps it sized) and the
    // view in it. Nothing without a parent.
    void CreateViewerWindow(QWidget* parent);
    // Ends the view and the window.
    void DestroyViewerWindow();
    // The window, null before CreateViewerWindow and after the host's widget took it down.
    cViewerHolderWnd* GetViewerWindow() const;

    // Loads a description: the thread's error tree as text, empty on success.
    std::vector<uint8_t> InitializeViewer(const std::string& description, std::string& annotated,
                                          std::string& neededChannelGroups);
    // Decodes exactly size bytes as one channel group and moves the scene.
    std::vector<uint8_t> SendChannels(const uint8_t* bytes, size_t size);

    void ClearSceneMappings() override;
    [[nodiscard]] int RegisterInDecoder(const std::string& controlPathName, int groupNumber, int channelNumber,
                                        std::unique_ptr<ZValueDecodingCallbackInterface> mapping) override;

    void SetBackgroundColour(float rTop, float gTop, float bTop, float rBottom, float gBottom, float bBottom);
    void SetForegroundColour(double r, double g, double b);
    void RemoveForegroundColour();
    void EnableContextMenu(bool enable) { m_manipulator.EnableContextMenu(enable); }
    void ShowNavigationControls(bool show) { m_manipulator.ShowNavigationControls(show); }
    void EnableMouseNavigation(bool enable) { m_manipulator.EnableMouseNavigation(enable); }
    void ViewAll() { m_manipulator.ViewAll(); }
    // 0 zoom, 1 pan, 2 rotate; anything else changes nothing.
    void SetViewportManipulationMode(unsigned int mode);
    void SetMeaningfulThreshold(float threshold) { m_decoder.SetMeaningfulThreshold(threshold); }
    void SetNominalThreshold(float threshold) { m_decoder.SetNominalThreshold(threshold); }
    // Metres and radians, three decimals; false at the first text that
    // cannot be written (those before it stay written).
    [[nodiscard]] bool GetCameraPosition(std::string& position, std::string& orientation, std::string& nearDistance,
                                         std::string& farDistance, std::string& focalDistance,
                                         std::string& zoomfactor);
    // False at the first text that does not give all its numbers (the ones
    // before it stay applied); the texts are not changed.
    [[nodiscard]] bool SetCameraPosition(const std::string& position, const std::string& orientation,
                                         const std::string& nearDistance, const std::string& farDistance,
                                         const std::string& focalDistance, const std::string& zoomfactor);
    // False for an empty name or one no node of the scene carries.
    [[nodiscard]] bool HideNode(const std::string& nodeName);
    [[nodiscard]] bool UnhideNode(const std::string& nodeName);
    static int32_t GetMinimalWindowWidth() { return 463; }
    static int32_t GetMinimalWindowHeight() { return 480; }

    IViewportManipulator& GetManipulator() { return m_manipulator; }

private:
    // Empty when the call did not fail. The host sends groups all the time
    // and nearly all decode: their empty answer is made in line, the error
    // tree's text out of line.
    std::vector<uint8_t> ConvertErrorTreeForCOM(bool failed)
    {
        if (!failed) [[likely]] return {};
        return EncodeErrorTree();
    }
    // The thread's error tree with this control's code on top, as text.
    [[gnu::cold, gnu::noinline]] std::vector<uint8_t> EncodeErrorTree();
    [[nodiscard]] bool SetNodeVisibility(const std::string& nodeName, bool show);

    NVSGSceneGraph& m_graph;   // the process's
    ScenovaChannelgroupDecoder m_decoder;
    ZXMLParser m_reader;
    std::vector<std::unique_ptr<ZValueDecodingCallbackInterface>> m_mappings;   // in registration order
    cViewportManipulator m_manipulator;
    QPointer<cViewerHolderWnd> m_window;   // a child of the host's widget
};

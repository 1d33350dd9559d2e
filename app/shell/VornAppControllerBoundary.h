/*
 * Adapts the interface VornApp works with to one VornGuiControllerBoundary. Settings, the camera
 * serial and error texts are forwarded inline, while integer requests and answers go through
 * queues whose overflow is reported. The remaining accessors hand parts of the same boundary to
 * other users, so both sides meet in one object.
 */
#pragma once
// The application's side of the GUI controller boundary: what VornApp uses of
// it, on the boundary the command-processor thread's sources share.
//
//   auto boundary = std::make_unique<VornAppControllerBoundary>(&app.GetGuiMessageQueue());

#include <string>

#include "app/shell/VornAppGuiBoundary.h"
#include "app/shell/VornGuiControllerBoundary.h"

class VornAppControllerBoundary : public VornAppGuiBoundary {
public:
    explicit VornAppControllerBoundary(VornGuiMessagePort* mainWindow) : m_boundary(mainWindow) {}

    void PushRequest(int request) override;
    void SetSettings(const VornSettings& settings) override { m_boundary.SetSettings(&settings); }
    void GetSettings(VornSettings& settings) override { m_boundary.GetSettings(&settings); }
    void SetSelectedCameraSerial(const std::string& serial) override { m_boundary.SetSelectedCamera(serial); }
    void PostProbeMonitorAnswer(int answer) override;
    void PostProtocolRestarterAnswer(int answer) override;
    void PostDynRefFileAnswer(int answer) override;
    void PushPendingErrorMessage(const std::string& text) override { m_boundary.PushPendingErrorMessage(text); }
    bool TakePendingErrorMessage(std::string& text) override
    {
        // Takes from the same queue that PendingErrors hands out, so a reader there and this call
        // share one supply of messages.
        return m_boundary.GetPendingErrorMessages()->TakeFront(text);
    }
    VornGuiControllerBoundaryForCommandSide* ForCommandSide() override { return &m_boundary; }
    VornGuiBoundaryInterfaceForOxdGui* ForOxdGui() override { return m_boundary.GetInterfaceForOxdGui(); }
    PendingErrorMessageQueue* PendingErrors() override { return m_boundary.GetPendingErrorMessages(); }

    VornGuiControllerBoundary& Boundary() { return m_boundary; }

private:
    // Held by value: the pointer from ForCommandSide and the reference from Boundary are valid
    // only while this object lives, so their users must finish first.
    VornGuiControllerBoundary m_boundary;
};

#pragma once
// The one object through which the command-processor thread (the GUI
// controller and the other command sources) and the GUI thread (main window,
// toolbar window, application object) exchange work. Nothing on the command
// side touches a window: a source posts a message to the main window through
// the boundary, puts a value into one of its queues, or reads or writes the
// settings copy, the selected camera or the camera geometry under the
// boundary's settings lock. The GUI thread answers by pushing into the
// queues that the sources poll.
//
// Each user sees the boundary only through its own interface (the Get*
// functions below); several interfaces share operation names with different
// meanings, so each is a part object of its own rather than a base class.
//
// The application creates the boundary before any thread starts and destroys
// it after all have ended. The message port is borrowed and must outlive the
// boundary; without one nothing is posted. Locks: one per queue, the settings
// lock; no operation holds two, and none is held while a message is posted.
//
//   VornGuiControllerBoundary boundary(&mainWindowPort);
//   boundary.SetSettings(&loadedSettings);                              // GUI thread, at start-up
//   parameters.guiBoundary = &boundary;                                 // command-processor thread
//   BestEffort(boundary.GetGuiCommandQueue().PushBack(GUICMD_START));   // toolbar

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "app/shell/ChannelDataQueue.h"
#include "app/shell/PendingErrorMessageQueue.h"
#include "command/VornGuiBoundaryInterfaceForGUIController.h"
#include "app/shell/VornGuiBoundaryInterfaceForOxdGui.h"
#include "command/VornGuiBoundaryInterfaceForDovanMonitor.h"
#include "command/VornGuiBoundaryInterfaceForDynRefFileMonitor.h"
#include "command/VornGuiBoundaryInterfaceForProbeMonitor.h"
#include "command/VornGuiBoundaryInterfaceForProtocolRestarter.h"
#include "command/VornGuiControllerBoundaryForCommandSide.h"
#include "core/ZCriticalSection.h"
#include "worker/VornGuiMessagePort.h"
#include "worker_boundary/ZLockedList.h"

class VornSettings;

// The messages the main window receives from the boundary's users (second
// parameter as noted; the first is always 0).
inline constexpr uint32_t kVornGuiMessageEnableToolbar = kVornGuiUserMessageBase + 1;        // 1 on, 0 off
inline constexpr uint32_t kVornGuiMessageDynRefFileChanged = kVornGuiUserMessageBase + 2;
inline constexpr uint32_t kVornGuiMessageDynRefChanged = kVornGuiUserMessageBase + 3;
inline constexpr uint32_t kVornGuiMessageSettingsChanged = kVornGuiUserMessageBase + 4;
inline constexpr uint32_t kVornGuiMessageStartThreads = kVornGuiUserMessageBase + 5;
inline constexpr uint32_t kVornGuiMessageOpenSettingsSheet = kVornGuiUserMessageBase + 6;    // has control
inline constexpr uint32_t kVornGuiMessageEndProtocolThread = kVornGuiUserMessageBase + 7;
inline constexpr uint32_t kVornGuiMessageNewTipDetected = kVornGuiUserMessageBase + 8;
inline constexpr uint32_t kVornGuiMessageReferenceWarning = kVornGuiUserMessageBase + 10;

// Raised (a refused push) or logged (a dropped entry) when a queue is full.
inline constexpr int VORNGUICONTROLLERBOUNDARY_LIST_FULL = 159010;

// Queue sizes: far above what a user or a monitor produces between two
// passes of the command processor; a full queue means its reader is gone.
inline constexpr size_t kGuiCommandCapacity = 1024;
inline constexpr size_t kGuiAnswerCapacity = 256;

class VornGuiControllerBoundary : public VornGuiControllerBoundaryForCommandSide {
public:
    explicit VornGuiControllerBoundary(VornGuiMessagePort* mainWindow);
    ~VornGuiControllerBoundary() override;
    VornGuiControllerBoundary(const VornGuiControllerBoundary&) = delete;
    VornGuiControllerBoundary& operator=(const VornGuiControllerBoundary&) = delete;

    VornGuiBoundaryInterfaceForProbeMonitor* GetInterfaceForProbeMonitor() override { return &m_probeMonitor; }
    VornGuiBoundaryInterfaceForProtocolRestarter* GetInterfaceForProtocolRestarter() override
    {
        return &m_protocolRestarter;
    }
    VornGuiBoundaryInterfaceForGUIController* GetInterfaceForGUIController() override { return &m_guiController; }
    VornGuiBoundaryInterfaceForDynRefFileMonitor* GetInterfaceForDynRefFileMonitor() override
    {
        return &m_dynRefFileMonitor;
    }
    VornGuiBoundaryInterfaceForDovanMonitor* GetInterfaceForDovanMonitor() override { return &m_dovanMonitor; }
    VornGuiBoundaryInterfaceForOxdGui* GetInterfaceForOxdGui() { return &m_oxdGui; }
    void PushPendingErrorMessage(const std::string& text) override { m_pendingErrors.PushBack(text); }

    // For the GUI thread (the application object and the main window).
    PendingErrorMessageQueue* GetPendingErrorMessages() { return &m_pendingErrors; }
    ZLockedList<int>& GetGuiCommandQueue() { return m_guiCommands; }
    ZLockedList<int>& GetNewTipAnswerQueue() { return m_newTipAnswers; }
    ZLockedList<int>& GetProtocolRestartAnswerQueue() { return m_protocolRestartAnswers; }
    ZLockedList<int>& GetDynRefFileEventQueue() { return m_dynRefFileEvents; }
    ZLockedList<int>& GetReferenceWarningAnswerQueue() { return m_referenceWarningAnswers; }
    ChannelDataQueue* GetChannelDataQueue() { return &m_channelData; }

    // Under the settings lock; a null object is ignored.
    void GetSettings(VornSettings* target);
    void SetSettings(const VornSettings* source);
    std::string GetSelectedCamera();
    void SetSelectedCamera(const std::string& serialNumber);
    void SetActiveCameraGeometry(double first, double second, bool valid);
    // Copies out the stored pair; returns its valid flag.
    bool GetActiveCameraGeometry(double* first, double* second);

private:
    // Posts message with (0, parameter) when a port is set.
    void Post(uint32_t message, int parameter);

    class ProbeMonitorPart : public VornGuiBoundaryInterfaceForProbeMonitor {
    public:
        explicit ProbeMonitorPart(VornGuiControllerBoundary& owner) : m_owner(owner) {}
        void PostRequest(int kind, int parameter) override;
        ZLockedList<int>& GetAnswers() override { return m_owner.m_newTipAnswers; }

    private:
        VornGuiControllerBoundary& m_owner;
    };
    class ProtocolRestarterPart : public VornGuiBoundaryInterfaceForProtocolRestarter {
    public:
        explicit ProtocolRestarterPart(VornGuiControllerBoundary& owner) : m_owner(owner) {}
        void PostRequest(int kind, int parameter) override;
        ZLockedList<int>& GetAnswers() override { return m_owner.m_protocolRestartAnswers; }

    private:
        VornGuiControllerBoundary& m_owner;
    };
    class GuiControllerPart : public VornGuiBoundaryInterfaceForGUIController {
    public:
        explicit GuiControllerPart(VornGuiControllerBoundary& owner) : m_owner(owner) {}
        void PostRequest(int kind, int parameter) override;
        PendingErrorMessageQueue* GetPendingErrorMessages() override { return &m_owner.m_pendingErrors; }
        ZLockedList<int>& GetGuiCommandQueue() override { return m_owner.m_guiCommands; }
        void GetSettings(VornSettings* target) override { m_owner.GetSettings(target); }
        void SetSettings(const VornSettings* source) override { m_owner.SetSettings(source); }
        std::string GetSelectedCamera() override { return m_owner.GetSelectedCamera(); }

    private:
        VornGuiControllerBoundary& m_owner;
    };
    class DynRefFileMonitorPart : public VornGuiBoundaryInterfaceForDynRefFileMonitor {
    public:
        explicit DynRefFileMonitorPart(VornGuiControllerBoundary& owner) : m_owner(owner) {}
        ZLockedList<int>& GetNotifications() override { return m_owner.m_dynRefFileEvents; }
        void NotifyMainWindow() override { m_owner.Post(kVornGuiMessageDynRefFileChanged, 0); }

    private:
        VornGuiControllerBoundary& m_owner;
    };
    class DovanMonitorPart : public VornGuiBoundaryInterfaceForDovanMonitor {
    public:
        explicit DovanMonitorPart(VornGuiControllerBoundary& owner) : m_owner(owner) {}
        void PostRequest(int kind, int parameter) override;
        ZLockedList<int>& GetAnswers() override { return m_owner.m_referenceWarningAnswers; }
        ZLockedList<DovanCycleBlock>& GetCycleData() override { return m_owner.m_channelData; }
        void SetActiveCameraGeometry(double h, double tanAlpha, bool valid) override
        {
            m_owner.SetActiveCameraGeometry(h, tanAlpha, valid);
        }

    private:
        VornGuiControllerBoundary& m_owner;
    };
    class OxdGuiPart : public VornGuiBoundaryInterfaceForOxdGui {
    public:
        explicit OxdGuiPart(VornGuiControllerBoundary& owner) : m_owner(owner) {}
        [[nodiscard]] bool PushReferenceWarningAnswer(int answer) override
        {
            return m_owner.m_referenceWarningAnswers.PushBack(answer);
        }
        ChannelDataQueue* GetChannelDataQueue() override { return &m_owner.m_channelData; }
        bool GetActiveCameraGeometry(double* first, double* second) override
        {
            return m_owner.GetActiveCameraGeometry(first, second);
        }
        void GetSettings(VornSettings* target) override { m_owner.GetSettings(target); }

    private:
        VornGuiControllerBoundary& m_owner;
    };

    ProbeMonitorPart m_probeMonitor{*this};
    ProtocolRestarterPart m_protocolRestarter{*this};
    GuiControllerPart m_guiController{*this};
    DynRefFileMonitorPart m_dynRefFileMonitor{*this};
    DovanMonitorPart m_dovanMonitor{*this};
    OxdGuiPart m_oxdGui{*this};

    ZLockedList<int> m_guiCommands;
    ZLockedList<int> m_newTipAnswers;
    ZLockedList<int> m_protocolRestartAnswers;
    PendingErrorMessageQueue m_pendingErrors{VORNGUICONTROLLERBOUNDARY_LIST_FULL};
    ZLockedList<int> m_dynRefFileEvents;
    ChannelDataQueue m_channelData;
    ZLockedList<int> m_referenceWarningAnswers;

    ZCriticalSection m_settingsSection;       // guards the four below
    std::unique_ptr<VornSettings> m_settings;  // never null
    std::string m_selectedCamera;
    double m_geometryFirst = 0.0;
    double m_geometrySecond = 0.0;
    bool m_geometryValid = false;

    VornGuiMessagePort* const m_mainWindow;  // borrowed, may be null
};

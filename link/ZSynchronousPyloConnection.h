#pragma once
// The blocking face of the controller link. It owns one asynchronous
// connection and offers its requests as plain calls: a call queues its
// request and, when the service answers it with a result or a result
// document, stays in the call until that answer has come or the wait time
// (5000 ms) has passed, pumping the connection's event handling itself and
// sleeping in poll on the connection's sockets between passes.
//
//   ZSynchronousPyloConnection pylo(2600, "Vorn", "3.1.0", 0, 0);
//   pylo.ConnectToPylo("127.0.0.1", "255.255.255.255", &found, "0.0.0.0", "255.255.255.255");
//   std::string document;
//   if (pylo.Initialise(setup, document) != 0) ...      // the failure tree is in the thread's handler
//   std::unique_ptr<ZMeasurementHandle> run;
//   if (pylo.CreateMeasurementHandle(run) == 0) run->InputArm();   // the run ends with the handle
//
// Every call waits for the answer to its own request: a request whose wait
// timed out (or whose pump failed) is abandoned, and its answer, should it
// still come, is dropped instead of completing a later call. No thread and no
// lock: one thread (the worker's) uses the connection and its handles.

#include <cstdint>
#include <memory>
#include <string>

#include "link/ZPyloConnection.h"

enum : int {
    ZSYNCHRONOUSPYLOCONNECTION_HANDLEEVENTS = 135200,
    ZSYNCHRONOUSPYLOCONNECTION_CONNECTTOPYLO = 135202,
    ZSYNCHRONOUSPYLOCONNECTION_DISCONNECTFROMPYLO = 135203,
    ZSYNCHRONOUSPYLOCONNECTION_REGISTERSTATECHANGEHANDLER = 135204,
    ZSYNCHRONOUSPYLOCONNECTION_UNREGISTERSTATECHANGEHANDLER = 135205,
    ZSYNCHRONOUSPYLOCONNECTION_REGISTEREVENTNOTIFICATIONHANDLER = 135206,
    ZSYNCHRONOUSPYLOCONNECTION_UNREGISTEREVENTNOTIFICATIONHANDLER = 135207,
    ZSYNCHRONOUSPYLOCONNECTION_SUBSCRIBETONOTIFICATIONS = 135208,
    ZSYNCHRONOUSPYLOCONNECTION_ENUMERATE = 135209,
    ZSYNCHRONOUSPYLOCONNECTION_DESCRIBE = 135210,
    ZSYNCHRONOUSPYLOCONNECTION_INITIALISE = 135211,
    ZSYNCHRONOUSPYLOCONNECTION_RESUME = 135212,
    ZSYNCHRONOUSPYLOCONNECTION_DISABLE = 135213,
    ZSYNCHRONOUSPYLOCONNECTION_SHUTDOWN = 135214,
    ZSYNCHRONOUSPYLOCONNECTION_JOINCURRENTMEASUREMENTRUN = 135215,
    ZSYNCHRONOUSPYLOCONNECTION_CREATEMEASUREMENTHANDLE = 135217,
    ZSYNCHRONOUSPYLOCONNECTION_DUMPCORELOGS = 135218,
    ZSYNCHRONOUSPYLOCONNECTION_KILL = 135219,
    ZSYNCHRONOUSPYLOCONNECTION_LAUNCHREMOTEUPDATE = 135220,
    ZSYNCHRONOUSPYLOCONNECTION_WAITFRORESULT = 135221,
    ZSYNCHRONOUSPYLOCONNECTION_WAITFORRESULTDOCUEMNT = 135222,
    ZSYNCHRONOUSPYLOCONNECTION_WAITFORRESULT_TIMEOUT = 135223,
    ZSYNCHRONOUSPYLOCONNECTION_WAITFORRESULTDOCUMENT_TIMEOUT = 135224,
    ZSYNCHRONOUSPYLOCONNECTION_EMITMESSAGE = 135225,
    ZSYNCHRONOUSPYLOCONNECTION_OUTPUTSTART = 135226,
    ZSYNCHRONOUSPYLOCONNECTION_OUTPUTSTOP = 135227,
    ZSYNCHRONOUSPYLOCONNECTION_OUTPUTSAMPLE = 135228,
    ZSYNCHRONOUSPYLOCONNECTION_INPUTSTART = 135229,
    ZSYNCHRONOUSPYLOCONNECTION_INPUTSAMPLE = 135230,
    ZSYNCHRONOUSPYLOCONNECTION_INPUTSTOP = 135231,
    ZSYNCHRONOUSPYLOCONNECTION_INPUTARM = 135232,
    ZSYNCHRONOUSPYLOCONNECTION_INPUTDISARM = 135233,
    ZSYNCHRONOUSPYLOCONNECTION_SUBSCRIBETOFEEDBACKCHANNEL = 135234,
    ZSYNCHRONOUSPYLOCONNECTION_UNSUBSCRIBEFROMFEEDBACKCHANNEL = 135235,
    ZSYNCHRONOUSPYLOCONNECTION_SUBSCRIBETOOUTPUTCHANNELGROUP = 135236,
    ZSYNCHRONOUSPYLOCONNECTION_UNSUBSCRIBEFROMOUTPUTCHANNELGROUP = 135237,
    ZSYNCHRONOUSPYLOCONNECTION_REGISTERFEEDBACKMESSAGEHANDLER = 135238,
    ZSYNCHRONOUSPYLOCONNECTION_UNREGISTERFEEDBACKMESSAGEHANDLER = 135239,
    ZSYNCHRONOUSPYLOCONNECTION_REGISTERCYCLEHANDLER = 135240,
    ZSYNCHRONOUSPYLOCONNECTION_UNREGISTERCYCLEHANDLER = 135241,
};

class ZMeasurementHandle;

class ZSynchronousPyloConnection {
public:
    struct Options {
        ZPyloConnectionClient::Options client;
        uint32_t waitTimeoutMs = 5000;   // longest wait for an answer
        Clock clock;                     // times the waits; sleeps only while not connected
    };

    ZSynchronousPyloConnection(uint32_t applicationIdentifier, const std::string& applicationDisplayName,
                               const std::string& applicationVersion, uint32_t applicationIntent,
                               uint32_t eventBudgetMs);
    ZSynchronousPyloConnection(uint32_t applicationIdentifier, const std::string& applicationDisplayName,
                               const std::string& applicationVersion, uint32_t applicationIntent, Options options);
    ~ZSynchronousPyloConnection();
    ZSynchronousPyloConnection(const ZSynchronousPyloConnection&) = delete;
    ZSynchronousPyloConnection& operator=(const ZSynchronousPyloConnection&) = delete;

    [[nodiscard]] int ConnectToPylo(const std::string& address, const std::string& mask,
                                    std::string* connectedAddress, const std::string& excludedAddress,
                                    const std::string& excludedMask);
    // ConnectToPylo in steps that never wait, for the worker's cycle.
    [[nodiscard]] int BeginConnectToPylo(const std::string& address, const std::string& mask,
                                         const std::string& excludedAddress, const std::string& excludedMask);
    [[nodiscard]] int ContinueConnectToPylo(bool& connected, std::string* connectedAddress);
    [[nodiscard]] int DisconnectFromPylo();
    [[nodiscard]] int VerifyConnection();
    [[nodiscard]] int HandleEvents();
    uint32_t GetPyloState() const;
    bool IsConnectionLost() const;

    [[nodiscard]] int RegisterStateChangeHandler(ZStateChangeHandler* handler);
    [[nodiscard]] int UnregisterStateChangeHandler(ZStateChangeHandler* handler);
    [[nodiscard]] int RegisterEventNotificationHandler(ZEventNotificationHandler* handler);
    [[nodiscard]] int UnregisterEventNotificationHandler(ZEventNotificationHandler* handler);
    [[nodiscard]] int SubscribeToNotifications(bool subscribe, uint32_t parameter);
    [[nodiscard]] int DumpCoreLogs(const std::string& text);

    // Wait for a result document; the out text is left alone on failure,
    // except that Initialise hands out any document that came, also with a failure.
    [[nodiscard]] int Enumerate(std::string& document);
    [[nodiscard]] int Describe(std::string& document);
    [[nodiscard]] int Initialise(const std::string& setup, std::string& document);
    // The same with the set-up compressed already (PyloCompressedText::CompressBlock).
    [[nodiscard]] int Initialise(const PyloCompressedText& setup, std::string& document);
    // Wait for a result.
    [[nodiscard]] int Resume();
    [[nodiscard]] int Disable();
    [[nodiscard]] int Shutdown();
    [[nodiscard]] int Kill();
    [[nodiscard]] int LaunchRemoteUpdate(const std::string& deviceId, const std::string& serialNumber,
                                         const std::string& parameters);

    // Both hand the caller a new handle, and leave the out handle empty on failure.
    [[nodiscard]] int CreateMeasurementHandle(std::unique_ptr<ZMeasurementHandle>& handle);
    [[nodiscard]] int JoinCurrentMeasurementRun(std::unique_ptr<ZMeasurementHandle>& handle, std::string& document);
    bool IsCurrentMeasurementHandle(uint16_t handle) const;

    [[nodiscard]] int RegisterCycleHandler(uint16_t handle, uint32_t outputChannelGroup, ZCycleHandler* handler);
    [[nodiscard]] int UnregisterCycleHandler(uint16_t handle, uint32_t outputChannelGroup, ZCycleHandler* handler);
    [[nodiscard]] int RegisterFeedbackMessageHandler(uint16_t handle, uint32_t feedbackChannel,
                                                     ZFeedbackMessageHandler* handler);
    [[nodiscard]] int UnregisterFeedbackMessageHandler(uint16_t handle, uint32_t feedbackChannel,
                                                       ZFeedbackMessageHandler* handler);
    [[nodiscard]] int SubscribeToOutputChannelGroup(uint16_t handle, uint32_t outputChannelGroup);
    [[nodiscard]] int UnsubscribeFromOutputChannelGroup(uint16_t handle, uint32_t outputChannelGroup);
    [[nodiscard]] int SubscribeToFeedbackChannel(uint16_t handle, uint32_t feedbackChannel);
    [[nodiscard]] int UnsubscribeFromFeedbackChannel(uint16_t handle, uint32_t feedbackChannel);
    [[nodiscard]] int InputArm(uint16_t handle);
    [[nodiscard]] int InputStart(uint16_t handle);
    [[nodiscard]] int InputSample(uint16_t handle);
    [[nodiscard]] int InputStop(uint16_t handle);
    [[nodiscard]] int InputDisarm(uint16_t handle);
    [[nodiscard]] int OutputStart(uint16_t handle, uint16_t argument, const std::string& text);
    [[nodiscard]] int OutputSample(uint16_t handle, uint16_t argument, const std::string& text);
    [[nodiscard]] int OutputStop(uint16_t handle, uint16_t argument, const std::string& text);
    [[nodiscard]] int EmitMessage(uint16_t handle, const std::string& message);

    ZPyloConnection& GetConnection() { return *m_connection; }

private:
    struct Answer;
    template <class Queue>
    [[nodiscard]] int ResultRequest(int point, int32_t code, int failureCode, Queue queue);
    template <class Queue>
    [[nodiscard]] int DocumentRequest(int point, int failureCode, Queue queue, std::string& document);
    [[nodiscard]] int Wait(Answer& answer, bool document);
    [[nodiscard]] int Forward(int point, int32_t code, int failureCode, int result);

    Options m_options;
    std::unique_ptr<ZPyloConnection> m_connection;
};

// A measurement run's number bound to the blocking connection; made by
// CreateMeasurementHandle and JoinCurrentMeasurementRun, owned by the caller,
// and must not outlive the connection.
class ZMeasurementHandle {
public:
    ZMeasurementHandle(ZSynchronousPyloConnection* connection, std::unique_ptr<ZPyloMeasurementHandle> handle);

    // The run's number (taken from the grant when that came after a join).
    uint16_t GetHandle();
    bool IsValid();

    [[nodiscard]] int RegisterCycleHandler(uint32_t outputChannelGroup, ZCycleHandler* handler);
    [[nodiscard]] int UnregisterCycleHandler(uint32_t outputChannelGroup, ZCycleHandler* handler);
    [[nodiscard]] int RegisterFeedbackMessageHandler(uint32_t feedbackChannel, ZFeedbackMessageHandler* handler);
    [[nodiscard]] int UnregisterFeedbackMessageHandler(uint32_t feedbackChannel, ZFeedbackMessageHandler* handler);
    [[nodiscard]] int SubscribeToOutputChannelGroup(uint32_t outputChannelGroup);
    [[nodiscard]] int UnsubscribeFromOutputChannelGroup(uint32_t outputChannelGroup);
    [[nodiscard]] int SubscribeToFeedbackChannel(uint32_t feedbackChannel);
    [[nodiscard]] int UnsubscribeFromFeedbackChannel(uint32_t feedbackChannel);
    [[nodiscard]] int InputArm();
    [[nodiscard]] int InputStart();
    [[nodiscard]] int InputSample();
    [[nodiscard]] int InputStop();
    [[nodiscard]] int InputDisarm();
    [[nodiscard]] int OutputStart(uint16_t argument, const std::string& text);
    [[nodiscard]] int OutputSample(uint16_t argument, const std::string& text);
    [[nodiscard]] int OutputStop(uint16_t argument, const std::string& text);
    [[nodiscard]] int EmitMessage(const std::string& message);

private:
    ZSynchronousPyloConnection* m_connection;   // outlives the handle
    std::unique_ptr<ZPyloMeasurementHandle> m_asynchronousHandle;
};

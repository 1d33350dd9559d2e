#include "command/remote/VornTCPServer.h"

#include <filesystem>
#include <sstream>
#include <utility>

#include "app_data/VornAppFileLocations.h"
#include "app_data/VornAppSettings.h"
#include "core/Status.h"
#include "core/ZErrorHandler.h"
#include "core/ZErrorReport.h"
#include "core/ZFileHandler.h"
#include "command/remote/internal/TraceNames.h"
#include "core/ZLogger.h"
#include "net/ZNetObject.h"
#include "net/ZRouterHelperProxy.h"
#include "settings/RemoteControlSettings.h"
#include "settings/VornHardwareConfiguration.h"
#include "settings/VornSettings.h"
#include "settings/ZCameraSetup.h"
#include "worker_boundary/VornHardwareConfigurationFromWorker.h"
#include "worker_boundary/VornWorkerHardwareConfiguration.h"

namespace {

// RequestControl's refusals that a client is told by name.
constexpr int kRemoteControlTaken = 158105;
constexpr int kRemoteSettingsLocked = 158106;
constexpr int kRemoteHandlingError = 158107;

// The request number of the STOP and RESUME the server queues for itself.
// A client's numbers have 16 bits, so no request of a client ever carries
// it: each result under it is the server's own, and one that never comes
// (the processor forgets answers that were lost) leaves nothing behind.
// The server counts no results of its own still to come, so a lost answer
// leaves nothing owed, and a client's request numbered 0 is the client's.
constexpr uint32_t kOwnRequestNumber = 0x10000;

constexpr int kRemoteStateActive = 1;
constexpr int kRemoteStateInactive = 2;
constexpr int kRemoteStateActiveUpdating = 3;
constexpr int kRemoteStateInactiveUpdating = 4;
constexpr int kRemoteStateActiveInterrupted = 5;
constexpr int kRemoteStateInactiveInterrupted = 6;
constexpr int kRemoteStateError = 7;

void RegisterRemoteServerNames()
{
    static const bool registered = [] {
        static constexpr remote_internal::TracePointName kRemoteServerPoints[] = {
            {3, "CancelSubscriptions()"}, {4, "ConnectAll()"}, {5, "AddClient()"}, {6, "OnStart()"},
            {7, "OnTrigger()"}, {8, "OnStop()"}, {9, "OnResume()"}, {10, "OnGetSettings()"},
            {11, "OnSetSettings()"}, {12, "OnResult()"}, {13, "OnVornStateChange()"}, {14, "OnCycle()"},
            {17, "GrantControl()"}, {18, "RevokeControl()"}, {19, "CheckAcceptable()"},
            {20, "OnVornSettingsChange()"}, {21, "SubscribeToChannelGroup()"},
            {22, "UnsubscribeFromChannelGroup()"},
        };
        remote_internal::RegisterTraceNames(VornTCPServer::kClassNumber, "VornTCPServer", kRemoteServerPoints);
        return true;
    }();
    static_cast<void>(registered);
}

// The program's settings, data and script folders (siblings of its own).
std::vector<std::string> ProgramDataFolders()
{
    const std::filesystem::path program(ReadProgramPath());
    if (program.empty()) return {};
    const std::filesystem::path root = program.parent_path().parent_path();
    std::vector<std::string> folders;
    for (const char* name : {"settings", "data", "script"}) {
        folders.push_back((root / name).lexically_normal().generic_string());
    }
    return folders;
}

bool IsInsideOneOf(const std::string& path, const std::vector<std::string>& folders)
{
    std::string slashed = path;
    for (char& c : slashed) {
        if (c == '\\') c = '/';
    }
    const std::filesystem::path given(slashed);
    if (!given.is_absolute()) return false;
    const std::string normal = given.lexically_normal().generic_string();
    for (const std::string& folder : folders) {
        const std::string prefix = folder.empty() || folder.back() != '/' ? folder + "/" : folder;
        if (normal.size() > prefix.size() && normal.compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
}

const char* AdmissionName(int status)
{
    switch (status) {
    case ACCEPTED: return "ACCEPTED";
    case ALREADYCONNECTED: return "ALREADYCONNECTED";
    case TAKEN: return "TAKEN";
    case UNSUPPORTEDPROTOCOL: return "UNSUPPORTEDPROTOCOL";
    case UPDATING: return "UPDATING";
    case HANDLINGERROR: return "HANDLINGERROR";
    default: return "OTHER";
    }
}

}  // namespace

int RemoteServerOptionsFromSettings(const RemoteControlSettings& settings, RemoteServerOptions& options)
{
    const std::vector<std::string> allowed = settings.AllowedClientList();
    bool valid = settings.listenAddress.empty() || VornConfiguration::IsDottedIpv4(settings.listenAddress);
    for (const std::string& client : allowed) valid = valid && VornConfiguration::IsDottedIpv4(client);
    for (uint32_t port : {settings.commandPort, settings.dataPort, settings.configurationPort}) valid = valid && port <= 65535;
    if (!valid) {
        return SetRootErrorFromMap(VORNTCPSERVER_SETTINGS_ADDRESS, nullptr,
                                   ErrorParameter("RemoteListenAddress", settings.listenAddress) + "," +
                                       ErrorParameter("RemoteAllowedClients", settings.allowedClients));
    }
    options.acceptor.connection.bindAddress = settings.listenAddress;
    options.acceptor.connection.controlPort = settings.commandPort;
    options.acceptor.connection.dataPort = settings.dataPort;
    options.acceptor.allowedClients = allowed;
    options.configuration.port = static_cast<uint16_t>(settings.configurationPort);
    options.configuration.allowRouteRequests = settings.allowRouteRequests;
    return 0;
}

int VornTCPServer::RemoteStateOf(int processorState)
{
    return processorState >= 0 && processorState <= 6 ? processorState + 1 : 0;
}

VornTCPServer::VornTCPServer(RemoteServerOptions options)
    : m_options(std::move(options)),
      m_allowedFolders(m_options.allowedFolders.empty() ? ProgramDataFolders() : m_options.allowedFolders),
      m_hardware(std::make_unique<VornWorkerHardwareConfiguration>())
{
    RegisterRemoteServerNames();
    ZLogger::GetInstance()->Log(kLogConstruction, 0, kClassNumber, 0, this, nullptr);
    ResetSettings();
    m_remoteState = 2;
    auto service = std::make_unique<VornConfiguration>(m_options.configuration, m_options.clock,
                                                       std::make_unique<ZRouterHelperProxy>());
    m_configurationService = service.get();
    const uint32_t period = m_options.configuration.reopenIntervalMs;
    m_configuration = std::make_unique<ZZNetworkStateMachine>("VORN", std::move(service), period, period,
                                                              std::function<void()>(), m_options.clock);
    m_configuration->Start();
    ZLogger* logger = ZLogger::GetInstance();
    logger->RegisterObjectName(m_configurationService, "VORN UDP configuration connection");
    std::ostringstream machine;
    machine << "State machine for VORN configuration connection " << static_cast<const void*>(m_configurationService);
    logger->RegisterObjectName(m_configuration.get(), machine.str());
    m_acceptor = std::make_unique<VornTCPServerAcceptor>(*this, m_options.acceptor, m_options.clock);
    HoldPorts();
    if (m_acceptor->Start() != 0) LogDismissedError(VORNTCPSERVER_HANDLEEVENTS, this);
}

VornTCPServer::~VornTCPServer()
{
    m_client.reset();
    ZLogger* logger = ZLogger::GetInstance();
    logger->UnregisterObjectName(m_configuration.get());
    logger->UnregisterObjectName(m_configurationService);
    m_configuration.reset();
    m_acceptor.reset();
    ZLogger::GetInstance()->Log(kLogDestruction, 0, kClassNumber, 0, this, nullptr);
}

void VornTCPServer::Debug(const std::string& line) const
{
    if (m_options.debugOutput) m_options.debugOutput(line);
}

void VornTCPServer::LogPoint(int point, int code) const
{
    ZLogger::GetInstance()->Log(kLogTimingPoint, code, kClassNumber, point, this, nullptr);
}

bool VornTCPServer::IsSubscribed(int group) const
{
    return group >= 0 && group < kChannelGroupCount && m_subscribed[static_cast<size_t>(group)];
}

void VornTCPServer::ResetSettings()
{
    m_ownSettings = std::make_unique<VornSettings>();
    m_ownSettings->GetFileLocations()->SetProtocolFile("../script/Echo.script");
    BestEffort(m_ownSettings->GetFileLocations()->ResolvePaths());   // changed or not, the paths are absolute now
    m_ownSettings->SetAutoStart(false);
    m_ownSettings->GetAerotip()->SetToAutoSetActiveProbe(false);
}

// Admission.

int VornTCPServer::CheckAcceptable(const std::string& protocolText, const ClientIdentity& identity,
                                   const std::string& peerAddress)
{
    LogPoint(19, identity.applicationCode);
    if (m_client) {
        // Only the same client from the same address may throw out its old
        // connection; anybody else finds the program busy.
        if (MayReplaceConnectedClient(m_clientIdentity, m_clientPeer, identity, peerAddress)) {
            if (m_client->DisconnectFromClient() != 0) LogDismissedError(VORNTCPSERVER_REVOKECONTROL, this);
        }
        Debug("VornTCPServer::CheckAcceptable(): ALREADYCONNECTED\n");
        return ALREADYCONNECTED;
    }
    // Control is only asked about here: it passes when both connections
    // stand (AddClient), so a client that never opens its data connection
    // neither stops the user's measurement nor keeps control from the user.
    const int status =
        IsSupportedProtocolVersion(protocolText) ? AdmissionStatus(ControlRefusal()) : UNSUPPORTEDPROTOCOL;
    Debug(std::string("VornTCPServer::CheckAcceptable(): ") + AdmissionName(status) + "\n");
    return status;
}

int VornTCPServer::AdmissionStatus(int controlRefusal) const
{
    if (m_remoteState == kRemoteStateActiveInterrupted || m_remoteState == kRemoteStateInactiveInterrupted) {
        return OTHER;   // interrupted by a calibration
    }
    // The last client's control goes back (its measurement stopped, the own
    // settings fresh) only once another source gives the settings back and
    // no calibration runs.
    if (m_renounceOwed) return UPDATING;
    switch (controlRefusal) {
    case 0: return ACCEPTED;
    case kRemoteControlTaken: return TAKEN;
    case kRemoteSettingsLocked: return UPDATING;
    case kRemoteHandlingError: return HANDLINGERROR;
    default: return OTHER;
    }
}

int VornTCPServer::AddClient(const ClientIdentity& identity, const std::string& peerAddress,
                             std::unique_ptr<ZNetObject> command, std::unique_ptr<ZNetObject> data)
{
    Debug("VornTCPServer::AddClient()\n");
    LogPoint(5);
    if (m_client) return SetRootErrorFromMap(VORNTCPSERVER_ADDCLIENT, this);   // the gate admitted nobody else
    // Things may have changed since the manifest (the user took the settings,
    // an error came): a refusal now closes both connections and leaves
    // control where it was.
    if (AdmissionStatus(ControlRefusal()) != ACCEPTED) {
        Debug("VornTCPServer::AddClient(): control refused\n");
        return SetRootErrorFromMap(VORNTCPSERVER_ADDCLIENT, this);
    }
    auto client = std::make_unique<VornTCPConnectionServer>(static_cast<RemoteConnectionOwner&>(*this));
    if (client->ConnectToClient(std::move(command), std::move(data)) != 0) {
        return AddCascadedError(VORNTCPSERVER_ADDCLIENT, this);
    }
    // Control passes before the client is ours, so the client hears the
    // state and settings news of the grant (the user's measurement stopped,
    // the own settings taken) once, in its greeting, never ahead of it.
    if (RequestControl() != 0) return AddCascadedError(VORNTCPSERVER_ADDCLIENT, this);
    m_client = std::move(client);
    m_clientIdentity = identity;
    m_clientPeer = peerAddress;
    ZLogger* logger = ZLogger::GetInstance();
    logger->RegisterObjectName(m_client->GetCommandConnection(), "Command connection for " + identity.applicationDisplayName);
    logger->RegisterObjectName(m_client->GetDataConnection(), "Data connection for " + identity.applicationDisplayName);

    BestEffort(m_client->SendStateChange(m_remoteState));   // a broken client is noticed on the next pass
    VornSettings current;
    GetCurrentSettings(current);
    if (m_client->SendSettingsChange(current) != 0) {
        m_client.reset();
        return AddCascadedError(VORNTCPSERVER_ADDCLIENT, this);
    }
    if (m_client->SendHardwareConfigChange(*m_hardware) != 0) {
        return AddCascadedError(VORNTCPSERVER_ONHARDWARECONFIGURATIONCHANGE, this);
    }
    Debug("VornTCPServer: client connected\n");
    return 0;
}

// The client's commands.

#define VORN_REMOTE_SERVER_COMMAND(Operation, Point, Queue, Code, Line)         \
    int VornTCPServer::Operation(uint32_t requestNumber)                        \
    {                                                                           \
        if (*(Line) != '\0') Debug(Line);                                       \
        LogPoint(Point, static_cast<int>(requestNumber));                       \
        if (Queue(requestNumber) != 0) return AddCascadedError(Code, this);     \
        return 0;                                                               \
    }
VORN_REMOTE_SERVER_COMMAND(OnStart, 6, QueueStart, VORNTCPSERVER_ONSTART, "VornTCPServer::OnStart()\n")
VORN_REMOTE_SERVER_COMMAND(OnTrigger, 7, QueueTrigger, VORNTCPSERVER_ONTRIGGER, "")
VORN_REMOTE_SERVER_COMMAND(OnStop, 8, QueueStop, VORNTCPSERVER_ONSTOP, "VornTCPServer::OnStop()\n")
VORN_REMOTE_SERVER_COMMAND(OnResume, 9, QueueResume, VORNTCPSERVER_ONRESUME, "VornTCPServer::OnResume()\n")
#undef VORN_REMOTE_SERVER_COMMAND

// The settings exchange.

int VornTCPServer::OnGetSettings(VornSettings& settings)
{
    Debug("VornTCPServer::OnGetSettings()\n");
    LogPoint(10);
    if (m_acquiredSettings != nullptr) {
        LogDismissedError(SetRootErrorFromMap(VORNTCPSERVER_ONGETSETTINGS_ALREADYUSER, this), this);
    } else if (AcquireCurrentSettings() != 0) {
        return AddCascadedError(VORNTCPSERVER_ONGETSETTINGS, this);
    }
    settings.Copy(*m_acquiredSettings);
    return 0;
}

bool VornTCPServer::AreSettingsAllowed(const VornSettings& settings) const
{
    if (settings.GetDiagnosticMode()) return false;
    VornSettings resolved;
    resolved.Copy(settings);
    ZFileLocations* files = resolved.GetFileLocations();
    BestEffort(files->ResolvePaths());   // relative paths become the program folder's
    for (const std::string& path : {files->GetProtocolFile(), files->GetProtocolLogFile(), files->GetDiagnosticFile()}) {
        if (!path.empty() && !IsInsideOneOf(path, m_allowedFolders)) return false;
    }
    return true;
}

int VornTCPServer::OnSetSettings(const VornSettings& settings)
{
    Debug("VornTCPServer::OnSetSettings()\n");
    LogPoint(11);
    if (m_acquiredSettings == nullptr) return SetRootErrorFromMap(VORNTCPSERVER_ONSETSETTINGS_NOTUSER, this);
    if (!AreSettingsAllowed(settings)) return SetRootErrorFromMap(VORNTCPSERVER_ONSETSETTINGS_REFUSED, this);
    m_acquiredSettings->Copy(settings);
    BestEffort(m_acquiredSettings->GetFileLocations()->ResolvePaths());   // changed or not, they are absolute now
    if (ReleaseCurrentSettings(true, 0) != 0) return AddCascadedError(VORNTCPSERVER_ONSETSETTINGS, this);
    return 0;
}

// Subscriptions.

int VornTCPServer::SubscribeToChannelGroup(int group, uint16_t fieldMask)
{
    LogPoint(21, group);
    if ((fieldMask & 2u) != 0) return SetRootErrorFromMap(VORNTCPSERVER_SUBSCRIBETOCHANNELGROUP_FORMAT, this);
    if (group >= 0 && group < kChannelGroupCount) m_subscribed[static_cast<size_t>(group)] = true;
    return 0;
}

int VornTCPServer::UnsubscribeFromChannelGroup(int group)
{
    LogPoint(22, group);
    if (group >= 0 && group < kChannelGroupCount) m_subscribed[static_cast<size_t>(group)] = false;
    return 0;
}

void VornTCPServer::CancelSubscriptions()
{
    LogPoint(3);
    m_subscribed.fill(false);
}

void VornTCPServer::OnShutDownRequested()
{
    if (m_options.quitApplication) m_options.quitApplication();
}

// Forwarding to the client.

int VornTCPServer::OnVornStateChange(int processorState)
{
    LogPoint(13, processorState);
    m_remoteState = RemoteStateOf(processorState);
    if (m_client && m_client->SendStateChange(m_remoteState) != 0) {
        return AddCascadedError(VORNTCPSERVER_ONVORNSTATECHANGE, this);
    }
    return 0;
}

int VornTCPServer::OnCycle(int channelGroup, const std::vector<std::unique_ptr<ZValue>>& values)
{
    LogPoint(14, channelGroup);
    if (!m_client || !IsSubscribed(channelGroup)) return 0;
    m_cyclePointers.clear();
    for (const auto& value : values) m_cyclePointers.push_back(value.get());
    const int sent = m_client->SendOutputChannelGroupCycleBlock(channelGroup, m_cyclePointers);
    m_cyclePointers.clear();   // nothing of the cycle stays after the call
    if (sent != 0) return AddCascadedError(VORNTCPSERVER_ONCYCLE, this);
    return 0;
}

int VornTCPServer::OnButtonEvent(int buttonEventCode)
{
    if (m_client && m_client->SendButtonEvent(buttonEventCode) != 0) {
        return AddCascadedError(VORNTCPSERVER_ONBUTTONEVENT, this);
    }
    return 0;
}

int VornTCPServer::OnHardwareAlarm(const ZCoreDeviceHardwareAlarmEvent*)
{
    return 0;   // alarms are not the clients' business
}

int VornTCPServer::OnError(const std::string& errorTree)
{
    m_pendingErrors.push_back(errorTree);
    return static_cast<int>(m_pendingErrors.size());
}

int VornTCPServer::OnResult(uint32_t requestNumber, const std::string& result)
{
    LogPoint(12, static_cast<int>(requestNumber));
    // The results of the server's own STOP and RESUME are nobody's to read:
    // passed on, a client that took over a running measurement would read a
    // result it never asked for. A failure among them reaches the client all
    // the same, as the processor's error.
    if (requestNumber == kOwnRequestNumber) return 0;
    if (m_client && m_client->ReplyToRequest(requestNumber, result) != 0) {
        return AddCascadedError(VORNTCPSERVER_REPLYTOREQUEST, this);
    }
    return 0;
}

int VornTCPServer::OnVornSettingsChange()
{
    LogPoint(20);
    // The worker has taken the current settings, and with them whatever the
    // server followed into its own.
    m_followedProbesToStore = false;
    if (m_acquiredSettings != nullptr) return 0;   // the client's own change: not echoed
    VornSettings current;
    GetCurrentSettings(current);
    if (!m_client) {
        m_ownSettings->SetProbeSelection(*current.GetProbeSelection());
        return 0;
    }
    if (m_client->SendSettingsChange(current) != 0) return AddCascadedError(VORNTCPSERVER_ONVORNSETTINGSCHANGE, this);
    return 0;
}

int VornTCPServer::OnHardwareConfigurationChange()
{
    GetHardwareConfiguration(*m_hardware);
    bool changed = false;
    if (FollowConnectedProbes(changed) != 0) return AddCascadedError(VORNTCPSERVER_ONHARDWARECONFIGURATIONCHANGE, this);
    if (!m_client) changed = FollowConnectedCameras() || changed;
    if (changed && OnVornSettingsChange() != 0) {
        return AddCascadedError(VORNTCPSERVER_ONHARDWARECONFIGURATIONCHANGE, this);
    }
    // Changed in place, the own settings reach the worker only with a store:
    // without one it would measure with a model of another tip, or none, or
    // without a camera.
    if (changed && m_inControl) m_followedProbesToStore = true;
    if (m_client && m_client->SendHardwareConfigChange(*m_hardware) != 0) {
        return AddCascadedError(VORNTCPSERVER_ONHARDWARECONFIGURATIONCHANGE, this);
    }
    return 0;
}

int VornTCPServer::FollowConnectedProbes(bool& changed)
{
    changed = false;
    ZProbeSelection* selection = m_ownSettings->GetProbeSelection();
    const VornAppSettings* app = GetAppSettings();
    const std::string folder = app != nullptr ? app->GetFileLocations().GetOstrelSearchPath() : std::string();
    const ProbeList& aerotips = m_hardware->GetConnectedAerotipProbes();
    if (!aerotips.empty() && aerotips.front().serialNumber != selection->GetSelectedAerotipSerialNumber()) {
        selection->LoadAerotipProbeModel(aerotips.front().serialNumber, folder, aerotips.front().tipNumber);
        changed = true;
    }
    const ProbeList& veliqs = m_hardware->GetConnectedVeliqProbes();
    if (!veliqs.empty() && veliqs.front().serialNumber != selection->GetSelectedVeliqProbeSerialNumber()) {
        selection->LoadVeliqProbeModel(veliqs.front().serialNumber, folder);
        changed = true;
    }
    return 0;
}

bool VornTCPServer::FollowConnectedCameras()
{
    VornHardwareConfiguration connected;
    SetFromWorkerConfiguration(connected, *m_hardware);
    ZCameraSetup& setup = *m_ownSettings->GetCameraSetup();
    bool changed = false;
    connected.UpdateCameraSetup(setup, &changed);
    if (setup.GetNumberOfAvailableCameras() > 0) VornHardwareConfiguration::SelectFirstAvailableCamera(setup, &changed);
    return changed;
}

// Control.

int VornTCPServer::GrantControl(VornSettings** settings)
{
    Debug("VornTCPServer::GrantControl()\n");
    LogPoint(17);
    if (m_remoteState == kRemoteStateActive) {
        if (QueueStop(kOwnRequestNumber) != 0) return AddCascadedError(VORNTCPSERVER_GRANTCONTROL, this);
    }
    *settings = m_ownSettings.get();
    m_inControl = true;
    return 0;
}

void VornTCPServer::RevokeControl()
{
    Debug("VornTCPServer::RevokeControl()\n");
    LogPoint(18);
    if (m_client) {
        if (m_client->DisconnectFromClient() != 0) LogDismissedError(VORNTCPSERVER_REVOKECONTROL, this);
        m_client.reset();
    }
    m_inControl = false;
    m_followedProbesToStore = false;
    ResetSettings();
    // The fresh settings name the cameras and probes still connected (a
    // connected camera selected), with the model of the reported tip: the
    // grant that follows hands them to the worker, which measures and
    // calibrates with them.
    bool changed = false;
    BestEffort(FollowConnectedProbes(changed));
    FollowConnectedCameras();
}

bool VornTCPServer::HasSettingsToStore() const
{
    // ACTIVE, INACTIVE and the updating states (the lock comes free); in an
    // error or a calibration nothing is stored before the user acts.
    return m_followedProbesToStore && m_remoteState >= kRemoteStateActive &&
           m_remoteState <= kRemoteStateInactiveUpdating;
}

int VornTCPServer::StoreFollowedProbes()
{
    if (!m_followedProbesToStore || m_acquiredSettings != nullptr) return 0;
    if (m_remoteState != kRemoteStateActive && m_remoteState != kRemoteStateInactive) return 0;
    if (const int refused = AcquireCurrentSettings(); refused != 0) {
        // A lock that outlived an error (the probe monitor's question): the
        // store waits for it, told once.
        if (!m_followedStoreRefusalTold) LogDismissedError(refused, this);
        m_followedStoreRefusalTold = true;
        return 0;
    }
    m_followedStoreRefusalTold = false;
    // The working copy is the own settings as followed; released as changed,
    // the worker gets them with a REFRESH.
    if (ReleaseCurrentSettings(true, 0) != 0) return AddCascadedError(VORNTCPSERVER_HANDLEEVENTS, this);
    m_followedProbesToStore = false;
    return 0;
}

// The pass.

int VornTCPServer::CleanUpAfterClient()
{
    CancelSubscriptions();
    m_client.reset();
    Debug("VornTCPServer: client " + m_clientIdentity.applicationDisplayName + " at " + m_clientPeer + " dropped\n");
    Debug("VornTCPServer::HandleEvents(): Renounce control\n");
    if (m_acquiredSettings != nullptr && ReleaseCurrentSettings(false, 0) != 0) {
        return AddCascadedError(VORNTCPSERVER_HANDLEEVENTS, this);
    }
    if (m_remoteState == kRemoteStateError) {
        if (QueueResume(kOwnRequestNumber) != 0) return AddCascadedError(VORNTCPSERVER_HANDLEEVENTS, this);
    }
    m_renounceOwed = true;
    return RenounceOwedControl();
}

int VornTCPServer::RenounceOwedControl()
{
    if (!m_renounceOwed || m_client) return 0;
    // The renounce hands the worker the own settings afresh with a REFRESH.
    // It waits while another source holds the settings lock (the probe
    // monitor asks the user about a new tip), also when the lock outlived an
    // error the server resumed: the holder's answer must not be lost to an
    // error, nor its release overwrite the fresh settings. It waits while a
    // calibration runs (the user's Recalibrate), which a REFRESH would end,
    // and in an error, which the server resumes first.
    if (m_remoteState == kRemoteStateActiveUpdating || m_remoteState == kRemoteStateInactiveUpdating ||
        m_remoteState == kRemoteStateActiveInterrupted || m_remoteState == kRemoteStateInactiveInterrupted ||
        m_remoteState == kRemoteStateError || IsSettingsLockedByAnother()) {
        return 0;
    }
    m_renounceOwed = false;
    if (RenounceControl() != 0) return AddCascadedError(VORNTCPSERVER_HANDLEEVENTS, this);
    return 0;
}

int VornTCPServer::SendPendingErrors()
{
    if (m_pendingErrors.empty()) return 0;
    if (!m_client) {
        // Nobody hears the error: the server clears it itself. The notice is
        // only logged: returned, it would come back to the server in control
        // as an error of its own and queue another RESUME on every pass.
        Debug("VornTCPServer: client disappeared\n");
        m_pendingErrors.clear();
        if (QueueResume(kOwnRequestNumber) != 0) return AddCascadedError(VORNTCPSERVER_HANDLEEVENTS, this);
        LogDismissedError(VORNTCPSERVER_HANDLEEVENTS_CLIENTDISAPPEARED, this);
        return 0;
    }
    int result = 0;
    while (!m_pendingErrors.empty()) {
        Debug("VornTCPServer::HandleEvents() sending error message to client\n");
        const std::string text = std::move(m_pendingErrors.front());
        m_pendingErrors.pop_front();
        if (m_client->SendErrorMessage(text) != 0) {
            Debug("VornTCPServer::HandleEvents() sending error message to client FAILED\n");
            result = AddCascadedError(VORNTCPSERVER_HANDLEEVENTS, this);
        }
    }
    return result;
}

// The listening ports open only one reopen interval after the start, and
// their numbers are held meanwhile: an outgoing connection of this machine
// (the program's own link to the controller included) could otherwise get
// one as its own number, and after it closed the system would keep the
// number for a minute (TIME_WAIT), during which the server could not listen
// there. Under load, with many connections coming and going, that would
// happen once in some fifty starts.
void VornTCPServer::HoldPorts()
{
    const DoubleConnectionAcceptorOptions& ports = m_options.acceptor.connection;
    for (const auto& [held, port] : {std::pair{&m_commandPortHeld, ports.controlPort},
                                     std::pair{&m_dataPortHeld, ports.dataPort}}) {
        if (held->IsHeld() || port > 0xFFFF) continue;
        static_cast<void>(held->Reserve(static_cast<uint16_t>(port), ports.bindAddress));   // else the opening tells
    }
}

void VornTCPServer::WatchPorts(int acceptorResult)
{
    const ZDoubleConnectionAcceptor::State state = m_acceptor->GetState();
    const bool listening = state != ZDoubleConnectionAcceptor::IDLE && state != ZDoubleConnectionAcceptor::OPENING;
    const DoubleConnectionAcceptorOptions& ports = m_options.acceptor.connection;
    // Written only when told: this runs on every pass.
    const auto numbers = [&ports] {
        return std::to_string(ports.controlPort) + " and " + std::to_string(ports.dataPort);
    };
    if (listening && !m_listening) {
        Debug("VornTCPServer: listening on ports " + numbers() + "\n");
        m_closedPortsTold = false;
    }
    m_listening = listening;
    if (listening || acceptorResult == 0) return;
    if (!m_closedPortsTold) {
        m_closedPortsTold = true;
        Debug("VornTCPServer: the ports " + numbers() + " do not open (" + GetThreadErrorHandler()->GetRootErrorText() +
              "); tried again every " + std::to_string(ports.reopenIntervalMs) + " ms\n");
    }
    HoldPorts();   // for the next attempt, once the number is free
}

int VornTCPServer::HandleEvents()
{
    const int accepted = m_acceptor->Go();
    if (accepted != 0) LogDismissedError(VORNTCPSERVER_HANDLEEVENTS, this);
    WatchPorts(accepted);
    // A socket that cannot be opened (a port taken, a group that cannot be
    // joined) is no failure of the pass: the state machine logs it and tries
    // again. Nor is a reply that could not be sent: it concerns one requester,
    // whose address comes in its datagram and may be forged, and failing the
    // pass would put the processor in its error state and stop the
    // measurement of whoever has control. It is logged.
    if (m_configuration->Go() != 0) LogDismissedError(VORNTCPSERVER_HANDLEEVENTS, this);
    // Before the client's requests: a START read in this pass goes after the
    // store.
    if (const int status = StoreFollowedProbes(); status != 0) return status;
    if (m_client && m_client->IsConnected()) {
        if (m_client->HandleEvents() != 0) return AddCascadedError(VORNTCPSERVER_HANDLEEVENTS, this);
    } else if (m_client) {
        // Closed on an earlier pass (errors queued meanwhile found it closed
        // and were dropped).
        if (const int status = CleanUpAfterClient(); status != 0) return status;
    } else if (const int status = RenounceOwedControl(); status != 0) {
        return status;
    }
    return SendPendingErrors();
}

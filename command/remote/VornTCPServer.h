#pragma once
// The command source through which client software drives the measuring
// system over TCP, one client at a time. It owns the acceptor of the
// double-connection handshake and, for the admitted client, one connection
// server; it decides on admission, asks for control for the client, queues
// the client's commands under the client's request numbers, hands out and
// takes back the settings, and tells the client the processor's state, the
// settings, the hardware, the cycles of the subscribed channel groups, the
// errors, the results and the button events. Its own settings, which the
// worker measures with while no client has set its own, name the connected
// cameras (one of them selected) and probes (the model of the reported tip).
//
//   RemoteServerOptions options;                  // ports, bind address, allow-list ...
//   auto server = std::make_unique<VornTCPServer>(options);
//   VornCommandProcessor processor(std::move(server), ...);   // the processor drives it
//
// A client may change the settings (getSettings, then setSettings), but
// never switch on the diagnostic mode or point a file of the settings
// outside the program's settings, data and script folders: such settings
// are refused whole (153840).
//
// The ports open one reopen interval after the start (and again after a
// listener failed); their numbers are held from the start on, so that no
// connection of this machine takes one meanwhile. A number that was taken
// before the start keeps the ports closed until it is free (up to a minute
// after its connection ended): the debugger output says so once, and again
// when the ports open.
//
// Every operation runs in the command-processor thread.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "command/VornCommandSource.h"
#include "command/remote/ClientIdentity.h"
#include "command/remote/VornConfiguration.h"
#include "command/remote/VornTCPConnectionServer.h"
#include "command/remote/VornTCPServerAcceptor.h"
#include "core/Clock.h"
#include "net/PortReservation.h"
#include "net/ZZNetworkStateMachine.h"

class VornWorkerHardwareConfiguration;

enum : int {
    VORNTCPSERVER_ADDCLIENT = 153800,
    VORNTCPSERVER_REPLYTOREQUEST = 153803,
    VORNTCPSERVER_HANDLEEVENTS = 153806,
    VORNTCPSERVER_ONVORNSETTINGSCHANGE = 153807,
    VORNTCPSERVER_ONBUTTONEVENT = 153808,
    VORNTCPSERVER_ONCYCLE = 153809,
    VORNTCPSERVER_ONSTART = 153811,
    VORNTCPSERVER_ONSTOP = 153812,
    VORNTCPSERVER_ONTRIGGER = 153813,
    VORNTCPSERVER_ONRESUME = 153814,
    VORNTCPSERVER_ONGETSETTINGS = 153815,
    VORNTCPSERVER_ONSETSETTINGS = 153816,
    VORNTCPSERVER_SUBSCRIBETOCHANNELGROUP_FORMAT = 153818,
    VORNTCPSERVER_ONHARDWARECONFIGURATIONCHANGE = 153820,
    VORNTCPSERVER_REVOKECONTROL = 153826,
    VORNTCPSERVER_ONVORNSTATECHANGE = 153829,
    VORNTCPSERVER_HANDLEEVENTS_CLIENTDISAPPEARED = 153830,
    VORNTCPSERVER_ONGETSETTINGS_ALREADYUSER = 153831,
    VORNTCPSERVER_ONSETSETTINGS_NOTUSER = 153832,
    VORNTCPSERVER_GRANTCONTROL = 153836,
    VORNTCPSERVER_ONSETSETTINGS_REFUSED = 153840,
    VORNTCPSERVER_SETTINGS_ADDRESS = 153841,
};

struct RemoteControlSettings;

struct RemoteServerOptions {
    // Ports (50040 and 50041), bind address (empty: every local address) and
    // the allow-list of client addresses (empty: any).
    RemoteAcceptorOptions acceptor;
    // The UDP service clients find the program through (port 10006).
    ConfigurationServiceOptions configuration;
    // The folders a client's settings may name files in; empty: the
    // program's settings, data and script folders.
    std::vector<std::string> allowedFolders;
    // Runs when a client ends the connection and its settings ask the
    // program to end with it; the application posts its quit here.
    std::function<void()> quitApplication;
    // Where the server's debugger lines go; nowhere when empty.
    std::function<void(const std::string&)> debugOutput;
    Clock clock;
};

// Fills the server's ports, listen address, allow-list and route permission
// from the installation's settings. 153841, options untouched, when the
// listen address or an allowed client is not a dotted IPv4 address or a port
// is above 65535.
[[nodiscard]] int RemoteServerOptionsFromSettings(const RemoteControlSettings& settings, RemoteServerOptions& options);

class VornTCPServer : public VornCommandSource, public RemoteClientGate, public RemoteConnectionOwner {
public:
    static constexpr int kClassNumber = 1538;
    static constexpr int kChannelGroupCount = 6;
    // The processor's state as clients number it (VornCommandProcessorStateId + 1, 0 unknown).
    static int RemoteStateOf(int processorState);

    explicit VornTCPServer(RemoteServerOptions options = {});
    ~VornTCPServer() override;

    [[nodiscard]] int HandleEvents() override;
    [[nodiscard]] int OnVornStateChange(int processorState) override;
    [[nodiscard]] int OnVornSettingsChange() override;
    [[nodiscard]] int OnHardwareConfigurationChange() override;
    [[nodiscard]] int OnCycle(int channelGroup, const std::vector<std::unique_ptr<ZValue>>& values) override;
    [[nodiscard]] int OnButtonEvent(int buttonEventCode) override;
    [[nodiscard]] int OnHardwareAlarm(const ZCoreDeviceHardwareAlarmEvent* alarm) override;
    [[nodiscard]] int OnError(const std::string& errorTree) override;
    [[nodiscard]] int OnResult(uint32_t requestNumber, const std::string& result) override;
    [[nodiscard]] int GrantControl(VornSettings** settings) override;
    void RevokeControl() override;
    // While the server holds control: the connected hardware it followed
    // into its own settings (the model of the reported tip; the cameras while
    // no client has the settings) has not reached the worker yet, and the
    // processor's state lets it go soon.
    bool HasSettingsToStore() const override;

    // The acceptor's questions (RemoteClientGate).
    [[nodiscard]] int CheckAcceptable(const std::string& protocolText, const ClientIdentity& identity,
                                      const std::string& peerAddress) override;
    [[nodiscard]] int AddClient(const ClientIdentity& identity, const std::string& peerAddress,
                                std::unique_ptr<ZNetObject> command, std::unique_ptr<ZNetObject> data) override;

    // The client's requests (RemoteConnectionOwner).
    [[nodiscard]] int OnStart(uint32_t requestNumber) override;
    [[nodiscard]] int OnTrigger(uint32_t requestNumber) override;
    [[nodiscard]] int OnStop(uint32_t requestNumber) override;
    [[nodiscard]] int OnResume(uint32_t requestNumber) override;
    [[nodiscard]] int OnGetSettings(VornSettings& settings) override;
    [[nodiscard]] int OnSetSettings(const VornSettings& settings) override;
    [[nodiscard]] int SubscribeToChannelGroup(int group, uint16_t fieldMask) override;
    [[nodiscard]] int UnsubscribeFromChannelGroup(int group) override;
    void OnShutDownRequested() override;

    void CancelSubscriptions();
    void ResetSettings();
    [[nodiscard]] int FollowConnectedProbes(bool& changed);

    // Whether settings from a client may be taken: no diagnostic mode, and
    // every file inside the allowed folders (after resolving against the
    // program's folder).
    bool AreSettingsAllowed(const VornSettings& settings) const;

    bool HasClient() const { return m_client != nullptr; }
    const std::string& GetClientPeerAddress() const { return m_clientPeer; }
    const ClientIdentity& GetClientIdentity() const { return m_clientIdentity; }
    int GetRemoteState() const { return m_remoteState; }
    bool IsSubscribed(int group) const;
    // The listening ports (for tests that listen on port 0).
    VornTCPServerAcceptor& Acceptor() { return *m_acceptor; }
    // The UDP configuration service (its port, for tests).
    VornConfiguration& ConfigurationService() { return *m_configurationService; }

private:
    // The admission status of a client for the processor's answer to a
    // control request (ControlRefusal's code).
    int AdmissionStatus(int controlRefusal) const;
    void Debug(const std::string& line) const;
    void LogPoint(int point, int code = 0) const;
    [[nodiscard]] int CleanUpAfterClient();
    // Hands control back once no other source holds the settings lock any
    // more, for a client that left while one did.
    [[nodiscard]] int RenounceOwedControl();
    // Passes the connected hardware followed into the own settings on to the
    // worker (through the settings lock) while the server holds control.
    [[nodiscard]] int StoreFollowedProbes();
    // While no client has the own settings: they name the connected cameras
    // (added, marked available or not) with a connected one selected, as the
    // worker needs to measure and calibrate. True when they changed.
    bool FollowConnectedCameras();
    [[nodiscard]] int SendPendingErrors();
    // Holds the numbers of the ports that are not held yet.
    void HoldPorts();
    // Tells the debugger output when the ports open, or why they do not.
    void WatchPorts(int acceptorResult);

    RemoteServerOptions m_options;
    std::vector<std::string> m_allowedFolders;
    PortReservation m_commandPortHeld;
    PortReservation m_dataPortHeld;
    bool m_listening = false;
    bool m_closedPortsTold = false;
    std::unique_ptr<VornTCPServerAcceptor> m_acceptor;
    // Keeps the configuration service open; owns it.
    std::unique_ptr<ZZNetworkStateMachine> m_configuration;
    VornConfiguration* m_configurationService = nullptr;   // owned by m_configuration
    std::unique_ptr<VornTCPConnectionServer> m_client;
    ClientIdentity m_clientIdentity;
    std::string m_clientPeer;
    std::array<bool, kChannelGroupCount> m_subscribed{};
    std::deque<std::string> m_pendingErrors;
    // The pointers of the cycle being forwarded: kept between cycles, empty,
    // so that forwarding one allocates nothing once it met its largest block.
    std::vector<ZValue*> m_cyclePointers;
    std::unique_ptr<VornSettings> m_ownSettings;
    std::unique_ptr<VornWorkerHardwareConfiguration> m_hardware;
    int m_remoteState = 2;
    // The own settings are the processor's current settings.
    bool m_inControl = false;
    // The connected hardware followed into the own settings waits to be stored.
    bool m_followedProbesToStore = false;
    bool m_followedStoreRefusalTold = false;   // until a store takes the lock again
    // The client has left while another source held the settings lock:
    // control goes back once the lock is free; no client is admitted before.
    bool m_renounceOwed = false;
};

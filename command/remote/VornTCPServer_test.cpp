// The remote-control server between the real command processor with the
// real worker command boundary on one side and the test client on loopback
// on the other: the client builds and reads every byte itself.

#include "command/remote/VornTCPServer.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/ZValue.h"
#include "command/CommandRegistration.h"
#include "command/VornCommandProcessor.h"
#include "command/remote/RemoteRegistration.h"
#include "command/remote/testsupport/LoopbackServerOptions.h"
#include "core/Status.h"
#include "core/UniqueFd.h"
#include "core/ZErrorHandler.h"
#include "core/ZLogger.h"
#include "core/testsupport/ManualClock.h"
#include "net/testsupport/LoopbackSocket.h"
#include "settings/RemoteControlSettings.h"
#include "settings/VornSettings.h"
#include "sim/DoubleConnectionConnector.h"
#include "sim/RemoteControlClient.h"
#include "worker_boundary/VornWorkerCommandBoundary.h"

namespace {

using vornsim::RemoteControlClient;
using ServerReplyFrame = vornsim::RemoteFrame;

VornSettingsOperations RemoteServerSettingsOperations()
{
    VornSettingsOperations operations;
    operations.create = [] { return std::make_shared<VornSettings>(); };
    operations.copy = [](VornSettings& to, const VornSettings& from) { to.Copy(from); };
    return operations;
}

// The server as the processor's default source (as with -CTRL=tcpserver),
// listening on two free loopback ports.
class RemoteServerTest : public testing::Test {
protected:
    RemoteServerTest()
        : commandReservation(vornsim::DoubleConnectionConnector::ReservePort(commandPort)),
          dataReservation(vornsim::DoubleConnectionConnector::ReservePort(dataPort))
    {
        RegisterCommandLibrary();
        RegisterRemoteLibrary();
        RemoteServerOptions options = remotetest::LoopbackServerOptions(commandPort, dataPort, clock.Clock());
        options.quitApplication = [this] { ++quitRequests; };
        auto server = std::make_unique<VornTCPServer>(options);
        m_server = server.get();
        processor = std::make_unique<VornCommandProcessor>(std::move(server),
                                                           std::vector<std::unique_ptr<VornCommandSource>>{}, worker,
                                                           nullptr, RemoteServerSettingsOperations());
        clock.Advance(std::chrono::milliseconds(DoubleConnectionAcceptorOptions::kReopenIntervalMs + 1));
        processor->Go();
        TakeCommands();
    }

    RemoteControlClient::Pump Pump()
    {
        return [this] { processor->Go(); };
    }

    // Admits the client and reads the greeting: stateChange, sendSettings,
    // HardwareConfigChanged.
    void Admit(RemoteControlClient& client, int instance = 7)
    {
        const auto admission =
            client.Connect(RemoteControlClient::Identity(instance, 12, "Inspector"), "2.0", Pump());
        ASSERT_TRUE(admission.has_value());
        ASSERT_EQ(admission->status, ACCEPTED);
        std::vector<uint16_t> greeting;
        for (int i = 0; i < 3; ++i) {
            const auto frame = client.ReadCommand(Pump());
            ASSERT_TRUE(frame.has_value());
            greeting.push_back(frame->classId);
        }
        EXPECT_EQ(greeting, (std::vector<uint16_t>{RemoteControlClient::kStateChange, RemoteControlClient::kSendSettings,
                                                   RemoteControlClient::kHardwareConfigChanged}));
        ASSERT_TRUE(m_server->HasClient());
        EXPECT_EQ(m_server->GetClientPeerAddress(), "127.0.0.1");
    }

    // The commands the worker would find, as "code/id".
    std::vector<VornWorkerCommandItem> TakeCommands()
    {
        std::vector<VornWorkerCommandItem> items;
        VornWorkerCommandItem item;
        while (worker.GetCommandQueue().PopFront(item)) items.push_back(item);
        return items;
    }

    static void PushBlock(VornWorkerCommandBoundary& boundary, int group, std::vector<double> values)
    {
        VornWorkerDataBlock block;
        block.channelGroup = group;
        for (double value : values) {
            auto one = std::make_unique<ZValue1D>();
            one->SetValue(value);
            block.values.push_back(std::move(one));
        }
        EXPECT_TRUE(boundary.GetChannelDataQueue().PushBack(std::move(block)));
    }

    std::optional<ServerReplyFrame> Request(RemoteControlClient& client, uint16_t sequenceNumber)
    {
        EXPECT_NE(sequenceNumber, 0);
        return client.WaitForReply(sequenceNumber, Pump());
    }

    static void Subscribe(RemoteControlClient& client, uint32_t group, RemoteControlClient::Pump pump)
    {
        const auto reply = client.WaitForReply(client.SendSubscribe(group, 1), pump);
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->classId, RemoteControlClient::kServerAcknowledgement);
    }

    // getSettings, then setSettings with ShutDownOnTCPDisconnect on.
    void AskToEndWithTheConnection(RemoteControlClient& client)
    {
        const auto current = Request(client, client.SendGetSettings());
        ASSERT_TRUE(current.has_value());
        VornSettings settings;
        ASSERT_EQ(ReadSettingsText(RemoteControlClient::SettingsTextOf(*current).value_or(""), settings), 0);
        settings.SetShutDownOnTCPDisconnect(true);
        std::string changed;
        ASSERT_EQ(WriteSettingsText(settings, changed), 0);
        const auto taken = Request(client, client.SendSetSettings(changed));
        ASSERT_TRUE(taken.has_value());
        EXPECT_EQ(taken->classId, RemoteControlClient::kServerAcknowledgement);
    }

    uint16_t commandPort = 0;
    uint16_t dataPort = 0;
    UniqueFd commandReservation;
    UniqueFd dataReservation;
    ManualClock clock;
    VornWorkerCommandBoundary worker;
    std::unique_ptr<VornCommandProcessor> processor;
    VornTCPServer* m_server = nullptr;
    int quitRequests = 0;
};

double FirstValueOf(const RemoteControlClient::Cycle& cycle)
{
    double value = 0;
    if (cycle.values.empty() || cycle.values.front().payload.size() != sizeof value) return -1;
    std::memcpy(&value, cycle.values.front().payload.data(), sizeof value);
    return value;
}

TEST_F(RemoteServerTest, QueuedStartReachesTheWorkerAndItsResultTheClient)
{
    RemoteControlClient client(commandPort, dataPort);
    ASSERT_NO_FATAL_FAILURE(Admit(client));

    const auto acknowledged = Request(client, client.SendQueueStart(5));
    ASSERT_TRUE(acknowledged.has_value());
    EXPECT_EQ(acknowledged->classId, RemoteControlClient::kServerAcknowledgement);
    const auto commands = TakeCommands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].code, kWorkerCommandStart);
    EXPECT_NE(commands[0].commandId, 0u);

    EXPECT_TRUE(worker.GetResultQueue().PushBack(VornWorkerResultItem{commands[0].commandId, ""}));
    std::optional<ServerReplyFrame> result;
    while ((result = client.ReadCommand(Pump())) && result->classId == RemoteControlClient::kStateChange) {
    }
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->classId, RemoteControlClient::kResultSuccess);
    EXPECT_EQ(RemoteControlClient::U16Of(*result), 5);
}

TEST_F(RemoteServerTest, DataBlocksArriveAsCyclesInOrderForSubscribedGroupsOnly)
{
    RemoteControlClient client(commandPort, dataPort);
    ASSERT_NO_FATAL_FAILURE(Admit(client));
    ASSERT_NO_FATAL_FAILURE(Subscribe(client, 1, Pump()));

    for (int i = 0; i < 20; ++i) {
        PushBlock(worker, 1, {static_cast<double>(i)});
        PushBlock(worker, 2, {-1.0});   // not subscribed
        if (i % 3 == 0) processor->Go();
    }
    for (int i = 0; i < 20; ++i) {
        const auto frame = client.ReadData(Pump());
        ASSERT_TRUE(frame.has_value());
        ASSERT_EQ(frame->classId, RemoteControlClient::kCycle);
        const auto cycle = RemoteControlClient::CycleOf(*frame);
        ASSERT_TRUE(cycle.has_value());
        EXPECT_EQ(cycle->group, 1u);
        EXPECT_EQ(cycle->fieldMask, VornTCPConnectionServer::kCycleFieldMask);
        EXPECT_EQ(FirstValueOf(*cycle), static_cast<double>(i));
    }
}

TEST_F(RemoteServerTest, ClientThatStopsReadingIsDroppedAndTheNextIsServed)
{
    {
        RemoteControlClient stalled(commandPort, dataPort);
        ASSERT_NO_FATAL_FAILURE(Admit(stalled));
        ASSERT_NO_FATAL_FAILURE(AskToEndWithTheConnection(stalled));
        ASSERT_NO_FATAL_FAILURE(Subscribe(stalled, 0, Pump()));
        // Big blocks until the socket buffers are full and a send runs out
        // of its time-out; the client reads nothing meanwhile.
        const std::vector<double> big(2000, 1.5);
        for (int pass = 0; pass < 5000 && m_server->HasClient(); ++pass) {
            PushBlock(worker, 0, big);
            processor->Go();
        }
        EXPECT_FALSE(m_server->HasClient());
        EXPECT_TRUE(stalled.WaitCommandClosed(Pump()));
    }
    EXPECT_EQ(quitRequests, 0);

    RemoteControlClient next(commandPort, dataPort);
    ASSERT_NO_FATAL_FAILURE(Admit(next, 8));
    EXPECT_FALSE(m_server->IsSubscribed(0));
    const auto reply = Request(next, next.SendQueueStart(9));
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->classId, RemoteControlClient::kServerAcknowledgement);
}

TEST_F(RemoteServerTest, SettingsThatReachOutsideTheProgramAreRefused)
{
    const struct {
        const char* name;
        bool diagnostic;
        std::string protocolFile;
        std::string logFile;
        bool taken;
    } kCases[] = {
        {"diagnostic mode", true, "", "", false},
        {"absolute outside", false, "/etc/passwd", "", false},
        {"climbs out", false, "", "../../outside.log", false},
        {"backslashes climb out", false, "..\\script\\..\\..\\x.script", "", false},
        {"inside the script folder", false, "../script/Other.script", "../data/protocol.log", true},
    };
    RemoteControlClient client(commandPort, dataPort);
    ASSERT_NO_FATAL_FAILURE(Admit(client));
    for (const auto& one : kCases) {
        SCOPED_TRACE(one.name);
        const auto current = Request(client, client.SendGetSettings());
        ASSERT_TRUE(current.has_value());
        ASSERT_EQ(current->classId, RemoteControlClient::kSendSettings);
        const auto text = RemoteControlClient::SettingsTextOf(*current);
        ASSERT_TRUE(text.has_value());
        VornSettings settings;
        ASSERT_EQ(ReadSettingsText(*text, settings), 0);
        settings.SetDiagnosticMode(one.diagnostic);
        settings.GetFileLocations()->SetProtocolFile(one.protocolFile);
        settings.GetFileLocations()->SetProtocolLogFile(one.logFile);
        std::string changed;
        ASSERT_EQ(WriteSettingsText(settings, changed), 0);

        const auto reply = Request(client, client.SendSetSettings(changed));
        ASSERT_TRUE(reply.has_value());
        if (one.taken) {
            EXPECT_EQ(reply->classId, RemoteControlClient::kServerAcknowledgement);
            processor->Go();
            VornSettings handedOver;
            worker.GetSettings(handedOver);
            EXPECT_NE(handedOver.GetFileLocations()->GetProtocolFile().find("/script/Other.script"), std::string::npos);
        } else {
            ASSERT_EQ(reply->classId, RemoteControlClient::kError);
            const auto error = RemoteControlClient::TextOf(*reply);
            ASSERT_TRUE(error.has_value());
            EXPECT_NE(error->find("VORNTCPSERVER_ONSETSETTINGS_REFUSED"), std::string::npos) << *error;
            VornSettings handedOver;
            worker.GetSettings(handedOver);
            EXPECT_FALSE(handedOver.GetDiagnosticMode());
            EXPECT_EQ(handedOver.GetFileLocations()->GetProtocolFile().find("passwd"), std::string::npos);
        }
    }
}

TEST_F(RemoteServerTest, DisconnectRenouncesAndTheSettingsMayEndTheProgram)
{
    RemoteControlClient client(commandPort, dataPort);
    ASSERT_NO_FATAL_FAILURE(Admit(client));
    ASSERT_NO_FATAL_FAILURE(Subscribe(client, 2, Pump()));
    ASSERT_NO_FATAL_FAILURE(AskToEndWithTheConnection(client));

    EXPECT_NE(client.SendDisconnect(), 0);
    EXPECT_TRUE(client.WaitCommandClosed(Pump()));
    for (int pass = 0; pass < 3; ++pass) processor->Go();
    EXPECT_FALSE(m_server->HasClient());
    EXPECT_FALSE(m_server->IsSubscribed(2));
    EXPECT_EQ(quitRequests, 1);
}

// The client's disconnect and the request behind it arrive in one write:
// the request is handled and answered, then the connection closes.
TEST_F(RemoteServerTest, RequestBehindADisconnectIsHandledBeforeTheClose)
{
    RemoteControlClient client(commandPort, dataPort);
    ASSERT_NO_FATAL_FAILURE(Admit(client));
    const uint16_t disconnect = client.NextSequenceNumber();
    const uint16_t start = client.NextSequenceNumber();
    ASSERT_TRUE(client.SendRawCommand(
        RemoteControlClient::Frame(RemoteControlClient::kDisconnect, disconnect, 0, "") +
        RemoteControlClient::Frame(RemoteControlClient::kQueueStart, start, 0, RemoteControlClient::U16(5))));
    const auto acknowledged = client.WaitForReply(start, Pump());
    ASSERT_TRUE(acknowledged.has_value());
    EXPECT_EQ(acknowledged->classId, RemoteControlClient::kServerAcknowledgement);
    const auto commands = TakeCommands();
    EXPECT_NE(std::find_if(commands.begin(), commands.end(),
                           [](const VornWorkerCommandItem& item) { return item.code == kWorkerCommandStart; }),
              commands.end());
    EXPECT_TRUE(client.WaitCommandClosed(Pump()));
    for (int pass = 0; pass < 3; ++pass) processor->Go();
    EXPECT_FALSE(m_server->HasClient());
}

// A client that closes its socket right behind its disconnect makes the
// receive after the disconnect fail: the end of the connection, no error
// (which would put the processor in its error state and queue a RESUME).
TEST_F(RemoteServerTest, ClientClosingRightBehindItsDisconnectEndsWithoutAnError)
{
    RemoteControlClient client(commandPort, dataPort);
    ASSERT_NO_FATAL_FAILURE(Admit(client));
    ASSERT_TRUE(client.SendRawCommand(
        RemoteControlClient::Frame(RemoteControlClient::kDisconnect, client.NextSequenceNumber(), 0, "")));
    client.CloseCommand();
    size_t resumes = 0;
    for (int pass = 0; pass < 5; ++pass) {
        processor->Go();
        for (const auto& item : TakeCommands()) resumes += item.code == kWorkerCommandResume ? 1 : 0;
    }
    EXPECT_FALSE(m_server->HasClient());
    EXPECT_EQ(resumes, 0u);
    EXPECT_EQ(processor->GetCurrentStateId(), INACTIVE);
}

TEST_F(RemoteServerTest, SecondClientFindsTheProgramBusyAndTheFirstGoesOn)
{
    RemoteControlClient first(commandPort, dataPort);
    ASSERT_NO_FATAL_FAILURE(Admit(first));
    RemoteControlClient second(commandPort, dataPort);
    const auto refused = second.Connect(RemoteControlClient::Identity(7, 12, "Copycat"), "2.0", Pump());
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->status, ALREADYCONNECTED);
    // The same identity from the same address replaces the connection (the
    // test client and the program share 127.0.0.1), so the first one here
    // has gone: its next request finds the connection closed.
    EXPECT_TRUE(first.WaitCommandClosed(Pump()));
}

// The names of a client's two connections in the log go with the client,
// whether it leaves or the server ends under it: otherwise every session
// would leave two names behind for the life of the program. While the
// client stands, a connection made where an object of an earlier test had
// a name that is still kept takes no name (the first name of an address
// stays), so at least one of the two must be named.
TEST_F(RemoteServerTest, ClientsConnectionsLoseTheirLogNamesWithTheClient)
{
    ZLogger::CreateInstance();
    const ZLogger& logger = *ZLogger::GetInstance();
    const auto connectionNames = [&logger] {
        const std::map<int32_t, std::string> names = logger.CopyNameTable(LogNameTable::Objects);
        return std::count_if(names.begin(), names.end(), [](const auto& entry) {
            return entry.second.starts_with("Command connection for ") ||
                   entry.second.starts_with("Data connection for ");
        });
    };
    const auto before = connectionNames();
    for (int session = 0; session < 3; ++session) {
        SCOPED_TRACE(session);
        RemoteControlClient client(commandPort, dataPort);
        ASSERT_NO_FATAL_FAILURE(Admit(client));
        EXPECT_GT(connectionNames(), before);
        EXPECT_NE(client.SendDisconnect(), 0);
        EXPECT_TRUE(client.WaitCommandClosed(Pump()));
        for (int pass = 0; pass < 3; ++pass) processor->Go();
        ASSERT_FALSE(m_server->HasClient());
        EXPECT_EQ(connectionNames(), before);
    }
    RemoteControlClient last(commandPort, dataPort);
    ASSERT_NO_FATAL_FAILURE(Admit(last));
    EXPECT_GT(connectionNames(), before);
    processor.reset();
    EXPECT_EQ(connectionNames(), before);
}

}  // namespace

namespace {

TEST(RemoteServerOptions, SettingsWithOtherThanDottedAddressesAreRefused)
{
    RegisterRemoteLibrary();
    const struct {
        const char* listen;
        const char* allowed;
        uint32_t port;
        bool taken;
    } kCases[] = {
        {"", "", 50040, true},
        {"127.0.0.1", "10.0.0.7,10.0.0.8", 7000, true},
        {"localhost", "", 50040, false},
        {"", "10.0.0.7,10.0.0.300", 50040, false},
        {"", "10.0.0.7;10.0.0.8", 50040, false},
        {"", "", 70000, false},
    };
    for (const auto& one : kCases) {
        SCOPED_TRACE(std::string(one.listen) + " / " + one.allowed);
        RemoteControlSettings settings;
        settings.listenAddress = one.listen;
        settings.allowedClients = one.allowed;
        settings.commandPort = one.port;
        RemoteServerOptions options;
        options.acceptor.connection.controlPort = 1;
        const int result = RemoteServerOptionsFromSettings(settings, options);
        if (one.taken) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(options.acceptor.connection.bindAddress, one.listen);
            EXPECT_EQ(options.acceptor.connection.controlPort, one.port);
            EXPECT_EQ(options.acceptor.allowedClients, settings.AllowedClientList());
        } else {
            EXPECT_EQ(result, VORNTCPSERVER_SETTINGS_ADDRESS);
            EXPECT_EQ(options.acceptor.connection.controlPort, 1u);
        }
    }
}

}  // namespace

namespace {

TEST_F(RemoteServerTest, ErrorWithoutClientIsClearedWithOneResume)
{
    // The worker's own failure, with nobody to tell it to.
    EXPECT_TRUE(worker.GetResultQueue().PushBack(VornWorkerResultItem{0, "153830\xA7x"}));
    size_t resumes = 0;
    for (int pass = 0; pass < 10; ++pass) {
        processor->Go();
        for (const auto& item : TakeCommands()) resumes += item.code == kWorkerCommandResume ? 1 : 0;
    }
    EXPECT_EQ(resumes, 1u);
    EXPECT_EQ(processor->GetCurrentStateId(), INACTIVE);
}

TEST_F(RemoteServerTest, RefusedRequestsAreAnsweredWithTheirError)
{
    RemoteControlClient client(commandPort, dataPort);
    ASSERT_NO_FATAL_FAILURE(Admit(client));
    VornSettings defaults;
    std::string defaultsText;
    ASSERT_EQ(WriteSettingsText(defaults, defaultsText), 0);
    const struct {
        const char* name;
        std::function<uint16_t()> send;
        const char* error;
    } kCases[] = {
        {"settings without the lock", [&] { return client.SendSetSettings(defaultsText); },
         "VORNTCPSERVER_ONSETSETTINGS_NOTUSER"},
        {"quality in the mask", [&] { return client.SendSubscribe(1, 3); },
         "VORNTCPSERVER_SUBSCRIBETOCHANNELGROUP_FORMAT"},
        {"settings that are no XML", [&] {
             BestEffort(client.WaitForReply(client.SendGetSettings(), Pump()).has_value());
             return client.SendSetSettings("<ZArchiveXML");
         },
         "VORNTCPCONNECTIONSERVER_ONSETSETTINGSMESSAGE"},
    };
    for (const auto& one : kCases) {
        SCOPED_TRACE(one.name);
        const auto reply = Request(client, one.send());
        ASSERT_TRUE(reply.has_value());
        ASSERT_EQ(reply->classId, RemoteControlClient::kError);
        EXPECT_NE(RemoteControlClient::TextOf(*reply).value_or("").find(one.error), std::string::npos);
    }
    EXPECT_FALSE(m_server->IsSubscribed(1));
    EXPECT_TRUE(m_server->HasClient());
}

// The GUI's place: a default source that only keeps its settings and counts
// the times its control was taken.
class QuietDefaultSource : public VornCommandSource {
public:
    int HandleEvents() override { return 0; }
    int OnVornStateChange(int) override { return 0; }
    int OnVornSettingsChange() override { return 0; }
    int OnHardwareConfigurationChange() override { return 0; }
    int OnCycle(int, const std::vector<std::unique_ptr<ZValue>>&) override { return 0; }
    int OnButtonEvent(int) override { return 0; }
    int OnHardwareAlarm(const ZCoreDeviceHardwareAlarmEvent*) override { return 0; }
    int OnError(const std::string&) override { return 0; }
    int OnResult(uint32_t, const std::string&) override { return 0; }
    int GrantControl(VornSettings** settings) override
    {
        *settings = &m_settings;
        return 0;
    }
    void RevokeControl() override { ++revoked; }

    int revoked = 0;

private:
    VornSettings m_settings;
};

// The processor with the GUI's stand-in as default source and the server
// beside it, the server's ports open.
struct GuiWithServer {
    GuiWithServer()
        : commandReservation(vornsim::DoubleConnectionConnector::ReservePort(commandPort)),
          dataReservation(vornsim::DoubleConnectionConnector::ReservePort(dataPort))
    {
        RegisterCommandLibrary();
        RegisterRemoteLibrary();
        auto guiSource = std::make_unique<QuietDefaultSource>();
        gui = guiSource.get();
        std::vector<std::unique_ptr<VornCommandSource>> others;
        auto remote = std::make_unique<VornTCPServer>(
            remotetest::LoopbackServerOptions(commandPort, dataPort, clock.Clock()));
        server = remote.get();
        others.push_back(std::move(remote));
        processor = std::make_unique<VornCommandProcessor>(std::move(guiSource), std::move(others), worker, nullptr,
                                                           RemoteServerSettingsOperations());
        clock.Advance(std::chrono::milliseconds(DoubleConnectionAcceptorOptions::kReopenIntervalMs + 1));
        processor->Go();   // the ports open
    }

    std::function<void()> Pump()
    {
        return [this] { processor->Go(); };
    }

    // A client's command connection and manifest, and the accept it reads.
    std::optional<vornsim::DoubleConnectionConnector::Accept> SendManifest(vornsim::DoubleConnectionConnector& client)
    {
        if (!client.ConnectControl()) return std::nullopt;
        if (!client.SendOnControl(vornsim::DoubleConnectionConnector::ManifestFrame(
                0, "2.0", RemoteControlClient::Identity(7, 12, "Inspector"), 2, 0))) {
            return std::nullopt;
        }
        return client.ReadAccept(Pump(), std::chrono::seconds(2));
    }

    // Passes until the server holds a client or the deadline passes.
    bool PumpUntilClient()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!server->HasClient() && std::chrono::steady_clock::now() < end) processor->Go();
        return server->HasClient();
    }

    // The user measures, and the client is admitted: control passes to it
    // and the server queues a STOP of its own.
    void TakeOverTheUsersMeasurement(RemoteControlClient& client)
    {
        ASSERT_EQ(processor->ChangeState(ACTIVE), 0);
        static_cast<void>(TakeCommands());
        const auto admission = client.Connect(RemoteControlClient::Identity(7, 12, "Inspector"), "2.0", Pump());
        ASSERT_TRUE(admission.has_value());
        ASSERT_EQ(admission->status, ACCEPTED);
        ASSERT_TRUE(PumpUntilClient());
    }

    // The commands queued for the worker since the last call.
    std::vector<VornWorkerCommandItem> TakeCommands()
    {
        std::vector<VornWorkerCommandItem> items;
        VornWorkerCommandItem item;
        while (worker.GetCommandQueue().PopFront(item)) items.push_back(item);
        return items;
    }

    std::vector<int> TakeCommandCodes()
    {
        std::vector<int> codes;
        for (const VornWorkerCommandItem& item : TakeCommands()) codes.push_back(item.code);
        return codes;
    }

    uint16_t commandPort = 0;
    uint16_t dataPort = 0;
    UniqueFd commandReservation;
    UniqueFd dataReservation;
    ManualClock clock;
    VornWorkerCommandBoundary worker;
    QuietDefaultSource* gui = nullptr;       // owned by the processor
    VornTCPServer* server = nullptr;         // owned by the processor
    std::unique_ptr<VornCommandProcessor> processor;
};

// Control passes only when both connections stand: a client that never opens
// its data connection neither revokes the user's control nor stops the
// measurement.
TEST(RemoteServerAdmission, ControlPassesOnlyWhenBothConnectionsStand)
{
    GuiWithServer setup;
    ASSERT_EQ(setup.processor->ChangeState(ACTIVE), 0);   // the user measures
    static_cast<void>(setup.TakeCommandCodes());

    vornsim::DoubleConnectionConnector halfway(setup.commandPort, setup.dataPort);
    const auto accept = setup.SendManifest(halfway);
    ASSERT_TRUE(accept.has_value());
    EXPECT_EQ(accept->errorText, "");
    EXPECT_EQ(setup.processor->GetSourceInControl(), 0);
    EXPECT_EQ(setup.gui->revoked, 0);

    // Its negotiation time runs out without the data connection.
    setup.clock.Advance(std::chrono::milliseconds(DoubleConnectionAcceptorOptions::kNegotiationTimeoutMs + 1));
    EXPECT_TRUE(halfway.WaitControlClosed(setup.Pump(), std::chrono::seconds(2)));
    EXPECT_EQ(setup.processor->GetSourceInControl(), 0);
    EXPECT_EQ(setup.gui->revoked, 0);
    EXPECT_EQ(setup.processor->GetCurrentStateId(), ACTIVE);
    EXPECT_TRUE(setup.TakeCommandCodes().empty());   // no STOP went to the worker

    // A client that finishes the handshake takes control, and the
    // measurement stops for it.
    RemoteControlClient client(setup.commandPort, setup.dataPort);
    const auto admission = client.Connect(RemoteControlClient::Identity(7, 12, "Inspector"), "2.0", setup.Pump());
    ASSERT_TRUE(admission.has_value());
    EXPECT_EQ(admission->status, ACCEPTED);
    ASSERT_TRUE(setup.PumpUntilClient());
    EXPECT_EQ(setup.processor->GetSourceInControl(), 1);
    EXPECT_EQ(setup.gui->revoked, 1);
    EXPECT_FALSE(setup.TakeCommandCodes().empty());
}

// Control is asked for before the client is made: the client reads only its
// greeting, with no news of the grant (the user's measurement stopped, the
// server's settings taken) ahead of it and no result of the STOP the server
// queued for itself after it.
TEST(RemoteServerAdmission, ClientTakingOverAMeasurementReadsOnlyItsGreeting)
{
    GuiWithServer setup;
    RemoteControlClient client(setup.commandPort, setup.dataPort);
    ASSERT_NO_FATAL_FAILURE(setup.TakeOverTheUsersMeasurement(client));

    // The worker stops the measurement and answers the STOP.
    bool stopped = false;
    for (const VornWorkerCommandItem& command : setup.TakeCommands()) {
        if (command.code != kWorkerCommandStop) continue;
        stopped = true;
        EXPECT_TRUE(setup.worker.GetStateChangeQueue().PushBack(kWorkerReportedIdle));
        EXPECT_TRUE(setup.worker.GetResultQueue().PushBack(VornWorkerResultItem{command.commandId, ""}));
    }
    ASSERT_TRUE(stopped);
    for (int pass = 0; pass < 3; ++pass) setup.processor->Go();

    // What the server sent before the answer to the client's first request.
    const auto reply = client.WaitForReply(client.SendSubscribe(0, 1), setup.Pump());
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->classId, 1543);   // acknowledgement
    const struct {
        const char* name;
        uint16_t classId;
        std::string payloadStart;
    } kGreeting[] = {
        {"stateChange", 1550, std::string("\x02\x00", 2)},         // INACTIVE: the measurement was stopped
        {"sendSettings", 1552, std::string("\x00\x00", 2)},        // the value, always 0
        {"HardwareConfigChanged", 1554, ""},
    };
    const std::vector<ServerReplyFrame>& received = client.Unsolicited();
    ASSERT_EQ(received.size(), std::size(kGreeting));
    for (size_t i = 0; i < received.size(); ++i) {
        SCOPED_TRACE(kGreeting[i].name);
        EXPECT_EQ(received[i].classId, kGreeting[i].classId);
        EXPECT_EQ(received[i].referenceNumber, 0);
        EXPECT_EQ(received[i].payload.substr(0, kGreeting[i].payloadStart.size()), kGreeting[i].payloadStart);
    }
    EXPECT_EQ(received[0].payload.size(), 2u);
}

// 0 is a request number like any other: when the answer to the STOP of a
// take-over is lost, the result of the client's START numbered 0 is not taken
// for the server's own, and the client hears whether its measurement started.
TEST(RemoteServerAdmission, ClientsRequestNumberedZeroIsAnsweredWhenTheServersOwnAnswerWasLost)
{
    GuiWithServer setup;
    RemoteControlClient client(setup.commandPort, setup.dataPort);
    ASSERT_NO_FATAL_FAILURE(setup.TakeOverTheUsersMeasurement(client));

    // The worker stops, but the answer to the server's STOP is lost.
    std::vector<int> taken = setup.TakeCommandCodes();
    ASSERT_NE(std::find(taken.begin(), taken.end(), kWorkerCommandStop), taken.end());
    EXPECT_TRUE(setup.worker.GetStateChangeQueue().PushBack(kWorkerReportedIdle));
    for (int pass = 0; pass < 3; ++pass) setup.processor->Go();

    const auto acknowledged = client.WaitForReply(client.SendQueueStart(0), setup.Pump());
    ASSERT_TRUE(acknowledged.has_value());
    ASSERT_EQ(acknowledged->classId, RemoteControlClient::kServerAcknowledgement);
    uint32_t startId = 0;
    for (const VornWorkerCommandItem& command : setup.TakeCommands()) {
        if (command.code == kWorkerCommandStart) startId = command.commandId;
    }
    ASSERT_NE(startId, 0u);
    EXPECT_TRUE(setup.worker.GetResultQueue().PushBack(VornWorkerResultItem{startId, ""}));

    std::optional<ServerReplyFrame> result;
    while ((result = client.ReadCommand(setup.Pump())) && result->classId == RemoteControlClient::kStateChange) {
    }
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->classId, RemoteControlClient::kResultSuccess);
    EXPECT_EQ(RemoteControlClient::U16Of(*result), 0);
}

// The processor changed between the manifest and the token: the client's
// connections are closed and the user keeps control.
TEST(RemoteServerAdmission, ControlRefusedAtTheTokenLeavesTheUserInControl)
{
    GuiWithServer setup;
    vornsim::DoubleConnectionConnector client(setup.commandPort, setup.dataPort);
    const auto accept = setup.SendManifest(client);
    ASSERT_TRUE(accept.has_value());
    ASSERT_EQ(accept->errorText, "");

    ASSERT_EQ(setup.gui->AcquireCurrentSettings(), 0);   // the user edits the settings meanwhile
    ASSERT_TRUE(client.ConnectData());
    ASSERT_TRUE(client.SendOnData(vornsim::DoubleConnectionConnector::TokenFrame(accept->token, 2)));
    EXPECT_TRUE(client.WaitControlClosed(setup.Pump(), std::chrono::seconds(2)));
    EXPECT_TRUE(client.WaitDataClosed(setup.Pump(), std::chrono::seconds(2)));
    EXPECT_FALSE(setup.server->HasClient());
    EXPECT_EQ(setup.processor->GetSourceInControl(), 0);
    EXPECT_EQ(setup.gui->revoked, 0);
}

// An admission is no connection yet: a client dropped while its data
// connection pairs (here the user took the settings meanwhile; on a starved
// machine, the negotiation time-out) is never greeted, and connects again.
TEST(RemoteServerAdmission, AClientDroppedWhilePairingIsNotGreetedAndConnectsAgain)
{
    GuiWithServer setup;
    RemoteControlClient client(setup.commandPort, setup.dataPort);
    const auto admission = client.Connect(RemoteControlClient::Identity(7, 12, "Inspector"), "2.0", setup.Pump());
    ASSERT_TRUE(admission.has_value());
    ASSERT_EQ(admission->status, ACCEPTED);
    ASSERT_EQ(setup.gui->AcquireCurrentSettings(), 0);
    EXPECT_FALSE(client.WaitForGreeting(setup.Pump(), std::chrono::seconds(20)));
    EXPECT_FALSE(setup.server->HasClient());

    ASSERT_EQ(setup.gui->ReleaseCurrentSettings(false, 0), 0);
    const auto again = client.Connect(RemoteControlClient::Identity(7, 12, "Inspector"), "2.0", setup.Pump());
    ASSERT_TRUE(again.has_value());
    ASSERT_EQ(again->status, ACCEPTED);
    ASSERT_TRUE(client.WaitForGreeting(setup.Pump(), std::chrono::seconds(20)));
    EXPECT_TRUE(setup.server->HasClient());
    ASSERT_EQ(client.Unsolicited().size(), 1u);
    EXPECT_EQ(client.Unsolicited()[0].classId, RemoteControlClient::kStateChange);
}

TEST(RemoteServerAdmission, ClientIsToldWhyControlWasRefused)
{
    const struct {
        const char* name;
        int situation;   // 0 nothing, 1 the GUI holds the settings, 2 the processor handles an error
        int status;
    } kCases[] = {
        {"free", 0, ACCEPTED},
        {"settings locked", 1, UPDATING},
        {"handling an error", 2, HANDLINGERROR},
    };
    for (const auto& one : kCases) {
        SCOPED_TRACE(one.name);
        GuiWithServer setup;
        if (one.situation == 1) {
            ASSERT_EQ(setup.gui->AcquireCurrentSettings(), 0);
        } else if (one.situation == 2) {
            ASSERT_EQ(setup.processor->ChangeState(ERROR), 0);
        }

        RemoteControlClient client(setup.commandPort, setup.dataPort);
        const auto admission =
            client.Connect(RemoteControlClient::Identity(7, 12, "Inspector"), "2.0", setup.Pump());
        ASSERT_TRUE(admission.has_value());
        EXPECT_EQ(admission->status, one.status);
        // Control passes once the data connection's token has been read.
        if (one.status == ACCEPTED) {
            EXPECT_TRUE(setup.PumpUntilClient());
        }
        EXPECT_EQ(setup.processor->GetSourceInControl(), one.status == ACCEPTED ? 1 : 0);
    }
}

// The configuration service beside a server that no processor drives: the
// test runs the server's passes itself.
struct ServerWithConfigurationService {
    explicit ServerWithConfigurationService(uint16_t udpPort, const std::string& replyGroup = {})
        : commandReservation(vornsim::DoubleConnectionConnector::ReservePort(commandPort)),
          dataReservation(vornsim::DoubleConnectionConnector::ReservePort(dataPort))
    {
        RegisterCommandLibrary();
        RegisterRemoteLibrary();
        RemoteServerOptions options = remotetest::LoopbackServerOptions(commandPort, dataPort, clock.Clock());
        options.configuration.port = udpPort;
        options.configuration.localAddress = "127.0.0.1";
        options.configuration.replyGroup = replyGroup;
        server = std::make_unique<VornTCPServer>(options);
    }

    uint16_t commandPort = 0;
    uint16_t dataPort = 0;
    UniqueFd commandReservation;
    UniqueFd dataReservation;
    ManualClock clock;
    std::unique_ptr<VornTCPServer> server;
};

// A UDP socket on 127.0.0.1 without address reuse: nobody else binds its port.
UniqueFd TakeUdpPort(uint16_t& port)
{
    UniqueFd taken(loopback::BindLoopback(SOCK_DGRAM, 0));
    if (!taken) return UniqueFd();
    port = loopback::BoundPort(taken.Get());
    if (port == 0) return UniqueFd();
    return taken;
}

// A log dump names the configuration service's connection and its state
// machine while the server stands, and forgets them with it.
TEST(RemoteServerConfiguration, ConnectionAndStateMachineAreNamedInTheLog)
{
    ZLogger::CreateInstance();
    ZLogger& logger = *ZLogger::GetInstance();
    const auto named = [&logger](const std::string& name) {
        const std::map<int32_t, std::string> names = logger.CopyNameTable(LogNameTable::Objects);
        return std::count_if(names.begin(), names.end(), [&name](const auto& entry) { return entry.second == name; });
    };
    std::string machine;
    {
        ServerWithConfigurationService setup(0);
        std::ostringstream address;
        address << static_cast<const void*>(&setup.server->ConfigurationService());
        machine = "State machine for VORN configuration connection " + address.str();
        EXPECT_EQ(named("VORN UDP configuration connection"), 1);
        EXPECT_EQ(named(machine), 1);
    }
    EXPECT_EQ(named("VORN UDP configuration connection"), 0);
    EXPECT_EQ(named(machine), 0);
}

TEST(RemoteServerConfiguration, ServiceOpensAPeriodAfterTheStartAndRetriesEveryPeriod)
{
    constexpr auto kPeriod = std::chrono::milliseconds(3107);
    {
        ServerWithConfigurationService setup(0);
        EXPECT_EQ(setup.server->HandleEvents(), 0);
        EXPECT_FALSE(setup.server->ConfigurationService().IsOpen());
        setup.clock.Advance(kPeriod);
        EXPECT_EQ(setup.server->HandleEvents(), 0);
        EXPECT_FALSE(setup.server->ConfigurationService().IsOpen());
        setup.clock.Advance(std::chrono::milliseconds(1));
        EXPECT_EQ(setup.server->HandleEvents(), 0);
        EXPECT_TRUE(setup.server->ConfigurationService().IsOpen());
    }

    uint16_t port = 0;
    UniqueFd taken = TakeUdpPort(port);
    ASSERT_TRUE(taken.IsValid());
    ServerWithConfigurationService setup(port);
    VornConfiguration& service = setup.server->ConfigurationService();
    EXPECT_EQ(setup.server->HandleEvents(), 0);
    EXPECT_FALSE(service.IsOpen());
    setup.clock.Advance(kPeriod + std::chrono::milliseconds(1));
    EXPECT_EQ(setup.server->HandleEvents(), 0);   // the port is taken: logged, tried again later
    EXPECT_FALSE(service.IsOpen());

    taken.Reset();
    setup.clock.Advance(kPeriod);
    EXPECT_EQ(setup.server->HandleEvents(), 0);
    EXPECT_FALSE(service.IsOpen());
    setup.clock.Advance(std::chrono::milliseconds(1));
    EXPECT_EQ(setup.server->HandleEvents(), 0);
    EXPECT_TRUE(service.IsOpen());
    EXPECT_EQ(service.GetLocalPort(), port);
}

// A reply that cannot go out concerns its requester alone, whose address may
// be forged: it is logged, and neither the server's pass nor the measurement
// of the client in control fails with it.
TEST(RemoteServerConfiguration, ReplyThatCannotBeSentIsLoggedAndTheServerGoesOn)
{
    // Datagrams to the broadcast address need a permission the service's
    // socket does not ask for: every version-2 reply fails to go out.
    ServerWithConfigurationService setup(0, "255.255.255.255");
    setup.clock.Advance(std::chrono::milliseconds(3108));
    ASSERT_EQ(setup.server->HandleEvents(), 0);
    VornConfiguration& service = setup.server->ConfigurationService();
    ASSERT_TRUE(service.IsOpen());

    uint16_t peerPort = 0;
    const UniqueFd peer = TakeUdpPort(peerPort);
    ASSERT_TRUE(peer.IsValid());
    const std::string text = "<Request><Version>2</Version></Request>";
    std::string frame = RemoteControlClient::U16(static_cast<uint16_t>(10 + text.size())) +
                        RemoteControlClient::U16(1360) + RemoteControlClient::U16(5) + RemoteControlClient::U16(0) +
                        RemoteControlClient::U16(static_cast<uint16_t>(text.size())) + text;
    const sockaddr_in to = loopback::LoopbackAddress(service.GetLocalPort());
    ASSERT_EQ(sendto(peer.Get(), frame.data(), frame.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(frame.size()));

    // The failed reply leaves its error tree behind; the pass still succeeds.
    std::string codes;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (codes.find(":115700") == std::string::npos && std::chrono::steady_clock::now() < end) {
        ASSERT_EQ(setup.server->HandleEvents(), 0);
        codes = GetThreadErrorHandler()->GetErrorCodeList();
    }
    EXPECT_NE(codes.find(":153414:153418:153402:115700"), std::string::npos) << codes;
    EXPECT_TRUE(service.IsOpen());   // the socket stands; the next pass goes on
    EXPECT_EQ(setup.server->HandleEvents(), 0);
}

// Stands in for an outgoing connection that the system gave the number as its
// own: bound there without reusing the address, connected, and closed before
// its peer, which leaves the number in TIME_WAIT for a minute. False when the
// number could not be bound.
bool EndAConnectionFrom(uint16_t port)
{
    UniqueFd listener(loopback::BindLoopback(SOCK_STREAM, 0));
    if (!listener || ::listen(listener.Get(), 1) != 0) {
        ADD_FAILURE() << "no listener for the stand-in";
        return false;
    }
    UniqueFd client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in own = loopback::LoopbackAddress(port);
    if (!client || ::bind(client.Get(), reinterpret_cast<const sockaddr*>(&own), sizeof own) != 0) return false;
    const sockaddr_in peer = loopback::LoopbackAddress(loopback::BoundPort(listener.Get()));
    if (::connect(client.Get(), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        ADD_FAILURE() << "the stand-in does not connect";
        return false;
    }
    UniqueFd accepted(::accept4(listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    client.Reset();   // closed first: the TIME_WAIT stays on this side
    return true;
}

// The server on two loopback ports that were free a moment ago, its clock in
// the test's hand and its debugger lines kept.
struct ServerOnFreshPorts {
    ServerOnFreshPorts()
    {
        RegisterCommandLibrary();
        RegisterRemoteLibrary();
        UniqueFd commandProbe(loopback::ReserveTcpPort(commandPort));
        UniqueFd dataProbe(loopback::ReserveTcpPort(dataPort));
        EXPECT_TRUE(commandProbe.IsValid() && dataProbe.IsValid());
    }
    void Start()
    {
        RemoteServerOptions options = remotetest::LoopbackServerOptions(commandPort, dataPort, clock.Clock());
        options.debugOutput = [this](const std::string& line) { lines.push_back(line); };
        server = std::make_unique<VornTCPServer>(options);
    }
    // One reopen interval, then one pass.
    void PassAfterInterval()
    {
        clock.Advance(std::chrono::milliseconds(DoubleConnectionAcceptorOptions::kReopenIntervalMs + 1));
        EXPECT_EQ(server->HandleEvents(), 0);
    }
    bool Told(const std::string& start) const
    {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    }

    uint16_t commandPort = 0;
    uint16_t dataPort = 0;
    ManualClock clock;
    std::vector<std::string> lines;
    std::unique_ptr<VornTCPServer> server;
};

// The ports open one reopen interval after the start, and their numbers are
// held meanwhile: a connection that got one as its own would keep it for a
// minute after it ended, and the server would not listen all that time.
TEST(RemoteServerPorts, NoConnectionGetsTheNumbersBeforeThePortsOpen)
{
    ServerOnFreshPorts setup;
    setup.Start();
    EXPECT_FALSE(EndAConnectionFrom(setup.commandPort));
    EXPECT_FALSE(EndAConnectionFrom(setup.dataPort));
    setup.PassAfterInterval();
    UniqueFd client(loopback::ConnectLoopback(setup.commandPort));
    EXPECT_TRUE(client.IsValid()) << "the command port does not listen";
    const std::string listening = "VornTCPServer: listening on ports " + std::to_string(setup.commandPort) + " and " +
                                  std::to_string(setup.dataPort) + "\n";
    EXPECT_EQ(std::count(setup.lines.begin(), setup.lines.end(), listening), 1);
}

// A number that a connection held before the start keeps the ports closed
// until it is free: the debugger output says so once, not at every attempt.
TEST(RemoteServerPorts, PortsThatDoNotOpenAreToldOnce)
{
    ServerOnFreshPorts setup;
    ASSERT_TRUE(EndAConnectionFrom(setup.commandPort));
    setup.Start();
    setup.PassAfterInterval();
    setup.PassAfterInterval();
    UniqueFd client(loopback::ConnectLoopback(setup.commandPort));
    EXPECT_FALSE(client.IsValid()) << "listening beside a TIME_WAIT";
    const std::string closed = "VornTCPServer: the ports " + std::to_string(setup.commandPort) + " and " +
                               std::to_string(setup.dataPort) + " do not open (";
    EXPECT_EQ(std::count_if(setup.lines.begin(), setup.lines.end(),
                            [&](const std::string& line) { return line.rfind(closed, 0) == 0; }),
              1);
    EXPECT_FALSE(setup.Told("VornTCPServer: listening"));
}

}  // namespace

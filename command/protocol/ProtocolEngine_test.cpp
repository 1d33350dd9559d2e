#include "command/protocol/ProtocolEngine.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "command/protocol/ProtocolErrors.h"
#include "command/protocol/ProtocolRegistration.h"
#include "command/protocol/testsupport/LoopbackHost.h"
#include "core/Status.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/ManualClock.h"
#include "core/testsupport/TempFolder.h"
#include "platform/testsupport/PseudoTerminal.h"

namespace {

// Sends one line per tick of its time event, the first through the then
// branch, the others through the else branch, each closed by the XOR of
// its bytes after the '$'; echoes and logs the count as well.
const char* const kTickScript = R"(
initialise
    count = 0;
    step = 1.5;
    first = true;
    no = false;
    echo("ready");
end
time(1000)
    count = add(count, step);
    if (first) then
        send("$A%.1f*%XOR(0,0,%02X)\r\n", count);
        first = no;
    else
        send("$B%.1f*%XOR(0,0,%02X)\r\n", count);
    end;
    echo("count=%.1f", count);
    log("%.1f;", count);
end
)";

// Two ticks: "$A" 1.5 and "$B" 3.0, each with its checksum worked out by
// hand: A 1 . 5 * CR LF gives 0x46, B 3 . 0 * CR LF gives 0x42.
const std::string kTickBytes = "$A1.5*46\r\n$B3.0*42\r\n";

enum class Host { kSerial, kTcpServer, kTcpClient };

std::string HostName(Host host)
{
    switch (host) {
    case Host::kSerial: return "Serial";
    case Host::kTcpServer: return "TcpServer";
    case Host::kTcpClient: return "TcpClient";
    }
    return "";
}

// A script and data folder in a temporary folder, the script file there,
// the hub, and a serial device that does not exist (COM7).
struct ProtocolRunSetup {
    ProtocolRunSetup()
    {
        RegisterProtocolLibrary();
        std::filesystem::create_directories(folder / "data");
        std::filesystem::create_directories(folder / "script");
        options.shared = &shared;
        options.folders = ScriptFolders{folder / "data", folder / "script"};
        parameters.SetScriptFile(folder / "script/test.script");
        parameters.SetLogFile(folder / "data/log.log");
        parameters.SetThreadInterface(&hub);
        parameters.ScriptSettings.SetConnectionType(1);
        parameters.ScriptSettings.SetConnectionPort(7);
        parameters.ScriptSettings.SetSerialDevicePath(folder / "no-such-tty");
    }

    TempFolder folder;
    ProtocolSharedState shared;
    ProtocolEngineOptions options;
    ProtocolThreadParameters parameters;
    VornThreadInterface hub;
};

class ProtocolEngineTest : public testing::Test, protected ProtocolRunSetup {
protected:
    void SetUp() override
    {
        options.clock = clock.Clock();
        options.pendingMessages = [this](const std::string& text) { messages.push_back(text); };
        options.debugLine = [this](const std::string& line) { debugLines.push_back(line); };
        parameters.SetDebugOutputCallback([this](const std::string& text) { echoes.push_back(text); });
        parameters.RunState = kProtocolRun;
        VornThreadInterface::ClearProbeFrames();
    }
    void TearDown() override { VornThreadInterface::ClearProbeFrames(); }

    void WriteScript(const std::string& text) { WriteWholeFile(parameters.ScriptFile, text); }
    // TCP as server on a free port (GetLocalPort tells which).
    void ServeOnAFreePort()
    {
        parameters.ScriptSettings.SetConnectionType(0);
        parameters.ScriptSettings.SetQuenloCmdPort(-1);
        parameters.ScriptSettings.SetConnectionPort(0);
    }
    // TCP as client of a host at 127.0.0.1:port.
    void ConnectAsClientTo(int port)
    {
        parameters.ScriptSettings.SetConnectionType(0);
        parameters.ScriptSettings.SetQuenloCmdPort(50000);
        parameters.ScriptSettings.SetConnectionPort(port);
        parameters.ScriptSettings.SetIPAddress("127.0.0.1");
    }

    // The lines of Vorn's log about the failures of what.
    std::vector<std::string> FailureLines(const std::string& what) const
    {
        std::vector<std::string> lines;
        std::copy_if(debugLines.begin(), debugLines.end(), std::back_inserter(lines),
                     [&](const std::string& line) { return line.starts_with("Output protocol, " + what + ": "); });
        return lines;
    }
    static std::string FailureLine(const std::string& what, int count, const std::string& last)
    {
        return "Output protocol, " + what + ": " + std::to_string(count) + " since the last line, still failing; the last: " +
               last + "\n";
    }

    ManualClock clock;
    std::vector<std::string> messages;
    std::vector<std::string> debugLines;
    std::vector<std::string> echoes;
};

// The engine with a host of the case's kind: a pseudo-terminal as serial
// device, a loopback client of the engine's server, or a loopback server the
// engine connects to.
class ProtocolEngineHostTest : public ProtocolEngineTest, public testing::WithParamInterface<Host> {
protected:
    // Points the settings at the host; false when no pseudo-terminal opened.
    bool ChooseHost()
    {
        switch (GetParam()) {
        case Host::kSerial:
            parameters.ScriptSettings.SetSerialDevicePath(pty.SlavePath());
            return pty.IsOpen();
        case Host::kTcpServer:
            ServeOnAFreePort();
            return true;
        case Host::kTcpClient:
            ConnectAsClientTo(listener.Bind(true));
            return true;
        }
        return false;
    }
    // Connects the host to the initialised engine; false when it did not.
    bool ConnectHost(ProtocolEngine& engine)
    {
        if (GetParam() == Host::kSerial) return true;
        if (GetParam() == Host::kTcpServer && !host.Connect(engine.GetConnection().GetLocalPort())) return false;
        if (GetParam() == Host::kTcpClient) host = listener.Accept();
        return StepUntil([&] { BestEffort(engine.RunOnce()); }, [&] { return engine.GetConnection().IsConnected(); });
    }
    // What the host received, at least count bytes unless the deadline passed.
    std::string Received(size_t count)
    {
        return GetParam() == Host::kSerial ? pty.ReadAtLeast(count) : host.ReceiveAtLeast(count);
    }

    PseudoTerminal pty;
    LoopbackSocket listener;
    LoopbackSocket host;
};

TEST_P(ProtocolEngineHostTest, SendsTheScriptsBytesToItsHost)
{
    WriteScript(kTickScript);
    ASSERT_TRUE(ChooseHost());
    ProtocolEngine engine(options);
    ASSERT_EQ(engine.Initialise(parameters), 0) << (messages.empty() ? "" : messages[0]);
    EXPECT_TRUE(parameters.ActiveEvent.IsSignalled());
    ASSERT_TRUE(ConnectHost(engine));
    for (int tick = 0; tick < 2; ++tick) {
        clock.Advance(std::chrono::milliseconds(1000));
        ASSERT_EQ(engine.RunOnce(), 0);
        BestEffort(engine.RunOnce());  // no tick without time passing
    }
    EXPECT_EQ(Received(kTickBytes.size()), kTickBytes);
    EXPECT_EQ(echoes, (std::vector<std::string>{"ready", "count=1.5", "count=3.0"}));
    EXPECT_EQ(ReadWholeFile(parameters.LogFile), "1.5;3.0;");
    EXPECT_EQ(messages, std::vector<std::string>{});
    engine.Shutdown();
    EXPECT_FALSE(parameters.ActiveEvent.IsSignalled());
    EXPECT_EQ(parameters.RunState.load(), kProtocolStopped);
}

// A checksum layout with the text around it; the checksum covers every byte
// after the first, as %XOR(0, ...) asks.
struct ChecksumLayout {
    const char* layout;
    std::string before;  // one character, left out of the checksum
    std::string between;
    std::string after;
};

const ChecksumLayout kChecksumLayouts[] = {
    {"%X", "$", "*", "\r\n"},
    {"%x", "<", "=", ">\n"},
    {"%d", "#", " ", " end\r\n"},
    {"%02X", "$", "*", "\r\n"},
    {"%03d", "[", ":", "]\r\n"},
};

// The text as a script's string constant writes it.
std::string ScriptEscaped(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        if (c == '\r') escaped += "\\r";
        else if (c == '\n') escaped += "\\n";
        else escaped += c;
    }
    return escaped;
}

unsigned XorOf(const std::string& bytes)
{
    unsigned sum = 0;
    for (const char c : bytes) sum ^= static_cast<unsigned char>(c);
    return sum;
}

// Two bytes a script's string constant can hold whose XOR is wanted.
std::string PayloadWithXor(unsigned wanted)
{
    const auto allowed = [](unsigned byte) {
        return byte >= 0x20 && byte <= 0xFD && byte != '"' && byte != '%' && byte != '\\';
    };
    for (unsigned first = 0x20; first <= 0xFD; ++first) {
        const unsigned second = first ^ wanted;
        if (allowed(first) && allowed(second)) {
            return std::string{static_cast<char>(first), static_cast<char>(second)};
        }
    }
    return std::string();
}

TEST_P(ProtocolEngineHostTest, WritesEveryChecksumWhole)
{
    // One line per layout and checksum 0..255, each sent by its own send.
    std::string script = "time(1000)\n";
    std::string expected;
    for (const ChecksumLayout& c : kChecksumLayouts) {
        for (unsigned checksum = 0; checksum < 256; ++checksum) {
            const std::string payload = PayloadWithXor(checksum ^ XorOf(c.between + c.after));
            ASSERT_EQ(XorOf(payload + c.between + c.after), checksum);
            script += "    send(\"" + c.before + "%s" + c.between + "%XOR(0,0," + c.layout + ")" +
                      ScriptEscaped(c.after) + "\", \"" + payload + "\");\n";
            char digits[16];
            ASSERT_GT(std::snprintf(digits, sizeof digits, c.layout, checksum), 0);
            expected += c.before + payload + c.between + digits + c.after;
        }
    }
    WriteScript(script + "end\n");
    ASSERT_TRUE(ChooseHost());
    ProtocolEngine engine(options);
    ASSERT_EQ(engine.Initialise(parameters), 0) << (messages.empty() ? "" : messages[0]);
    ASSERT_TRUE(ConnectHost(engine));
    // The host reads while the engine writes, so that no buffer fills.
    std::string received;
    std::thread reader([&] { received = Received(expected.size()); });
    clock.Advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(engine.RunOnce(), 0);
    reader.join();
    // Line by line, so that a failure names the first wrong line.
    for (size_t lineStart = 0; lineStart < expected.size();) {
        const size_t lineEnd = expected.find('\n', lineStart) + 1;
        ASSERT_EQ(received.substr(std::min(lineStart, received.size()), lineEnd - lineStart),
                  expected.substr(lineStart, lineEnd - lineStart));
        lineStart = lineEnd;
    }
    EXPECT_EQ(received.size(), expected.size());
    EXPECT_EQ(messages, std::vector<std::string>{});
    engine.Shutdown();
}

INSTANTIATE_TEST_SUITE_P(Hosts, ProtocolEngineHostTest,
                         testing::Values(Host::kSerial, Host::kTcpServer, Host::kTcpClient),
                         [](const auto& info) { return HostName(info.param); });

// One numbered packet of kPacketBytes per tick: "<" five digits ":" 1990
// characters of padding ">" and a line end.
const char* const kPacketScript = R"(
initialise
    count = 0;
    one = 1;
    pad = "x";
end
time(1000)
    count = add(count, one);
    send("<%05.0f:%1990s>\n", count, pad);
end
)";
constexpr size_t kPacketBytes = 1 + 5 + 1 + 1990 + 2;

// Ticks until done() holds; false when it has not after far more ticks than
// the socket buffers of any host can take.
bool TickUntil(ManualClock& clock, ProtocolEngine& engine, const std::function<bool()>& done)
{
    for (int tick = 0; tick < 50000; ++tick) {
        if (done()) return true;
        clock.Advance(std::chrono::milliseconds(1000));
        BestEffort(engine.RunOnce());
    }
    return done();
}

// The engine's TCP connection as server and as client.
class ProtocolEngineTcpHostTest : public ProtocolEngineHostTest {};

// A host that stays connected and reads nothing has every later send
// refused as well: the user is told of the first.
TEST_P(ProtocolEngineTcpHostTest, ShowsTheFirstSendRefusedByAFullQueueInWords)
{
    WriteScript(kPacketScript);
    ASSERT_TRUE(ChooseHost());
    ScopedScriptMessageSink sink(options.pendingMessages);
    ProtocolEngine engine(options);
    ASSERT_EQ(engine.Initialise(parameters), 0) << (messages.empty() ? "" : messages[0]);
    ASSERT_TRUE(ConnectHost(engine));
    host.SetReceiveBuffer(4096);   // the host never reads: the send queue fills
    ASSERT_TRUE(TickUntil(clock, engine, [&] { return !messages.empty(); }));
    for (int tick = 0; tick < 50; ++tick) {
        clock.Advance(std::chrono::milliseconds(1000));
        ASSERT_EQ(engine.RunOnce(), 0);
    }
    EXPECT_EQ(messages, std::vector<std::string>{"Operation would block."});
    // A host too slow for the queue is dropped by the server, which waits
    // for the next; the client's host stays.
    EXPECT_EQ(engine.GetConnection().IsConnected(), GetParam() == Host::kTcpClient);
    EXPECT_EQ(parameters.RunState.load(), kProtocolRun);
    engine.Shutdown();
}

INSTANTIATE_TEST_SUITE_P(Hosts, ProtocolEngineTcpHostTest, testing::Values(Host::kTcpServer, Host::kTcpClient),
                         [](const auto& info) { return HostName(info.param); });

// One send and one echo on every tick of 10 ms.
const char* const kSendEveryTickScript = R"(
time(10)
    send("x");
    echo("tick");
end
)";

// How a host leaves on its own: with a reset, or closing normally (its end
// of the stream first; the bytes it left unread make the system follow that
// with a reset).
enum class Departure { kReset, kClose };

// Runs the script's ticks on the engine; the echoes count them.
class ProtocolEngineSpellTest : public ProtocolEngineTest {
protected:
    void Tick(ProtocolEngine& engine)
    {
        clock.Advance(std::chrono::milliseconds(10));
        ASSERT_EQ(engine.RunOnce(), 0);
    }
    // Waits for the first text, then runs kLaterTicks further ticks, each
    // of which sends and fails.
    void TickPastTheFirstText(ProtocolEngine& engine)
    {
        ASSERT_TRUE(StepUntil([&] { Tick(engine); }, [&] { return !messages.empty(); }));
        const size_t ticked = echoes.size();
        for (int tick = 0; tick < kLaterTicks; ++tick) Tick(engine);
        ASSERT_EQ(echoes.size(), ticked + kLaterTicks);
    }

    // Initialises the engine as client of a host on 127.0.0.1 and waits
    // until it has connected; hostPort is the host's port.
    void InitialiseAsClientOfAHost(ProtocolEngine& engine, LoopbackSocket& host)
    {
        hostPort = listener.Bind(true);
        ASSERT_NE(hostPort, 0);
        ConnectAsClientTo(hostPort);
        ASSERT_EQ(engine.Initialise(parameters), 0) << (messages.empty() ? "" : messages[0]);
        host = listener.Accept();
        ASSERT_TRUE(
            StepUntil([&] { BestEffort(engine.RunOnce()); }, [&] { return engine.GetConnection().IsConnected(); }));
    }

    static constexpr int kLaterTicks = 200;   // two seconds of ticks
    LoopbackSocket listener;
    int hostPort = 0;
};

class ProtocolEngineGoneHostTest : public ProtocolEngineSpellTest, public testing::WithParamInterface<Departure> {};

// The host the client connected to goes away while the script sends on
// every tick: the user is told why, and once that the sends fail, never
// once per send.
TEST_P(ProtocolEngineGoneHostTest, TellsTheUserOnceNotOnEverySend)
{
    WriteScript(kSendEveryTickScript);
    ScopedScriptMessageSink sink(options.pendingMessages);
    ProtocolEngine engine(options);
    LoopbackSocket host;
    ASSERT_NO_FATAL_FAILURE(InitialiseAsClientOfAHost(engine, host));
    Tick(engine);
    ASSERT_EQ(host.ReceiveAtLeast(1), "x");   // read: the close ends the stream without a reset
    if (GetParam() == Departure::kReset) {
        host.Reset();
    } else {
        host.Close();
    }
    ASSERT_NO_FATAL_FAILURE(TickPastTheFirstText(engine));
    const std::string kWriteFailed = "Script error: failed to write to TCP/IP socket.";
    if (GetParam() == Departure::kClose) {
        EXPECT_EQ(messages, std::vector<std::string>{kWriteFailed});
    } else {
        // The receive meets the reset first, or the send does when the reset
        // arrived between the two.
        ASSERT_EQ(messages.size(), 2u);
        const std::string receiveFailed = "An error occurred while trying to receive data from 127.0.0.1 at " +
                                          std::to_string(hostPort);
        EXPECT_TRUE(messages[0] == receiveFailed || messages[0] == "Connection reset by peer.") << messages[0];
        EXPECT_EQ(messages[1], kWriteFailed);
    }
    EXPECT_FALSE(engine.GetConnection().IsConnected());
    EXPECT_EQ(parameters.RunState.load(), kProtocolRun);
    engine.Shutdown();
}

INSTANTIATE_TEST_SUITE_P(Departures, ProtocolEngineGoneHostTest, testing::Values(Departure::kReset, Departure::kClose),
                         [](const auto& info) { return std::string(info.param == Departure::kReset ? "Reset" : "Close"); });

// The serial adapter is pulled while the script sends on every tick: one text.
TEST_F(ProtocolEngineSpellTest, TellsOnceThatTheSerialLineFails)
{
    WriteScript(kSendEveryTickScript);
    auto pty = std::make_unique<PseudoTerminal>();
    ASSERT_TRUE(pty->IsOpen());
    parameters.ScriptSettings.SetSerialDevicePath(pty->SlavePath());
    ScopedScriptMessageSink sink(options.pendingMessages);
    ProtocolEngine engine(options);
    ASSERT_EQ(engine.Initialise(parameters), 0) << (messages.empty() ? "" : messages[0]);
    Tick(engine);
    ASSERT_EQ(pty->ReadAtLeast(1), "x");
    pty.reset();   // the line's other end closes
    ASSERT_NO_FATAL_FAILURE(TickPastTheFirstText(engine));
    const std::string kWriteFailed = "Script error: failed to write to the serial port.";
    EXPECT_EQ(messages, std::vector<std::string>{kWriteFailed});
    engine.Shutdown();
    // Vorn's log: the first failed send at once, the rest when the run ends.
    EXPECT_EQ(FailureLines("failed sends"),
              (std::vector<std::string>{FailureLine("failed sends", 1, kWriteFailed),
                                        FailureLine("failed sends", kLaterTicks, kWriteFailed)}));
}

// What makes the script's event of every minute fail.
enum class MinuteFailure { kSerialLineGone, kTcpHostGone, kLogOutsideTheFolders };

struct RenewalCase {
    const char* name;
    MinuteFailure failure;
    bool ok;   // the user closes the settings sheet with OK after the first text
};

const char* const kSendEveryMinuteScript = R"(
time(60000)
    send("x");
    echo("minute");
end
)";

// OUTSIDE stands for a path outside the program's folders.
const char* const kLogOutsideEveryMinuteScript = R"(
initialise
    #Log = "OUTSIDE";
end
time(60000)
    log("x");
    echo("minute");
end
)";

void PrintTo(const RenewalCase& renewalCase, std::ostream* out)
{
    *out << renewalCase.name;
}

class ProtocolEngineRenewalTest : public ProtocolEngineSpellTest, public testing::WithParamInterface<RenewalCase> {};

// A failure is told; a minute later it comes again, and again a minute after
// that. The settings sheet's OK between the first two, which changes no
// setting of the protocol, has the second told (once); without it the
// failure is not told again. The log counts each one either way.
TEST_P(ProtocolEngineRenewalTest, TheSheetsOkTellsTheNextFailureOnce)
{
    ScopedScriptMessageSink sink(options.pendingMessages);
    ProtocolEngine engine(options);
    std::unique_ptr<PseudoTerminal> pty;
    LoopbackSocket host;
    std::string told;     // the box's text
    std::string logged;   // the log's text of the same failure
    std::string what = "failed sends";
    switch (GetParam().failure) {
    case MinuteFailure::kSerialLineGone:
        WriteScript(kSendEveryMinuteScript);
        pty = std::make_unique<PseudoTerminal>();
        ASSERT_TRUE(pty->IsOpen());
        parameters.ScriptSettings.SetSerialDevicePath(pty->SlavePath());
        ASSERT_EQ(engine.Initialise(parameters), 0) << (messages.empty() ? "" : messages[0]);
        pty.reset();   // the line's other end closes
        told = logged = "Script error: failed to write to the serial port.";
        break;
    case MinuteFailure::kTcpHostGone:
        WriteScript(kSendEveryMinuteScript);
        ASSERT_NO_FATAL_FAILURE(InitialiseAsClientOfAHost(engine, host));
        host.Close();
        ASSERT_TRUE(StepUntil([&] { BestEffort(engine.RunOnce()); }, [&] { return !engine.GetConnection().IsOpen(); }));
        told = logged = "Script error: failed to write to TCP/IP socket.";
        break;
    case MinuteFailure::kLogOutsideTheFolders: {
        const std::string outside = folder / "outside.log";
        std::string script = kLogOutsideEveryMinuteScript;
        script.replace(script.find("OUTSIDE"), 7, outside);
        WriteScript(script);
        ASSERT_EQ(engine.Initialise(parameters), 0) << (messages.empty() ? "" : messages[0]);
        logged = "The log file '" + outside + "' lies outside the program's data and script folders.";
        told = "command 'log' in event 'Time' \n\r" + logged;
        what = "refused log files";
        break;
    }
    }
    ASSERT_TRUE(messages.empty()) << messages[0];
    const auto minute = [&] {
        clock.Advance(std::chrono::minutes(1));
        ASSERT_EQ(engine.RunOnce(), 0);
    };
    ASSERT_NO_FATAL_FAILURE(minute());
    ASSERT_EQ(messages, std::vector<std::string>{told});
    if (GetParam().ok) parameters.RenewGates();
    ASSERT_NO_FATAL_FAILURE(minute());
    ASSERT_NO_FATAL_FAILURE(minute());
    EXPECT_EQ(echoes.size(), 3u);
    EXPECT_EQ(messages, std::vector<std::string>(GetParam().ok ? 2 : 1, told));
    EXPECT_EQ(FailureLines(what), std::vector<std::string>(3, FailureLine(what, 1, logged)));
    engine.Shutdown();
    EXPECT_EQ(FailureLines(what).size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ProtocolEngineRenewalTest,
    testing::Values(RenewalCase{"SerialLineGoneWithOk", MinuteFailure::kSerialLineGone, true},
                    RenewalCase{"SerialLineGoneWithoutOk", MinuteFailure::kSerialLineGone, false},
                    RenewalCase{"TcpHostGoneWithOk", MinuteFailure::kTcpHostGone, true},
                    RenewalCase{"TcpHostGoneWithoutOk", MinuteFailure::kTcpHostGone, false},
                    RenewalCase{"LogOutsideTheFoldersWithOk", MinuteFailure::kLogOutsideTheFolders, true},
                    RenewalCase{"LogOutsideTheFoldersWithoutOk", MinuteFailure::kLogOutsideTheFolders, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Sends and logs a pose line on every tick of 10 ms; #Log names a file
// outside the program's folders, given in place of OUTSIDE.
const char* const kLogOutsideEveryTickScript = R"(
initialise
    count = 0;
    one = 1;
    #Log = "OUTSIDE";
end
time(10)
    count = add(count, one);
    send("<%08.0f> pose line\r\n", count);
    log("<%08.0f> pose line\r\n", count);
    echo("tick");
end
)";

// A script logs outside the folders on every tick while a host takes its
// sends: five seconds of ticks give the user one text, not one per tick.
TEST_F(ProtocolEngineSpellTest, TellsOnceThatTheLogFileLiesOutsideTheFolders)
{
    const std::string outside = folder / "outside.log";
    std::string script = kLogOutsideEveryTickScript;
    script.replace(script.find("OUTSIDE"), 7, outside);
    WriteScript(script);
    ScopedScriptMessageSink sink(options.pendingMessages);
    ProtocolEngine engine(options);
    LoopbackSocket host;
    ASSERT_NO_FATAL_FAILURE(InitialiseAsClientOfAHost(engine, host));
    constexpr int kTicks = 500;   // five seconds of ticks
    for (int tick = 0; tick < kTicks; ++tick) ASSERT_NO_FATAL_FAILURE(Tick(engine));
    EXPECT_EQ(echoes.size(), static_cast<size_t>(kTicks));
    const std::string firstLines = "<00000001> pose line\r\n<00000002> pose line\r\n";
    EXPECT_EQ(host.ReceiveAtLeast(firstLines.size()).substr(0, firstLines.size()), firstLines);
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_EQ(messages, std::vector<std::string>{"command 'log' in event 'Time' \n\rThe log file '" + outside +
                                                 "' lies outside the program's data and script folders."});
    EXPECT_TRUE(engine.GetConnection().IsConnected());
    engine.Shutdown();
}

// The host the client connected to stays and reads, but slower than the
// script sends: 16 KB every 200 ms against 200 KB a second. The sends that
// find the queue full are refused for the whole 40 s; the user is told
// once, never once per read.
TEST_F(ProtocolEngineSpellTest, TellsAHostThatReadsSlowerThanTheSendsOnce)
{
    // A packet of about 2 KB on every tick of 10 ms.
    std::string script = kPacketScript;
    script.replace(script.find("time(1000)"), 10, "time(10)");
    WriteScript(script);
    ScopedScriptMessageSink sink(options.pendingMessages);
    ProtocolEngine engine(options);
    LoopbackSocket host;
    ASSERT_NO_FATAL_FAILURE(InitialiseAsClientOfAHost(engine, host));
    // A receive window of 16 KB: the host's reads let a few packets out at
    // a time, with no long pauses of a window shut tight.
    host.SetReceiveBuffer(16384);
    for (int tick = 0; tick < 50000 && messages.empty(); ++tick) ASSERT_NO_FATAL_FAILURE(Tick(engine));
    ASSERT_EQ(messages, std::vector<std::string>{"Operation would block."});
    constexpr int kReads = 200;
    constexpr size_t kReadBytes = 16384;
    constexpr int kTicksPerRead = 20;
    for (int round = 0; round < kReads; ++round) {
        // The refused sends leave the system's buffer full: a byte comes
        // without the engine running.
        std::string bytes;
        ASSERT_TRUE(StepUntil([&] { bytes += host.ReceiveAvailable(kReadBytes - bytes.size()); },
                              [&] { return !bytes.empty(); }));
        for (int tick = 0; tick < kTicksPerRead; ++tick) ASSERT_NO_FATAL_FAILURE(Tick(engine));
    }
    EXPECT_EQ(messages, std::vector<std::string>{"Operation would block."});
    EXPECT_TRUE(engine.GetConnection().IsConnected());
    engine.Shutdown();
}

// About 12 KB on every tick of 10 ms: six numbered packets of kPacketBytes.
const char* const kBulkEveryTickScript = R"(
initialise
    count = 0;
    one = 1;
    pad = "x";
end
time(10)
    count = add(count, one);
    send("<%05.0f:%1990s>\n", count, pad);
    send("<%05.0f:%1990s>\n", count, pad);
    send("<%05.0f:%1990s>\n", count, pad);
    send("<%05.0f:%1990s>\n", count, pad);
    send("<%05.0f:%1990s>\n", count, pad);
    send("<%05.0f:%1990s>\n", count, pad);
end
)";

// The distinct texts told, sorted.
std::vector<std::string> Distinct(std::vector<std::string> texts)
{
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    return texts;
}

// A host that polls its socket: it reads nothing for 5 s and then everything
// for 1 s, again and again, while the script sends about 12 KB a tick. It
// catches up and falls behind again every 6 s; the user is told of the
// refused sends once in the minute, not after every catch-up.
TEST_F(ProtocolEngineSpellTest, TellsAHostThatDrainsInBurstsOnce)
{
    WriteScript(kBulkEveryTickScript);
    ScopedScriptMessageSink sink(options.pendingMessages);
    ProtocolEngine engine(options);
    LoopbackSocket host;
    ASSERT_NO_FATAL_FAILURE(InitialiseAsClientOfAHost(engine, host));
    constexpr int kTicks = 6000;   // a minute of ticks
    size_t received = 0;
    for (int tick = 0; tick < kTicks; ++tick) {
        ASSERT_NO_FATAL_FAILURE(Tick(engine));
        if (tick % 600 >= 500) received += host.ReceiveAvailable().size();
    }
    EXPECT_GT(received, 0u);
    EXPECT_EQ(messages, std::vector<std::string>{"Operation would block."});
    EXPECT_TRUE(engine.GetConnection().IsConnected());
    engine.Shutdown();
    // Vorn's log has them without a line for each catch-up: the first
    // refusal, that the refusals stopped (when a catch-up made room), and
    // the rest counted when the run ended (the minute's line may come
    // before it).
    const std::vector<std::string> lines = FailureLines("refused TCP sends");
    EXPECT_GE(lines.size(), 2u);
    EXPECT_LE(lines.size(), 4u);
}

// A host of the server reads 16 KB every 200 ms for 5 s, leaves and comes
// back 2 s later, again and again for a minute, while the script sends about
// 12 KB a tick: the server drops it for the refused sends and the script's
// sends find no host, on every visit. Each kind of failure is told once.
TEST_F(ProtocolEngineSpellTest, TellsAHostThatLeavesAndComesBackOnce)
{
    WriteScript(kBulkEveryTickScript);
    ServeOnAFreePort();
    ScopedScriptMessageSink sink(options.pendingMessages);
    ProtocolEngine engine(options);
    ASSERT_EQ(engine.Initialise(parameters), 0) << (messages.empty() ? "" : messages[0]);
    const int port = engine.GetConnection().GetLocalPort();
    ASSERT_NE(port, 0);
    constexpr int kTicks = 6000;   // a minute of ticks
    constexpr int kVisitTicks = 700;   // 5 s there, 2 s away
    LoopbackSocket host;
    int visits = 0;
    for (int tick = 0; tick < kTicks; ++tick) {
        const int phase = tick % kVisitTicks;
        if (phase == 0) {
            ASSERT_TRUE(host.Connect(port));
            host.SetReceiveBuffer(16384);
            ++visits;
            // Served at once: the server runs no event while no host is there.
            ASSERT_TRUE(StepUntil([&] { BestEffort(engine.RunOnce()); },
                                  [&] { return engine.GetConnection().IsConnected(); }));
        } else if (phase == 500) {
            host.Close();
        } else if (phase < 500 && phase % 20 == 0) {
            BestEffort(host.ReceiveAvailable(16384).size());
        }
        ASSERT_NO_FATAL_FAILURE(Tick(engine));
    }
    EXPECT_GE(visits, 8);
    // In either order: the refusal is told at the next poll, the failed send
    // at once.
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(Distinct(messages), (std::vector<std::string>{"Operation would block.",
                                                            "Script error: failed to write to TCP/IP socket."}));
    engine.Shutdown();
}

// A script that logs on every tick of 10 ms to a good file in the data folder
// and to files outside the folders, in one of four ways; @GOOD@, @BAD@ and
// @OTHER@ stand for the paths.
struct LogRefusalCase {
    const char* name;
    const char* script;
};

const LogRefusalCase kLogRefusalCases[] = {
    {"TwoLogs", R"(
initialise count = 0; one = 1; end
time(10)
    count = add(count, one);
    #Log = "@GOOD@";
    log("%.0f;", count);
    #Log = "@BAD@";
    log("%.0f;", count);
    echo("tick");
end
)"},
    {"GoodLogOnceASecond", R"(
initialise count = 0; one = 1; end
time(10)
    count = add(count, one);
    #Log = "@BAD@";
    log("%.0f;", count);
    echo("tick");
end
time(1000)
    #Log = "@GOOD@";
    log("%.0f;", count);
end
)"},
    {"TwoRefusedPathsAlternating", R"(
initialise count = 0; one = 1; end
time(10)
    count = add(count, one);
    #Log = "@GOOD@";
    log("%.0f;", count);
    #Log = "@BAD@";
    log("%.0f;", count);
    #Log = "@GOOD@";
    log("%.0f;", count);
    #Log = "@OTHER@";
    log("%.0f;", count);
    echo("tick");
end
)"},
    // Every refused log names a path of its own, a good log between each two.
    {"RefusedPathChangesEachTime", nullptr},
};

void PrintTo(const LogRefusalCase& logCase, std::ostream* out)
{
    *out << logCase.name;
}

class ProtocolEngineLogRefusalTest : public ProtocolEngineSpellTest,
                                     public testing::WithParamInterface<LogRefusalCase> {
protected:
    static void Replace(std::string& text, const std::string& from, const std::string& to)
    {
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
        }
    }
    std::string Script(const std::string& good, const std::string& bad, const std::string& other) const
    {
        std::string script;
        if (GetParam().script != nullptr) {
            script = GetParam().script;
        } else {
            script = "initialise count = 0; one = 1; end\ntime(10)\n    count = add(count, one);\n";
            for (int i = 0; i < kChangingPaths; ++i) {
                script += "    #Log = \"@GOOD@\";\n    log(\"%.0f;\", count);\n";
                script += "    #Log = \"@BAD@" + std::to_string(i) + "\";\n    log(\"%.0f;\", count);\n";
            }
            script += "    echo(\"tick\");\nend\n";
        }
        Replace(script, "@GOOD@", good);
        Replace(script, "@OTHER@", other);
        Replace(script, "@BAD@", bad);
        return script;
    }
    static constexpr int kChangingPaths = 4;
};

// Five seconds of ticks give the user one text, however the good and the
// refused logs mix; nothing is written outside the folders, the good log
// gets every line. A restart of the protocol tells the refusal again.
TEST_P(ProtocolEngineLogRefusalTest, TellsTheRefusalOncePerRun)
{
    const std::string good = folder / "data/good.log";
    const std::string bad = folder / "outside";
    const std::string other = folder / "elsewhere.log";
    WriteScript(Script(good, bad, other));
    ScopedScriptMessageSink sink(options.pendingMessages);
    constexpr int kTicks = 500;   // five seconds of ticks
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        parameters.RunState = kProtocolRun;
        ProtocolEngine engine(options);
        ASSERT_EQ(engine.Initialise(parameters), 0) << (messages.empty() ? "" : messages[0]);
        const size_t ticked = echoes.size();
        for (int tick = 0; tick < kTicks; ++tick) ASSERT_NO_FATAL_FAILURE(Tick(engine));
        EXPECT_EQ(echoes.size(), ticked + kTicks);
        engine.Shutdown();
        EXPECT_EQ(messages.size(), static_cast<size_t>(run));
    }
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages[0].find("lies outside the program's data and script folders."), std::string::npos)
        << messages[0];
    EXPECT_FALSE(ReadWholeFile(good).empty());
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        const std::string name = entry.path().filename();
        EXPECT_TRUE(name == "data" || name == "script") << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, ProtocolEngineLogRefusalTest, testing::ValuesIn(kLogRefusalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The character at offset i of every packet of kPacketScript: "<", the
// count in five digits, ":", 1989 blanks, "x>" and a line end.
bool FitsPacketAt(size_t i, char c)
{
    if (i == 0) return c == '<';
    if (i < 6) return c >= '0' && c <= '9';
    if (i == 6) return c == ':';
    if (i < kPacketBytes - 3) return c == ' ';
    return c == "x>\n"[i - (kPacketBytes - 3)];
}

// True when bytes hold whole packets from their first byte on, the last one
// possibly cut short.
bool StartsAtPacketBoundaries(const std::string& bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (!FitsPacketAt(i % kPacketBytes, bytes[i])) return false;
    }
    return true;
}

// A host too slow for the send queue is dropped while a packet was half on
// its way; the next host still reads from a packet boundary.
TEST_F(ProtocolEngineTest, ANewHostReadsWholePacketsOnly)
{
    WriteScript(kPacketScript);
    ServeOnAFreePort();
    ScopedScriptMessageSink sink(options.pendingMessages);
    ProtocolEngine engine(options);
    ASSERT_EQ(engine.Initialise(parameters), 0);
    const int port = engine.GetConnection().GetLocalPort();
    // Where the socket buffers end is up to the system: hosts come until one
    // was left with part of a packet and the next was served after it.
    bool previousGotPart = false;
    bool checkedAfterPart = false;
    for (int hostNumber = 0; hostNumber < 8 && !checkedAfterPart; ++hostNumber) {
        SCOPED_TRACE(hostNumber);
        LoopbackSocket host;
        ASSERT_TRUE(host.Connect(port));   // reads nothing until it is dropped
        ASSERT_TRUE(StepUntil([&] { BestEffort(engine.RunOnce()); },
                              [&] { return engine.GetConnection().IsConnected(); }));
        ASSERT_TRUE(TickUntil(clock, engine, [&] { return !engine.GetConnection().IsConnected(); }));
        const std::string received = host.ReceiveAtLeast(std::string::npos);   // until the engine closed it
        ASSERT_GE(received.size(), kPacketBytes);
        EXPECT_TRUE(StartsAtPacketBoundaries(received)) << received.substr(0, 16);
        checkedAfterPart = previousGotPart;
        previousGotPart = received.size() % kPacketBytes != 0;
    }
    EXPECT_TRUE(checkedAfterPart);
    engine.Shutdown();
}

struct LeavingHostCase {
    const char* name;
    Departure departure;
    size_t packets;   // waiting behind the filler when the host leaves, 1..31
    bool spokeLast;   // the host sent bytes just before it left, still unread
};

void PrintTo(const LeavingHostCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr char kFillerByte = '.';
constexpr size_t kFillerBytes = 64 * 1024;
// The sizes the waiting packets take in turn, up to the largest the send
// buffer of the next host cannot take at once.
constexpr size_t kWaitingPacketSizes[] = {1, 256 * 1024, 100, 65537, 4096, 256 * 1024 - 1, 7};

// The bytes as runs of one byte value ("A*1 B*262144"), so that a failure
// shows where the stream went wrong without printing megabytes.
std::string Runs(const std::string& bytes)
{
    std::string runs;
    for (size_t start = 0; start < bytes.size();) {
        size_t end = start;
        while (end < bytes.size() && bytes[end] == bytes[start]) ++end;
        runs += std::string(1, bytes[start]) + "*" + std::to_string(end - start) + " ";
        start = end;
    }
    return runs;
}

// An engine that serves on a free port with a script that sends nothing;
// the test writes what its send commands would, through the shared state.
class ProtocolEngineWaitingPacketsTest : public ProtocolEngineTest {
protected:
    void SetUp() override
    {
        ProtocolEngineTest::SetUp();
        WriteScript("idle end");
        ServeOnAFreePort();
        sink.emplace(options.pendingMessages);
        engine = std::make_unique<ProtocolEngine>(options);
        ASSERT_EQ(engine->Initialise(parameters), 0);
        ASSERT_NE(shared.tcpConnection, nullptr);
    }
    void TearDown() override
    {
        if (engine) engine->Shutdown();
        engine.reset();
        sink.reset();
        ProtocolEngineTest::TearDown();
    }

    const CIPConnection& Connection() const { return engine->GetConnection(); }
    bool CycleUntil(const std::function<bool()>& done)
    {
        return StepUntil([&] { ASSERT_EQ(engine->RunOnce(), 0); }, done);
    }
    // Writes count packets, each of one letter of its own; the bytes written.
    std::string WritePackets(size_t count)
    {
        std::string written;
        for (size_t i = 0; i < count; ++i) {
            const std::string packet(kWaitingPacketSizes[i % std::size(kWaitingPacketSizes)],
                                     static_cast<char>('A' + i));
            EXPECT_TRUE(shared.tcpConnection->Write(packet));
            written += packet;
        }
        return written;
    }
    // Cycles until the host is served and no packet waits, while the host
    // reads; what it read, the filler first when it came whole.
    std::string ReceiveWhileTheQueueDrains(LoopbackSocket& host, const std::string& expected)
    {
        std::string received;
        std::thread reader([&] {
            received = host.ReceiveAtLeast(expected.size());
            if (!received.empty() && received[0] == kFillerByte && received.size() < kFillerBytes + expected.size()) {
                received += host.ReceiveAtLeast(kFillerBytes + expected.size() - received.size());
            }
        });
        const bool drained =
            CycleUntil([&] { return Connection().IsConnected() && Connection().GetSendQueueSize() == 0; });
        reader.join();
        EXPECT_TRUE(drained);
        return received + host.ReceiveAvailable();
    }

    std::optional<ScopedScriptMessageSink> sink;
    std::unique_ptr<ProtocolEngine> engine;
};

class ProtocolEngineLeavingHostTest : public ProtocolEngineWaitingPacketsTest,
                                      public testing::WithParamInterface<LeavingHostCase> {};

// A host that stops reading and then leaves while packets wait for it: the
// next host gets every waiting packet whole and in order, and the user is
// not told of an error, for none happened.
TEST_P(ProtocolEngineLeavingHostTest, TheNextHostGetsEveryWaitingPacketWhole)
{
    const LeavingHostCase& c = GetParam();
    LoopbackSocket first;   // reads nothing
    ASSERT_TRUE(first.Connect(Connection().GetLocalPort()));
    first.SetReceiveBuffer(4096);
    ASSERT_TRUE(CycleUntil([&] { return Connection().IsConnected(); }));
    // Filler until a packet must wait (the first host may have got part of
    // it), then the case's packets behind it.
    const std::string filler(kFillerBytes, kFillerByte);
    for (int i = 0; i < 4096 && Connection().GetSendQueueSize() == 0; ++i) {
        ASSERT_TRUE(shared.tcpConnection->Write(filler));
    }
    ASSERT_EQ(Connection().GetSendQueueSize(), 1u);
    const std::string expected = WritePackets(c.packets);
    ASSERT_EQ(Connection().GetSendQueueSize(), 1 + c.packets);

    if (c.spokeLast) {
        ASSERT_TRUE(first.Send("bye"));
    }
    if (c.departure == Departure::kReset) {
        first.Reset();
    } else {
        first.ShutdownSending();
        first.Close();
    }
    ASSERT_TRUE(CycleUntil([&] { return !Connection().IsConnected(); }));
    EXPECT_GE(Connection().GetSendQueueSize(), c.packets);

    LoopbackSocket next;
    ASSERT_TRUE(next.Connect(Connection().GetLocalPort()));
    const std::string received = ReceiveWhileTheQueueDrains(next, expected);
    const bool fillerCame = !received.empty() && received[0] == kFillerByte;
    EXPECT_EQ(Runs(received), Runs(fillerCame ? filler + expected : expected));
    EXPECT_EQ(messages, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Departures, ProtocolEngineLeavingHostTest,
                         testing::Values(LeavingHostCase{"ResetWithOneWaiting", Departure::kReset, 1, false},
                                         LeavingHostCase{"ResetWithTwoWaiting", Departure::kReset, 2, false},
                                         LeavingHostCase{"ResetWithSevenWaiting", Departure::kReset, 7, false},
                                         LeavingHostCase{"ResetWith31Waiting", Departure::kReset, 31, false},
                                         LeavingHostCase{"ResetAfterSpeaking", Departure::kReset, 3, true},
                                         LeavingHostCase{"CloseWithOneWaiting", Departure::kClose, 1, false},
                                         LeavingHostCase{"CloseWithTwoWaiting", Departure::kClose, 2, false},
                                         LeavingHostCase{"CloseWithSevenWaiting", Departure::kClose, 7, false},
                                         LeavingHostCase{"CloseWith31Waiting", Departure::kClose, 31, false},
                                         LeavingHostCase{"CloseAfterSpeaking", Departure::kClose, 3, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Packets wait while the server listens; the first host to come has closed
// its side before the engine looks at it. It is let go in the same poll that
// accepts it and takes none of them: the next host gets every one whole.
TEST_F(ProtocolEngineWaitingPacketsTest, AHostGoneBeforeItIsServedTakesNoWaitingPacket)
{
    const std::string expected = WritePackets(31);
    LoopbackSocket gone;
    ASSERT_TRUE(gone.Connect(Connection().GetLocalPort()));
    gone.ShutdownSending();
    ASSERT_TRUE(StepUntil([] {}, [&] { return gone.PeerHasTheEnd(); }));
    LoopbackSocket next;   // waits in the backlog behind it
    ASSERT_TRUE(next.Connect(Connection().GetLocalPort()));
    EXPECT_EQ(Runs(ReceiveWhileTheQueueDrains(next, expected)), Runs(expected));
    EXPECT_EQ(gone.ReceiveAtLeast(1), "");   // closed by the engine without a byte
    EXPECT_EQ(messages, std::vector<std::string>{});
}

struct InitialiseFailureCase {
    const char* name;
    const char* script;          // null: no script file
    int code;
    std::string message;         // the first text shown
    int32_t runState;            // after the end sequence
};

class ProtocolEngineFailureTest : public ProtocolEngineTest,
                                  public testing::WithParamInterface<InitialiseFailureCase> {};

TEST_P(ProtocolEngineFailureTest, ShowsWhyItCannotStart)
{
    const InitialiseFailureCase& c = GetParam();
    if (c.script != nullptr) WriteScript(c.script);
    ProtocolEngine engine(options);
    std::string expected = c.message;
    const std::string marker = "<script>";
    if (expected.find(marker) != std::string::npos) {
        expected.replace(expected.find(marker), marker.size(), parameters.ScriptFile);
    }
    {
        ScopedScriptMessageSink sink(options.pendingMessages);
        EXPECT_EQ(engine.Initialise(parameters), c.code);
    }
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], expected);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeAt(GetThreadErrorHandler()->GetErrorCount() - 1), c.code);
    EXPECT_FALSE(parameters.ActiveEvent.IsSignalled());
    engine.Shutdown();
    EXPECT_EQ(parameters.RunState.load(), c.runState);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ProtocolEngineFailureTest,
    testing::Values(
        InitialiseFailureCase{"MissingScript", nullptr, PROTOCOLENGINE_SCRIPT_MISSING,
                              "Protocol script file <script> missing! \nVerify the Hardware Configuration settings pane.",
                              kProtocolFailed},
        InitialiseFailureCase{"SerialPortMissing", "initialise send(\"x\"); end", PROTOCOLENGINE_SERIAL_FAILED,
                              "Script initialization aborted: failed to open serial port COM7.\nVerify the Hardware "
                              "Configuration settings pane.",
                              kProtocolStopped},
        InitialiseFailureCase{"SendInsideAnIfNeedsThePort",
                              "initialise b = true; if (b) then send(\"x\"); end; end", PROTOCOLENGINE_SERIAL_FAILED,
                              "Script initialization aborted: failed to open serial port COM7.\nVerify the Hardware "
                              "Configuration settings pane.",
                              kProtocolStopped},
        InitialiseFailureCase{"ReceiveNeedsThePort", "receive(\"go\") echo(\"x\"); end", PROTOCOLENGINE_SERIAL_FAILED,
                              "Script initialization aborted: failed to open serial port COM7.\nVerify the Hardware "
                              "Configuration settings pane.",
                              kProtocolStopped}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProtocolEngineTest, AScriptThatCannotBeReadIsNamedInItsMessage)
{
    // The settings name a script beside the folders scripts may come from.
    parameters.SetScriptFile(folder / "elsewhere.script");
    WriteScript("initialise echo(\"hello\"); end");
    ProtocolEngine engine(options);
    {
        ScopedScriptMessageSink sink(options.pendingMessages);
        EXPECT_EQ(engine.Initialise(parameters), PROTOCOLENGINE_SCRIPT_REJECTED);
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("The script file lies outside"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find(folder / "elsewhere.script"), std::string::npos) << messages[0];
    engine.Shutdown();
}

TEST_F(ProtocolEngineTest, OpensNoSerialPortForAScriptThatNeitherSendsNorReceives)
{
    WriteScript("initialise echo(\"hello\"); end");
    ProtocolEngine engine(options);
    ASSERT_EQ(engine.Initialise(parameters), 0);
    EXPECT_EQ(echoes, std::vector<std::string>{"hello"});
    engine.Shutdown();
}

TEST_F(ProtocolEngineTest, ReadsNoScriptOutsideTheScriptAndDataFolders)
{
    TempFolder elsewhere;
    parameters.SetScriptFile(elsewhere / "evil.script");
    WriteWholeFile(parameters.ScriptFile, "initialise echo(\"x\"); end");
    ProtocolEngine engine(options);
    {
        ScopedScriptMessageSink sink(options.pendingMessages);
        EXPECT_EQ(engine.Initialise(parameters), PROTOCOLENGINE_SCRIPT_REJECTED);
    }
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), SCRIPTFILE_READ_OUTSIDEFOLDERS);
    EXPECT_EQ(echoes, std::vector<std::string>{});
    engine.Shutdown();
}

TEST_F(ProtocolEngineTest, ServerRunsNoEventUntilAHostConnects)
{
    WriteScript("idle echo(\"idle\"); end");
    ServeOnAFreePort();
    ProtocolEngine engine(options);
    ASSERT_EQ(engine.Initialise(parameters), 0);
    const auto start = clock.Now();
    for (int cycle = 0; cycle < 250; ++cycle) ASSERT_EQ(engine.RunOnce(), 0);
    EXPECT_EQ(echoes, std::vector<std::string>{});
    EXPECT_EQ(debugLines, std::vector<std::string>(3, "Vorn protocol: waiting for client to connect...\n"));
    EXPECT_EQ(clock.Now() - start, std::chrono::milliseconds(250 * 100));

    LoopbackSocket host;
    ASSERT_TRUE(host.Connect(engine.GetConnection().GetLocalPort()));
    ASSERT_TRUE(StepUntil([&] { BestEffort(engine.RunOnce()); }, [&] { return !echoes.empty(); }));
    EXPECT_EQ(echoes[0], "idle");

    // The host goes: the cycles wait again until the next one comes.
    host.Close();
    ASSERT_TRUE(StepUntil([&] { BestEffort(engine.RunOnce()); },
                          [&] { return !engine.GetConnection().IsConnected(); }));
    const size_t ran = echoes.size();
    for (int cycle = 0; cycle < 5; ++cycle) ASSERT_EQ(engine.RunOnce(), 0);
    EXPECT_EQ(echoes.size(), ran);
    LoopbackSocket next;
    ASSERT_TRUE(next.Connect(engine.GetConnection().GetLocalPort()));
    ASSERT_TRUE(StepUntil([&] { BestEffort(engine.RunOnce()); }, [&] { return echoes.size() > ran; }));
    engine.Shutdown();
}

TEST_F(ProtocolEngineTest, StopEndsTheWaitForTheApplicationsStart)
{
    WriteScript("initialise echo(\"init\"); end");
    int asked = 0;
    options.threadsStarting = [&] {
        if (++asked == 3) parameters.RunState = kProtocolStopped;
        return true;  // the application never finishes starting
    };
    const auto start = clock.Now();
    ProtocolEngine engine(options);
    ASSERT_EQ(engine.Initialise(parameters), 0);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(clock.Now() - start, std::chrono::milliseconds(20));   // two looks of 10 ms
    engine.Shutdown();
    EXPECT_EQ(parameters.RunState.load(), kProtocolStopped);
}

// The wait for the application's start waits on the application, which
// wakes it when the start ends, instead of sleeping on the engine's clock.
TEST_F(ProtocolEngineTest, TheWaitForTheApplicationsStartWaitsOnTheApplication)
{
    WriteScript("initialise echo(\"init\"); end");
    bool starting = true;
    int asked = 0;
    std::vector<uint32_t> waits;
    options.threadsStarting = [&] {
        if (++asked == 5) parameters.RunState = kProtocolStopped;   // an engine that never waits ends
        return starting;
    };
    options.waitWhileThreadsStart = [&](uint32_t limitMs) {
        waits.push_back(limitMs);
        if (waits.size() == 2) starting = false;   // the start ends during the second wait
    };
    const auto start = clock.Now();
    ProtocolEngine engine(options);
    ASSERT_EQ(engine.Initialise(parameters), 0);
    EXPECT_EQ(waits, (std::vector<uint32_t>{10, 10}));
    EXPECT_EQ(clock.Now(), start);   // no sleep on the engine's clock
    EXPECT_EQ(echoes, std::vector<std::string>{"init"});
    engine.Shutdown();
}

TEST_F(ProtocolEngineTest, MessageMarkersOutliveARun)
{
    WriteScript("initialise #StartString = \"<\"; end");
    {
        ProtocolEngine engine(options);
        ASSERT_EQ(engine.Initialise(parameters), 0);
        engine.Shutdown();
    }
    WriteScript("initialise echo(#StartString); end");
    parameters.RunState = kProtocolRun;
    ProtocolEngine engine(options);
    ASSERT_EQ(engine.Initialise(parameters), 0);
    EXPECT_EQ(echoes, std::vector<std::string>{"<"});
    engine.Shutdown();
}

TEST_F(ProtocolEngineTest, ShowsAHostThatRefusesTheConnection)
{
    WriteScript("idle echo(\"idle\"); end");
    LoopbackSocket bound;  // bound but not listening: the connect is refused
    const int port = bound.Bind(false);
    ASSERT_NE(port, 0);
    ConnectAsClientTo(port);
    ProtocolEngine engine(options);
    int status = 0;
    {
        ScopedScriptMessageSink sink(options.pendingMessages);
        status = engine.Initialise(parameters);
    }
    // The refusal comes either at once, before the engine asked for error
    // messages, or in a later cycle.
    if (status != 0) {
        EXPECT_EQ(status, PROTOCOLENGINE_TCP_FAILED);
        EXPECT_EQ(parameters.RunState.load(), kProtocolFailed);
        EXPECT_EQ(messages, std::vector<std::string>{"Connection refused."});
    } else {
        ScopedScriptMessageSink sink(options.pendingMessages);
        ASSERT_TRUE(StepUntil([&] { ASSERT_EQ(engine.RunOnce(), 0); }, [&] { return !messages.empty(); }));
        EXPECT_EQ(messages[0], "Could not connect to server 127.0.0.1 at port " + std::to_string(port));
        EXPECT_EQ(parameters.RunState.load(), kProtocolRun);
    }
    engine.Shutdown();
}

TEST_F(ProtocolEngineTest, BufferCountersShowWhatTheScriptTook)
{
    WriteScript(R"(
trigger
    echo("%.0f", #BufferSize);
    getbuffer;
    echo("%.0f %d", #BufferSize, #BufferFilled);
    echo(#TriggerOrigin);
end
idle
    #BufferSize = 7;
end
)");
    ProtocolEngine engine(options);
    ASSERT_EQ(engine.Initialise(parameters), 0);
    VornThreadInterface pusher;
    for (double x : {1.0, 2.0, 3.0}) {
        CProbeFrame frame;
        frame.Origin = CVector(x, 0, 0);
        pusher.PushProbeFrame(frame, true);
    }
    ASSERT_EQ(engine.RunOnce(), 0);  // the trigger takes 1, getbuffer takes 2
    ASSERT_EQ(engine.RunOnce(), 0);  // the trigger takes 3
    ASSERT_EQ(engine.RunOnce(), 0);  // nothing left: idle sets the counter
    EXPECT_EQ(echoes, (std::vector<std::string>{"2", "1 1", "[2.000000, 0.000000, 0.000000]", "0", "0 0", "[3.000000, 0.000000, 0.000000]"}));
    EXPECT_EQ(VornThreadInterface::GetBufferSize(), 7.0);
    engine.Shutdown();
}

}  // namespace

namespace {

// Texts written from the protocol thread, read from the test's.
class LockedLines {
public:
    void Add(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(line);
    }
    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// Holds the protocol thread in its end sequence until the test opens it.
class EndGate {
public:
    void Pass()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_opened.wait(lock, [this] { return m_open; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_opened.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
};

class ProtocolThreadRunnerTest : public testing::Test, protected ProtocolRunSetup {
protected:
    void SetUp() override
    {
        options.pendingMessages = [this](const std::string& text) { messages.Add(text); };
        parameters.SetDebugOutputCallback([this](const std::string& text) { echoes.Add(text); });
    }

    bool WaitUntil(const std::function<bool()>& done)
    {
        return StepUntil([] {}, done);
    }

    LockedLines messages;
    LockedLines echoes;
};

TEST_F(ProtocolThreadRunnerTest, RunsUntilItIsStopped)
{
    WriteWholeFile(parameters.ScriptFile, "initialise echo(\"up\"); end");
    ProtocolThreadRunner runner(options);
    ASSERT_EQ(runner.Start(parameters), 0);
    EXPECT_EQ(parameters.RunState.load(), kProtocolRun);
    // The initialisation event runs after the thread has signalled that it is active.
    ASSERT_TRUE(WaitUntil([&] { return !echoes.Lines().empty(); }));
    EXPECT_TRUE(parameters.ActiveEvent.IsSignalled());
    EXPECT_TRUE(runner.IsRunning());
    ASSERT_EQ(runner.Stop(), 0);
    EXPECT_FALSE(runner.IsRunning());
    EXPECT_EQ(runner.GetExitCode(), 0u);
    EXPECT_EQ(parameters.RunState.load(), kProtocolStopped);
    EXPECT_FALSE(parameters.ActiveEvent.IsSignalled());
    EXPECT_EQ(echoes.Lines(), std::vector<std::string>{"up"});
}

TEST_F(ProtocolThreadRunnerTest, EndsWithOneWhenTheScriptIsMissing)
{
    ProtocolThreadRunner runner(options);
    ASSERT_EQ(runner.Start(parameters), 0);
    ASSERT_TRUE(WaitUntil([&] { return !runner.IsRunning(); }));
    EXPECT_EQ(runner.GetExitCode(), 1u);
    EXPECT_EQ(parameters.RunState.load(), kProtocolFailed);
    EXPECT_FALSE(parameters.ActiveEvent.IsSignalled());
    const std::vector<std::string> shown = messages.Lines();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find(parameters.ScriptFile), std::string::npos);
}

TEST_F(ProtocolThreadRunnerTest, StopEndsAScriptsLongWait)
{
    WriteWholeFile(parameters.ScriptFile, "idle echo(\"waiting\"); wait(30000); end");
    ProtocolThreadRunner runner(options);
    ASSERT_EQ(runner.Start(parameters), 0);
    ASSERT_TRUE(WaitUntil([&] { return !echoes.Lines().empty(); }));
    // Generous for a loaded machine, well below the half minute the script asks for.
    EXPECT_EQ(runner.Stop(10000), 0);
    EXPECT_EQ(runner.GetExitCode(), 0u);
}

TEST_F(ProtocolThreadRunnerTest, RefusesASecondThreadWhileTheFirstHasNotEnded)
{
    WriteWholeFile(parameters.ScriptFile, "initialise echo(\"up\"); end");
    EndGate gate;
    options.debugLine = [&gate](const std::string& line) {
        if (line == "ProtocolThread Ended\n") gate.Pass();
    };
    ProtocolThreadRunner runner(options);
    ASSERT_EQ(runner.Start(parameters), 0);
    ASSERT_TRUE(WaitUntil([&] { return echoes.Lines().size() == 1; }));
    ManualClock stopClock;
    EXPECT_EQ(runner.Stop(30000, stopClock.Clock()), PROTOCOLTHREAD_STOP_TIMEOUT);
    EXPECT_EQ(runner.Start(parameters), PROTOCOLTHREAD_STILL_RUNNING);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), PROTOCOLTHREAD_STILL_RUNNING);
    EXPECT_TRUE(runner.IsRunning());
    EXPECT_EQ(parameters.RunState.load(), kProtocolStopped);

    gate.Open();
    ASSERT_EQ(runner.Stop(), 0);
    ASSERT_EQ(runner.Start(parameters), 0);
    ASSERT_TRUE(WaitUntil([&] { return echoes.Lines().size() == 2; }));
    ASSERT_EQ(runner.Stop(), 0);
}

}  // namespace

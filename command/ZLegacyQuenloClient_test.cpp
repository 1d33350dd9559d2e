#include "command/ZLegacyQuenloClient.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "command/testsupport/SourceHarness.h"
#include "settings/ZImageModeSettings.h"
#include "settings/ZMarkerList.h"
#include "settings/ZScriptSettings.h"
#include "sim/QuenloPeer.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kQuenloDeadline = 5s;  // generous: loopback answers at once

// The Quenlo application on a loopback port; the client connected, in
// control, and told the processor's state (INACTIVE).
class QuenloClientTest : public testing::Test {
protected:
    QuenloClientTest()
    {
        EXPECT_EQ(quenlo.Listen(), 0);
        client = new ZLegacyQuenloClient([this] { ++quitRequests; });
        harness = std::make_unique<SourceHarness>(std::unique_ptr<VornCommandSource>(client), [this](VornSettings& s) {
            ZScriptSettings& script = *s.GetScript();
            script.SetCmmIsServer(false);
            script.SetConnectionType(0);
            script.SetQuenloCmdPort(quenlo.Port());
            script.SetIPAddress("127.0.0.1");
        });
        harness->Go();
        EXPECT_TRUE(quenlo.Accept(kQuenloDeadline));
        EXPECT_EQ(client->GetConnectionState(), ZLegacyQuenloClient::kReading);
        EXPECT_EQ(harness->processor->GetSourceInControl(), 1);
        harness->Commands();  // the refresh that came with control
        harness->ChangeSettings([](VornSettings&) {});  // the first processor state reaches the client
    }

    // Passes until the condition holds (the peer's bytes arrive on loopback
    // at once; the deadline only guards against a hang).
    void PassUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + kQuenloDeadline;
        do {
            harness->Go();
        } while (!done() && std::chrono::steady_clock::now() < deadline);
    }
    // Sends the text and passes until the client has taken all of it.
    void Deliver(const std::string& text)
    {
        ASSERT_TRUE(quenlo.Send(text));
        harness->Go();
        for (int pass = 0; pass < 3; ++pass) harness->Go();
    }
    VornSettings Current()
    {
        VornSettings settings;
        harness->gui->GetCurrentSettings(settings);
        return settings;
    }

    QuenloPeer quenlo;
    int quitRequests = 0;
    ZLegacyQuenloClient* client = nullptr;  // owned by the processor
    std::unique_ptr<SourceHarness> harness;
};

TEST_F(QuenloClientTest, StartWhileInactiveAnswersReadyWithItsResult)
{
    Deliver("start;");
    std::string queued = TakeCommands(harness->worker);
    ASSERT_EQ(queued.substr(0, 2), "0/");
    EXPECT_EQ(harness->ProcessorState(), ACTIVE);
    EXPECT_EQ(quenlo.ReceiveAvailable(), "");
    PushResult(harness->worker, static_cast<uint32_t>(std::stoul(queued.substr(2))), "");
    harness->Go();
    EXPECT_EQ(quenlo.Receive(6, kQuenloDeadline), "ready;");
}

// After a worker error the client resumes, and "start;" resumes again and
// starts: the worker answers every queued command in order, and only the
// start's own result answers the Quenlo application, once.
TEST_F(QuenloClientTest, OnlyTheStartsOwnResultAnswersAfterAWorkerError)
{
    PushResult(harness->worker, 0, "990001\xA7Simulated worker failure.");
    harness->Go();
    quenlo.ReceiveAvailable();   // the failure's user message
    Deliver("start;");
    std::string answers;
    std::string queued = TakeCommands(harness->worker);
    for (int round = 0; round < 4 && !queued.empty(); ++round) {
        size_t at = 0;
        while (at < queued.size()) {
            const size_t end = std::min(queued.find(' ', at), queued.size());
            const std::string command = queued.substr(at, end - at);
            at = end + 1;
            answers += "|" + command.substr(0, command.find('/')) + ":";
            PushResult(harness->worker, static_cast<uint32_t>(std::stoul(command.substr(command.find('/') + 1))), "");
            harness->Go();
            answers += quenlo.ReceiveAvailable();
        }
        queued = TakeCommands(harness->worker);
    }
    // The RESUME (8) and the START (0); "ready;" only with the START's result.
    EXPECT_EQ(answers, "|8:|0:ready;");
}

// After the start's own result, each start and stop of the Quenlo
// application is answered with its own result: "ready;" or the failure's
// user message. The failure ends the answers until the next start.
TEST_F(QuenloClientTest, StartsAndStopsAfterTheFirstStartAreAnswered)
{
    // Takes the one command the client queued, checks its code, answers it
    // with the result and gives what reached the Quenlo application.
    const auto answer = [this](const std::string& code, const std::string& result) {
        const std::string queued = TakeCommands(harness->worker);
        EXPECT_EQ(queued.substr(0, queued.find('/')), code) << queued;
        EXPECT_EQ(quenlo.ReceiveAvailable(), "");
        if (queued.find('/') == std::string::npos) return std::string("nothing queued");
        PushResult(harness->worker, static_cast<uint32_t>(std::stoul(queued.substr(queued.find('/') + 1))), result);
        harness->Go();
        harness->Go();
        return code == "8" ? quenlo.ReceiveAvailable() : quenlo.Receive(result.empty() ? 6 : 1, kQuenloDeadline);
    };
    Deliver("start;");
    EXPECT_EQ(answer("0", ""), "ready;");
    Deliver("stop;");
    EXPECT_EQ(answer("1", ""), "ready;");
    Deliver("start;");
    EXPECT_EQ(answer("0", ""), "ready;");
    Deliver("stop;");
    const std::string failure = answer("1", "990001\xA7Simulated worker failure.");
    EXPECT_EQ(failure.substr(0, 19), "Error Codes: 990001") << failure;
    // The client resumes after the error; the RESUME's result answers nothing.
    EXPECT_EQ(answer("8", ""), "");
}

TEST_F(QuenloClientTest, StartWhileActiveAnswersReadyAtOnce)
{
    harness->MakeActive();
    harness->Commands();
    Deliver("START;");
    EXPECT_EQ(quenlo.Receive(6, kQuenloDeadline), "ready;");
    EXPECT_EQ(harness->Commands(), "");
}

TEST_F(QuenloClientTest, ImageModeStopsSetsTheMarkersAndStartsAgain)
{
    harness->MakeActive();
    harness->Commands();
    Deliver("imagemode(10,20,30,40);");
    EXPECT_EQ(harness->Commands(), "1 2 0");
    VornSettings settings = Current();
    ZImageModeSettings& imageMode = *settings.GetImageMode();
    EXPECT_TRUE(imageMode.GetImageModeActive());
    EXPECT_FALSE(imageMode.GetAllowAveraging());
    EXPECT_EQ(imageMode.GetTriggerType(), 2);
    EXPECT_EQ(imageMode.GetTriggerTime_ms(), 50);
    EXPECT_EQ(imageMode.GetMarkerList()->GetCount(), 3);
    EXPECT_EQ(imageMode.GetMarkerList()->GetTotal(), 60);
}

TEST_F(QuenloClientTest, ImageModeWithoutParenthesesIsIgnored)
{
    harness->MakeActive();
    harness->Commands();
    Deliver("imagemode 1,2,3,4;");
    EXPECT_EQ(harness->Commands(), "");
    EXPECT_FALSE(Current().GetImageMode()->GetImageModeActive());
}

// The image-mode command's numbers: LED counts for markers 0, 3 and 4, and a
// fourth that is read but never used. A parameter that does not hold them
// stops the measurement and changes no setting. A number beyond an int is
// refused, never wrapped: 4294967301 does not set what 5 sets, nor does
// 2^63-1 give the count -1.
struct ImageModeNumbersCase {
    const char* name;
    const char* parameter;
    bool taken;
    int amounts[3];   // of markers 0, 3 and 4 when taken
};

void PrintTo(const ImageModeNumbersCase& c, std::ostream* out)
{
    *out << '"' << c.parameter << '"';
}

class QuenloImageModeNumbers : public QuenloClientTest, public testing::WithParamInterface<ImageModeNumbersCase> {};

TEST_P(QuenloImageModeNumbers, OnlyCountsThatFitAreTaken)
{
    const ImageModeNumbersCase& c = GetParam();
    harness->MakeActive();
    harness->Commands();
    Deliver(std::string("imagemode(") + c.parameter + ");");
    EXPECT_EQ(harness->Commands(), c.taken ? "1 2 0" : "1");
    VornSettings settings = Current();
    ZImageModeSettings& imageMode = *settings.GetImageMode();
    EXPECT_EQ(imageMode.GetImageModeActive(), c.taken);
    if (!c.taken) return;
    const ZMarkerList& markers = *imageMode.GetMarkerList();
    EXPECT_EQ(markers.GetCount(), 3);
    EXPECT_EQ(markers.GetAmount(0), c.amounts[0]);
    EXPECT_EQ(markers.GetAmount(3), c.amounts[1]);
    EXPECT_EQ(markers.GetAmount(4), c.amounts[2]);
}

INSTANTIATE_TEST_SUITE_P(
    QuenloClientTest, QuenloImageModeNumbers,
    testing::Values(ImageModeNumbersCase{"FourNumbers", "5,7,9,0", true, {5, 7, 9}},
                    ImageModeNumbersCase{"BlanksSignsAndTextAfterTheFourth", " +5, 7,9,-3 end", true, {5, 7, 9}},
                    ImageModeNumbersCase{"LargestCount", "2147483647,0,0,2147483647", true, {2147483647, 0, 0}},
                    ImageModeNumbersCase{"ThreeNumbers", "10,20,30", false, {}},
                    ImageModeNumbersCase{"BlankBeforeAComma", "5 ,7,9,0", false, {}},
                    ImageModeNumbersCase{"BeyondAnIntWrappingToFive", "4294967301,7,9,0", false, {}},
                    ImageModeNumbersCase{"LargestLongWrappingToMinusOne", "9223372036854775807,7,9,0", false, {}},
                    ImageModeNumbersCase{"BeyondALong", "5,99999999999999999999,9,0", false, {}},
                    ImageModeNumbersCase{"OneBeyondAnInt", "5,7,2147483648,0", false, {}},
                    ImageModeNumbersCase{"UnusedNumberBeyondAnInt", "5,7,9,-2147483649", false, {}},
                    ImageModeNumbersCase{"NegativeFirstCount", "-5,7,9,0", false, {}},
                    ImageModeNumbersCase{"NegativeLastCount", "5,7,-1,0", false, {}},
                    ImageModeNumbersCase{"CountsBeyondTheListsSum", "2147483647,1,0,0", false, {}}),
    [](const testing::TestParamInfo<ImageModeNumbersCase>& info) { return std::string(info.param.name); });

TEST_F(QuenloClientTest, CommandsWhileTheSettingsAreLockedAreRefused)
{
    ASSERT_EQ(harness->gui->AcquireCurrentSettings(), 0);
    Deliver("start;");
    const std::string refusal = kQuenloSettingsLockedText;
    EXPECT_EQ(quenlo.Receive(refusal.size(), kQuenloDeadline), refusal);
    EXPECT_EQ(harness->Commands(), "");
}

TEST_F(QuenloClientTest, QuitAndAClosedConnectionEndTheProgram)
{
    Deliver("quit;");
    EXPECT_EQ(quitRequests, 1);
    quenlo.CloseConnection();
    PassUntil([this] { return client->GetConnectionState() == ZLegacyQuenloClient::kEnded; });
    const int before = quitRequests;
    harness->Go();
    harness->Go();
    EXPECT_EQ(quitRequests, before + 2);  // asked again in every pass
}

TEST_F(QuenloClientTest, ACommandSplitOverThreeReadsIsHandledOnce)
{
    for (const char* chunk : {"st", "ar", "t;"}) {
        EXPECT_EQ(harness->Commands(), "");
        Deliver(chunk);
    }
    EXPECT_EQ(harness->Commands(), "0");
}

// A read that fills the 256-byte receive buffer is no terminated text: the
// command arrives whole and nothing is read past the buffer's end.
TEST_F(QuenloClientTest, CommandsThatFillTheReceiveBufferArriveWhole)
{
    harness->MakeActive();
    harness->Commands();
    std::string text;
    for (int i = 0; i < 50; ++i) text += "start;";  // 300 bytes: more than one read
    ASSERT_TRUE(quenlo.Send(text));
    std::string answers;
    PassUntil([&] {
        answers += quenlo.ReceiveAvailable();
        return answers.size() >= 50 * 6;
    });
    std::string expected;
    for (int i = 0; i < 50; ++i) expected += "ready;";
    EXPECT_EQ(answers, expected);
}

// A peer that never ends its command cannot make the client's buffer grow
// without bound: the text is dropped, and the next command is read clean.
TEST_F(QuenloClientTest, AnOverlongCommandWithoutItsEndIsDropped)
{
    const std::string endless(ZLegacyQuenloClient::kMaxPendingBytes + 10, 'x');
    ASSERT_TRUE(quenlo.Send(endless));
    // One read of at most 256 bytes per pass; all of it waits on loopback.
    for (size_t pass = 0; pass < endless.size() / ZLegacyQuenloClient::kReceiveBufferBytes + 2; ++pass) harness->Go();
    Deliver("start;");
    EXPECT_EQ(harness->Commands(), "0");
}

TEST(QuenloClientSettings, StaysDisabledWithoutAQuenloPort)
{
    QuenloPeer quenlo;
    ASSERT_EQ(quenlo.Listen(), 0);
    auto* client = new ZLegacyQuenloClient();
    SourceHarness harness(std::unique_ptr<VornCommandSource>(client), [&](VornSettings& s) {
        s.GetScript()->SetCmmIsServer(false);
        s.GetScript()->SetConnectionType(0);
        s.GetScript()->SetQuenloCmdPort(-1);
    });
    harness.Go();
    harness.Go();
    EXPECT_EQ(client->GetConnectionState(), ZLegacyQuenloClient::kDisabled);
    EXPECT_FALSE(quenlo.HasPendingConnection());
    harness.ChangeSettings([&](VornSettings& s) { s.GetScript()->SetQuenloCmdPort(quenlo.Port()); });
    harness.Go();
    EXPECT_TRUE(quenlo.Accept(kQuenloDeadline));
}

}  // namespace

/*
 * Drives the restarter inside a command processor whose GUI side is a fake: a settings edit goes
 * in, harness.Go() lets the restarter react, and the fake records the posted requests and supplies
 * the answers. A recorded "1/0" is the end request and "0/0" the start request; Take() empties the
 * record, so a check sees just what came since the last one. The tests cover which settings cause
 * a restart, changes that come during one, and answers that do not fit the state.
 */
#include "command/ProtocolRestarter.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command/testsupport/SourceHarness.h"
#include "settings/ZFileLocations.h"

namespace {

using Requests = std::vector<std::string>;

class ProtocolRestarterTest : public testing::Test {
protected:
    ProtocolRestarterTest() : restarter(new ProtocolRestarter(&gui)), harness(std::unique_ptr<VornCommandSource>(restarter))
    {
        // The first run leaves the restarter in WATCHING with the start settings stored, so later
        // edits have something to differ from.
        harness.Go();
    }
    // One full restart: end request, answer 0, start request, answer 1.
    void CompleteRestart()
    {
        EXPECT_EQ(gui.requests.Take(), Requests{"1/0"});
        gui.Answer(0);
        harness.Go();
        EXPECT_EQ(gui.requests.Take(), Requests{"0/0"});
        EXPECT_EQ(restarter->GetState(), ProtocolRestarter::START_REQUESTED);
        gui.Answer(1);
        harness.Go();
        EXPECT_EQ(restarter->GetState(), ProtocolRestarter::WATCHING);
    }

    // Declared before the harness and so destroyed after it: the restarter inside the harness
    // holds a pointer to this fake.
    FakeProtocolRestarterBoundary gui;
    ProtocolRestarter* restarter;  // owned by the processor
    SourceHarness harness;
};

struct WatchedCase {
    const char* name;
    std::function<void(VornSettings&)> edit;
    bool restarts;
};

class ProtocolRestarterWatchTest : public ProtocolRestarterTest, public testing::WithParamInterface<WatchedCase> {};

TEST_P(ProtocolRestarterWatchTest, RestartsOnlyForWatchedValues)
{
    harness.ChangeSettings(GetParam().edit);
    harness.Go();
    if (GetParam().restarts) {
        CompleteRestart();
    } else {
        EXPECT_TRUE(gui.requests.Take().empty());
        EXPECT_EQ(restarter->GetState(), ProtocolRestarter::WATCHING);
    }
    // A restart must store the new values; if it did not, this extra run would find the same
    // difference and post another end request.
    harness.Go();
    EXPECT_TRUE(gui.requests.Take().empty());
}

const int kLockedLevel = 64;

INSTANTIATE_TEST_SUITE_P(
    Settings, ProtocolRestarterWatchTest,
    testing::Values(
        WatchedCase{"ProtocolFile", [](VornSettings& s) { s.GetFileLocations()->SetProtocolFile("other.prt"); }, true},
        WatchedCase{"ProtocolLogFile", [](VornSettings& s) { s.GetFileLocations()->SetProtocolLogFile("x.log"); }, true},
        WatchedCase{"CmmIsServer", [](VornSettings& s) { s.GetScript()->SetCmmIsServer(false); }, true},
        WatchedCase{"ConnectionPort", [](VornSettings& s) { s.GetScript()->SetConnectionPort(7); }, true},
        WatchedCase{"ConnectionType", [](VornSettings& s) { s.GetScript()->SetConnectionType(0); }, true},
        WatchedCase{"QuenloCmdPort", [](VornSettings& s) {
                        s.GetScript()->SetCmmIsServer(false);
                        s.GetScript()->SetQuenloCmdPort(4000);
                    }, true},
        WatchedCase{"IPAddress", [](VornSettings& s) { s.GetScript()->SetIPAddress("10.0.0.2"); }, true},
        WatchedCase{"AccessLevelOnly", [](VornSettings& s) {
                        // Writes back the port it has just read, so the level is the one thing
                        // that differs.
                        s.GetScript()->SetConnectionPort(s.GetScript()->GetConnectionPort(), &kLockedLevel);
                    }, false},
        WatchedCase{"OtherSetting", [](VornSettings& s) { s.SetTriggerAveraging(9); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProtocolRestarterTest, ChangesDuringARestartLeadToAtMostOneMore)
{
    harness.ChangeSettings([](VornSettings& s) { s.GetFileLocations()->SetProtocolFile("a.prt"); });
    harness.Go();
    EXPECT_EQ(gui.requests.Take(), Requests{"1/0"});
    // Neither name is compared yet, as the restarter is waiting for the answer 0. After the
    // restart c.prt is compared with the stored a.prt, which gives one more restart; b.prt gets
    // none of its own.
    harness.ChangeSettings([](VornSettings& s) { s.GetFileLocations()->SetProtocolFile("b.prt"); });
    harness.ChangeSettings([](VornSettings& s) { s.GetFileLocations()->SetProtocolFile("c.prt"); });
    gui.Answer(0);
    harness.Go();
    gui.Answer(1);
    harness.Go();
    // Drops the start request of the first restart; the next run finds the difference and posts
    // the end request that CompleteRestart() expects.
    gui.requests.Take();
    harness.Go();
    CompleteRestart();
    harness.Go();
    EXPECT_TRUE(gui.requests.Take().empty());

    // Changed and changed back while a restart runs: nothing more.
    harness.ChangeSettings([](VornSettings& s) { s.GetScript()->SetConnectionPort(11); });
    harness.Go();
    // The restart began with port 11 stored, so going to 2 and back to 11 leaves no difference to
    // find afterwards.
    harness.ChangeSettings([](VornSettings& s) { s.GetScript()->SetConnectionPort(2); });
    harness.ChangeSettings([](VornSettings& s) { s.GetScript()->SetConnectionPort(11); });
    CompleteRestart();
    harness.Go();
    EXPECT_TRUE(gui.requests.Take().empty());
}

TEST_F(ProtocolRestarterTest, AnswersOutOfTurnAreDropped)
{
    harness.ChangeSettings([](VornSettings& s) { s.GetScript()->SetIPAddress("10.0.0.3"); });
    harness.Go();
    EXPECT_EQ(gui.requests.Take(), Requests{"1/0"});
    gui.Answer(1);  // not the answer the end request waits for
    harness.Go();
    EXPECT_EQ(restarter->GetState(), ProtocolRestarter::STOP_REQUESTED);
    // The wrong answer was taken off the list, not left there, so it cannot block the 0 that
    // follows.
    EXPECT_EQ(gui.answers.GetCount(), 0u);
    gui.Answer(0);
    harness.Go();
    EXPECT_EQ(gui.requests.Take(), Requests{"0/0"});
    gui.Answer(0);  // not the answer the start request waits for
    harness.Go();
    EXPECT_EQ(restarter->GetState(), ProtocolRestarter::START_REQUESTED);
    EXPECT_TRUE(gui.requests.Take().empty());
}

}  // namespace

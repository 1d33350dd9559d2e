/*
 * Tests the option parser by itself and then a whole run of the peer. The parser tests compare the
 * exact reason for each refused command line and the fields filled from an accepted one. The run
 * puts the peer on a second thread and plays the worker on the test's own thread over a real
 * channel, then judges the peer by its return value, its results file and its complete log.
 */
#include "sim/CompanionPeer.h"

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/testsupport/TempFolder.h"
#include "reference/ZOstrelCommunication.h"

namespace {

using vornsim::CompanionPeerOptions;

// The name becomes part of the generated test's name, so it must be unique in the list and hold no
// blanks or punctuation.
struct RefusedPeerCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string why;
};

class RefusedPeerOptionsTest : public testing::TestWithParam<RefusedPeerCase> {};

TEST_P(RefusedPeerOptionsTest, SaysWhatIsWrong)
{
    CompanionPeerOptions options;
    std::string why;
    EXPECT_FALSE(vornsim::ParseCompanionPeerOptions(GetParam().arguments, options, why));
    EXPECT_EQ(why, GetParam().why);
}

// The refusals come from different stages. "--comp" shows that abbreviations are not accepted, and
// "20x" that a number must be readable to its end. "-2" lies just below the lowest accepted value,
// -1. End code 4 passes its own check and fails only afterwards, because the companion is Ostrel
// by default.
INSTANTIATE_TEST_SUITE_P(
    Lines, RefusedPeerOptionsTest,
    testing::Values(
        RefusedPeerCase{"Unknown", {"--colour", "blue"}, "option --colour is unknown"},
        RefusedPeerCase{"PrefixOfAnOption", {"--comp", "dovan"}, "option --comp is unknown"},
        RefusedPeerCase{"NoValue", {"--channel"}, "option --channel is unknown or has no value"},
        RefusedPeerCase{"NotANumber", {"--complete-after", "20x"}, "option --complete-after does not take \"20x\""},
        RefusedPeerCase{"NoSuchCompanion", {"--companion", "tymbrel"}, "option --companion does not take \"tymbrel\""},
        RefusedPeerCase{"EndCodeOfNoCompanion", {"--companion", "dovan", "--end-code", "5"},
                        "option --end-code does not take \"5\""},
        RefusedPeerCase{"OstrelHasNoConfirm", {"--end-code", "4"}, "only Dovan says end code 4"},
        RefusedPeerCase{"PauseBeforeNothing", {"--pause-after", "-2"}, "option --pause-after does not take \"-2\""}),
    [](const auto& info) { return std::string(info.param.name); });

// A single dash does not make an option, and the path with a blank stays one argument. The passed
// arguments keep their order although options stand between them.
TEST(CompanionPeerOptions, PassesWhatIsNoOptionThroughInOrder)
{
    CompanionPeerOptions options;
    std::string why;
    ASSERT_TRUE(vornsim::ParseCompanionPeerOptions(
        {"--companion", "dovan", "-tpc", "/a b/F.tpc", "--channel", "T_", "-c", "101", "--complete-after", "0"},
        options, why))
        << why;
    EXPECT_TRUE(options.dovan);
    EXPECT_EQ(options.channel, "T_");
    EXPECT_EQ(options.completeAfter, 0);
    EXPECT_EQ(options.passed, (std::vector<std::string>{"-tpc", "/a b/F.tpc", "-c", "101"}));
}

// The worker's side of a short exchange with a Dovan peer on a thread: a
// life tick, one sample; the peer writes its results and says complete.
TEST(CompanionPeer, LogsEveryCodeAndSaysCompleteAfterItsResults)
{
    TempFolder folder;
    CompanionPeerOptions options;
    std::string why;
    // The process id keeps test runs going on at the same time off each other's channel.
    const std::string channel = "VornCompanionPeerTest_" + std::to_string(::getpid()) + "_";
    ASSERT_TRUE(vornsim::ParseCompanionPeerOptions(
        {"--companion", "dovan", "--channel", channel, "--complete-after", "1", "--results-file",
         folder / "results.xml", "--results-text", "<R/>", "--log", folder / "peer.log", "-c", "101"},
        options, why))
        << why;
    // Written by the peer's thread and read only after the join; -1 is no value that
    // RunCompanionPeer returns.
    int result = -1;
    std::thread peer([&] { result = vornsim::RunCompanionPeer(options); });

    DovanCommunication worker(channel);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool open = false;
    // Opening without creating fails until the peer's thread has made the channel, hence the
    // retries.
    while (!(open = worker.Open(false, false)) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(open);
    EXPECT_EQ(worker.Send(SharedMemoryCode::LifeTick), 0);
    VectorArray points(2, 1.0);
    points(0, 0) = 1.5;
    worker.SetPoints(points);
    worker.SetReferencePoint(Vector(-2.25, 0, 0, 1));
    worker.SetTemperatures(21.0, 22.0, 23.0);
    EXPECT_EQ(worker.Send(SharedMemoryCode::NewData), 0);
    int code = SharedMemoryCode::None;
    while (code != SharedMemoryCode::Complete && std::chrono::steady_clock::now() < until) {
        if (worker.Receive(code) != 0) std::this_thread::yield();
    }
    // The join comes before the checks, so the log already holds its last line when it is read.
    peer.join();
    worker.Close();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadWholeFile(folder / "results.xml"), "<R/>");
    // The one block brings taken to the 1 of --complete-after, so the results line comes before
    // "said 3 0", whose 0 is the send's result. Of the three temperatures only the first, 21, is
    // logged.
    EXPECT_EQ(ReadWholeFile(folder / "peer.log"),
              "argument -c\n"
              "argument 101\n"
              "open dovan\n"
              "took 6\n"
              "took 0 points=2 x=1.5 mark=21 reference=-2.25\n"
              "results " + (folder / "results.xml") + "\n"
              "said 3 0\n"
              "closed\n");
}

}  // namespace

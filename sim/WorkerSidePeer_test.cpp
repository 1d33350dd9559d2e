/*
 * Checks only how arguments become options and steps; no channel is opened and nothing is played.
 * One test reads a complete command line, the other runs a table of refused ones and compares the
 * exact reason given.
 */
#include "sim/WorkerSidePeer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using vornsim::WorkerSideStep;

TEST(WorkerSidePeer, ReadsItsStepsInOrder)
{
    vornsim::WorkerSidePeerOptions options;
    std::string why;
    ASSERT_TRUE(vornsim::ParseWorkerSidePeerOptions({"--channel", "T_", "samples:10:1", "code:6", "wait:3"}, options,
                                                    why))
        << why;
    EXPECT_EQ(options.channel, "T_");
    // Ends the test on a wrong size, since the indexing below would otherwise read past the end.
    ASSERT_EQ(options.steps.size(), 3u);
    EXPECT_EQ(options.steps[0].kind, WorkerSideStep::Kind::Samples);
    EXPECT_EQ(options.steps[0].count, 10);
    EXPECT_EQ(options.steps[0].value, 1);
    EXPECT_EQ(options.steps[1].kind, WorkerSideStep::Kind::Code);
    EXPECT_EQ(options.steps[1].value, 6);
    EXPECT_EQ(options.steps[2].kind, WorkerSideStep::Kind::Wait);
    EXPECT_EQ(options.steps[2].value, 3);
}

TEST(WorkerSidePeer, RefusesWhatItCannotPlay)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* why;
    };
    // A malformed step gets the same text whatever is wrong with it, while options distinguish a
    // refused value, a missing value and an unknown name.
    const Case cases[] = {
        {{"jump:3"}, "step \"jump:3\" is unknown"},
        {{"samples:10"}, "step \"samples:10\" is unknown"},
        {{"samples:-1:1"}, "step \"samples:-1:1\" is unknown"},
        {{"code:x"}, "step \"code:x\" is unknown"},
        {{"--channel", ""}, "option --channel does not take \"\""},
        {{"--open-within-ms", "0"}, "option --open-within-ms does not take \"0\""},
        {{"--log"}, "option --log is unknown or has no value"},
        {{"--colour", "blue"}, "option --colour is unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Fresh for each case, because parsing adds to the steps already there.
        vornsim::WorkerSidePeerOptions options;
        std::string why;
        EXPECT_FALSE(vornsim::ParseWorkerSidePeerOptions(c.arguments, options, why));
        EXPECT_EQ(why, c.why);
    }
}

}  // namespace

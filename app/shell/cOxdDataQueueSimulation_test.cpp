#include "app/shell/cOxdDataQueueSimulation.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "core/testsupport/LoadedFileCap.h"
#include "core/testsupport/TempFolder.h"

namespace {

// A recording line: LED k's coordinates from column 17 + 48k, 'N' at
// column 29 + 48k for an unseen LED, an unreadable text for "bad".
std::string SimulationLine(const std::vector<const char*>& leds)
{
    std::string line(17 + 48 * 6, ' ');
    for (size_t k = 0; k < leds.size(); ++k) {
        const std::string text = leds[k];
        if (text == "N") {
            line[29 + 48 * k] = 'N';
        } else {
            line.replace(17 + 48 * k, text.size(), text);
        }
    }
    return line;
}

constexpr const char* kSeenLed = "  100.0000    -20.0000   3000.0000";

TEST(cOxdDataQueueSimulation, ReadsLedsAndThePoseOfTheFirstWholePair)
{
    struct Case {
        const char* name;
        std::string line;
        std::vector<int> statuses;   // of the six LEDs
        int poseStatus;
    };
    const Case cases[] = {
        {"AllSeen", SimulationLine({kSeenLed, kSeenLed, kSeenLed, kSeenLed, kSeenLed, kSeenLed}), {0, 0, 0, 0, 0, 0}, 0},
        {"ThreeMissingStillAPose", SimulationLine({"N", "N", "N", kSeenLed, kSeenLed, kSeenLed}),
         {32767, 32767, 32767, 0, 0, 0}, 0},
        {"FourMissing", SimulationLine({"N", "N", "N", "N", kSeenLed, kSeenLed}), {32767, 32767, 32767, 32767, 0, 0},
         32767},
        {"NoWholePair", SimulationLine({"N", kSeenLed, "N", kSeenLed, kSeenLed, "N"}), {32767, 0, 32767, 0, 0, 32767},
         32767},
        {"UnreadableCoordinates", SimulationLine({"  abc", kSeenLed, kSeenLed, kSeenLed, kSeenLed, kSeenLed}),
         {32767, 0, 0, 0, 0, 0}, 0},
        {"TwoNumbersOnly", SimulationLine({"  1.0 2.0", kSeenLed, kSeenLed, kSeenLed, kSeenLed, kSeenLed}),
         {32767, 0, 0, 0, 0, 0}, 0},
        {"ShortLineEndsBeforeTheLastLeds", SimulationLine({kSeenLed, kSeenLed}).substr(0, 17 + 48 + 40),
         {0, 0, 32767, 32767, 32767, 32767}, 32767},
        {"Empty", "", {32767, 32767, 32767, 32767, 32767, 32767}, 32767},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ZAutoDovanData record = cOxdDataQueueSimulation::ParseLine(c.line);
        for (int k = 0; k < 6; ++k) EXPECT_EQ(record.m_ledValues[k].GetStatus(), c.statuses[k]) << k;
        EXPECT_EQ(record.m_barValue.GetStatus(), c.poseStatus);
    }
}

TEST(cOxdDataQueueSimulation, PoseLiesOnThePairWithItsAxisAlongIt)
{
    const ZAutoDovanData record = cOxdDataQueueSimulation::ParseLine(
        SimulationLine({"  -10.0 5.0 2000.0", "   30.0 5.0 2000.0", "N", "N", kSeenLed, kSeenLed}));
    const Frame& pose = record.m_barValue.GetValue();
    // Origin the pair's middle; x along the pair; y = x cross (x.z, x.x, x.y) = (0, 0, 1).
    const double expected[3][4] = {{1, 0, 0, 10}, {0, 0, -1, 5}, {0, 1, 0, 2000}};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) EXPECT_DOUBLE_EQ(pose(row, column), expected[row][column]);
    }
}

TEST(cOxdDataQueueSimulation, ALongLineIsOneRecord)
{
    TempFolder folder;
    // A line past 1000 characters stays one record.
    WriteWholeFile(folder / "long.txt", SimulationLine({kSeenLed}) + std::string(1500, ' ') + kSeenLed + "\n" +
                                            SimulationLine({kSeenLed}) + "\n");
    cOxdDataQueueSimulation simulation;
    ChannelDataQueue* queue = nullptr;
    ASSERT_EQ(simulation.Load(folder / "long.txt", 0, &queue), 0);
    EXPECT_EQ(queue, &simulation.GetQueue());
    EXPECT_EQ(simulation.GetRecords().size(), 2u);
    EXPECT_EQ(simulation.Load(folder / "missing.txt", 0, &queue), OXDSIMULATION_LOAD_CANNOT_OPEN);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), OXDSIMULATION_LOAD_CANNOT_OPEN);
}

// A recording named by the user is read only when it is a regular file within
// the loaders' cap: a FIFO never stalls the caller, a huge file is not read.
TEST(cOxdDataQueueSimulation, LoadsOnlyARegularFileWithinTheCap)
{
    TempFolder folder;
    const std::string recording = SimulationLine({kSeenLed}) + "\n";
    WriteWholeFile(folder / "r.txt", recording);
    ASSERT_EQ(::mkfifo((folder / "fifo.txt").c_str(), 0600), 0);
    struct Case {
        const char* name;
        const char* file;
        uint64_t cap;
        bool read;
    };
    const Case cases[] = {
        {"within the cap", "r.txt", recording.size(), true},
        {"past the cap", "r.txt", recording.size() - 1, false},
        {"a FIFO", "fifo.txt", recording.size(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedFileCap cap(c.cap);
        cOxdDataQueueSimulation simulation;
        ChannelDataQueue* queue = nullptr;
        EXPECT_EQ(simulation.Load(folder / c.file, 0, &queue), c.read ? 0 : OXDSIMULATION_LOAD_CANNOT_OPEN);
        EXPECT_EQ(simulation.GetRecords().size(), c.read ? 1u : 0u);
    }
}

TEST(cOxdDataQueueSimulation, StopWaitsForTheReplayAndTheQueueGoesWithItsValues)
{
    TempFolder folder;
    std::string text;
    for (int i = 0; i < 50; ++i) text += SimulationLine({kSeenLed, kSeenLed}) + "\n";
    WriteWholeFile(folder / "r.txt", text);
    std::atomic<int> pauses{0};
    std::atomic<bool> inPause{false};
    std::atomic<bool> release{false};
    cOxdDataQueueSimulation::Options options;
    options.pause = [&] {
        if (++pauses != 3) return;
        inPause = true;
        while (!release.load()) std::this_thread::yield();
        inPause = false;
    };
    auto simulation = std::make_unique<cOxdDataQueueSimulation>(options);
    ChannelDataQueue* queue = nullptr;
    ASSERT_EQ(simulation->Load(folder / "r.txt", 0, &queue), 0);
    ASSERT_TRUE(simulation->Start());
    EXPECT_FALSE(simulation->Start());
    while (!inPause.load()) std::this_thread::yield();
    std::thread releaser([&] { release = true; });
    EXPECT_TRUE(simulation->Stop());
    // The replay thread has ended: out of its pause, and nothing more comes.
    // The releaser may let it out before Stop stops it, when it goes on
    // through the records that follow until it sees the stop: the two before
    // the pause are there, the rest depends on the threads' timing.
    EXPECT_FALSE(inPause.load());
    const size_t records = queue->GetCount();
    EXPECT_GE(records, 2u);
    EXPECT_LE(records, 50u);
    releaser.join();
    EXPECT_EQ(queue->GetCount(), records);
    simulation.reset();   // the queued values go with it (the leak check sees it)
}

TEST(cOxdDataQueueSimulation, AnEmptyRecordingEndsAtOnce)
{
    TempFolder folder;
    WriteWholeFile(folder / "empty.txt", "");
    cOxdDataQueueSimulation simulation;
    ChannelDataQueue* queue = nullptr;
    ASSERT_EQ(simulation.Load(folder / "empty.txt", 1000000, &queue), 0);
    EXPECT_TRUE(simulation.GetRecords().empty());
    ASSERT_TRUE(simulation.Start());
    EXPECT_TRUE(simulation.Stop());
    EXPECT_EQ(queue->GetCount(), 0u);
}

}  // namespace

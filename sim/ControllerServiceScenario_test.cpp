/*
 * Checks how the simulated controller service reads its scenario text and its set-up XML, and what
 * it works out from them. Most scenario tests parse a short inline text through one shared helper,
 * then compare the hardware description, the pose or the marker positions with values worked out
 * by hand. The table-driven tests run the same checks on each row and add the row to the failure
 * trace. The later tests turn to files: an example scenario, paths that are not ordinary files,
 * and set-up documents whose channel groups are read into a vector. Tests share no state; those
 * that need files read test data or fill a temporary folder.
 */
#include "sim/ControllerServiceScenario.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "core/testsupport/TempFolder.h"
#include "core/testsupport/UnreadableFiles.h"
#include "sim/ControllerServiceSetup.h"

namespace {

using vornsim::ControllerServiceScenario;

// Parses a text that is meant to be valid and returns the result by value. The check is an EXPECT
// because a gtest ASSERT cannot be used in a function that returns a value; so after a failed
// parse the caller goes on with a default scenario, and later failures in the same test may only
// follow from the first.
ControllerServiceScenario MustParse(const std::string& text)
{
    ControllerServiceScenario scenario;
    std::string error;
    EXPECT_TRUE(ControllerServiceScenario::Parse(text, scenario, error)) << error;
    return scenario;
}

// The layout the worker reads a description in: Input with the camera network
// driver (controllers, cameras, geometry), then Feedback with the probe
// feedback driver, children in the order the reader searches them.
TEST(ControllerServiceScenario, DescribesHardwareInTheWorkersLayout)
{
    // The two cameras differ on purpose: 101 has a name with a character that XML must escape and
    // a geometry, 102 has neither. The numbers of the probe line are, in order, tip 3, 4 markers,
    // marker offset 0 and port 1.
    const ControllerServiceScenario scenario = MustParse(
        "controller C1 10.0.0.1\n"
        "camera 101 name \"Left & right\" geometry 1.5 -0.25\n"
        "camera 102\n"
        "probe 4711 Aerotip 3 4 0 1 10.0.0.9\n");
    // The whole string is compared, so element order, the lack of white space and the absence of
    // Name and Geometry for camera 102 are all fixed here. 1.5 and -0.25 are exact in binary, so
    // their text does not depend on rounding.
    EXPECT_EQ(scenario.DescribeHardware(),
              "<Input><InputDevice><Identity>Z-Network driver</Identity><Configuration>"
              "<Controller><Identity>C1</Identity><IpAddress>10.0.0.1</IpAddress>"
              "<Camera><Identity>101</Identity><Name>Left &amp; right</Name>"
              "<Geometry><h>1.5</h><TanAlpha>-0.25</TanAlpha></Geometry></Camera>"
              "<Camera><Identity>102</Identity></Camera>"
              "</Controller></Configuration></InputDevice></Input>"
              "<Feedback><FeedbackDevice><Identity>Probe feedback driver</Identity><Configuration>"
              "<Probe><Identity>4711</Identity><Class>Aerotip</Class><Tip>3</Tip><NumberOfMarkers>4</NumberOfMarkers>"
              "<MarkerOffset>0</MarkerOffset><PortNumber>1</PortNumber><IpAddress>10.0.0.9</IpAddress></Probe>"
              "</Configuration></FeedbackDevice></Feedback>");
}

// Parses each bad text into a scenario that already holds a controller, so that a parser which
// wrote into its result before it had read everything would be caught, not just one that reports
// the wrong error.
TEST(ControllerServiceScenario, ReportsTheLineOfABadEntryAndKeepsTheOldScenario)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"camera 1\n", "line 1: a camera needs a controller line before it"},
        {"\n# comment\nbogus 1\n", "line 3: unknown keyword \"bogus\""},
        {"probe 1 Laser 3 4 0 1 ip\n", "line 1: probe class must be Aerotip or VeliqProbe"},
        {"probe 1 Aerotip three 4 0 1 ip\n", "line 1: \"three\" is not a whole number in range"},
        {"pose circle 0 0 0 radius 5 cycles 0\n", "line 1: cycles must be at least 1"},
        {"pose line 0 0 0 to 1 1\n", "line 1: expected: pose line x y z to x y z cycles n"},
        {"controller \"open 1.2.3.4\n", "line 1: a quotation mark is not closed"},
        {"cycle-period-us -5\n", "line 1: \"-5\" is not a whole number in range"},
        {"marker 1 2 nan\n", "line 1: \"nan\" is not a number"},
        {"led 1 2\n", "line 1: \"led\" takes x y z and optionally status <n>"},
        {"pose fixed 0 0 0\nstop 1 2 3\n", "line 2: a stop needs a \"pose stops\" line before it"},
        {"pose stops cycles 2\nstop 1 2 3 turn w 5\n", "line 2: a stop turns about x, y or z"},
        {"pose stops cycles 2\nstop 1 2 3 turn x\n", "line 2: \"turn\" needs x|y|z and <degrees>"},
        {"pose stops cycles 2\nstop 1 2\n",
         "line 2: \"stop\" takes x y z and optionally turn x|y|z <degrees>, cycles <n>, hidden"},
        {"pose stops cycles 2\nstop 1 2 3 cycles 0\n", "line 2: cycles must be at least 1"},
        {"pose stops cycles 2\nstop 1 2 3 cycles\n", "line 2: \"cycles\" needs a number"},
        {"pose stops cycles 2\nstop 1 2 3 cycles hidden\n", "line 2: \"hidden\" is not a whole number in range"},
        {"pose stops cycles 2\nstop 1 2 3 cycles 4294967296\n",
         "line 2: \"4294967296\" is not a whole number in range"},
        {"pose stops cycles 2\nstop 1 2 3 seen\n", "line 2: unexpected \"seen\" in a stop line"},
        {"pose stops cycles 2\nstop 1 2 3 hidden cycles 4\n",
         "line 2: \"cycles\" out of order: a stop takes turn, then cycles, then hidden, each at most once"},
        {"pose stops cycles 2\nstop 1 2 3 cycles 4 turn z 90\n",
         "line 2: \"turn\" out of order: a stop takes turn, then cycles, then hidden, each at most once"},
        {"pose stops cycles 2\nstop 1 2 3 hidden hidden\n",
         "line 2: \"hidden\" out of order: a stop takes turn, then cycles, then hidden, each at most once"},
        {"bar-stops cycles 2\nbar-stop 1 2 3 turn y 90 cycles 0 hidden\n", "line 2: cycles must be at least 1"},
        {"bar-stops cycles 2\nbar-stop 1 2 3 shown\n", "line 2: unexpected \"shown\" in a bar-stop line"},
        {"pose fixed 0 0 0 restart\n", "line 1: only \"pose stops\" takes restart"},
        {"pose circle 0 0 0 radius 5 cycles 4 restart\n", "line 1: only \"pose stops\" takes restart"},
        {"bar-stops cycles 2 restart\n", "line 1: only \"pose stops\" takes restart"},
        {"pose stops cycles 2 again\n", "line 1: expected: pose stops cycles n [restart]"},
        {"pose stops restart\n", "line 1: expected: pose stops cycles n [restart]"},
        {"pose stops cycles 2\nbar-stop 1 2 3\n", "line 2: a bar-stop needs a \"bar-stops\" line before it"},
        {"bar-stops cycles 0\n", "line 1: cycles must be at least 1"},
        {"bar-stops 2\n", "line 1: expected: bar-stops cycles n"},
        {"bar-led 1 2\n", "line 1: \"bar-led\" takes x y z and optionally status <n>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Made afresh for each row, so a row that damages the scenario cannot affect the next.
        ControllerServiceScenario scenario = MustParse("controller kept 1.1.1.1\n");
        std::string error;
        EXPECT_FALSE(ControllerServiceScenario::Parse(c.text, scenario, error));
        EXPECT_EQ(error, c.error);
        // Must stop the test when it fails, since the next line reads element 0.
        ASSERT_EQ(scenario.controllers.size(), 1u);
        EXPECT_EQ(scenario.controllers[0].identity, "kept");
    }
    ControllerServiceScenario scenario;
    std::string error;
    // 1048577 characters, one over the limit. A line that starts with # is otherwise accepted as a
    // comment, so only the size can make this text fail. The error concerns the whole text and
    // therefore has no "line N" in front.
    EXPECT_FALSE(ControllerServiceScenario::Parse(std::string((1u << 20) + 1, '#'), scenario, error));
    EXPECT_EQ(error, "the scenario is larger than 1 MiB");
}

// Looks up single cycles on each kind of path, including cycles past the end of the period, where
// the pose has to repeat.
TEST(ControllerServiceScenario, MovesThePoseAlongItsPath)
{
    struct Case {
        const char* path;
        uint64_t cycle;
        double x, y, z, angle;
    };
    // A quarter turn, pi / 2 in radians.
    const double quarter = std::acos(0.0);
    // The line takes 2 cycles each way, so its period is 4: cycle 3 is one step back from the far
    // end, at half of 10, -20, 4. On the circle cycle 6 is 6 mod 4 = 2, half a turn, which puts
    // the origin at x = -100. With two stops of 3 cycles the second holds cycles 3 to 5, and 6 is
    // the first again. The last row has a path of stops without a stop, which rests at the origin.
    const Case cases[] = {
        {"pose fixed 1 2 3", 99, 1, 2, 3, 0},
        {"pose line 0 0 0 to 10 -20 4 cycles 2", 1, 5, -10, 2, 0},
        {"pose line 0 0 0 to 10 -20 4 cycles 2", 2, 10, -20, 4, 0},
        {"pose line 0 0 0 to 10 -20 4 cycles 2", 3, 5, -10, 2, 0},  // on the way back
        {"pose line 0 0 0 to 10 -20 4 cycles 2", 4, 0, 0, 0, 0},
        {"pose circle 0 0 1500 radius 100 cycles 4", 0, 100, 0, 1500, 0},
        {"pose circle 0 0 1500 radius 100 cycles 4", 1, 0, 100, 1500, quarter},
        {"pose circle 0 0 1500 radius 100 cycles 4", 6, -100, 0, 1500, 2 * quarter},
        {"pose stops cycles 3\nstop 1 2 3\nstop 0 0 9 turn x 90", 2, 1, 2, 3, 0},
        {"pose stops cycles 3\nstop 1 2 3\nstop 0 0 9 turn x 90", 3, 0, 0, 9, quarter},
        {"pose stops cycles 3\nstop 1 2 3\nstop 0 0 9 turn x 90", 6, 1, 2, 3, 0},   // the first again
        {"pose stops cycles 3", 7, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " cycle " + std::to_string(c.cycle));
        const auto pose = MustParse(c.path).PoseAt(c.cycle);
        EXPECT_NEAR(pose.x, c.x, 1e-9);
        EXPECT_NEAR(pose.y, c.y, 1e-9);
        EXPECT_NEAR(pose.z, c.z, 1e-9);
        // Compared as a plain number, so the angle must be reduced to one turn: cycle 6 of the
        // circle has to give pi, and 3 pi would fail although it is the same direction.
        EXPECT_NEAR(pose.angle, c.angle, 1e-12);
    }
}

// The optional words of a stop line: a turn, its own cycles (else the
// path's), hidden; and a path of stops that restarts with each measurement.
TEST(ControllerServiceScenario, ReadsTheOptionalWordsOfAStop)
{
    struct Case {
        const char* text;
        bool restart;
        int axis;
        double degrees;
        uint32_t cycles;
        bool hidden;
    };
    // A stop without a turn gets axis 2 (z) and angle 0, and one without cycles of its own gets
    // the 5 of the line that opens the path. 4294967295 is the largest count a uint32_t holds, the
    // neighbour of the value refused among the bad entries.
    const Case cases[] = {
        {"pose stops cycles 5\nstop 1 2 3", false, 2, 0, 5, false},
        {"pose stops cycles 5 restart\nstop 1 2 3", true, 2, 0, 5, false},
        {"pose stops cycles 5\nstop 1 2 3 cycles 39", false, 2, 0, 39, false},
        {"pose stops cycles 5\nstop 1 2 3 hidden", false, 2, 0, 5, true},
        {"pose stops cycles 5\nstop 1 2 3 cycles 4294967295 hidden", false, 2, 0, 4294967295u, true},
        {"pose stops cycles 5\nstop 1 2 3 turn y 90 hidden", false, 1, 90, 5, true},
        {"pose stops cycles 5 restart\nstop 1 2 3 turn x -30 cycles 39 hidden", true, 0, -30, 39, true},
        {"bar-stops cycles 5\nbar-stop 1 2 3 turn y 90 cycles 7 hidden", false, 1, 90, 7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ControllerServiceScenario scenario = MustParse(c.text);
        // Each row fills just one of the two paths, so an empty probe path means the stop went to
        // the bar. Should neither have a stop, the size check below ends the test before element 0
        // is read.
        const vornsim::ControllerServicePath& path = scenario.path.stops.empty() ? scenario.barPath : scenario.path;
        ASSERT_EQ(path.stops.size(), 1u);
        EXPECT_EQ(path.restart, c.restart);
        EXPECT_EQ(path.stops[0].axis, c.axis);
        // The text gives degrees and the stop keeps radians: 90 becomes pi / 2, and -30 keeps its
        // sign as -pi / 6.
        EXPECT_NEAR(path.stops[0].angle, c.degrees * std::acos(-1.0) / 180.0, 1e-12);
        EXPECT_EQ(path.stops[0].cycles, c.cycles);
        EXPECT_EQ(path.stops[0].hidden, c.hidden);
    }
}

// Stops of their own lengths, one hidden: the stop at the last cycle of each
// stop, the first of the next and across the end of the period (39 + 3 + 39
// + 2 = 83 cycles). The hidden one carries the status of a point not seen.
TEST(ControllerServiceScenario, RestsAtEachStopForItsOwnCycles)
{
    // The second stop names no cycles and takes the 3 of the pose line. The stops therefore end at
    // 39, 42, 81 and 83, and a stop holds the cycles from the previous end up to, but not
    // including, its own.
    const ControllerServiceScenario scenario = MustParse(
        "pose stops cycles 3\n"
        "stop 1 0 0 cycles 39\n"
        "stop 2 0 0 hidden\n"
        "stop 3 0 0 turn z 90 cycles 39\n"
        "stop 4 0 0 cycles 2 hidden\n");
    struct Case {
        uint64_t cycle;
        double x;
        int32_t status;
    };
    // x tells the stops apart, as each has its own. 83 + 38 = 121 falls on cycle 38 of the second
    // round, the last of the first stop. The last two rows add 80 and 81 to a whole number of
    // periods far beyond 32 bits, and must land on either side of the end at 81 just as in the
    // first round.
    const Case cases[] = {
        {0, 1, 0},    {38, 1, 0},   {39, 2, 255}, {41, 2, 255}, {42, 3, 0},
        {80, 3, 0},   {81, 4, 255}, {82, 4, 255}, {83, 1, 0},   {83 + 38, 1, 0},
        {83 + 39, 2, 255},
        {83ull * (1ull << 40) + 80, 3, 0},
        {83ull * (1ull << 40) + 81, 4, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("cycle " + std::to_string(c.cycle));
        const vornsim::ControllerServicePose pose = scenario.PoseAt(c.cycle);
        // Exact comparison is fine here: small whole numbers are exact in a double, and a resting
        // pose has the coordinates of its stop.
        EXPECT_EQ(pose.x, c.x);
        EXPECT_EQ(pose.status, c.status);
    }
    EXPECT_NEAR(scenario.PoseAt(42).angle, std::acos(0.0), 1e-12);

    // Stops of 2^32 - 1 cycles each: a period beyond 32 bits.
    const ControllerServiceScenario longStops = MustParse(
        "pose stops cycles 1\n"
        "stop 1 0 0 cycles 4294967295\n"
        "stop 2 0 0 cycles 4294967295\n"
        "stop 3 0 0 cycles 4294967295 hidden\n");
    // The ends are 4294967295, 8589934590 and 12884901885. Summed in 32 bits the second would wrap
    // to 4294967294, below the first, and the lookup would go wrong. Each end is checked with the
    // cycle before it or the cycle on it, and 3 * stop is the whole period, so it is cycle 0
    // again.
    const uint64_t stop = 4294967295ull;
    EXPECT_EQ(longStops.PoseAt(stop - 1).x, 1);
    EXPECT_EQ(longStops.PoseAt(stop).x, 2);
    EXPECT_EQ(longStops.PoseAt(2 * stop - 1).x, 2);
    EXPECT_EQ(longStops.PoseAt(2 * stop).x, 3);
    EXPECT_EQ(longStops.PoseAt(2 * stop).status, 255);
    EXPECT_EQ(longStops.PoseAt(3 * stop - 1).x, 3);
    EXPECT_EQ(longStops.PoseAt(3 * stop).x, 1);
    EXPECT_EQ(longStops.PoseAt(3 * stop).status, 0);

    // The bar's stops likewise.
    const ControllerServiceScenario bar =
        MustParse("bar-stops cycles 2\nbar-stop 1 0 0\nbar-stop 2 0 0 cycles 3 hidden\n");
    // The first stop takes the 2 cycles of the bar-stops line and holds cycles 0 and 1; the second
    // holds 2 to 4. The period is 5, so cycle 5 is back at the first stop and seen again.
    EXPECT_EQ(bar.BarPoseAt(1).x, 1);
    EXPECT_EQ(bar.BarPoseAt(2).x, 2);
    EXPECT_EQ(bar.BarPoseAt(2).status, 255);
    EXPECT_EQ(bar.BarPoseAt(4).x, 2);
    EXPECT_EQ(bar.BarPoseAt(5).x, 1);
    EXPECT_EQ(bar.BarPoseAt(5).status, 0);
}

// A marker is first turned by the pose's angle and then moved by its origin; the other order would
// swing it about the world's origin.
TEST(ControllerServiceScenario, CarriesMarkersWithThePose)
{
    const auto scenario = MustParse("pose circle 0 0 1500 radius 100 cycles 4\nmarker 30 0 5\nmarker 0 30 0\n");
    double x = 0, y = 0, z = 0;
    scenario.MarkerAt(1, 0, x, y, z);  // origin (0, 100, 1500), turned by 90 degrees
    // (30, 0, 5) turned by 90 degrees about z is (0, 30, 5); adding the origin gives (0, 130,
    // 1505). Marker 1 likewise goes from (0, 30, 0) to (-30, 0, 0) and ends at x -30, y 100.
    EXPECT_NEAR(x, 0, 1e-9);
    EXPECT_NEAR(y, 130, 1e-9);
    EXPECT_NEAR(z, 1505, 1e-9);
    scenario.MarkerAt(1, 3, x, y, z);  // marker 3 of two is marker 1
    EXPECT_NEAR(x, -30, 1e-9);
    EXPECT_NEAR(y, 100, 1e-9);
}

// A stop turned about x or y swings the markers about the probe's origin,
// as a probe pivots about its resting tip.
TEST(ControllerServiceScenario, TurnsMarkersAboutTheStopsAxis)
{
    // The turns are right-handed. About x, y becomes -z: 50 - 5 = 45, and z becomes y: 1800 + 0.
    // About y, x becomes z: 5, and z becomes -x: 1800 - 30 = 1770. About z, y becomes x: 50 + 30 =
    // 80. A wrong sign or a swapped axis changes at least one of these.
    struct Case {
        const char* axis;
        double x, y, z;
    };
    // marker (30, 0, 5) turned by 90 degrees, origin (0, 50, 1800)
    const Case cases[] = {{"x", 30, 45, 1800}, {"y", 5, 50, 1770}, {"z", 0, 80, 1805}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        const auto scenario =
            MustParse(std::string("pose stops cycles 1\nstop 0 50 1800 turn ") + c.axis + " 90\nmarker 30 0 5\n");
        double x = 0, y = 0, z = 0;
        scenario.MarkerAt(0, 0, x, y, z);
        EXPECT_NEAR(x, c.x, 1e-9);
        EXPECT_NEAR(y, c.y, 1e-9);
        EXPECT_NEAR(z, c.z, 1e-9);
    }
}

TEST(ControllerServiceScenario, LoadsTheExampleScenario)
{
    ControllerServiceScenario scenario;
    std::string error;
    // Reads the example from the folder beside the test data, so a change to that file's cameras,
    // probes, markers, feedback lines or kind of path has to be matched by the counts below.
    ASSERT_TRUE(ControllerServiceScenario::Load(VORN_TESTDATA_DIR "/../scenarios/two-cameras-one-probe.txt", scenario,
                                                error))
        << error;
    ASSERT_EQ(scenario.controllers.size(), 1u);
    EXPECT_EQ(scenario.controllers[0].cameras.size(), 2u);
    ASSERT_EQ(scenario.probes.size(), 1u);
    EXPECT_EQ(scenario.markers.size(), 4u);
    EXPECT_EQ(scenario.feedback.size(), 2u);
    EXPECT_EQ(scenario.path.kind, vornsim::ControllerServicePath::Kind::Circle);

    EXPECT_FALSE(ControllerServiceScenario::Load(VORN_TESTDATA_DIR "/../scenarios/missing.txt", scenario, error));
}

// controller-service takes the scenario's name from its command line: a FIFO
// there must not hold it before it opens a port, nor a device or a huge file
// fill its memory.
TEST(ControllerServiceScenario, LoadsOnlyARegularFileOfASaneSize)
{
    TempFolder folder;
    // Keyed by the name the helper gives each file. The lookup below uses at(), which throws for a
    // name that is not here, so a new kind of file in the helper needs an entry with its expected
    // error.
    const std::map<std::string, std::string> errors = {
        {"Fifo", ": not a regular file"},
        {"LinkToDevZero", ": not a regular file"},
        {"SparseHugeFile", ": the scenario is larger than 1 MiB"},
    };
    for (const UnreadableFile& file : MakeUnreadableFiles(folder.Path())) {
        SCOPED_TRACE(file.name);
        // The lambda packs the result and the error text into a pair because Load hands the text
        // back through a reference, and both are needed outside the call.
        const auto [loaded, error] = CallReleasingFifo(folder / "fifo", [&] {
            ControllerServiceScenario scenario;
            std::string why;
            const bool read = ControllerServiceScenario::Load(file.path, scenario, why);
            return std::make_pair(read, why);
        });
        EXPECT_FALSE(loaded);
        EXPECT_EQ(error, file.path + errors.at(file.name));
    }
}

// The set-up file is one as the set-up model writes it: the link's output
// device with two channel groups in its settings, among other devices and engines.
TEST(ControllerServiceSetup, ReadsTheLinkOutputDevicesChannelGroups)
{
    std::vector<vornsim::ControllerServiceChannelGroup> groups;
    std::string error;
    ASSERT_TRUE(vornsim::ReadOutputChannelGroups(ReadWholeFile(VORN_TESTDATA_DIR "/controller-service-setup.xml"), groups, error)) << error;
    ASSERT_EQ(groups.size(), 2u);
    // Value types come in the order of the channels, and the vector comparison checks that order
    // too. A 6D channel is read as 3, as the deep document further down shows.
    EXPECT_EQ(groups[0].valueTypes, std::vector<int>({3}));
    EXPECT_EQ(groups[1].valueTypes, std::vector<int>({2, 2, 4, 1}));

    // Well-formed XML without the output device is no error: the call succeeds with no groups. The
    // vector still holds the two groups from above, so this also checks that old contents are
    // dropped.
    ASSERT_TRUE(vornsim::ReadOutputChannelGroups("<Initialisation/>", groups, error));
    EXPECT_TRUE(groups.empty());
}

// Which groups a cycle updates: a group whose every channel an evaluation
// feeds (a trigger's output) is updated only when an event samples it.
TEST(ControllerServiceSetup, MarksTheGroupsThatOnlySampledEvaluationsFeed)
{
    // An engine channel ties a device and a number to the id of its source. On the Pylo device
    // number 1 leads to an Evaluation, 0 to an Operation and 3 to an id that does not exist.
    // Number 2 is named only for another device, so it must not count as fed here, although its
    // source is the same evaluation.
    const std::string setup =
        "<Initialisation><OutputDeviceGroup><OutputDevice><Identity>Pylo output driver</Identity><Settings>"
        "<ChannelGroup><Channel><Number>1</Number><DataType>6D</DataType></Channel></ChannelGroup>"
        "<ChannelGroup><Channel><Number>0</Number><DataType>6D</DataType></Channel></ChannelGroup>"
        "<ChannelGroup><Channel><Number>1</Number><DataType>6D</DataType></Channel>"
        "<Channel><Number>2</Number><DataType>6D</DataType></Channel></ChannelGroup>"
        "<ChannelGroup><Channel><Number>3</Number><DataType>3D</DataType></Channel></ChannelGroup>"
        "<ChannelGroup></ChannelGroup>"
        "</Settings></OutputDevice></OutputDeviceGroup><Engine>"
        "<EvaluationGroup id=\"Send Group\"><Evaluation id=\"Send Trigger\"><Function>Copy6D</Function>"
        "</Evaluation></EvaluationGroup>"
        "<Operation id=\"Tracked Tip\"><Function>Copy6D</Function></Operation>"
        "<OutputChannelGroup><Label>Out</Label>"
        "<OutputChannel device=\"Pylo output driver\" nr=\"1\" id=\"Trigger\"><Source ref=\"Send Trigger\"/></OutputChannel>"
        "<OutputChannel device=\"Pylo output driver\" nr=\"0\" id=\"Tracking\"><Source ref=\"Tracked Tip\"/></OutputChannel>"
        "<OutputChannel device=\"Other driver\" nr=\"2\" id=\"Elsewhere\"><Source ref=\"Send Trigger\"/></OutputChannel>"
        "<OutputChannel device=\"Pylo output driver\" nr=\"3\" id=\"Nowhere\"><Source ref=\"Missing\"/></OutputChannel>"
        "</OutputChannelGroup></Engine></Initialisation>";
    std::vector<vornsim::ControllerServiceChannelGroup> groups;
    std::string error;
    ASSERT_TRUE(vornsim::ReadOutputChannelGroups(setup, groups, error)) << error;
    std::vector<bool> sampledOnly;
    // Gathers the flags into one vector so that a single comparison covers the number of groups,
    // their order and their flags.
    for (const auto& group : groups) sampledOnly.push_back(group.sampledOnly);
    // The trigger's group; the operation's; the trigger beside a channel no
    // engine channel of the device names; an unknown source; no channel.
    EXPECT_EQ(sampledOnly, (std::vector<bool>{true, false, false, false, false}));
}

// Buries the output device under 200000 open elements. A reader that called itself once per level
// would need as many stack frames and could exhaust the stack, which ends the whole test program
// and not just this test. The device is also found without the usual elements around it.
TEST(ControllerServiceSetup, WalksDeepDocumentsWithoutRecursion)
{
    std::string deep;
    for (int i = 0; i < 200000; ++i) deep += "<a>";
    deep += "<OutputDevice><Identity>Pylo output driver</Identity><Settings><ChannelGroup>"
            "<Channel><DataType>6D</DataType></Channel></ChannelGroup></Settings></OutputDevice>";
    // Closes as many elements as were opened; an unclosed document is refused, as the next test
    // shows.
    for (int i = 0; i < 200000; ++i) deep += "</a>";
    std::vector<vornsim::ControllerServiceChannelGroup> groups;
    std::string error;
    ASSERT_TRUE(vornsim::ReadOutputChannelGroups(deep, groups, error)) << error;
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].valueTypes, std::vector<int>({3}));
}

// Covers two refusals, a document that is not complete XML and a channel without a usable data
// type, and checks that the caller's groups outlast both.
TEST(ControllerServiceSetup, RefusesWhatItCannotMeasure)
{
    std::vector<vornsim::ControllerServiceChannelGroup> groups(1);  // kept on failure
    std::string error;
    EXPECT_FALSE(vornsim::ReadOutputChannelGroups("<Initialisation><Engine>", groups, error));
    EXPECT_NE(error.find("no XML"), std::string::npos);
    std::string centroid = ReadWholeFile(VORN_TESTDATA_DIR "/controller-service-setup.xml");
    // 25 is the length of the text searched for: 10 for the opening tag, 4 for "time" and 11 for
    // the closing tag. Only its first occurrence is replaced. If the test data lost that channel,
    // find would return npos and replace would throw std::out_of_range.
    centroid.replace(centroid.find("<DataType>time</DataType>"), 25, "<DataType></DataType>");
    EXPECT_FALSE(vornsim::ReadOutputChannelGroups(centroid, groups, error));
    EXPECT_EQ(error, "channel group 1 has a channel of data type \"\"");
    EXPECT_EQ(groups.size(), 1u);
}

}  // namespace

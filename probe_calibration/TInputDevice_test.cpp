/*
 * Tests the input devices through their public calls: replay, loops and failures of the file
 * device, the shared register, the clock device and the device that forwards to one described in a
 * file. The file tests work in a fresh TempFolder, while a LibraryCapture collects what the
 * library shows or reports. The register is process-wide and outlives a single test, so a test
 * that enters devices must take them out again, or the counts and limits seen by later tests
 * shift.
 */
#include "probe_calibration/TInputDevice.h"

#include <chrono>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/testsupport/ManualClock.h"
#include "core/testsupport/TempFolder.h"
#include "core/testsupport/ThreadErrors.h"
#include "probe_calibration/ProbeCalibrationErrors.h"
#include "probe_calibration/ProcessClock.h"
#include "probe_calibration/testsupport/LibraryCapture.h"

namespace {

// The samples a file device delivers, one vector per GetData, until one fails
// or count samples were read.
std::vector<std::vector<double>> ReadSamples(TInputDevice& device, int count)
{
    std::vector<std::vector<double>> samples;
    for (int i = 0; i < count; ++i) {
        // GetData writes GetNumChannels values, so the buffer is sized from the device. A failed
        // read drops its buffer, which makes the result's length the number of good reads.
        std::vector<double> sample(static_cast<size_t>(device.GetNumChannels()));
        if (!device.GetData(sample.data())) break;
        samples.push_back(sample);
    }
    return samples;
}

TEST(TFileInputDevice, ReplaysItsFileWithLoops)
{
    using Samples = std::vector<std::vector<double>>;
    // A case fails on too few samples as well as on wrong ones. NestedLoops runs the outer block
    // twice, each time giving 0 and then the inner 1 twice, before the closing 3: 0 1 1 0 1 1 3,
    // seven samples for seven reads. MissingSemicolon starts up normally; only its first GetData
    // fails, which leaves the list empty.
    const struct {
        const char* name;
        const char* text;
        int channels;
        int reads;   // GetData calls; fewer samples mean one failed
        Samples expected;
    } kCases[] = {
        {"Replayed", "1 2 3;\n4 5 6;\n", 3, 5, {{1, 2, 3}, {4, 5, 6}, {1, 2, 3}, {4, 5, 6}, {1, 2, 3}}},
        // A file that begins with a "#" line cannot be replayed: only its first
        // value is read again after the return to the start.
        {"Loop", "#loop(2)\n1;\n#endloop\n2;\n", 1, 4, {{1}, {1}, {2}}},
        {"NestedLoops", "#loop(2)\n0;\n#loop(2)\n1;\n#endloop\n#endloop\n3;\n", 1, 7,
         {{0}, {1}, {1}, {0}, {1}, {1}, {3}}},
        {"RestOfLineIgnored", "1e-005 -2.5; comment\n", 2, 2, {{1e-5, -2.5}, {1e-5, -2.5}}},
        {"MissingSemicolon", "1 2\n", 2, 1, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        LibraryCapture capture;
        WriteWholeFile(folder / "data.txt", c.text);
        TFileInputDevice device(folder / "data.txt", c.channels);
        ASSERT_EQ(device.Startup(), 1);
        EXPECT_EQ(ReadSamples(device, c.reads), c.expected);
    }
}

// A stray "#endloop" and loops nested deeper than ten are shown as errors,
// and the program goes on.
TEST(TFileInputDevice, ShowsFatalDataFileErrorsAndGoesOn)
{
    const struct {
        const char* name;
        std::string text;
        const char* message;
    } kCases[] = {
        {"StrayEndloop", "#endloop\n1;\n", "Unexpected endloop\n"},
        {"LoopsTooDeep", [] {
             std::string text;
             // Eleven opening lines are one more than kMaxLoopDepth allows. No "#endloop" is
             // needed, because the error comes before the sample "1;" is reached.
             for (int i = 0; i < 11; ++i) text += "#loop(2)\n";
             return text + "1;\n";
         }(), "Loops nested deeper than 10\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        LibraryCapture capture;
        WriteWholeFile(folder / "data.txt", c.text);
        TFileInputDevice device(folder / "data.txt", 1);
        ASSERT_EQ(device.Startup(), 1);
        double sample = 0.0;
        EXPECT_EQ(device.GetData(&sample), 0);
        // The size is asserted first because the next lines index the first entry; it also proves
        // that one fault is shown only once.
        ASSERT_EQ(capture.shown.size(), 1u);
        EXPECT_EQ(capture.shown[0].first, "File I/O Error");
        EXPECT_EQ(capture.shown[0].second, c.message);
        EXPECT_EQ(RootCode(), PROBELIB_FATALERROR);
    }
}

TEST(TFileInputDevice, ReportsAFileThatDoesNotOpen)
{
    TempFolder folder;
    LibraryCapture capture;
    TFileInputDevice device(folder / "missing.txt", 1);
    EXPECT_EQ(device.Startup(), 0);
    EXPECT_EQ(device.IsStartedUp(), 0);
    EXPECT_EQ(capture.Report(), "Error Opening " + (folder / "missing.txt") + "\n");
    double sample = 0.0;
    EXPECT_EQ(device.GetData(&sample), 0);
}

TEST(TInputDevice, RegisterSharesEqualDevices)
{
    LibraryCapture capture;
    const int before = GetRegisteredDeviceCount();
    TRandomInputDevice first(3);
    TRandomInputDevice second(3);
    TInputDevice* shared = first.Register();
    ASSERT_NE(shared, nullptr);
    // Both devices have the keyword RANDOMINPUTDEVICE and an empty name, so the second takes over
    // the first one's entry: one entry, two users.
    TInputDevice* taken = second.Register();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(GetRegisteredDeviceCount(), before + 1);
    EXPECT_EQ(taken->Register(), taken);   // the registered instance itself adds no user
    EXPECT_EQ(FindDevice("RANDOMINPUTDEVICE", ""), taken);

    std::ostringstream listing;
    PrintDeviceRegister(listing);
    // The listing is compared as a whole and says "1 device(s)", so this part holds only if the
    // register was empty when the test began.
    ASSERT_EQ(before, 0);
    EXPECT_EQ(listing.str(),
              "TInputDevice Device Register contains 1 device(s) \n of type RANDOMINPUTDEVICE used by 2 user(s)\n\n");

    // The two users leave one by one: 2 to 1 gives 0, and 1 to 0 removes the entry and gives 1.
    // From then on shared and taken point to freed instances. A third call finds no entry, so it
    // gives 0 and raises the error.
    EXPECT_EQ(first.Unregister(), 0);
    EXPECT_EQ(GetRegisteredDeviceCount(), before + 1);
    EXPECT_EQ(second.Unregister(), 1);
    EXPECT_EQ(GetRegisteredDeviceCount(), before);
    EXPECT_EQ(second.Unregister(), 0);
    EXPECT_EQ(RootCode(), PROBELIB_DEVICE_NOTREGISTERED);
}

// Two threads register and unregister devices of their own at once, as
// Ostrel's link and calibration threads may: the register stays whole (the
// thread sanitizer build sees any unlocked use).
TEST(TInputDevice, RegisterIsSharedByThreads)
{
    LibraryCapture capture;
    const int before = GetRegisteredDeviceCount();
    // The threads must use names of which neither is a prefix of the other. With a shared entry,
    // one thread's Unregister could find the other still counted as a user and return 0 instead of
    // 1.
    const auto churn = [](const char* name) {
        for (int round = 0; round < 200; ++round) {
            TFileInputDevice device(name, 1);
            if (device.Register() == nullptr || device.Unregister() != 1) return false;
        }
        return true;
    };
    bool otherDone = false;
    std::thread other([&] { otherDone = churn("other"); });
    const bool done = churn("own");
    // otherDone is a plain bool written by the other thread; it may be read only after the join.
    other.join();
    EXPECT_TRUE(done);
    EXPECT_TRUE(otherDone);
    EXPECT_EQ(GetRegisteredDeviceCount(), before);
}

TEST(TInputDevice, RegisterRefusesDevicesBeyondItsLimit)
{
    LibraryCapture capture;
    std::vector<std::unique_ptr<TFileInputDevice>> devices;
    while (GetRegisteredDeviceCount() < TInputDevice::kMaxRegisteredDevices) {
        // The closing "x" keeps one name from being a prefix of another. Without it "file10" would
        // match the entry "file1" and add no entry, so the count would stop at ten and the loop
        // would never reach the limit.
        devices.push_back(std::make_unique<TFileInputDevice>("file" + std::to_string(devices.size()) + "x", 1));
        ASSERT_NE(devices.back()->Register(), nullptr);
    }
    TFileInputDevice extra("extra", 1);
    EXPECT_EQ(extra.Register(), nullptr);
    EXPECT_EQ(RootCode(), PROBELIB_DEVICEREGISTER_FULL);
    // Emptying the register here matters to the other tests in the process; each device is its
    // entry's only user, hence 1.
    for (const auto& device : devices) EXPECT_EQ(device->Unregister(), 1);
}

TEST(TPCClockInputDevice, DeliversTheProcessClock)
{
    ManualClock manual;
    SetProcessClock(manual.Clock());
    manual.Advance(std::chrono::milliseconds(1234));
    TPCClockInputDevice device;
    double sample = 0.0;
    EXPECT_EQ(device.GetData(&sample), 1);
    // The process clock is replaced before manual goes out of scope, and before the check, so a
    // failing check leaves no test clock behind.
    SetProcessClock(Clock());
    EXPECT_EQ(sample, 1234.0);
}

TEST(TIndirectedInputDevice, TakesItsChannelsFromTheDeviceOfItsFile)
{
    TempFolder folder;
    LibraryCapture capture;
    WriteWholeFile(folder / "device.txt", "RANDOMINPUTDEVICE\nNumChan =6\n");
    const TIndirectedInputDevice built(folder / "device.txt");
    EXPECT_EQ(built.GetNumChannels(), 6);
    std::istringstream text("INPUTDEVICE(\"" + (folder / "device.txt") + "\")");
    std::unique_ptr<TInputDevice> read;
    ASSERT_EQ(ReadObject(text, TInputDevice::Prototype(), read, 1), 1);
    // GetNumChannels is not virtual and returns the device's own m_numChannels, so 6 shows that
    // reading the object copied the target's count.
    EXPECT_EQ(read->GetNumChannels(), 6);
    EXPECT_EQ(read->IsStartedUp(), 1);   // forwarded to the random device
}

}  // namespace

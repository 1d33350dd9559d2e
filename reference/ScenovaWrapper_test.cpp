/*
 * Runs ScenovaWrapper against a recording control library that logs the dispatch calls it
 * receives. RecordingControl opens that library on its own account, so a test can set the
 * supported version before Create and read the log afterwards. The parameterised test drives the
 * wrapper's methods and compares the log with a table of expected lines; the other two vary the
 * component table and the library path and look at whether Create finds a control. Tables and
 * library copies live in a TempFolder.
 */
#include "reference/ScenovaWrapper.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/testsupport/TempFolder.h"

namespace {

// The recording control, opened by the test as well, so that its record can
// be read and its answers set; the host's Create then shares the loaded library.
class RecordingControl {
public:
    // The casts are unchecked, so the signatures here must match the functions the library exports
    // under these names.
    RecordingControl()
    {
        EXPECT_EQ(m_library.Open(VORN_RECORDING_SCENOVA), 0) << m_library.LastError();
        m_calls = reinterpret_cast<const char* (*)()>(m_library.Symbol("RecordingScenovaCalls"));
        m_reset = reinterpret_cast<void (*)(int)>(m_library.Symbol("ResetRecordingScenova"));
    }
    // Has to run before the wrapper's Create, because Create asks for the supported versions at
    // once and keeps the answers.
    void Reset(int highestVersion) { m_reset(highestVersion); }
    std::string Calls() const { return m_calls(); }

private:
    // Keeps the library open while the two pointers below, which point into it, are in use.
    ComponentLibrary m_library;
    const char* (*m_calls)() = nullptr;
    void (*m_reset)(int) = nullptr;
};

// A comment line followed by one entry, the class id and the library separated by a space.
std::string TableNaming(const std::string& library)
{
    return "# the viewer control\n" + std::string(kScenovaClassId) + " " + library + "\n";
}

// One control to simulate; highestVersion 2 means it accepts versions 1 and 2 and refuses 3.
struct SupportCase {
    const char* name;
    int highestVersion;
};

class ScenovaSupportTest : public testing::TestWithParam<SupportCase> {};

// Every method called once through the wrapper: the record shows which ones
// reached the control.
TEST_P(ScenovaSupportTest, CallsVersionedMethodsOnlyWhenSupported)
{
    const SupportCase& c = GetParam();
    TempFolder folder;
    WriteWholeFile(folder / "table.txt", TableNaming(VORN_RECORDING_SCENOVA));
    RecordingControl recording;
    recording.Reset(c.highestVersion);
    // Declared after recording, so it is destroyed first and lets go of its control while the test
    // still holds the library open.
    ScenovaWrapper viewer;
    ASSERT_TRUE(viewer.Create(folder / "table.txt", folder.Path(), nullptr));

    // Passed by reference; GetCameraPosition_v1 overwrites a, and the new text then goes on into
    // the later calls.
    std::string a = "a", b = "b", cc = "c", d = "d", e = "e", f = "f";
    viewer.SetBackgroundColour_v1(0, 0, 0, 1, 1, 1);
    // Four bytes go in, which the record shows as the 4 in "3 SendChannels_v1 4".
    EXPECT_TRUE(viewer.SendChannels_v1({5, 0, 3, 0}).empty());
    EXPECT_TRUE(viewer.InitializeViewer_v1(a, b, cc).empty());
    viewer.SetForegroundColour_v1(1, 0, 0);
    viewer.RemoveForegroundColour_v1();
    viewer.EnableContextMenu_v1();
    viewer.DisableContextMenu_v1();
    viewer.EnableNavigationControls_v1();
    viewer.DisableNavigationControls_v1();
    EXPECT_TRUE(viewer.GetCameraPosition_v1(a, b, cc, d, e, f));
    EXPECT_EQ(a, "0 0 1");
    EXPECT_TRUE(viewer.SetCameraPosition_v1(a, b, cc, d, e, f));
    EXPECT_EQ(viewer.GetMinimalWindowWidth_v1(), 463);
    EXPECT_EQ(viewer.GetMinimalWindowHeight_v1(), 480);
    EXPECT_TRUE(viewer.HideNode_v1(a));
    EXPECT_TRUE(viewer.UnhideNode_v1(a));
    viewer.EnableMouseNavigation_v2();
    viewer.DisableMouseNavigation_v2();
    viewer.ViewAll_v2();
    viewer.SetMeaningfulThreshold(55.0f);
    viewer.SetNominalThreshold(0.0f);
    viewer.SetViewportManipulationMode(2);

    // version is the lowest highestVersion at which the line is expected. The rows with 0 are due
    // even from a control that refuses version 1, since methods 2 to 16 are called without asking.
    struct { int version; const char* line; } expected[] = {
        {0, "1 SupportsVersion 1"}, {0, "1 SupportsVersion 2"}, {0, "1 SupportsVersion 3"},
        {0, "2 SetBackgroundColour_v1"}, {0, "3 SendChannels_v1 4"}, {0, "4 InitializeViewer_v1 1"},
        {0, "5 SetForegroundColour_v1"}, {0, "6 RemoveForegroundColour_v1"}, {0, "7 EnableContextMenu_v1"},
        {0, "8 DisableContextMenu_v1"}, {0, "9 EnableNavigationControls_v1"},
        {0, "10 DisableNavigationControls_v1"}, {0, "11 GetCameraPosition_v1"}, {0, "12 SetCameraPosition_v1"},
        {0, "13 GetMinimalWindowWidth_v1"}, {0, "14 GetMinimalWindowHeight_v1"}, {0, "15 HideNode_v1"},
        {0, "16 UnhideNode_v1"}, {2, "17 EnableMouseNavigation_v2"}, {2, "18 DisableMouseNavigation_v2"},
        {2, "19 ViewAll_v2"}, {2, "20 SetMeaningfulThreshold"}, {2, "21 SetNominalThreshold"},
        {3, "22 SetViewportManipulationMode"},
    };
    std::string calls;
    for (const auto& line : expected) {
        // Gives 18 lines for highestVersion 0 and 1, 23 for 2 and 24 for 3.
        if (line.version <= c.highestVersion) calls += std::string(line.line) + "\n";
    }
    EXPECT_EQ(recording.Calls(), calls);
    for (int dispid = 1; dispid <= 22; ++dispid) {
        SCOPED_TRACE(dispid);
        // The support table is stricter than the calls: with highestVersion 0 it says false for
        // methods 1 to 16, although the record above shows that they reached the control.
        const int needs = dispid <= 16 ? 1 : dispid <= 21 ? 2 : 3;
        EXPECT_EQ(viewer.IsSupported(dispid), needs <= c.highestVersion);
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, ScenovaSupportTest,
                         testing::Values(SupportCase{"None", 0}, SupportCase{"Version1", 1},
                                         SupportCase{"Version2", 2}, SupportCase{"Version3", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each case breaks a different step on the way to a control: no table, a table without the
// control's class id, a file that is no library, and a path to no file.
TEST(ScenovaWrapper, RunsWithoutControlWhenTheTableDoesNotLeadToOne)
{
    TempFolder folder;
    WriteWholeFile(folder / "fake.so", "not a library");
    struct { const char* label; std::string table; } cases[] = {
        {"NoTable", ""},
        {"OtherComponent", "{01920ED7-5050-4A7E-A72D-4BD51F8002D4} " + std::string(VORN_RECORDING_SCENOVA)},
        {"NoLibrary", TableNaming(folder / "fake.so")},
        {"MissingLibrary", TableNaming("../lib/missing.so")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears the table of the previous case; removing a file that is not there is no error. A
        // case with empty text then runs without a table.
        std::filesystem::remove(folder / "table.txt");
        if (!c.table.empty()) WriteWholeFile(folder / "table.txt", c.table);
        ScenovaWrapper viewer;
        EXPECT_FALSE(viewer.Create(folder / "table.txt", folder / "bin", nullptr));
        EXPECT_FALSE(viewer.HasControl());
        EXPECT_FALSE(IsScenovaRegistered(folder / "table.txt", folder / "bin"));
        // Without a control a call must return quietly, and a getter gives 0.
        viewer.ViewAll_v2();
        EXPECT_EQ(viewer.GetMinimalWindowWidth_v1(), 0);
    }
}

// The table names the library relative to the program's folder, as an
// installation does ("../lib/..." from bin/, or a bare name beside the
// program), whatever the working directory.
TEST(ScenovaWrapper, TakesRelativeLibrariesFromTheProgramFolder)
{
    TempFolder folder;
    ASSERT_EQ(::mkdir((folder / "bin").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((folder / "lib").c_str(), 0700), 0);
    // Two copies, one for each place the paths below lead to: "../lib/libScenova.so" from bin/
    // reaches the first, the bare name the second.
    std::filesystem::copy_file(VORN_RECORDING_SCENOVA, folder / "lib/libScenova.so");
    std::filesystem::copy_file(VORN_RECORDING_SCENOVA, folder / "bin/libScenova.so");
    // The backslash spellings must lead to the same files as the forward ones.
    for (const char* library : {"..\\lib\\libScenova.so", "../lib/libScenova.so", "libScenova.so", ".\\libScenova.so"}) {
        SCOPED_TRACE(library);
        // The table lies beside bin/ and lib/, so paths taken from the table's own folder would
        // miss both copies.
        WriteWholeFile(folder / "table.txt", TableNaming(library));
        EXPECT_TRUE(IsScenovaRegistered(folder / "table.txt", folder / "bin"));
        ScenovaWrapper viewer;
        EXPECT_TRUE(viewer.Create(folder / "table.txt", folder / "bin", nullptr));
        EXPECT_TRUE(viewer.HasControl());
    }
}

}  // namespace

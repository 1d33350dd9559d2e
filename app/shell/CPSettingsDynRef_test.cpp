/*
 * Runs the page model against a temporary search folder with real configuration files and two
 * cameras, of which the second is selected. The tests edit the page's public members as the
 * controls would, then call the method that normally follows, and check the members, the file read
 * back from disk or the settings after the write-back. Each test builds its own fixture, so no
 * files or settings carry over.
 */
#include "app/shell/CPSettingsDynRef.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app_data/VornAppSettings.h"
#include "app/shell/AppShellRegistration.h"
#include "archive/ZArchiveXML.h"
#include "core/testsupport/TempFolder.h"
#include "core/testsupport/ThreadErrors.h"

namespace {

// Two cameras, the second selected and using "bench" (active), and the
// search folder holding "bench.dat" with two references of 5 and 4 LEDs.
struct DynRefFixture {
    DynRefFixture()
    {
        RegisterAppShellLibrary();
        AddCamera("Z3Q-10001", "Left", false, "left", false);
        AddCamera("Z3Q-10002", "Right", true, "bench", true);
        CDynRefConfiguration bench;
        bench.SetDynRef2Activated(true);
        bench.SetNumberOfMarkersDynRef1(5);
        bench.SetNumberOfMarkersDynRef2(4);
        Store("bench", bench);
    }
    void AddCamera(const char* serial, const char* name, bool selected, const char* file, bool active)
    {
        ZCameraSpecificSettings camera;
        camera.SetCameraSerialNumber(serial);
        camera.SetCameraName(name);
        camera.SetSelected(selected);
        camera.SetDynReferenceFile(file);
        camera.SetDynamicReferenceActive(active);
        settings.GetCameraSetup()->SetCameraSpecificSettings(camera);
    }
    void Store(const std::string& name, const CDynRefConfiguration& configuration)
    {
        ZArchiveXML archive(folder / (name + ".dat"));
        ASSERT_EQ(archive.OpenNew(), 0);
        // WriteObject is not a const method, hence the cast; callers can still pass a const
        // configuration.
        ASSERT_EQ(const_cast<CDynRefConfiguration&>(configuration).WriteObject(archive), 0);
        ASSERT_EQ(archive.Close(), 0);
    }
    CDynRefConfiguration Read(const std::string& name)
    {
        CDynRefConfiguration read;
        ZArchiveXML archive(folder / (name + ".dat"));
        EXPECT_EQ(archive.Open(true), 0);
        EXPECT_EQ(read.ReadObject(archive), 0);
        return read;
    }
    std::unique_ptr<CPSettingsDynRef> MakePage()
    {
        // The constructor only takes the name and the switch from the settings. Initialize loads
        // the file, so a page from here is ready to edit.
        auto page = std::make_unique<CPSettingsDynRef>(settings, folder.Path());
        page->Initialize();
        return page;
    }

    TempFolder folder;
    VornSettings settings;
    VornAppSettings appSettings;
};

TEST(CPSettingsDynRef, LoadsTheSelectedCamerasConfiguration)
{
    DynRefFixture f;
    // The list goes by file name alone: "other" appears although its content is no configuration,
    // and "notes.txt" is left out for its extension.
    WriteWholeFile(f.folder / "other.dat", "x");
    WriteWholeFile(f.folder / "notes.txt", "x");
    auto page = f.MakePage();
    EXPECT_EQ(page->FillConfigurationList(), (std::vector<std::string>{"bench", "other"}));
    EXPECT_EQ(page->m_cameraIndex, 1);
    EXPECT_EQ(page->m_editedSerial, "Z3Q-10002");
    EXPECT_EQ(page->m_configurationName, "bench");
    EXPECT_EQ(page->m_active, 1);
    EXPECT_EQ(page->m_reference2, 1);
    EXPECT_EQ(page->m_counts, (std::array<int, 3>{5, 4, 0}));
    // Worked out from the first reference: 1 + 5 = 6.
    EXPECT_EQ(page->m_firstLeds[1], 6);
    EXPECT_EQ(page->m_referencesInUse, 2);
    EXPECT_TRUE(page->AreConfigurationControlsEditable());

    // A file that does not read shows the default references.
    page->ChooseCamera(0);
    // Set directly to bypass the camera's own file name; LoadConfiguration then tries the
    // unreadable file.
    page->m_configurationName = "other";
    page->LoadConfiguration();
    // These are the defaults of a failed load, with 3 LEDs for each reference, and not the 3, 0, 0
    // of ResetReferences.
    EXPECT_EQ(page->m_counts, (std::array<int, 3>{3, 3, 3}));
    EXPECT_EQ(page->m_reference2, 0);
    EXPECT_FALSE(page->AreConfigurationControlsEditable());   // that camera is not selected
}

TEST(CPSettingsDynRef, FirstLedsFollowTheCounts)
{
    DynRefFixture f;
    auto page = f.MakePage();
    page->ResetReferences();
    // The loaded layout was reset, so the first LEDs checked below come from SwitchReference
    // alone.
    page->m_counts[0] = 5;
    ASSERT_TRUE(page->SwitchReference(2, true));
    EXPECT_EQ(page->m_firstLeds[1], 6);
    page->m_counts[1] = 4;
    ASSERT_TRUE(page->SwitchReference(3, true));
    // Reference 2 starts at 6 and has 4 LEDs, so reference 3 starts at 10.
    EXPECT_EQ(page->m_firstLeds[2], 10);
    const auto controls = page->UpdateReferenceControls();
    // Only the last reference in use keeps an editable count.
    EXPECT_EQ(controls.count, (std::array<bool, 3>{false, false, true}));
    EXPECT_FALSE(controls.reference2);
    EXPECT_TRUE(controls.reference3);

    page->ResetReferences();
    // One LED short of the minimum, so reference 2 must be refused and reference 1 named as the
    // cause.
    page->m_counts[0] = 2;
    EXPECT_FALSE(page->SwitchReference(2, true));
    EXPECT_EQ(page->m_reference2, 0);
    EXPECT_EQ(page->ReferenceWithTooFewLeds(), 1);
    // The page keeps the pointer and not the value, so this variable has to live as long as the
    // page is asked.
    const int semiAutomatic = 1;
    page->SetSemiAutomaticFlag(&semiAutomatic);
    EXPECT_EQ(page->ReferenceWithTooFewLeds(), 0);
    EXPECT_FALSE(page->AreConfigurationControlsEditable());
}

TEST(CPSettingsDynRef, NamesBecomeStorable)
{
    // Each forbidden character stands between two letters, which shows that it is replaced one for
    // one and not dropped.
    EXPECT_EQ(CPSettingsDynRef::CleanConfigurationName("a/b.c\\d:e?f<g>h*i\"j|k"), "a_b_c_d_e_f_g_h_i_j_k");
}

TEST(CPSettingsDynRef, ChangedLayoutDeletesTheInitialisationOnceConfirmed)
{
    DynRefFixture f;
    CDynRefConfiguration bench = f.Read("bench");
    VectorArray points(3, 1.0);
    for (int i = 0; i < 3; ++i) points(0, i) = i + 1.0;
    // The initialisation has to be in the file before the page is made, because
    // IsInitialisationAffected compares with the file on disk.
    bench.SetInitialDynRef(points);
    f.Store("bench", bench);
    auto page = f.MakePage();
    EXPECT_FALSE(page->IsInitialisationAffected());
    // The file has 4 LEDs for reference 2, so the layout now differs.
    page->m_counts[1] = 5;
    EXPECT_TRUE(page->IsInitialisationAffected());
    // The confirmation must come after loading, which clears it, and before saving, which acts on
    // it.
    page->ConfirmDeletion();
    page->StoreConfiguration();
    EXPECT_TRUE(page->IsConfigurationModified("Z3Q-10002"));
    EXPECT_FALSE(page->IsConfigurationModified("Z3Q-10001"));
    ASSERT_EQ(page->SaveCameraConfiguration("Z3Q-10002"), 0);
    const CDynRefConfiguration written = f.Read("bench");
    // Read back from disk, since the deletion is applied only to the copy being written.
    EXPECT_FALSE(written.HasInitialDynRef());
    EXPECT_EQ(written.GetNumberOfMarkersDynRef2(), 5);
}

// One edit with the outcome expected after StoreSettings; activePart is the partial reference left
// from a starting value of 1.
struct DynRefWriteBackCase {
    const char* name;
    std::function<void(CPSettingsDynRef&)> edit;
    bool changed;
    int32_t activePart;
};

TEST(CPSettingsDynRef, WriteBackCountsChangesOfEachCamera)
{
    const DynRefWriteBackCase cases[] = {
        {"NoEdit", [](CPSettingsDynRef&) {}, false, 1},
        {"LeftUnchanged", [](CPSettingsDynRef& page) { page.StoreConfiguration(); }, false, 1},
        {"SwitchedOff", [](CPSettingsDynRef& page) { page.m_active = 0, page.StoreConfiguration(); }, true, 1},
        {"FewerReferences",
         [](CPSettingsDynRef& page) {
             // The flag is set directly, so UpdateReferenceControls has to bring the number of
             // references in use down from 2 to 1. Only then is part 1 out of range and reset to
             // 0.
             page.m_reference2 = 0;
             page.UpdateReferenceControls();
             page.StoreConfiguration();
         },
         true, 0},
        {"OtherFile", [](CPSettingsDynRef& page) { page.m_configurationName = "other", page.StoreConfiguration(); },
         true, 0},
    };
    for (const DynRefWriteBackCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case keeps the files and settings written by one case out of the
        // next.
        DynRefFixture f;
        f.settings.GetDynamicReference()->SetActivePartialRef(1);
        auto page = f.MakePage();
        c.edit(*page);
        PreferenceWriteBack back(f.settings, f.appSettings);
        page->StoreSettings(back);
        EXPECT_EQ(back.changed, c.changed);
        // Both flags are raised together, so one expected value serves for the two.
        EXPECT_EQ(back.dynamicReferenceChanged, c.changed);
        EXPECT_EQ(f.settings.GetDynamicReference()->GetActivePartialRef(), c.activePart);
        EXPECT_TRUE(back.errors.empty());
    }
}

// A configuration that cannot be stored is reported.
TEST(CPSettingsDynRef, ConfigurationThatCannotBeWrittenIsReported)
{
    DynRefFixture f;
    auto page = f.MakePage();
    // The count differs from the 5 that was read, and StoreConfiguration records the edit without
    // which no write would be attempted.
    page->m_counts[0] = 6;
    page->StoreConfiguration();
    std::filesystem::remove(f.folder / "bench.dat");
    // A folder with the file's name makes the write fail on any platform without changing access
    // rights.
    std::filesystem::create_directory(f.folder / "bench.dat");
    PreferenceWriteBack back(f.settings, f.appSettings);
    page->StoreSettings(back);
    ASSERT_EQ(back.errors.size(), 1u);
    EXPECT_EQ(back.errors[0], "The Dynamic Reference configuration " + (f.folder / "bench.dat") +
                                  " could not be written.");
    EXPECT_EQ(RootCode(), CPSETTINGSDYNREF_CONFIGURATION_NOT_WRITTEN);
    // The failed save must leave what stood at the path in place.
    EXPECT_TRUE(std::filesystem::is_directory(f.folder / "bench.dat"));
}

}  // namespace

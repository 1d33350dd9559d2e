/*
 * Drives the page as a user would, against a real configuration file in a temporary folder and a
 * message recorder in place of dialogs. DynRefPageFixture writes the file, sets up two cameras and
 * shows the page; the tests then type, click or leave the page and compare controls, recorded
 * messages and the model. They cover the enabled state of controls, the limit of three LEDs, name
 * cleaning, the question about an initialisation and semi-automatic mode.
 */
#include "app/gui/PrefSettingsDynRefPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "app/gui/testsupport/PreferenceTestMessages.h"
#include "app/gui/testsupport/TestApplication.h"
#include "app/gui/testsupport/UserInput.h"
#include "app/shell/AppShellRegistration.h"
#include "archive/ZArchiveXML.h"
#include "core/testsupport/TempFolder.h"

namespace {

using DynRef = CPSettingsDynRef;

// Two cameras, the second selected and using "bench": references of 5 and
// 4 LEDs, with an initialisation when asked for.
struct DynRefPageFixture {
    // The cameras and bench.dat must be in place before the page is shown, as the tests expect the
    // loaded values right after construction. The initialised flag decides whether a changed count
    // leads to a question on leaving.
    explicit DynRefPageFixture(bool initialised = false, int semiAutomatic = 0) : semi(semiAutomatic)
    {
        TestApplication();
        RegisterAppShellLibrary();
        AddCamera("Z3Q-10001", "Left camera", false);
        AddCamera("Z3Q-10002", "Right camera", true);
        CDynRefConfiguration bench;
        bench.SetDynRef2Activated(true);
        bench.SetNumberOfMarkersDynRef1(5);
        bench.SetNumberOfMarkersDynRef2(4);
        bench.SetDynRef1Description("Table");
        bench.SetDynRef2Description("Fixture");
        if (initialised) {
            VectorArray points(3, 1.0);
            for (int i = 0; i < 3; ++i) points(0, i) = i + 1.0;
            bench.SetInitialDynRef(points);
        }
        ZArchiveXML archive(folder / "bench.dat");
        EXPECT_EQ(archive.OpenNew(), 0);
        EXPECT_EQ(bench.WriteObject(archive), 0);
        EXPECT_EQ(archive.Close(), 0);
        auto model = std::make_unique<CPSettingsDynRef>(settings, folder.Path());
        // Passes the address of the member, not its value, so semi has to outlive the model.
        model->SetSemiAutomaticFlag(&semi);
        page = std::make_unique<PrefSettingsDynRefPage>(std::move(model), messages);
        page->resize(560, 380);
        page->show();
    }
    // The order of calls sets the index: the left camera is 0, the right one 1. Both use "bench",
    // but the selected one decides which the page opens with.
    void AddCamera(const char* serial, const char* name, bool selected)
    {
        ZCameraSpecificSettings camera;
        camera.SetCameraSerialNumber(serial);
        camera.SetCameraName(name);
        camera.SetSelected(selected);
        camera.SetDynReferenceFile("bench");
        camera.SetDynamicReferenceActive(true);
        settings.GetCameraSetup()->SetCameraSpecificSettings(camera);
    }
    bool Enabled(int id) const { return page->Control(id)->isEnabled(); }

    TempFolder folder;
    VornSettings settings;
    // Declared before page, as are the folder, settings and messages. Members are destroyed in
    // reverse order, so the page goes while what it refers to still exists.
    int semi;
    RecordingPreferenceMessages messages;
    std::unique_ptr<PrefSettingsDynRefPage> page;
};

TEST(PrefSettingsDynRefPage, ShowsTheSelectedCamerasConfiguration)
{
    DynRefPageFixture f;
    EXPECT_EQ(f.page->Cameras()->count(), 2);
    EXPECT_EQ(f.page->Cameras()->currentText(), "Right camera");
    EXPECT_EQ(f.page->Names()->currentText(), "bench");
    EXPECT_TRUE(f.page->Check(DynRef::kActive)->isChecked());
    EXPECT_EQ(f.page->Edit(DynRef::kDescription1)->text(), "Table");
    EXPECT_EQ(f.page->Edit(DynRef::kCount1)->text(), "5");
    // Reference 1 has 5 LEDs, numbers 1 to 5, so reference 2 starts at 6.
    EXPECT_EQ(f.page->Edit(DynRef::kFirstLed2)->text(), "6");
    EXPECT_EQ(f.page->Edit(DynRef::kPort3)->text(), "3");
    struct Case {
        int id;
        bool enabled;
    };
    // Only the last active reference can be changed; ports and first LEDs never.
    const Case cases[] = {{DynRef::kCount1, false}, {DynRef::kDescription1, false}, {DynRef::kCount2, true},
                          {DynRef::kReference3, true}, {DynRef::kCount3, false},    {DynRef::kPort1, false},
                          {DynRef::kFirstLed1, false}, {DynRef::kName, true},       {DynRef::kActive, true}};
    for (const Case& c : cases) {
        // Adds the control's id to a failure, which the loop would otherwise hide.
        SCOPED_TRACE(c.id);
        EXPECT_EQ(f.Enabled(c.id), c.enabled);
    }
    EXPECT_FALSE(f.page->Control(DynRef::kSemiAutomaticText)->isVisible());
    SaveScreenshot(*f.page, "dynamic reference page");
}

// Two LEDs in reference 2 block reference 3, and the message names the one that is too small. With
// 4 LEDs the switch works and reference 3 starts at 5 + 4 + 1 = 10. Reference 2 can then no longer
// be switched, because it is not the last active one.
TEST(PrefSettingsDynRefPage, SwitchingAReferenceOnNeedsThreeLedsBeforeIt)
{
    DynRefPageFixture f;
    TypeInto(*f.page->Edit(DynRef::kCount2), "2");
    ClickButton(*f.page->Check(DynRef::kReference3));
    ASSERT_EQ(f.messages.errors.size(), 1u);
    EXPECT_EQ(f.messages.errors[0], "Fixture needs at least 3 LEDs!");
    EXPECT_FALSE(f.page->Check(DynRef::kReference3)->isChecked());
    TypeInto(*f.page->Edit(DynRef::kCount2), "4");
    ClickButton(*f.page->Check(DynRef::kReference3));
    EXPECT_TRUE(f.page->Check(DynRef::kReference3)->isChecked());
    EXPECT_EQ(f.page->Edit(DynRef::kFirstLed3)->text(), "10");
    EXPECT_FALSE(f.Enabled(DynRef::kReference2));
}

// Index 1 is the selected right camera. The cleaned name arrives in the model's camera setup while
// the settings passed in still say "bench".
TEST(PrefSettingsDynRefPage, LeavingStoresACleanNameInTheCopy)
{
    DynRefPageFixture f;
    TypeInto(*f.page->Names()->lineEdit(), "hall/1.b");
    ASSERT_TRUE(f.page->OnKillActive());
    EXPECT_EQ(f.page->Values().GetCameraSetup().GetCameraSpecificSettingsByIndex(1)->GetDynReferenceFile(),
              "hall_1_b");
    EXPECT_EQ(f.settings.GetCameraSetup()->GetCameraSpecificSettingsByIndex(1)->GetDynReferenceFile(), "bench");
}

// The first attempt is cancelled, which keeps the page open and brings back the count 4. The
// second is confirmed, and a third leaves without a question, so two questions are recorded in
// total.
TEST(PrefSettingsDynRefPage, AsksOnceBeforeAnInitialisationGoes)
{
    DynRefPageFixture f(true);
    TypeInto(*f.page->Edit(DynRef::kCount2), "6");
    f.messages.answerYes = false;
    EXPECT_FALSE(f.page->OnKillActive());
    EXPECT_EQ(f.messages.questions.size(), 1u);
    EXPECT_EQ(f.page->Edit(DynRef::kCount2)->text(), "4");   // the file's values again
    TypeInto(*f.page->Edit(DynRef::kCount2), "6");
    f.messages.answerYes = true;
    EXPECT_TRUE(f.page->OnKillActive());
    EXPECT_TRUE(f.page->OnKillActive());
    EXPECT_EQ(f.messages.questions.size(), 2u);
    EXPECT_TRUE(f.page->Values().IsDeletionConfirmed());
}

TEST(PrefSettingsDynRefPage, SemiAutomaticDetectionTakesTheReferencesAway)
{
    DynRefPageFixture f(false, 1);
    EXPECT_TRUE(f.page->Control(DynRef::kSemiAutomaticText)->isVisible());
    for (int id : {DynRef::kCount2, DynRef::kDescription2, DynRef::kReference3}) EXPECT_FALSE(f.Enabled(id)) << id;
    // One LED would fail the check in normal mode. Leaving succeeds without an error because
    // ValidatePage returns before that check in semi-automatic mode.
    f.page->Edit(DynRef::kCount2)->setText("1");   // as a file could hold it: the user cannot type there
    EXPECT_TRUE(f.page->OnKillActive());
    EXPECT_TRUE(f.messages.errors.empty());
}

}  // namespace

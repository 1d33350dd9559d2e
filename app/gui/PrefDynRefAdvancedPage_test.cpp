/*
 * Checks how the page shows its settings, which typed numbers it accepts and how access levels
 * hide or grey its controls. The first two tests share a fixture that fills the settings, builds
 * the model from them and hands it to the page; the last builds its own page because its settings
 * carry levels. Refused input is seen through the recorded error texts and through the model,
 * which must keep its old value.
 */
#include "app/gui/PrefDynRefAdvancedPage.h"

#include <QCheckBox>
#include <QLineEdit>
#include <clocale>
#include <string>

#include <gtest/gtest.h>

#include "app/gui/testsupport/PreferenceTestMessages.h"
#include "app/gui/testsupport/TestApplication.h"
#include "app/gui/testsupport/UserInput.h"

namespace {

// The three numbers differ from one another, so a mix-up between fields would show. The residue
// set here appears as the maximum deformation, the movement as the maximum displacement.
struct AdvancedPageFixture {
    AdvancedPageFixture()
    {
        TestApplication();
        ZDynRefSettings& reference = *settings.GetDynamicReference();
        reference.SetMaxResidu(0.5);
        reference.SetMaxMovement(2.25);
        reference.SetAveragingActive(true);
        reference.SetAveragingLengthSec(12.0);
        auto model = std::make_unique<CPDynRefAdvancedSettings>(settings);
        // The plain pointer is taken before the model moves into the page. It stays valid as long
        // as the page lives, since the page then owns the same object.
        values = model.get();
        page = std::make_unique<PrefDynRefAdvancedPage>(std::move(model), messages);
        // Fills the fields without showing the page; a test that needs it on screen calls show
        // itself.
        page->Initialize();
    }
    VornSettings settings;
    RecordingPreferenceMessages messages;
    CPDynRefAdvancedSettings* values = nullptr;
    std::unique_ptr<PrefDynRefAdvancedPage> page;
};

TEST(PrefDynRefAdvancedPage, ShowsTheSettingsWithTwoDecimals)
{
    AdvancedPageFixture f;
    EXPECT_EQ(f.page->Edit(CPDynRefAdvancedSettings::kMaxDeformation)->text(), "0.50");
    EXPECT_EQ(f.page->Edit(CPDynRefAdvancedSettings::kMaxDisplacement)->text(), "2.25");
    EXPECT_EQ(f.page->Edit(CPDynRefAdvancedSettings::kAveragingLength)->text(), "12.00");
    EXPECT_TRUE(f.page->Check(CPDynRefAdvancedSettings::kAveraging)->isChecked());
    EXPECT_FALSE(f.page->Check(CPDynRefAdvancedSettings::kSemiAutomatic)->isChecked());
    f.page->show();
    ClickButton(*f.page->Check(CPDynRefAdvancedSettings::kAveraging));
    EXPECT_FALSE(f.page->Control(CPDynRefAdvancedSettings::kAveragingLength)->isEnabled());
    // The click alone has changed the model; ReadFields was not called.
    EXPECT_EQ(f.values->m_averaging, 0);
}

// Typed numbers reach the members only when they are numbers in range,
// read the same under a decimal-comma locale.
TEST(PrefDynRefAdvancedPage, RefusesToBeLeftWithAValueOutOfRange)
{
    AdvancedPageFixture f;
    // Copied into a string because a later setlocale call may overwrite the text the returned
    // pointer refers to.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    struct Case {
        const char* name;
        int field;
        const char* text;
        const char* message;   // empty: taken
    };
    // The bounds are 0 to 10 for the tolerances and 0 to 600 for the length, so 10.5, -1 and 601
    // each fall outside. "2,5" is refused even where the locale writes a decimal comma, while
    // "7.5" is taken as seven and a half.
    const Case cases[] = {
        {"Displacement", CPDynRefAdvancedSettings::kMaxDisplacement, "10.5",
         "Incorrect value entered for 'Maximum displacement'\r\nEnter a value between 0 and 10."},
        {"Deformation", CPDynRefAdvancedSettings::kMaxDeformation, "-1",
         "Incorrect value entered for 'Maximum deformation'\r\nEnter a value between 0 and 10."},
        {"Length", CPDynRefAdvancedSettings::kAveragingLength, "601",
         "Incorrect value entered for 'Averaging length'\r\nEnter a value between 0 and 600."},
        {"Comma", CPDynRefAdvancedSettings::kMaxDisplacement, "2,5",
         "Incorrect value entered for 'Maximum displacement'\r\nEnter a value between 0 and 10."},
        {"Point", CPDynRefAdvancedSettings::kMaxDisplacement, "7.5", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.messages.errors.clear();
        // Restores good texts in the fields, so that the error belongs to the field typed into
        // next and not to the case before.
        f.page->WriteFields();
        TypeInto(*f.page->Edit(c.field), c.text);
        // Remembered before the page is asked to close, to show that a refusal leaves it alone. In
        // the deformation and length cases the displacement is read again from "2.25", which gives
        // exactly the same number.
        const double displacement = f.values->m_maxDisplacement;
        EXPECT_EQ(f.page->OnKillActive(), *c.message == '\0');
        if (*c.message != '\0') {
            ASSERT_EQ(f.messages.errors.size(), 1u);
            EXPECT_EQ(f.messages.errors[0].toStdString(), c.message);
            EXPECT_EQ(f.values->m_maxDisplacement, displacement);
        } else {
            EXPECT_EQ(f.values->m_maxDisplacement, 7.5);
        }
    }
    // The locale belongs to the whole process, so later tests would otherwise run under the
    // changed one.
    std::setlocale(LC_NUMERIC, previous.c_str());
}

TEST(PrefDynRefAdvancedPage, AppliesTheKeysLevels)
{
    TestApplication();
    VornSettings settings;
    // Levels are passed to the setters by address, next to the value they belong to.
    const int hidden = 64, above = 40, open = 0;
    ZDynRefSettings& reference = *settings.GetDynamicReference();
    reference.SetAveragingActive(true, &open);
    reference.SetMaxResidu(1.0, &hidden);
    reference.SetAveragingLengthSec(1.0, &above);
    RecordingPreferenceMessages messages;
    PrefDynRefAdvancedPage page(std::make_unique<CPDynRefAdvancedSettings>(settings), messages);
    // isVisible is true only for a widget whose window is on screen, so the page has to be shown
    // before the checks.
    page.show();
    struct Case {
        int control;
        bool shown, enabled;
    };
    // Hiding and greying are separate effects. The first three controls are hidden yet still count
    // as enabled, the next two are visible but greyed, and the last two are open.
    const Case cases[] = {{1303, false, true}, {1404, false, true}, {1405, false, true},
                          {1426, true, false}, {1427, true, false}, {1304, true, true},
                          {1429, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        EXPECT_EQ(page.Control(c.control)->isVisible(), c.shown);
        EXPECT_EQ(page.Control(c.control)->isEnabled(), c.enabled);
    }
}

}  // namespace

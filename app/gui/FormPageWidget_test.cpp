// The plain pages' windows: the settings copy shown in the controls and
// read back, the access levels applied to the built controls, a refused
// number kept out of the page, and a screenshot of each page.

#include "app/gui/FormPageWidget.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <functional>
#include <memory>
#include <ostream>

#include <gtest/gtest.h>

#include "app_data/VornAppSettings.h"
#include "app/gui/testsupport/PreferenceTestMessages.h"
#include "app/gui/testsupport/TestApplication.h"
#include "app/gui/testsupport/UserInput.h"
#include "app/shell/CImageSettings.h"
#include "app/shell/CMeasureParams.h"
#include "app/shell/CPScan.h"
#include "app/shell/CPSecondButton.h"
#include "app/shell/CPropImageAdv.h"
#include "app/shell/CPropOptimization.h"
#include "app/shell/CPropPreTouchPoint.h"
#include "app/shell/CPropProbeAssistant.h"
#include "app/shell/CSoundSettings.h"
#include "app/shell/CWorkpieceParams.h"

namespace {

// Holds a factory instead of a page because googletest makes the parameters before a test body
// runs, when neither the application nor the settings exist.
struct PageCase {
    const char* name;
    std::function<std::unique_ptr<PageForm>(const VornSettings&)> make;
};

// Fits pages that are made from the settings alone. The probe assistant page also needs the
// application's settings and so has a test of its own.
template <class Page>
PageCase Case(const char* name)
{
    return {name, [](const VornSettings& s) { return std::make_unique<Page>(s); }};
}

class FormPageTest : public testing::TestWithParam<PageCase> {};

// Every value goes into its control and comes back unchanged; the picture
// is kept for a look.
TEST_P(FormPageTest, ShowsAndReadsBackTheSettingsCopy)
{
    TestApplication();
    VornSettings settings;
    settings.GetAerotip()->SetScanTimeStep_ms(250.0);
    settings.GetTemperatures()->SetWorkpieceExpansionCoeff(0.0000175f);
    const auto page = GetParam().make(settings);
    RecordingPreferenceMessages messages;
    FormPageWidget widget(*page, messages);
    widget.resize(460, 420);
    // Fills the controls without a call to show().
    widget.Initialize();
    const std::vector<PageFieldText> shown = page->MemberTexts();
    const std::vector<PageFieldText> read = widget.FieldTexts();
    // FieldTexts leaves out a field without a matching control, so a missing control shows up as a
    // smaller size. The test has to stop then, as the loop indexes both lists.
    ASSERT_EQ(read.size(), shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(shown[i].controlId);
        EXPECT_EQ(read[i].text, shown[i].text);
    }
    // The page must also accept the texts that it wrote itself.
    EXPECT_TRUE(widget.ReadFields());
    EXPECT_TRUE(messages.errors.empty());
    SaveScreenshot(widget, std::string("page-") + GetParam().name);
}

// The names become part of the test names, where googletest allows only letters, digits and
// underscores and no duplicates. They also name the screenshots.
INSTANTIATE_TEST_SUITE_P(Pages, FormPageTest,
                         testing::Values(Case<CPScan>("Scanning"), Case<CPSecondButton>("Button"),
                                         Case<CSoundSettings>("Volume"), Case<CPropPreTouchPoint>("PreTouch"),
                                         Case<CPropOptimization>("Optimisation"), Case<CMeasureParams>("Measurement"),
                                         Case<CWorkpieceParams>("Workpiece"), Case<CImageSettings>("ImageMode"),
                                         Case<CPropImageAdv>("ImageModeAdvanced")),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FormPageWidget, ProbeAssistantPage)
{
    TestApplication();
    VornSettings settings;
    VornAppSettings app;
    app.SetProbeAssistantSetting(1);
    CPropProbeAssistant page(settings, app);
    RecordingPreferenceMessages messages;
    FormPageWidget widget(page, messages);
    widget.show();
    EXPECT_TRUE(widget.Radio(1319)->isChecked());
    // The click changes only the control; the page's member follows when ReadFields runs.
    ClickButton(*widget.Radio(1320));
    ASSERT_TRUE(widget.ReadFields());
    EXPECT_EQ(page.m_probeAssistantSetting, 2);
    SaveScreenshot(widget, "page-ProbeAssistant");
}

TEST(FormPageWidget, RefusedNumberKeepsThePageAndItsMember)
{
    TestApplication();
    VornSettings settings;
    CImageSettings page(settings);
    RecordingPreferenceMessages messages;
    FormPageWidget widget(page, messages);
    widget.show();
    // 30001 is one above the limit. The check box is changed along with it to see what a refusal
    // does to a valid field.
    TypeInto(*widget.Edit(1249), "30001");
    ClickButton(*widget.Check(1367));
    EXPECT_FALSE(widget.OnKillActive());
    ASSERT_EQ(messages.errors.size(), 1u);
    EXPECT_EQ(messages.errors[0], "Incorrect value entered for 'Time step'\r\nEnter a value between 0 and 30000.");
    // The valid tick is not taken over either: a refused exchange leaves this member as it was.
    EXPECT_EQ(page.m_averagingOn, 0);
    TypeInto(*widget.Edit(1249), "30000");
    // The limit itself is accepted. The box is still ticked from before, since the refusal did not
    // reset the controls, so both values arrive now.
    EXPECT_TRUE(widget.OnKillActive());
    EXPECT_EQ(page.m_timeStep, 30000);
    EXPECT_EQ(page.m_averagingOn, 1);
}

TEST(FormPageWidget, AccessLevelsReachTheBuiltControls)
{
    TestApplication();
    VornSettings settings;
    const int hidden = 64;
    const int greyed = 48;
    settings.SetSendInvisiblesAsOrigin(false, &hidden);
    settings.SetAutoStart(false, &greyed);
    CMeasureParams page(settings);
    RecordingPreferenceMessages messages;
    FormPageWidget widget(page, messages);
    // A child of a hidden window is never visible, so without this the check for the hidden
    // control would pass whatever its level.
    widget.show();
    EXPECT_FALSE(widget.Check(1283)->isVisible());
    EXPECT_FALSE(widget.Check(1285)->isEnabled());
    // This control was given no level above, which shows that hiding and greying reach only the
    // controls they are meant for.
    EXPECT_TRUE(widget.Check(1282)->isEnabled());
}

// The optimisation page's two sliders as a user moves them: dragged by the
// handle, clicked on the groove, stepped with an arrow key. Each move
// recomputes the frequency and the averaging from the new positions and the
// visibility bar follows (12 LEDs: ((1000000 / f - 72) / 2 - 24) / 12).
struct SliderMoveCase {
    const char* name;
    int slider;
    std::function<void(QSlider&)> move;
    // The position expected after the move, which need not be the one aimed at.
    int position;
    int frequency;
    int averaging;
    int bar;
};
// googletest finds this by argument lookup and prints the case's name on a failure instead of the
// struct's raw bytes.
void PrintTo(const SliderMoveCase& c, std::ostream* os) { *os << c.name; }

class OptimisationSliderTest : public testing::TestWithParam<SliderMoveCase> {};

TEST_P(OptimisationSliderTest, MovesAndRecomputesTheFrequencyAndTheAveraging)
{
    const SliderMoveCase& c = GetParam();
    TestApplication();
    VornSettings settings;
    // These are also the values that the reset button gives, so the checks at the end show a move
    // being undone.
    settings.SetMeasurementFrequency(10);
    settings.SetTriggerAveraging(6);
    CPropOptimization page(settings);
    RecordingPreferenceMessages messages;
    FormPageWidget widget(page, messages);
    widget.show();
    // The mouse moves need a window that is shown and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    auto* slider = qobject_cast<QSlider*>(widget.Control(c.slider));
    auto* bar = qobject_cast<QProgressBar*>(widget.Control(1320));
    EXPECT_EQ(bar->value(), 2500);   // 4161 us per LED, held at the bar's end
    EXPECT_EQ(bar->format(), "100 %");
    c.move(*slider);
    EXPECT_EQ(slider->value(), c.position);
    // ReadFields has not been called by the test yet, so the slider's own signal must have brought
    // the new values into the page.
    EXPECT_EQ(page.m_measurementFrequency, c.frequency);
    EXPECT_EQ(page.m_triggerAveraging, c.averaging);
    EXPECT_EQ(bar->value(), c.bar);
    EXPECT_TRUE(messages.errors.empty());
    ASSERT_TRUE(widget.ReadFields());
    EXPECT_EQ(page.m_measurementFrequency, c.frequency) << "the controls keep the moved position";

    QTest::mouseClick(qobject_cast<QPushButton*>(widget.Control(1096)), Qt::LeftButton);
    EXPECT_EQ(qobject_cast<QSlider*>(widget.Control(1319))->value(), 1);
    EXPECT_EQ(qobject_cast<QSlider*>(widget.Control(1321))->value(), 2);
    EXPECT_EQ(page.m_measurementFrequency, 10);
    EXPECT_EQ(page.m_triggerAveraging, 6);
}

// The sliders start at 1 and 2. Moving the frequency alone changes the averaging too: 10, 20 and
// 30 Hz give 6, 12 and 18. At 30 Hz the bar gets ((33333 - 72) / 2 - 24) / 12 = 1383. The
// averaging slider leaves the frequency at 10 Hz, so the bar stays at its end, 2500. The groove
// click aimed at 4 expects 2, because one click moves the handle by a page step of 1.
INSTANTIATE_TEST_SUITE_P(
    Moves, OptimisationSliderTest,
    testing::Values(
        SliderMoveCase{"FrequencyDragged", 1319, [](QSlider& s) { DragSlider(s, 3); }, 3, 30, 18, 1383},
        SliderMoveCase{"FrequencyGrooveClicked", 1319, [](QSlider& s) { ClickSliderGroove(s, 4); }, 2, 20, 12, 2078},
        SliderMoveCase{"FrequencyArrowKey", 1319, [](QSlider& s) { QTest::keyClick(&s, Qt::Key_Right); }, 2, 20,
                       12, 2078},
        SliderMoveCase{"AveragingDragged", 1321, [](QSlider& s) { DragSlider(s, 4); }, 4, 10, 30, 2500},
        SliderMoveCase{"AveragingGrooveClicked", 1321, [](QSlider& s) { ClickSliderGroove(s, 1); }, 1, 10, 1, 2500},
        SliderMoveCase{"AveragingArrowKey", 1321, [](QSlider& s) { QTest::keyClick(&s, Qt::Key_Right); }, 3, 10,
                       10, 2500}),
    [](const auto& info) { return std::string(info.param.name); });

// While the LED count is typed the bar follows it within moments, before
// the field is left: 24 LEDs at 40 Hz give ((25000 - 72) / 2 - 48) / 24 = 517.
TEST(FormPageWidget, VisibilityBarFollowsTheLedCountAsItIsTyped)
{
    TestApplication();
    VornSettings settings;
    settings.SetMeasurementFrequency(40);
    settings.SetTriggerAveraging(24);
    settings.SetOptimizeNbrMarkers(12);
    CPropOptimization page(settings);
    RecordingPreferenceMessages messages;
    FormPageWidget widget(page, messages);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    auto* bar = qobject_cast<QProgressBar*>(widget.Control(1320));
    // 12 LEDs at 40 Hz: ((25000 - 72) / 2 - 24) / 12 = 1036.
    EXPECT_EQ(bar->value(), 1036);
    TypeInto(*widget.Edit(1311), "24");
    // qWaitFor runs the event loop, which the widget's timer needs to fire. The 10 seconds are
    // only an upper limit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == 517; }, 10000)) << bar->value();
    EXPECT_EQ(bar->format(), "33 %");
    EXPECT_EQ(widget.Edit(1311)->text(), "24");
    EXPECT_EQ(widget.Edit(1311)->cursorPosition(), 2) << "the field is left as typed";
    // A count below the field's range still shows while it is typed: the
    // field brings it to 9 only when it is left.
    TypeInto(*widget.Edit(1311), "5");
    // 5 LEDs give ((25000 - 72) / 2 - 10) / 5 = 2490. A count already raised to 9 would give 1382,
    // so this value proves that the typed one was used.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == 2490; }, 10000)) << bar->value();
    // Following the typing exchanges no fields with the page, so no message can come from it.
    EXPECT_TRUE(messages.errors.empty());
}

TEST(FormPageWidget, VolumePageAppliesItsLevelsOnTheFirstDisplayOnly)
{
    TestApplication();
    VornSettings settings;
    struct ShowCase {
        std::unique_ptr<PageForm> page;
        int control;
        bool enabledAgain;
    };
    // The cases own the pages and the widgets only borrow them; each widget is gone at the end of
    // its turn, before its page.
    ShowCase cases[] = {{std::make_unique<CSoundSettings>(settings), 1267, false},
                        {std::make_unique<CMeasureParams>(settings), 1282, true}};
    for (ShowCase& c : cases) {
        SCOPED_TRACE(c.page->Caption());
        RecordingPreferenceMessages messages;
        FormPageWidget widget(*c.page, messages);
        widget.show();
        // Greying the control by hand leaves a mark: it lasts through the second display unless
        // the page applies its levels again, which enables the control.
        widget.Control(c.control)->setEnabled(false);
        widget.hide();
        widget.show();
        EXPECT_EQ(widget.Control(c.control)->isEnabled(), c.enabledAgain);
    }
}

}  // namespace

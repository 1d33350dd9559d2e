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
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "app_data/VornAppSettings.h"
#include "app/gui/testsupport/PreferenceTestMessages.h"
#include "app/gui/testsupport/TestApplication.h"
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

struct PageCase {
    const char* name;
    std::function<std::unique_ptr<PageForm>(const VornSettings&)> make;
};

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
    widget.Initialize();
    const std::vector<PageFieldText> shown = page->MemberTexts();
    const std::vector<PageFieldText> read = widget.FieldTexts();
    ASSERT_EQ(read.size(), shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(shown[i].controlId);
        EXPECT_EQ(read[i].text, shown[i].text);
    }
    EXPECT_TRUE(widget.ReadFields());
    EXPECT_TRUE(messages.errors.empty());
    SaveScreenshot(widget, std::string("page-") + GetParam().name);
}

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
    widget.Initialize();
    EXPECT_TRUE(widget.Radio(1319)->isChecked());
    widget.Radio(1320)->setChecked(true);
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
    widget.Initialize();
    widget.Edit(1249)->setText("30001");
    widget.Check(1367)->setChecked(true);
    EXPECT_FALSE(widget.OnKillActive());
    ASSERT_EQ(messages.errors.size(), 1u);
    EXPECT_EQ(messages.errors[0], "Incorrect value entered for 'Time step'\r\nEnter a value between 0 and 30000.");
    EXPECT_EQ(page.m_averagingOn, 0);
    widget.Edit(1249)->setText("30000");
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
    widget.show();
    EXPECT_FALSE(widget.Check(1283)->isVisible());
    EXPECT_FALSE(widget.Check(1285)->isEnabled());
    EXPECT_TRUE(widget.Check(1282)->isEnabled());
}

TEST(FormPageWidget, OptimisationSlidersAndReset)
{
    TestApplication();
    VornSettings settings;
    settings.SetMeasurementFrequency(10);
    settings.SetTriggerAveraging(6);
    CPropOptimization page(settings);
    RecordingPreferenceMessages messages;
    FormPageWidget widget(page, messages);
    widget.Initialize();
    auto* bar = qobject_cast<QProgressBar*>(widget.Control(1320));
    EXPECT_EQ(bar->format(), "100 %");   // 4161 us per LED fills the bar
    auto* frequency = qobject_cast<QSlider*>(widget.Control(1319));
    frequency->setValue(3);
    frequency->triggerAction(QSlider::SliderNoAction);
    EXPECT_EQ(page.m_triggerAveraging, 18);
    EXPECT_EQ(page.m_measurementFrequency, 30);
    qobject_cast<QPushButton*>(widget.Control(1096))->click();
    EXPECT_EQ(frequency->value(), 1);
    EXPECT_EQ(page.m_triggerAveraging, 6);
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
    ShowCase cases[] = {{std::make_unique<CSoundSettings>(settings), 1267, false},
                        {std::make_unique<CMeasureParams>(settings), 1282, true}};
    for (ShowCase& c : cases) {
        SCOPED_TRACE(c.page->Caption());
        RecordingPreferenceMessages messages;
        FormPageWidget widget(*c.page, messages);
        widget.show();
        widget.Control(c.control)->setEnabled(false);
        widget.hide();
        widget.show();
        EXPECT_EQ(widget.Control(c.control)->isEnabled(), c.enabledAgain);
    }
}

}  // namespace

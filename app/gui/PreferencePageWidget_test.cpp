/*
 * Drives a small page through its base class to check three promises: levels decide what is shown
 * and enabled, a second show reapplies them without reloading values, and a refused number leaves
 * the model untouched. LevelsPage supplies the model with one control id per level, and
 * LevelsWidget registers matching check boxes plus one labelled number field. The recording
 * messages stand in for the real boxes, so a refusal can be checked without anyone closing a
 * dialog.
 */
#include "app/gui/PreferencePageWidget.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/gui/testsupport/PreferenceTestMessages.h"
#include "app/gui/testsupport/TestApplication.h"
#include "app/gui/testsupport/UserInput.h"

namespace {

// A page with one control per access level of the table below and one
// control without a level.
class LevelsPage : public PreferencePage {
public:
    LevelsPage(const VornSettings& settings, const std::vector<int>& levels) : PreferencePage(settings)
    {
        // The position in the list decides the id: the third level goes to control 2002.
        // LevelsWidget must number its check boxes in the same way.
        for (size_t i = 0; i < levels.size(); ++i) SetLevel(levels[i], {kFirstControl + static_cast<int>(i)});
    }
    void StoreSettings(PreferenceWriteBack&) override {}
    static constexpr int kFirstControl = 2000;
    static constexpr int kNoLevel = 1999;
    int value = 3;
};

class LevelsWidget : public PreferencePageWidget {
public:
    LevelsWidget(LevelsPage& page, size_t count, PreferenceMessages& messages)
        : PreferencePageWidget(page, messages), m_page(page)
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(Add(LevelsPage::kNoLevel, new QLabel("Group", this)));
        // This label is what the range message names for field 1501, so its text reappears in the
        // expected error.
        layout->addWidget(Add(1500, new QLabel("Count:", this)));
        for (size_t i = 0; i < count; ++i) {
            layout->addWidget(Add(LevelsPage::kFirstControl + static_cast<int>(i), new QCheckBox("x", this)));
        }
        layout->addWidget(Add(1501, new QLineEdit(this)));
    }
    void WriteFields() override
    {
        // Counts the loads of the model into the controls, which tells a reapplied level from a
        // reloaded page.
        ++writes;
        Edit(1501)->setText(QString::number(m_page.value));
    }
    bool ReadFields() override { return ReadInteger(1501, 1500, 1, 8, m_page.value); }
    int writes = 0;

private:
    LevelsPage& m_page;
};

struct LevelCase {
    int level;
    bool shown;
    bool enabled;
};

TEST(PreferencePageWidget, AppliesTheLevelsAtThePageLevel)
{
    TestApplication();
    // The cases sit on both sides of each change in behaviour: 32 is still enabled and 33 is not,
    // while 64 alone is hidden and 65 is shown again but disabled.
    const LevelCase cases[] = {
        {0, true, true},    {32, true, true},   {33, true, false}, {63, true, false},
        {64, false, true},  {65, true, false},  {128, true, false}, {200, true, false},
    };
    std::vector<int> levels;
    for (const LevelCase& c : cases) levels.push_back(c.level);
    VornSettings settings;
    LevelsPage page(settings, levels);
    RecordingPreferenceMessages messages;
    LevelsWidget widget(page, levels.size(), messages);
    widget.show();
    for (size_t i = 0; i < levels.size(); ++i) {
        SCOPED_TRACE("level " + std::to_string(cases[i].level));
        QWidget* control = widget.Control(LevelsPage::kFirstControl + static_cast<int>(i));
        EXPECT_EQ(control->isVisible(), cases[i].shown);
        // For a hidden control the enabled state is not part of the expectation.
        if (cases[i].shown) {
            EXPECT_EQ(control->isEnabled(), cases[i].enabled);
        }
    }
    EXPECT_TRUE(widget.Control(LevelsPage::kNoLevel)->isEnabled());
    EXPECT_TRUE(widget.Control(LevelsPage::kNoLevel)->isVisible());
}

TEST(PreferencePageWidget, ShowingAgainReappliesLevelsWithoutReloading)
{
    TestApplication();
    VornSettings settings;
    LevelsPage page(settings, {40});
    RecordingPreferenceMessages messages;
    LevelsWidget widget(page, 1, messages);
    widget.show();
    TypeInto(*widget.Edit(1501), "6");
    QWidget* control = widget.Control(LevelsPage::kFirstControl);
    // Undoes the effect of level 40 by hand, so that the control can only be disabled again if the
    // second show reapplies the levels.
    control->setEnabled(true);
    widget.hide();
    widget.show();
    EXPECT_FALSE(control->isEnabled());
    EXPECT_EQ(widget.writes, 1);
    EXPECT_EQ(widget.Edit(1501)->text(), "6");
}

TEST(PreferencePageWidget, RefusedNumberKeepsTheMemberAndNamesTheLabel)
{
    TestApplication();
    VornSettings settings;
    LevelsPage page(settings, {});
    RecordingPreferenceMessages messages;
    LevelsWidget widget(page, 0, messages);
    // Fills the field without showing the window, which is enough for reading it back.
    widget.Initialize();
    // One above the upper limit of 8, so the member must keep its starting value of 3.
    TypeInto(*widget.Edit(1501), "9");
    EXPECT_FALSE(widget.OnKillActive());
    EXPECT_EQ(page.value, 3);
    ASSERT_EQ(messages.errors.size(), 1u);
    EXPECT_EQ(messages.errors[0], "Incorrect value entered for 'Count'\r\nEnter a value between 1 and 8.");
    TypeInto(*widget.Edit(1501), "7");
    EXPECT_TRUE(widget.OnKillActive());
    EXPECT_EQ(page.value, 7);
}

}  // namespace

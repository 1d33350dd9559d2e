/*
 * Shows the toolbar's switches, position and two behaviours as check boxes and radio buttons. The
 * constructor creates the controls under the model's ids, WriteFields copies the model into them
 * and ReadFields copies them back. The display order comes from a table here and is independent of
 * the order in m_switches, which both copy methods use.
 */
#include "app/gui/PrefToolbarConfigPage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Pairs a model switch with its label. The switch value is the index into kSwitchControls, so
// table entries can be reordered without changing which flag a box belongs to.
struct ToolbarSwitchText {
    CPropToolbarConfig::Switch which;
    const char* text;
};

// In the order the page shows them.
constexpr ToolbarSwitchText kToolbarSwitchTexts[] = {
    {CPropToolbarConfig::kStart, "Enable Start button"},
    {CPropToolbarConfig::kOstrel, "Enable Aerotip Calibration button"},
    {CPropToolbarConfig::kDovan, "Enable Dovan button"},
    {CPropToolbarConfig::kInitMarkers, "Enable LED Initialization button"},
    {CPropToolbarConfig::kJump, "Enable Camera Jump button"},
    {CPropToolbarConfig::kPreTouch, "Enable Pre-Touch Point button"},
    {CPropToolbarConfig::kDynRef, "Enable Dynamic Reference button"},
    {CPropToolbarConfig::kWorkPiece, "Enable Workpiece Compensation button"},
    {CPropToolbarConfig::kImageMode, "Enable Image Mode button"},
    {CPropToolbarConfig::kAssistant, "Enable Aerotip Assistant button"},
    {CPropToolbarConfig::kExit, "Enable Exit button"},
};

}  // namespace

PrefToolbarConfigPage::PrefToolbarConfigPage(std::unique_ptr<CPropToolbarConfig> model, PreferenceMessages& messages,
                                             QWidget* parent)
    : PreferencePageWidget(*model, messages, parent), m_model(std::move(model))
{
    auto* layout = new QVBoxLayout(this);
    auto* buttons = Add(CPropToolbarConfig::kToolbarButtonsGroup, new QGroupBox("Toolbar buttons", this));
    auto* grid = new QGridLayout(buttons);
    int row = 0;
    for (const ToolbarSwitchText& entry : kToolbarSwitchTexts) {
        auto* box = Add(CPropToolbarConfig::kSwitchControls[entry.which], new QCheckBox(entry.text, buttons));
        // Fills columns of six from top to bottom: entry 5 is at row 5, column 0, entry 6 at row
        // 0, column 1, and the eleventh entry, index 10, at row 4, column 1.
        grid->addWidget(box, row % 6, row / 6);
        ++row;
    }
    layout->addWidget(buttons);

    auto* position = Add(CPropToolbarConfig::kPositionGroup, new QGroupBox("Position of the Toolbar", this));
    // Both radio buttons have the group box as parent, which makes Qt treat them as exclusive:
    // checking one clears the other.
    auto* positionLayout = new QVBoxLayout(position);
    positionLayout->addWidget(Add(CPropToolbarConfig::kTopOfScreen, new QRadioButton("Top of Screen", position)));
    positionLayout->addWidget(
        Add(CPropToolbarConfig::kBottomOfScreen, new QRadioButton("Bottom of Screen", position)));
    layout->addWidget(position);
    layout->addWidget(Add(CPropToolbarConfig::kShowTopMost,
                          new QCheckBox("Automatically show toolbar topmost when an error occurs", this)));
    layout->addWidget(
        Add(CPropToolbarConfig::kAutoScroll, new QCheckBox("Auto-scroll toolbar when measurement stops", this)));
    layout->addStretch(1);
}

PrefToolbarConfigPage::~PrefToolbarConfigPage() = default;

void PrefToolbarConfigPage::WriteFields()
{
    for (size_t i = 0; i < CPropToolbarConfig::kSwitchCount; ++i) {
        // A flag of 2 is shown as ticked, just like 1; the difference remains in the model.
        SetChecked(CPropToolbarConfig::kSwitchControls[i], m_model->m_switches[i]);
    }
    // Position 0 is the top, and other values show as bottom.
    Radio(m_model->m_position == 0 ? CPropToolbarConfig::kTopOfScreen : CPropToolbarConfig::kBottomOfScreen)
        ->setChecked(true);
    SetChecked(CPropToolbarConfig::kShowTopMost, m_model->m_showTopMost);
    SetChecked(CPropToolbarConfig::kAutoScroll, m_model->m_autoScroll);
}

// There is no free input to reject, so it returns true in every case.
bool PrefToolbarConfigPage::ReadFields()
{
    for (size_t i = 0; i < CPropToolbarConfig::kSwitchCount; ++i) {
        // A reference, so the flag is changed in place. A 2 whose box is still ticked stays 2;
        // once it has been read as off it is 0, and ticking it again gives 1, not 2.
        int& value = m_model->m_switches[i];
        // A button left on keeps its flag (2: on as the application decides).
        if (!IsChecked(Check(CPropToolbarConfig::kSwitchControls[i]))) value = 0;
        else if (value == 0) value = 1;
    }
    m_model->m_position = Radio(CPropToolbarConfig::kTopOfScreen)->isChecked() ? 0 : 1;
    m_model->m_showTopMost = IsChecked(Check(CPropToolbarConfig::kShowTopMost)) ? 1 : 0;
    m_model->m_autoScroll = IsChecked(Check(CPropToolbarConfig::kAutoScroll)) ? 1 : 0;
    return true;
}

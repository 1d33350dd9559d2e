/*
 * Builds the page for the dynamic reference's tolerances and averaging filter, and exchanges its
 * values with the model it owns. WriteFields shows the numbers as text with two decimals;
 * ReadFields takes the check boxes first and then the three numbers, each within its range. A
 * click on the averaging box acts at once on the model and on the length field, without waiting
 * for ReadFields.
 */
#include "app/gui/PrefDynRefAdvancedPage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "app/gui/VornFloatEdit.h"

namespace {

using Advanced = CPDynRefAdvancedSettings;

// Used both for the edit fields and for the text written into them, so the two agree: 0.5 is shown
// as "0.50".
constexpr unsigned kAdvancedDecimals = 2;

}  // namespace

// The base class takes its reference to the model before the pointer is moved into m_model; the
// object itself does not move, so the reference holds.
PrefDynRefAdvancedPage::PrefDynRefAdvancedPage(std::unique_ptr<CPDynRefAdvancedSettings> model,
                                               PreferenceMessages& messages, QWidget* parent)
    : PreferencePageWidget(*model, messages, parent), m_model(std::move(model))
{
    auto* layout = new QVBoxLayout(this);
    auto* reference = Add(Advanced::kReferenceGroup, new QGroupBox("Dynamic Reference", this));
    auto* grid = new QGridLayout(reference);
    // Lays out one number row: label, edit field and unit in columns 0 to 2. Each part gets its
    // own id, so that access levels can reach it and a message can name the field by its label.
    const auto addRow = [&](QWidget* box, QGridLayout* rows, int row, int labelId, const char* label, int fieldId,
                            int unitId, const char* unit) {
        rows->addWidget(Add(labelId, new QLabel(label, box)), row, 0);
        auto* field = Add(fieldId, new VornFloatEdit(box));
        field->SetDecimals(kAdvancedDecimals);
        rows->addWidget(field, row, 1);
        rows->addWidget(Add(unitId, new QLabel(unit, box)), row, 2);
    };
    addRow(reference, grid, 0, Advanced::kMaxDeformationLabel, "Maximum deformation", Advanced::kMaxDeformation,
           Advanced::kMaxDeformationUnit, "mm");
    addRow(reference, grid, 1, Advanced::kMaxDisplacementLabel, "Maximum displacement", Advanced::kMaxDisplacement,
           Advanced::kMaxDisplacementUnit, "mm");
    grid->addWidget(Add(Advanced::kSemiAutomatic,
                        new QCheckBox("Activate semi-automatic Dynamic Reference detection", reference)),
                    2, 0, 1, 3);
    // Column 3 holds nothing and takes the spare width, which keeps the units next to their
    // fields.
    grid->setColumnStretch(3, 1);
    layout->addWidget(reference);

    auto* averaging = Add(Advanced::kAveragingGroup, new QGroupBox(this));
    auto* averagingGrid = new QGridLayout(averaging);
    auto* filter = Add(Advanced::kAveraging, new QCheckBox("Activate Averaging Filter", averaging));
    averagingGrid->addWidget(filter, 0, 0, 1, 3);
    addRow(averaging, averagingGrid, 1, Advanced::kAveragingLengthLabel, "Averaging length",
           Advanced::kAveragingLength, Advanced::kAveragingUnit, "s");
    averagingGrid->setColumnStretch(3, 1);
    layout->addWidget(averaging);
    layout->addStretch(1);

    // Reacts to the user's click; a setChecked from WriteFields does not send this signal.
    connect(filter, &QCheckBox::clicked, this, [this] {
        m_model->m_averaging = IsChecked(Check(Advanced::kAveraging)) ? 1 : 0;
        Control(Advanced::kAveragingLength)->setEnabled(m_model->m_averaging != 0);
    });
}

PrefDynRefAdvancedPage::~PrefDynRefAdvancedPage() = default;

void PrefDynRefAdvancedPage::WriteFields()
{
    const auto show = [this](int id, double value) {
        Edit(id)->setText(QString::fromStdString(DecimalFieldText(value, kAdvancedDecimals)));
    };
    show(Advanced::kMaxDeformation, m_model->m_maxDeformation);
    show(Advanced::kMaxDisplacement, m_model->m_maxDisplacement);
    show(Advanced::kAveragingLength, m_model->m_averagingLength);
    SetChecked(Advanced::kSemiAutomatic, m_model->m_semiAutomatic);
    SetChecked(Advanced::kAveraging, m_model->m_averaging);
}

// The chain stops at the first number refused, so one message appears at a time. Values read
// before it stay in the model: with a good displacement and a bad deformation, the check boxes and
// the displacement are already taken. Displacement is read first although deformation stands above
// it on the page.
bool PrefDynRefAdvancedPage::ReadFields()
{
    m_model->m_semiAutomatic = IsChecked(Check(Advanced::kSemiAutomatic)) ? 1 : 0;
    m_model->m_averaging = IsChecked(Check(Advanced::kAveraging)) ? 1 : 0;
    return ReadDecimal(Advanced::kMaxDisplacement, Advanced::kMaxDisplacementLabel, 0, Advanced::kToleranceHigh,
                       m_model->m_maxDisplacement) &&
           ReadDecimal(Advanced::kMaxDeformation, Advanced::kMaxDeformationLabel, 0, Advanced::kToleranceHigh,
                       m_model->m_maxDeformation) &&
           ReadDecimal(Advanced::kAveragingLength, Advanced::kAveragingLengthLabel, 0, Advanced::kAveragingLengthHigh,
                       m_model->m_averagingLength);
}

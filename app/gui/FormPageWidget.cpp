/*
 * Builds a preference page's controls from its item list and carries values between controls and
 * page as texts. Construction builds the controls first and then connects the page's own actions,
 * which find the controls by id. WriteFields copies the page's texts into the controls, and
 * ReadFields hands the controls' texts to the page, which may refuse them. A slider move runs
 * read, recompute and write in turn, with m_writingFields keeping the write from starting another
 * turn. The visibility bar is filled from the page's calculation, not from a field text.
 */
#include "app/gui/FormPageWidget.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QScopedValueRollback>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/gui/ByteText.h"
#include "app/gui/VornFloatEdit.h"
#include "app/shell/CPropOptimization.h"
#include "app/shell/CWorkpieceParams.h"

namespace {

// Each number row has a layout of its own, so this shared minimum is what lines the fields up
// below each other.
constexpr int kLabelWidth = 150;
constexpr int kFieldWidth = 90;
// How often the visibility bar follows the LED count being typed.
constexpr int kVisibilityRefreshMs = 200;

}  // namespace

FormPageWidget::FormPageWidget(PageForm& page, PreferenceMessages& messages, QWidget* parent)
    : PreferencePageWidget(page, messages, parent), m_page(page)
{
    setWindowTitle(QStringFromBytes(page.Caption()));
    // Build must come first: ConnectPageActions looks the controls up by id and uses them without
    // a null test.
    Build();
    ConnectPageActions();
}

FormPageWidget::FormPageWidget(std::unique_ptr<PageForm> page, PreferenceMessages& messages)
    : FormPageWidget(*page, messages)
{
    // Moving the pointer does not move the page, so m_page, bound by the other constructor, stays
    // valid.
    m_owned = std::move(page);
}

// layout and frame are where the next item goes, radios is the open radio group, and sliderEnds is
// the row under the last slider while notes may still join it.
void FormPageWidget::Build()
{
    auto* top = new QVBoxLayout(this);
    QVBoxLayout* layout = top;
    QWidget* frame = this;
    QButtonGroup* radios = nullptr;
    int firstRadio = 0;
    QHBoxLayout* sliderEnds = nullptr;   // the texts at a slider's two ends, left and right under it
    for (const PageItem& item : m_page.Items()) {
        // Only notes that directly follow a slider go to its ends; after another item a note is an
        // ordinary line.
        if (item.kind != PageItemKind::kNote) sliderEnds = nullptr;
        const QString text = QStringFromBytes(item.text);
        // The start or end of a group box closes the open radio group. Another item between two
        // radio buttons, such as a note, leaves it open, so both buttons count in one group.
        if (item.kind != PageItemKind::kRadio) radios = item.kind == PageItemKind::kEndGroup ? nullptr : radios;
        switch (item.kind) {
        case PageItemKind::kGroup: {
            auto* box = Add(item.id, new QGroupBox(text, this));
            // Group boxes do not nest: each goes into the top layout, even when the one before it
            // was not ended.
            top->addWidget(box);
            layout = new QVBoxLayout(box);
            frame = box;
            radios = nullptr;
            break;
        }
        case PageItemKind::kEndGroup:
            layout = top;
            frame = this;
            break;
        case PageItemKind::kCheck:
            layout->addWidget(Add(item.id, new QCheckBox(text, frame)));
            break;
        case PageItemKind::kRadio: {
            if (radios == nullptr) {
                radios = new QButtonGroup(frame);
                // The page's texts name a radio group by its first button's id, so that id is the
                // key in m_radioGroups.
                firstRadio = item.id;
                m_radioGroups[firstRadio] = radios;
            }
            auto* button = Add(item.id, new QRadioButton(text, frame));
            // The id is the number of buttons already there, so they get 0, 1, 2 in item order.
            // Ids that QButtonGroup assigns by itself are negative and could not serve as the
            // page's value.
            radios->addButton(button, static_cast<int>(radios->buttons().size()));
            layout->addWidget(button);
            break;
        }
        case PageItemKind::kNumber: {
            auto* row = new QHBoxLayout();
            QLineEdit* edit = nullptr;
            // A negative number of decimals stands for a plain text field.
            if (item.decimals >= 0) {
                auto* floatEdit = new VornFloatEdit(frame);
                floatEdit->SetDecimals(static_cast<unsigned>(item.decimals));
                edit = floatEdit;
            } else {
                edit = new QLineEdit(frame);
            }
            edit->setFixedWidth(kFieldWidth);
            // A label id of 0 means no label. A positive id is registered so that the label can be
            // found later; a negative one shows the label without registering it.
            if (item.labelId != 0) {
                auto* label = new QLabel(text, frame);
                label->setMinimumWidth(kLabelWidth);
                label->setBuddy(edit);   // "T&ime step": Alt+I goes to the field
                row->addWidget(item.labelId > 0 ? Add(item.labelId, label) : label);
            }
            row->addWidget(Add(item.id, edit));
            // The unit is read without a null test: an item without a unit needs an empty string.
            if (*item.unit != '\0') {
                auto* unit = new QLabel(QStringFromBytes(item.unit), frame);
                row->addWidget(item.unitId > 0 ? Add(item.unitId, unit) : unit);
            }
            row->addStretch();
            layout->addLayout(row);
            break;
        }
        case PageItemKind::kNote:
            if (sliderEnds != nullptr) {
                // The stretch goes before every note but the first, which pushes two notes apart
                // to the left and right ends.
                if (sliderEnds->count() > 0) sliderEnds->addStretch();
                sliderEnds->addWidget(Add(item.id, new QLabel(text, frame)));
                break;
            }
            layout->addWidget(Add(item.id, new QLabel(text, frame)));
            break;
        case PageItemKind::kSlider: {
            auto* slider = Add(item.id, new QSlider(Qt::Horizontal, frame));
            slider->setRange(static_cast<int>(item.minimum), static_cast<int>(item.maximum));
            slider->setTickPosition(QSlider::TicksBelow);
            // A click on the groove moves the handle one position towards
            // the click, as a key press does; held, it goes on to the click.
            slider->setPageStep(1);
            layout->addWidget(slider);
            sliderEnds = new QHBoxLayout();
            layout->addLayout(sliderEnds);
            break;
        }
        case PageItemKind::kBar: {
            auto* bar = Add(item.id, new QProgressBar(frame));
            bar->setRange(static_cast<int>(item.minimum), static_cast<int>(item.maximum));
            bar->setFormat("%p %");   // the share filled, until the page sets its own text
            layout->addWidget(bar);
            break;
        }
        case PageItemKind::kButton:
            // The alignment keeps the button at its own width instead of filling the page's.
            layout->addWidget(Add(item.id, new QPushButton(text, frame)), 0, Qt::AlignLeft);
            break;
        }
    }
    top->addStretch();
}

void FormPageWidget::WriteFields()
{
    // setValue emits valueChanged at once. Without the flag the first slider written would read
    // the half-written controls back into the page.
    const QScopedValueRollback<bool> writing(m_writingFields, true);
    for (const PageFieldText& field : m_page.MemberTexts()) {
        const QString text = QString::fromStdString(field.text);
        // Radio groups are tried first because a group's id is also the id of its first button. An
        // index that has no button leaves the choice as it was.
        if (const auto group = m_radioGroups.find(field.controlId); group != m_radioGroups.end()) {
            if (QAbstractButton* button = group->second->button(text.toInt())) button->setChecked(true);
        } else if (QCheckBox* box = Check(field.controlId)) {
            box->setChecked(text.toInt() != 0);
        } else if (QLineEdit* edit = Edit(field.controlId)) {
            edit->setText(text);
        } else if (auto* slider = qobject_cast<QSlider*>(Control(field.controlId))) {
            slider->setValue(text.toInt());
        }
    }
    RefreshVisibility();
}

// MemberTexts supplies only the ids and their order here; the values come from the controls. A
// field whose control is missing or of another kind is left out.
std::vector<PageFieldText> FormPageWidget::FieldTexts() const
{
    std::vector<PageFieldText> texts;
    for (const PageFieldText& field : m_page.MemberTexts()) {
        std::string text;
        if (const auto group = m_radioGroups.find(field.controlId); group != m_radioGroups.end()) {
            // checkedId is -1 while no button is checked; the page then gets 0, the first choice.
            text = std::to_string(group->second->checkedId() < 0 ? 0 : group->second->checkedId());
        } else if (QCheckBox* box = Check(field.controlId)) {
            text.assign(1, box->isChecked() ? '1' : '0');   // not = "1": GCC 12 -Wrestrict false alarm
        } else if (QLineEdit* edit = Edit(field.controlId)) {
            text = edit->text().toStdString();
        } else if (auto* slider = qobject_cast<QSlider*>(Control(field.controlId))) {
            text = std::to_string(slider->value());
        } else {
            continue;
        }
        texts.push_back({field.controlId, text});
    }
    return texts;
}

// An exchange result other than 0 means the page refused a text. The user has then already seen
// the message, so a caller only has to stop.
bool FormPageWidget::ReadFields()
{
    std::string message;
    if (m_page.ExchangeFromTexts(FieldTexts(), message) == 0) return true;
    Messages().ShowError(BoxParent(), QString::fromStdString(message));
    return false;
}

void FormPageWidget::ConnectPageActions()
{
    // Ids are unique only within a page: 1319 is a slider here and a radio button on the probe
    // assistant page. The page's type is therefore checked before an id is used.
    if (auto* optimisation = dynamic_cast<CPropOptimization*>(&m_page)) {
        // The slider's value, once it has changed: a drag (followed as it
        // moves), a click on the groove, the wheel and the keys all end here.
        // The page's own writes into the sliders are not the user's moves.
        const auto slidersMoved = [this, optimisation] {
            // The page must hold the new positions before it recomputes. When it refuses a field,
            // nothing is recomputed.
            if (m_writingFields || !ReadFields()) return;
            optimisation->SlidersChanged();
            WriteFields();
        };
        for (int id : {1319, 1321}) {
            connect(qobject_cast<QSlider*>(Control(id)), &QSlider::valueChanged, this, slidersMoved);
        }
        connect(qobject_cast<QPushButton*>(Control(1096)), &QPushButton::clicked, this, [this, optimisation] {
            // The controls are not read first, so text not yet taken over gives way to the page's
            // values.
            optimisation->ResetToDefaults();
            WriteFields();
        });
        Edit(1311)->installEventFilter(this);
        m_visibilityTimer = new QTimer(this);
        m_visibilityTimer->setInterval(kVisibilityRefreshMs);
        connect(m_visibilityTimer, &QTimer::timeout, this, &FormPageWidget::RefreshVisibilityWhileTyping);
    }
    if (dynamic_cast<CWorkpieceParams*>(&m_page) != nullptr) Edit(1289)->installEventFilter(this);
}

void FormPageWidget::OnInitDialog()
{
    PreferencePageWidget::OnInitDialog();
    // The timer exists on the optimisation page only, and starts once the base class has
    // initialised the page.
    if (m_visibilityTimer != nullptr) m_visibilityTimer->start();
}

bool FormPageWidget::eventFilter(QObject* watched, QEvent* event)
{
    // The type test comes first, so field 1311 is looked up on the optimisation page only. On
    // leaving the field, the page returns the count to show, for example 9 for a typed 5.
    if (auto* optimisation = dynamic_cast<CPropOptimization*>(&m_page);
        optimisation != nullptr && watched == Edit(1311) && event->type() == QEvent::FocusOut &&
        !Edit(1311)->text().isEmpty()) {   // an empty field leaves the bar as it was
        Edit(1311)->setText(QString::fromStdString(optimisation->LedCountLeft(Edit(1311)->text().toStdString())));
        RefreshVisibility();
    }
    // Button 2 is the third of the group that starts with 1286. The group is used without a null
    // test, so the workpiece page has to keep that id on its first radio button.
    if (auto* workpiece = dynamic_cast<CWorkpieceParams*>(&m_page);
        workpiece != nullptr && watched == Edit(1289) && event->type() == QEvent::FocusIn) {
        // Typing a coefficient always chooses "Custom".
        if (QAbstractButton* custom = m_radioGroups[1286]->button(2)) custom->setChecked(true);
        workpiece->CustomCoefficientFocused();
    }
    // The base class gets the event in both cases, so the field still handles its change of focus.
    return PreferencePageWidget::eventFilter(watched, event);
}

void FormPageWidget::showEvent(QShowEvent* event)
{
    // Calling QWidget directly skips the base class's work on a repeated display, so the controls
    // keep the state they had. The first display always takes the path below.
    if (IsInitialized() && !m_page.ReappliesLevelsWhenShown()) {
        QWidget::showEvent(event);
        return;
    }
    PreferencePageWidget::showEvent(event);
}

void FormPageWidget::RefreshVisibility()
{
    if (auto* optimisation = dynamic_cast<CPropOptimization*>(&m_page)) ShowVisibility(optimisation->Visibility());
}

void FormPageWidget::RefreshVisibilityWhileTyping()
{
    // The count as it stands in the field, before the field is left and its
    // count brought into range; the field itself is left as typed, so the
    // user's cursor and selection stay where they are.
    if (auto* optimisation = dynamic_cast<CPropOptimization*>(&m_page)) {
        ShowVisibility(optimisation->VisibilityWhileTyping(Edit(1311)->text().trimmed().toStdString()));
    }
}

void FormPageWidget::ShowVisibility(std::optional<int> value)
{
    auto* bar = qobject_cast<QProgressBar*>(Control(1320));
    if (bar == nullptr || !value) return;   // no value: the bar stays as it was
    // QProgressBar ignores a value outside its range, so an unclamped one would leave the old bar
    // standing. The percentage is taken from the unclamped value: 4161 fills the bar to 2500 and
    // reads 100 %.
    bar->setValue(std::clamp(*value, CPropOptimization::kBarMinimum, CPropOptimization::kBarMaximum));
    bar->setFormat(QString::number(CPropOptimization::VisibilityPercent(*value)) + " %");
}

void FormPageWidget::AfterAccessApplied()
{
    // The cast decides, not the id: 1320 is a radio button on the probe assistant page, which
    // gives null here.
    auto* bar = qobject_cast<QProgressBar*>(Control(1320));
    if (bar == nullptr) return;
    // Orange to green while the bar may be used, greys while it is restricted.
    const bool restricted = m_page.AccessMap().IsLocked(1320, m_page.CurrentLevel());
    bar->setStyleSheet(restricted ? "QProgressBar::chunk { background: qlineargradient(x1:0, x2:1, stop:0 "
                                    "rgb(220,220,220), stop:1 rgb(192,192,192)); }"
                                  : "QProgressBar::chunk { background: qlineargradient(x1:0, x2:1, stop:0 "
                                    "rgb(255,150,0), stop:1 rgb(0,192,0)); }");
}

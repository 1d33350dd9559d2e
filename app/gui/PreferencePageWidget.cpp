/*
 * Carries values between a settings page's model and the controls registered under numeric ids,
 * and lays the model's access levels over those controls. The first show goes through Initialize,
 * which fills the controls and then applies the levels; later shows only reapply the levels, so
 * text already typed survives. Reading goes the other way through ReadField, which hands a line
 * edit's text to a parser and, on refusal, shows a range message naming the field's label. The
 * message methods here are the real Qt boxes, and a derived PreferenceMessages can answer in their
 * place.
 */
#include "app/gui/PreferencePageWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>

#include "app/gui/ByteText.h"

namespace {

// Adapts one registered widget to the interface the access map works on. It does not own the
// widget and lives only for one ApplyAccessLevels call.
class PreferenceControl : public ControlAccessMap::Control {
public:
    PreferenceControl(int id, QWidget* widget) : m_id(id), m_widget(widget) {}
    int Id() const override { return m_id; }
    void SetEnabled(bool enabled) override { m_widget->setEnabled(enabled); }
    void SetShown(bool shown) override { m_widget->setVisible(shown); }
    void Collapse() override { m_widget->setGeometry(0, 0, 0, 0); }

private:
    int m_id;
    QWidget* m_widget;
};

}  // namespace

void PreferenceMessages::ShowError(QWidget* parent, const QString& text)
{
    QMessageBox::critical(parent, kPreferenceErrorCaption, text);
}

void PreferenceMessages::ShowWarning(QWidget* parent, const QString& text)
{
    QMessageBox::warning(parent, kPreferenceErrorCaption, text);
}

bool PreferenceMessages::AskYesNo(QWidget* parent, const QString& text)
{
    // Closing the box with Escape counts as No, because Qt takes the single No button as the
    // escape button.
    return QMessageBox::question(parent, kPreferenceErrorCaption, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

bool PreferenceMessages::AskOkCancel(QWidget* parent, const QString& text)
{
    return QMessageBox::critical(parent, kPreferenceErrorCaption, text, QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
}

void PreferenceMessages::ShowInformation(QWidget* parent, const QString& text)
{
    QMessageBox::information(parent, "Vorn", text);
}

bool PreferenceMessages::RunDialog(QDialog& dialog)
{
    return dialog.exec() == QDialog::Accepted;
}

QString PreferenceMessages::ChooseOpenFile(QWidget* parent, const QString& current, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, QString(), current, filter);
}

PreferenceMessages& PreferenceMessages::Standard()
{
    static PreferenceMessages messages;
    return messages;
}

PreferencePageWidget::PreferencePageWidget(PreferencePage& model, PreferenceMessages& messages, QWidget* parent)
    : QWidget(parent), m_pageModel(model), m_messages(messages)
{
}

// The children are still alive here, since QWidget's destructor deletes them after this body. The
// search is recursive, so controls nested inside group boxes are disconnected too.
PreferencePageWidget::~PreferencePageWidget()
{
    // A page closed while shown gives up the focus, and the field that held
    // it reports that it was left: by then the handlers of the page's own
    // kind are gone with the rest of it, so no control may reach them.
    for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
}

void PreferencePageWidget::Initialize()
{
    if (m_initialized) return;
    // Set before the set-up runs, so that a show event arriving during OnInitDialog cannot start
    // it a second time.
    m_initialized = true;
    OnInitDialog();
    ApplyAccessLevels();
}

void PreferencePageWidget::ApplyAccessLevels()
{
    std::vector<PreferenceControl> controls;
    // The map receives pointers into this vector, so they are taken only after the last element is
    // in; growth after that would leave them dangling.
    controls.reserve(m_controls.size());
    for (const auto& [id, widget] : m_controls) controls.emplace_back(id, widget);
    std::vector<ControlAccessMap::Control*> children;
    for (PreferenceControl& control : controls) children.push_back(&control);
    m_pageModel.AccessMap().Apply(children, m_pageModel.CurrentLevel());
    AfterAccessApplied();
}

QWidget* PreferencePageWidget::Control(int id) const
{
    // The first match wins: if an id were registered twice, the later widget would not be found
    // here, though the access levels would still reach it.
    for (const auto& [controlId, widget] : m_controls) {
        if (controlId == id) return widget;
    }
    return nullptr;
}

// Null both for an unknown id and for a control of another type; the other typed lookups behave
// the same way.
QLineEdit* PreferencePageWidget::Edit(int id) const
{
    return qobject_cast<QLineEdit*>(Control(id));
}

QCheckBox* PreferencePageWidget::Check(int id) const
{
    return qobject_cast<QCheckBox*>(Control(id));
}

QRadioButton* PreferencePageWidget::Radio(int id) const
{
    return qobject_cast<QRadioButton*>(Control(id));
}

QLabel* PreferencePageWidget::Label(int id) const
{
    return qobject_cast<QLabel*>(Control(id));
}

void PreferencePageWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_initialized) {
        Initialize();
        return;
    }
    ApplyAccessLevels();
}

bool PreferencePageWidget::ReadInteger(int fieldId, int labelId, int low, int high, int& member)
{
    return ReadField(fieldId, labelId, low, high,
                     [&](const std::string& text) { return ReadIntegerField(text, low, high, member); });
}

bool PreferencePageWidget::ReadDecimal(int fieldId, int labelId, int low, int high, double& member)
{
    return ReadField(fieldId, labelId, low, high,
                     [&](const std::string& text) { return ReadDecimalField(text, low, high, member); });
}

bool PreferencePageWidget::ReadField(int fieldId, int labelId, int low, int high,
                                     const std::function<bool(const std::string&)>& read)
{
    const QLineEdit* field = Edit(fieldId);
    // A page without this field counts as read, and its member is left alone, so an absent control
    // never keeps the page open.
    if (field == nullptr || read(field->text().toStdString())) return true;
    ShowRangeMessage(labelId, low, high);
    return false;
}

void PreferencePageWidget::ShowRangeMessage(int labelId, int low, int high)
{
    const QLabel* label = Label(labelId);
    const QString name = label != nullptr ? PreferenceLabelName(label->text()) : QString();
    m_messages.ShowError(BoxParent(), QString::fromStdString(PreferenceRangeMessage(name.toStdString(), low, high)));
}

bool PreferencePageWidget::IsChecked(QCheckBox* box)
{
    return box != nullptr && box->isChecked();
}

void PreferencePageWidget::SetChecked(int id, int value)
{
    if (QCheckBox* box = Check(id)) box->setChecked(value != 0);
}

QString PreferenceLabelName(const QString& text)
{
    // Trimming comes before the colon test because a trailing space would hide the colon, and
    // again after it for a space in front of the colon: " &Count : " becomes "Count :", then
    // "Count ", then "Count".
    QString name = text;
    name.remove('&');
    name = name.trimmed();
    if (name.endsWith(':')) name.chop(1);
    return name.trimmed();
}

void FillPreferenceList(QComboBox* list, const std::vector<std::string>& entries, int selected)
{
    // Clearing and refilling move the current index, so handlers connected to the list's index
    // signal can run during the refill, before the wanted entry is selected.
    list->clear();
    for (const std::string& entry : entries) list->addItem(QStringFromBytes(entry));
    list->setCurrentIndex(entries.empty() ? -1 : selected);
}

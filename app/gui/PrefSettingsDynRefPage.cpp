/*
 * Builds the controls for a camera's dynamic reference and moves their values to and from the
 * model in m_model, which makes the decisions. The handlers for reference boxes, counts and listed
 * names follow one path: ReadFields brings the edits into the model, the model reacts, WriteFields
 * shows the outcome. A failed ReadFields ends the handler before the model is asked. Enabling is a
 * separate step, done by ApplyReferenceControls or by AfterAccessApplied. Leaving the page or
 * changing the camera goes through OnKillActive, which stores after ValidatePage agrees.
 */
#include "app/gui/PrefSettingsDynRefPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/gui/ByteText.h"

namespace {

using DynRef = CPSettingsDynRef;

// Four tables indexed by row, 0 to 2. The handlers and the model count references from 1, so
// reference 2 is row 1 here.
constexpr int kDynRefDescriptions[] = {DynRef::kDescription1, DynRef::kDescription2, DynRef::kDescription3};
constexpr int kDynRefPorts[] = {DynRef::kPort1, DynRef::kPort2, DynRef::kPort3};
constexpr int kDynRefFirstLeds[] = {DynRef::kFirstLed1, DynRef::kFirstLed2, DynRef::kFirstLed3};
constexpr int kDynRefCounts[] = {DynRef::kCount1, DynRef::kCount2, DynRef::kCount3};
// Upper limit for a typed count. ReadFields pairs it with a lower limit of 0, so a count of 2
// reads well and is turned down later, by the model's check for at least 3 LEDs.
constexpr int kDynRefMaxLeds = 9999;

// Turns field text into the byte strings the model holds, one byte per character. Characters
// outside Latin-1 do not survive this.
std::string DynRefBytes(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace

// The base class is initialised before m_model, so *model is still valid when the base takes its
// reference; the later move changes the owner, not the object's address. The controls are left
// without values here, since OnInitDialog fills them.
PrefSettingsDynRefPage::PrefSettingsDynRefPage(std::unique_ptr<CPSettingsDynRef> model, PreferenceMessages& messages,
                                               QWidget* parent)
    : PreferencePageWidget(*model, messages, parent), m_model(std::move(model))
{
    auto* layout = new QVBoxLayout(this);
    auto* cameraRow = new QHBoxLayout;
    cameraRow->addWidget(Add(DynRef::kCameraLabel, new QLabel("Edit settings for camera: ", this)));
    auto* cameras = Add(DynRef::kCamera, new QComboBox(this));
    cameraRow->addWidget(cameras, 1);
    layout->addLayout(cameraRow);
    layout->addWidget(Add(DynRef::kActive, new QCheckBox("Activate Dynamic Reference", this)));

    auto* group = new QGroupBox("Configuration", this);
    auto* grid = new QGridLayout(group);
    grid->addWidget(Add(DynRef::kNameLabel, new QLabel("Name", group)), 0, 0, 1, 2);
    auto* names = Add(DynRef::kName, new QComboBox(group));
    names->setEditable(true);
    // Return must not make Qt insert the typed text itself: OnNameTyped would then find the name
    // in the list and skip TakeNewName.
    names->setInsertPolicy(QComboBox::NoInsert);
    grid->addWidget(names, 0, 2, 1, 3);
    grid->addWidget(new QLabel("Description", group), 1, 1);
    grid->addWidget(new QLabel("Port", group), 1, 2);
    // The layout's two pairs of column titles share their places.
    auto* firstLabels = new QHBoxLayout;
    firstLabels->addWidget(Add(DynRef::kFirstLedLabel, new QLabel("First LED", group)));
    firstLabels->addWidget(Add(DynRef::kWalkAroundFirstLabel, new QLabel("First Perivo Reference", group)));
    grid->addLayout(firstLabels, 1, 3);
    auto* countLabels = new QHBoxLayout;
    countLabels->addWidget(Add(DynRef::kCountLabel, new QLabel("Number of LEDs", group)));
    countLabels->addWidget(Add(DynRef::kWalkAroundCountLabel, new QLabel("Number of Perivo References", group)));
    grid->addLayout(countLabels, 1, 4);
    // Grid rows 0 and 1 hold the name and the column titles, so reference rows start at 2 and the
    // walk-around box takes row 5. Row 0 gets no check box, as the first reference has no switch.
    // For row 1 the box is kReference2, in grid row 3, and its handler receives 2.
    for (int row = 0; row < 3; ++row) {
        if (row > 0) {
            auto* box = Add(row == 1 ? DynRef::kReference2 : DynRef::kReference3, new QCheckBox(group));
            grid->addWidget(box, row + 2, 0);
            connect(box, &QCheckBox::clicked, this, [this, row] { OnReferenceClicked(row + 1); });
        }
        grid->addWidget(Add(kDynRefDescriptions[row], new QLineEdit(group)), row + 2, 1);
        grid->addWidget(Add(kDynRefPorts[row], new QLineEdit(group)), row + 2, 2);
        grid->addWidget(Add(kDynRefFirstLeds[row], new QLineEdit(group)), row + 2, 3);
        auto* count = Add(kDynRefCounts[row], new QLineEdit(group));
        grid->addWidget(count, row + 2, 4);
        connect(count, &QLineEdit::editingFinished, this, [this, row] { OnCountLeft(row + 1); });
        // Port and first LED are shown from the model and not read back by ReadFields, so typing
        // there would be lost.
        Edit(kDynRefPorts[row])->setReadOnly(true);
        Edit(kDynRefFirstLeds[row])->setReadOnly(true);
    }
    grid->setColumnStretch(1, 2);
    for (int column = 2; column <= 4; ++column) grid->setColumnStretch(column, 1);
    auto* walkAround = Add(DynRef::kWalkAround, new QCheckBox("Use Perivo References", group));
    grid->addWidget(walkAround, 5, 0, 1, 5);
    layout->addWidget(group);
    layout->addWidget(Add(DynRef::kSemiAutomaticText, new QLabel("Semi-automatic Dynamic Reference active.", this)));
    layout->addStretch(1);

    // ReadFields must come first, because ApplyReferenceControls picks the column titles from
    // m_walkAround in the model, not from the box.
    connect(walkAround, &QCheckBox::clicked, this, [this] {
        if (ReadFields()) ApplyReferenceControls();
    });
    // The activated signal comes from the user's choice, not from setCurrentIndex, so WriteFields
    // can set both combo boxes without starting these handlers again.
    connect(names, &QComboBox::activated, this, &PrefSettingsDynRefPage::OnNameChosen);
    // The line edit exists because setEditable(true) was called above; before that lineEdit()
    // returns null.
    connect(names->lineEdit(), &QLineEdit::editingFinished, this, &PrefSettingsDynRefPage::OnNameTyped);
    connect(cameras, &QComboBox::activated, this, &PrefSettingsDynRefPage::OnCameraChosen);
}

PrefSettingsDynRefPage::~PrefSettingsDynRefPage() = default;

QComboBox* PrefSettingsDynRefPage::Cameras() const
{
    return qobject_cast<QComboBox*>(Control(DynRef::kCamera));
}

QComboBox* PrefSettingsDynRefPage::Names() const
{
    return qobject_cast<QComboBox*>(Control(DynRef::kName));
}

// Both lists have to be filled before WriteFields, which selects entries in them by index or text.
// Cameras are added in the order of the setup, so a combo box index is also the model's camera
// index.
void PrefSettingsDynRefPage::OnInitDialog()
{
    m_model->Initialize();
    Names()->clear();
    for (const std::string& name : m_model->FillConfigurationList()) Names()->addItem(QStringFromBytes(name));
    ZCameraSetup& setup = m_model->GetCameraSetup();
    for (int i = 0; i < setup.GetNumberOfCameras(); ++i) {
        Cameras()->addItem(QStringFromBytes(setup.GetCameraSpecificSettingsByIndex(i)->GetCameraName()));
    }
    WriteFields();
}

// Changes values but not what is enabled, so a caller whose change affects the active references
// also runs ApplyReferenceControls or ApplyAccessLevels.
void PrefSettingsDynRefPage::WriteFields()
{
    Cameras()->setCurrentIndex(m_model->m_cameraIndex);
    SetChecked(DynRef::kActive, m_model->m_active);
    ShowConfigurationName();
    for (int row = 0; row < 3; ++row) {
        Edit(kDynRefDescriptions[row])->setText(QStringFromBytes(m_model->m_descriptions[row]));
        Edit(kDynRefPorts[row])->setText(QString::number(m_model->m_ports[row]));
        Edit(kDynRefFirstLeds[row])->setText(QString::number(m_model->m_firstLeds[row]));
        Edit(kDynRefCounts[row])->setText(QString::number(m_model->m_counts[row]));
    }
    SetChecked(DynRef::kReference2, m_model->m_reference2);
    SetChecked(DynRef::kReference3, m_model->m_reference3);
    SetChecked(DynRef::kWalkAround, m_model->m_walkAround);
}

// A name of the list is shown as its current entry, so that the arrow keys
// step on from the name shown; another name (typed, no file yet) stands
// alone in the field.
void PrefSettingsDynRefPage::ShowConfigurationName()
{
    const QString name = QStringFromBytes(m_model->m_configurationName);
    // The search is exact and case-sensitive and gives -1 for an unknown name. Setting index -1
    // empties the edit field, which is why the text is put in afterwards.
    const int entry = Names()->findText(name);
    Names()->setCurrentIndex(entry);
    if (entry < 0) Names()->setEditText(name);
}

// Stops at the first count that is not accepted; rows before it are then already in the model,
// while name and switches are untouched. The camera index is left out on purpose of the order in
// OnCameraChosen, which needs the old one while storing.
bool PrefSettingsDynRefPage::ReadFields()
{
    for (int row = 0; row < 3; ++row) {
        int count = m_model->m_counts[row];
        if (!ReadInteger(kDynRefCounts[row], DynRef::kCountLabel, 0, kDynRefMaxLeds, count)) return false;
        m_model->m_counts[row] = count;
        m_model->m_descriptions[row] = DynRefBytes(Edit(kDynRefDescriptions[row])->text());
    }
    m_model->m_active = IsChecked(Check(DynRef::kActive)) ? 1 : 0;
    m_model->m_configurationName = DynRefBytes(Names()->currentText());
    m_model->m_reference2 = IsChecked(Check(DynRef::kReference2)) ? 1 : 0;
    m_model->m_reference3 = IsChecked(Check(DynRef::kReference3)) ? 1 : 0;
    m_model->m_walkAround = IsChecked(Check(DynRef::kWalkAround)) ? 1 : 0;
    return true;
}

// Later steps narrow earlier ones: first the state by reference, then the lock on the whole
// configuration, last the case without cameras, where camera, name and switch are disabled too.
void PrefSettingsDynRefPage::AfterAccessApplied()
{
    ApplyReferenceControls();
    const bool semiAutomatic = m_model->IsSemiAutomatic();
    Control(DynRef::kSemiAutomaticText)->setVisible(semiAutomatic);
    EnableConfigurationControls();
    if (m_model->GetCameraSetup().GetNumberOfCameras() == 0) {
        for (int id : {DynRef::kCamera, DynRef::kName, DynRef::kActive}) Control(id)->setEnabled(false);
    }
}

// Works from the model alone, so the fields must have been read or written before. With references
// 1 and 2 on, count 2 and the box of reference 3 are enabled while count 1 is not.
void PrefSettingsDynRefPage::ApplyReferenceControls()
{
    const bool walkAround = m_model->m_walkAround != 0;
    Control(DynRef::kCountLabel)->setVisible(!walkAround);
    Control(DynRef::kFirstLedLabel)->setVisible(!walkAround);
    Control(DynRef::kWalkAroundCountLabel)->setVisible(walkAround);
    Control(DynRef::kWalkAroundFirstLabel)->setVisible(walkAround);
    const CPSettingsDynRef::ReferenceControls controls = m_model->UpdateReferenceControls();
    for (int row = 0; row < 3; ++row) {
        Control(kDynRefCounts[row])->setEnabled(controls.count[row]);
        Control(kDynRefDescriptions[row])->setEnabled(controls.description[row]);
    }
    Control(DynRef::kReference2)->setEnabled(controls.reference2);
    Control(DynRef::kReference3)->setEnabled(controls.reference3);
}

// When the model allows editing, it decides row by row; otherwise boxes, counts and descriptions
// are all disabled, whatever ApplyReferenceControls set before.
void PrefSettingsDynRefPage::EnableConfigurationControls()
{
    if (m_model->AreConfigurationControlsEditable()) {
        ApplyReferenceControls();
        return;
    }
    for (int id : {DynRef::kReference2, DynRef::kReference3}) Control(id)->setEnabled(false);
    for (int row = 0; row < 3; ++row) {
        Control(kDynRefCounts[row])->setEnabled(false);
        Control(kDynRefDescriptions[row])->setEnabled(false);
    }
}

// Takes the reference number from 1 and names it by the description in the model: 2 gives
// m_descriptions[1].
void PrefSettingsDynRefPage::ShowTooFewLeds(int reference)
{
    Messages().ShowError(BoxParent(),
                         QString("%1 needs at least 3 LEDs!").arg(QStringFromBytes(m_model->m_descriptions[reference - 1])));
}

void PrefSettingsDynRefPage::OnReferenceClicked(int reference)
{
    const bool on = IsChecked(Check(reference == 2 ? DynRef::kReference2 : DynRef::kReference3));
    if (!ReadFields()) return;
    // A refusal is about the reference before the clicked one: ticking 3 while reference 2 has 2
    // LEDs reports reference 2. WriteFields then shows the model's state, which clears the refused
    // tick.
    if (!m_model->SwitchReference(reference, on)) ShowTooFewLeds(reference - 1);
    WriteFields();
    ApplyReferenceControls();
}

void PrefSettingsDynRefPage::OnCountLeft(int reference)
{
    // editingFinished also comes when a field merely loses the focus, so a disabled field is
    // passed over.
    if (!Control(kDynRefCounts[reference - 1])->isEnabled() || !ReadFields()) return;
    // CountChanged gives 0 or the number of the reference that is too small. In the second case
    // the fields are not rewritten and the typed count stays there to be corrected.
    if (const int tooFew = m_model->CountChanged(reference); tooFew != 0) {
        ShowTooFewLeds(tooFew);
        return;
    }
    WriteFields();
}

void PrefSettingsDynRefPage::OnNameChosen(int index)
{
    if (index < 0 || !ReadFields()) return;
    // Has to follow ReadFields, which also sets the name; LoadConfiguration then works with the
    // chosen entry.
    m_model->m_configurationName = DynRefBytes(Names()->itemText(index));
    m_model->LoadConfiguration();
    ApplyAccessLevels();
    WriteFields();
}

void PrefSettingsDynRefPage::OnNameTyped()
{
    const QString typed = Names()->currentText();
    // Leaving the field without a change ends here as well, since the name shown is already in the
    // list. Empty text is not taken as a name.
    if (Names()->findText(typed) >= 0 || typed.isEmpty()) return;
    Names()->addItem(typed);
    Names()->setCurrentIndex(Names()->count() - 1);
    m_model->TakeNewName(DynRefBytes(typed));
    WriteFields();
    ApplyReferenceControls();
}

// The combo box already shows the new camera, but m_cameraIndex still holds the old one until
// ChooseCamera. OnKillActive therefore stores the old camera's values first; if it refuses, the
// box is set back to the old index.
void PrefSettingsDynRefPage::OnCameraChosen(int index)
{
    if (!OnKillActive()) {
        Cameras()->setCurrentIndex(m_model->m_cameraIndex);
        return;
    }
    m_model->ChooseCamera(index);
    WriteFields();
    ApplyAccessLevels();
}

// The name is cleaned and shown before the checks, so "hall/1.b" appears as "hall_1_b" even if a
// later check fails. Semi-automatic mode skips both the LED check and the question.
bool PrefSettingsDynRefPage::ValidatePage()
{
    if (!ReadFields()) return false;
    m_model->m_configurationName = CPSettingsDynRef::CleanConfigurationName(m_model->m_configurationName);
    ShowConfigurationName();
    if (m_model->IsSemiAutomatic()) return true;
    if (const int tooFew = m_model->ReferenceWithTooFewLeds(); tooFew != 0) {
        ShowTooFewLeds(tooFew);
        return false;
    }
    if (m_model->IsInitialisationAffected() && !m_model->IsDeletionConfirmed()) {
        if (!Messages().AskOkCancel(BoxParent(), "The current Dynamic Reference has been modified.\n\nDelete the "
                                                 "existing initialization?")) {
            // Cancelling drops the edits: the configuration is loaded again and the page stays
            // open with the loaded values.
            m_model->LoadConfiguration();
            WriteFields();
            ApplyReferenceControls();
            return false;
        }
        // Remembered in the model so that the next validation does not ask again.
        m_model->ConfirmDeletion();
    }
    return true;
}

// Without cameras there is nothing to store and the page may be left. Otherwise StoreConfiguration
// runs after validation has read the fields and cleaned the name.
bool PrefSettingsDynRefPage::OnKillActive()
{
    if (m_model->GetCameraSetup().GetNumberOfCameras() == 0) return true;
    if (!ValidatePage()) return false;
    m_model->StoreConfiguration();
    return true;
}

/*
 * Builds the hardware configuration page out of widgets registered by control id, and moves values
 * between those widgets and the CPComport model the page owns. WriteFields copies model to widgets
 * and ReadFields copies back, stopping at the first number it refuses. The buttons that pick or
 * edit the script call ReadFields first, so they work on what is typed at that moment. Editing
 * reads the script file, runs the editor and writes the file back, and the model's edited flag is
 * set once that write has succeeded.
 */
#include "app/gui/PrefComportPage.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/gui/ByteText.h"
#include "app/gui/CDEditScript.h"
#include "app/shell/ResolveRelativePath.h"

namespace {

// The translation files beside the program start with this name, followed by a space and the
// language; ListProgramLanguages gets it to find them.
constexpr const char* kComportProgramName = "Vorn";

// Paths travel as UTF-8, matching the toStdString calls that store them. Language names and script
// text go through QStringFromBytes and toLatin1 instead, so the two kinds of conversion must not
// be mixed.
QString ComportPathText(const std::string& path)
{
    return QString::fromStdString(path);
}

// The fixed parameters of the serial line.
void FillPortSettingsDialog(QDialog& dialog)
{
    dialog.setWindowTitle("Port Settings");
    auto* layout = new QFormLayout(&dialog);
    // These are plain texts for display: nothing is read from the model and nothing is written
    // back to it.
    const char* const rows[][2] = {{"Bits per second:", "9600"}, {"Data bits:", "8"}, {"Parity:", "None"},
                                   {"Stop bits:", "1"},          {"Flow control:", "None"}};
    for (const auto& row : rows) layout->addRow(row[0], new QLabel(row[1], &dialog));
    auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(ok, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addRow(ok);
}

}  // namespace

// The base class is built before the members, so it takes its reference while the parameter still
// owns the model. Moving the unique_ptr into m_model afterwards leaves the object at the same
// address, and the reference stays good.
PrefComportPage::PrefComportPage(std::unique_ptr<CPComport> model, std::string programFolder,
                                 PreferenceMessages& messages, QWidget* parent)
    : PreferencePageWidget(*model, messages, parent), m_model(std::move(model)), m_programFolder(std::move(programFolder))
{
    auto* layout = new QVBoxLayout(this);
    auto* connection = new QGroupBox("Script connection settings", this);
    auto* grid = new QGridLayout(connection);
    // Add files the widget under its id, and Radio, Edit and Control find it again by that id. A
    // widget that is to be read, written or greyed later has to pass through Add.
    auto* serial = Add(CPComport::kSerial, new QRadioButton("Serial", connection));
    auto* tcp = Add(CPComport::kTcp, new QRadioButton("TCP", connection));
    grid->addWidget(serial, 0, 0);
    grid->addWidget(Add(CPComport::kComPortLabel, new QLabel("COM Port", connection)), 0, 1);
    grid->addWidget(Add(CPComport::kComPort, new QLineEdit(connection)), 0, 2);
    auto* comSettings = Add(CPComport::kComSettings, new QPushButton("COM Settings", connection));
    grid->addWidget(comSettings, 0, 3);
    grid->addWidget(tcp, 1, 0);
    grid->addWidget(Add(CPComport::kDataPortLabel, new QLabel("Data Port", connection)), 1, 1);
    grid->addWidget(Add(CPComport::kDataPort, new QLineEdit(connection)), 1, 2);
    grid->setColumnStretch(2, 1);
    layout->addWidget(connection);

    auto* script = new QGroupBox("Script settings", this);
    auto* scriptGrid = new QGridLayout(script);
    scriptGrid->addWidget(Add(CPComport::kScriptLabel, new QLabel("Script", script)), 0, 0);
    scriptGrid->addWidget(Add(CPComport::kScript, new QLineEdit(script)), 0, 1);
    auto* browse = Add(CPComport::kBrowseScript, new QPushButton("...", script));
    // Four dots are measured for a caption of three, plus 16 pixels for the frame, which keeps the
    // button narrow whatever the font.
    browse->setFixedWidth(browse->fontMetrics().horizontalAdvance("....") + 16);
    scriptGrid->addWidget(browse, 0, 2);
    auto* edit = Add(CPComport::kEditScript, new QPushButton("&Edit", script));
    scriptGrid->addWidget(edit, 0, 3);
    scriptGrid->addWidget(Add(CPComport::kLanguageLabel, new QLabel("Language", script)), 1, 0);
    scriptGrid->addWidget(Add(CPComport::kLanguage, new QComboBox(script)), 1, 1);
    scriptGrid->setColumnStretch(1, 1);
    layout->addWidget(script);
    layout->addStretch(1);

    // Both radio buttons share this handler. They exclude each other inside their group box, so
    // looking at Serial alone settles the choice: 0 for serial, 1 for TCP. Qt sends clicked for a
    // user's click but not for setChecked, so WriteFields does not come through here.
    const auto connectionClicked = [this] {
        m_model->m_connection = Radio(CPComport::kSerial)->isChecked() ? 0 : 1;
        UpdateConnectionControls();
    };
    connect(serial, &QRadioButton::clicked, this, connectionClicked);
    connect(tcp, &QRadioButton::clicked, this, connectionClicked);
    connect(comSettings, &QPushButton::clicked, this, &PrefComportPage::OnComSettings);
    connect(browse, &QPushButton::clicked, this, &PrefComportPage::OnBrowseScript);
    connect(edit, &QPushButton::clicked, this, &PrefComportPage::OnEditScript);
}

PrefComportPage::~PrefComportPage() = default;

// The list must be filled before WriteFields, which looks up the model's language among the
// entries. Clearing it first keeps a second run from doubling the names.
void PrefComportPage::OnInitDialog()
{
    auto* list = qobject_cast<QComboBox*>(Control(CPComport::kLanguage));
    list->clear();
    for (const std::string& language : ListProgramLanguages(m_programFolder, kComportProgramName)) {
        list->addItem(QStringFromBytes(language));
    }
    WriteFields();
}

void PrefComportPage::WriteFields()
{
    Radio(m_model->m_connection == 0 ? CPComport::kSerial : CPComport::kTcp)->setChecked(true);
    Edit(CPComport::kComPort)->setText(QString::number(m_model->m_comPort));
    Edit(CPComport::kDataPort)->setText(QString::number(m_model->m_dataPort));
    Edit(CPComport::kScript)->setText(ComportPathText(m_model->m_scriptPath));
    auto* list = qobject_cast<QComboBox*>(Control(CPComport::kLanguage));
    std::vector<std::string> entries;
    // The lookup works on byte strings, so the entries are turned back into Latin-1, the same form
    // in which ReadFields stores the chosen language.
    for (int i = 0; i < list->count(); ++i) entries.push_back(list->itemText(i).toLatin1().toStdString());
    list->setCurrentIndex(FindProgramLanguage(entries, m_model->m_language));
}

// A refused number ends the reading at once, so one message appears at a time. By then the
// connection, and perhaps the COM port, has already reached the model, while the script path and
// language still hold their old values. Both ports are read whichever connection is chosen.
bool PrefComportPage::ReadFields()
{
    m_model->m_connection = Radio(CPComport::kSerial)->isChecked() ? 0 : 1;
    if (!ReadInteger(CPComport::kComPort, CPComport::kComPortLabel, CPComport::kComPortLow, CPComport::kComPortHigh,
                     m_model->m_comPort)) {
        return false;
    }
    if (!ReadInteger(CPComport::kDataPort, CPComport::kDataPortLabel, CPComport::kDataPortLow,
                     CPComport::kDataPortHigh, m_model->m_dataPort)) {
        return false;
    }
    m_model->m_scriptPath = Edit(CPComport::kScript)->text().toStdString();
    const auto* list = qobject_cast<QComboBox*>(Control(CPComport::kLanguage));
    // With no translation beside the program the language stays as it was.
    if (list->currentIndex() >= 0) m_model->m_language = list->currentText().toLatin1().toStdString();
    return true;
}

// Runs after the access levels have been set on the controls, so that the states chosen below have
// the last word.
void PrefComportPage::AfterAccessApplied()
{
    UpdateConnectionControls();
}

// The COM controls and the data port controls are opposites: with connection 0 the first three are
// open and the other two grey, with 1 the reverse.
void PrefComportPage::UpdateConnectionControls()
{
    const bool serial = m_model->m_connection == 0;
    for (int id : {CPComport::kComPortLabel, CPComport::kComPort, CPComport::kComSettings}) {
        Control(id)->setEnabled(serial);
    }
    for (int id : {CPComport::kDataPortLabel, CPComport::kDataPort}) Control(id)->setEnabled(!serial);
    // After the levels: the language list follows only the command line.
    Control(CPComport::kLanguage)->setEnabled(!m_model->m_languageFixed);
}

// The dialog's result is ignored because there is nothing in it to take over.
void PrefComportPage::OnComSettings()
{
    QDialog dialog(BoxParent());
    FillPortSettingsDialog(dialog);
    Messages().RunDialog(dialog);
}

// Reading the fields first saves numbers typed but not yet stored, which the closing WriteFields
// would otherwise overwrite with the model's old ones. An empty choice leaves the path as it was.
void PrefComportPage::OnBrowseScript()
{
    if (!ReadFields()) return;
    const QString chosen = Messages().ChooseOpenFile(BoxParent(), ComportPathText(m_model->m_scriptPath),
                                                     "Protocol (*.script)");
    if (chosen.isEmpty()) return;
    m_model->m_scriptPath = chosen.toStdString();
    WriteFields();
}

// With the program in "bin", the path "../script/Echo.script" leads to the folder "script" beside
// "bin". The model keeps the relative form; the resolved one serves file access and messages.
std::string PrefComportPage::ScriptFile() const
{
    return ResolveRelativePath(m_model->m_scriptPath, m_programFolder);
}

void PrefComportPage::OnEditScript()
{
    if (!ReadFields()) return;
    const std::string file = ScriptFile();
    const QString shownPath = ComportPathText(file);
    std::string text;
    if (!ReadScriptText(file, text)) {
        if (!Messages().AskYesNo(BoxParent(), QString("Error opening the file %1 !\nWould you like to create the "
                                                      "file ?")
                                                  .arg(shownPath))) {
            return;
        }
        // WriteScriptText returns 0 on success. After creating the file the method ends without
        // opening the editor or setting the edited flag, and the user presses Edit again.
        if (WriteScriptText(file, kDefaultProtocolScript) != 0) {
            Messages().ShowError(BoxParent(), QString("The file %1 could not be written.").arg(shownPath));
            return;
        }
        Messages().ShowInformation(
            BoxParent(),
            QString("The file %1 has been created.\nPlease apply 'Edit' again to edit the file.").arg(shownPath));
        return;
    }
    CDEditScript editor(BoxParent());
    editor.SetScriptText(QStringFromBytes(text));
    // Leaving the editor without accepting skips the write, so the file and the edited flag stay
    // untouched.
    if (!Messages().RunDialog(editor)) return;
    const QByteArray edited = editor.ScriptText().toLatin1();
    // The length is passed along so that a zero byte in the text would not cut the script short.
    if (WriteScriptText(file, std::string(edited.constData(), static_cast<size_t>(edited.size()))) != 0) {
        // The old script stays; the protocol need not start again.
        Messages().ShowError(BoxParent(), QString("The file %1 could not be written.\nThe script was not "
                                                  "changed.")
                                              .arg(shownPath));
        return;
    }
    m_model->m_scriptEdited = true;
}

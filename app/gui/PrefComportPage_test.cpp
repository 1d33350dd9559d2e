/*
 * Drives the page as a user would, with clicks and typed keys, against a temporary program folder
 * with real translation and script files. Message boxes, file choices and dialogs go to a
 * recording object, which keeps the texts for checking and supplies the answers. Its editDialog
 * callback acts while a dialog of the page is running, which is how the script editor and the port
 * settings are reached. Results are checked in the widgets, in the model through Values() and in
 * the script file.
 */
#include "app/gui/PrefComportPage.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/gui/CDEditScript.h"
#include "app/gui/testsupport/PreferenceTestMessages.h"
#include "app/gui/testsupport/TestApplication.h"
#include "app/gui/testsupport/UserInput.h"
#include "app/shell/AppShellRegistration.h"
#include "core/testsupport/TempFolder.h"

namespace {

// A program folder "bin" with two translations beside the program and the
// script folder beside it.
struct ComportPageFixture {
    // The settings are filled before the model is built from them. Connection type 1 in the
    // settings is expected to show as Serial, which the page's model calls 0, so the two
    // numberings differ. No script file is written here; tests that need one write it themselves.
    explicit ComportPageFixture(bool languageFixed = false)
    {
        TestApplication();
        RegisterAppShellLibrary();
        std::filesystem::create_directories(folder / "bin");
        std::filesystem::create_directories(folder / "script");
        WriteWholeFile(folder / "bin/Vorn Deutsch.qm", "x");
        WriteWholeFile(folder / "bin/Vorn Francais.qm", "x");
        settings.GetScript()->SetConnectionType(1);
        settings.GetScript()->SetConnectionPort(3);
        settings.GetFileLocations()->SetProtocolFile("../script/Echo.script");
        auto model = std::make_unique<CPComport>(settings);
        // Lower case on purpose: the list offers "Francais", and the page is expected to select it
        // all the same.
        model->m_language = "francais";
        model->m_languageFixed = languageFixed;
        page = std::make_unique<PrefComportPage>(std::move(model), folder / "bin", messages);
        // Showing the page is enough to fill its fields and language list; the tests make no
        // separate call for it.
        page->show();
    }
    std::string Script() const { return folder / "script/Echo.script"; }
    QComboBox* Languages() const { return qobject_cast<QComboBox*>(page->Control(CPComport::kLanguage)); }

    // Members are destroyed in reverse order, so the page goes before the messages it refers to,
    // and the folder goes last.
    TempFolder folder;
    VornSettings settings;
    RecordingPreferenceMessages messages;
    std::unique_ptr<PrefComportPage> page;
};

// The user selects the editor's whole text and types the script over it.
void TypeOverScript(CDEditScript& editor, const QString& text)
{
    // With the whole text selected, the first key typed replaces it. Line breaks and tabs are sent
    // as their own keys, so the test also shows that Tab writes a tab into the script.
    QTest::keyClick(editor.Editor(), Qt::Key_A, Qt::ControlModifier);
    for (const QChar c : text) {
        if (c == '\n') QTest::keyClick(editor.Editor(), Qt::Key_Return);
        else if (c == '\t') QTest::keyClick(editor.Editor(), Qt::Key_Tab);
        else QTest::keyClicks(editor.Editor(), QString(c));
    }
}

TEST(PrefComportPage, ShowsTheConnectionAndLanguages)
{
    ComportPageFixture f;
    EXPECT_TRUE(f.page->Radio(CPComport::kSerial)->isChecked());
    EXPECT_EQ(f.page->Edit(CPComport::kComPort)->text(), "3");
    // The fixture sets no data port, so 1024 is the value that comes without one.
    EXPECT_EQ(f.page->Edit(CPComport::kDataPort)->text(), "1024");
    EXPECT_TRUE(f.page->Control(CPComport::kComPort)->isEnabled());
    EXPECT_FALSE(f.page->Control(CPComport::kDataPort)->isEnabled());
    EXPECT_EQ(f.page->Edit(CPComport::kScript)->text(), "../script/Echo.script");
    ASSERT_EQ(f.Languages()->count(), 2);
    EXPECT_EQ(f.Languages()->itemText(0), "Deutsch");
    EXPECT_EQ(f.Languages()->currentText(), "Francais");
    EXPECT_TRUE(f.Languages()->isEnabled());

    ClickButton(*f.page->Radio(CPComport::kTcp));
    EXPECT_FALSE(f.page->Control(CPComport::kComPort)->isEnabled());
    EXPECT_TRUE(f.page->Control(CPComport::kDataPort)->isEnabled());
    // The data port can be typed into only now, after the click on TCP has opened it. ReadFields
    // below then carries the typed port and the chosen language into the model.
    TypeInto(*f.page->Edit(CPComport::kDataPort), "50000");
    ASSERT_TRUE(ChooseInList(*f.Languages(), "Deutsch"));
    ASSERT_TRUE(f.page->ReadFields());
    EXPECT_EQ(f.page->Values().m_connection, 1);
    EXPECT_EQ(f.page->Values().m_dataPort, 50000);
    EXPECT_EQ(f.page->Values().m_language, "Deutsch");
}

TEST(PrefComportPage, FixedLanguageGreysTheListWhateverItsLevel)
{
    ComportPageFixture f(true);
    EXPECT_FALSE(f.Languages()->isEnabled());
    // Showing the page a second time must not open the list again.
    f.page->hide();
    f.page->show();
    EXPECT_FALSE(f.Languages()->isEnabled());
}

// The refused texts are 9, just above the highest COM port 8; 2.5, which lies in range but is not
// whole; and 65536, one more than the highest data port.
TEST(PrefComportPage, RefusesPortsOutOfRange)
{
    ComportPageFixture f;
    struct Case {
        int field;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {CPComport::kComPort, "9", "Incorrect value entered for 'COM Port'\r\nEnter a value between 1 and 8."},
        {CPComport::kComPort, "2.5", "Incorrect value entered for 'COM Port'\r\nEnter a value between 1 and 8."},
        {CPComport::kDataPort, "65536",
         "Incorrect value entered for 'Data Port'\r\nEnter a value between 0 and 65535."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        f.messages.errors.clear();
        // Puts the model's good numbers back. Without this the 2.5 left in the COM port would be
        // refused first in the data port case, and the message would name the wrong field.
        f.page->WriteFields();
        // The field is open only with its kind of connection chosen.
        ClickButton(*f.page->Radio(c.field == CPComport::kDataPort ? CPComport::kTcp : CPComport::kSerial));
        TypeInto(*f.page->Edit(c.field), c.text);
        EXPECT_FALSE(f.page->OnKillActive());
        ASSERT_EQ(f.messages.errors.size(), 1u);
        EXPECT_EQ(f.messages.errors[0].toStdString(), c.message);
    }
    // The refused numbers have not reached the model: the port set by the fixture and the
    // untouched data port are still there.
    EXPECT_EQ(f.page->Values().m_comPort, 3);
    EXPECT_EQ(f.page->Values().m_dataPort, 1024);
}

TEST(PrefComportPage, EditsTheScriptAndStoresIt)
{
    ComportPageFixture f;
    WriteWholeFile(f.Script(), "initialize\r\nend\r\n");
    // The file's CR LF pairs arrive in the editor as single line feeds, and the line break at the
    // end is dropped. The callback does not press OK; the recording object lets the dialog count
    // as accepted, and the text is stored with bare line feeds.
    f.messages.editDialog = [](QDialog& dialog) {
        auto& editor = static_cast<CDEditScript&>(dialog);
        EXPECT_EQ(editor.ScriptText(), "initialize\nend");
        TypeOverScript(editor, "initialize\n\tbeep\nend");
        SaveScreenshot(editor, "script editor");
        editor.hide();
    };
    ClickButton(*qobject_cast<QPushButton*>(f.page->Control(CPComport::kEditScript)));
    EXPECT_EQ(ReadWholeFile(f.Script()), "initialize\n\tbeep\nend");
    EXPECT_TRUE(f.page->Values().m_scriptEdited);
    EXPECT_TRUE(f.messages.errors.empty());
}

// The script folder exists but the script does not, so reading fails while creating the file can
// succeed. No editor may open in this round, and a freshly created script does not count as
// edited.
TEST(PrefComportPage, OffersToCreateAMissingScript)
{
    ComportPageFixture f;
    f.messages.answerYes = true;
    ClickButton(*qobject_cast<QPushButton*>(f.page->Control(CPComport::kEditScript)));
    ASSERT_EQ(f.messages.questions.size(), 1u);
    EXPECT_EQ(f.messages.questions[0].toStdString(),
              "Error opening the file " + f.Script() + " !\nWould you like to create the file ?");
    EXPECT_EQ(ReadWholeFile(f.Script()), kDefaultProtocolScript);
    ASSERT_EQ(f.messages.informations.size(), 1u);
    EXPECT_EQ(f.messages.informations[0].toStdString(),
              "The file " + f.Script() + " has been created.\nPlease apply 'Edit' again to edit the file.");
    EXPECT_EQ(f.messages.dialogs, 0);
    EXPECT_FALSE(f.page->Values().m_scriptEdited);
}

// The script editor's OK on a script that could not be stored used to pass
// in silence, and the protocol restarted on the old script.
TEST(PrefComportPage, ReportsAScriptThatCannotBeStored)
{
    ComportPageFixture f;
    WriteWholeFile(f.Script(), "trigger\nend");
    const std::string scriptFolder = f.folder / "script";
    // The script has been read by the time this runs, so the failure falls on the write after the
    // editor and not on the offer to create a file.
    f.messages.editDialog = [&](QDialog& dialog) {
        TypeOverScript(static_cast<CDEditScript&>(dialog), "changed");
        // The folder goes while the editor is open.
        std::filesystem::remove_all(scriptFolder);
    };
    ClickButton(*qobject_cast<QPushButton*>(f.page->Control(CPComport::kEditScript)));
    ASSERT_EQ(f.messages.errors.size(), 1u);
    EXPECT_EQ(f.messages.errors[0].toStdString(),
              "The file " + f.Script() + " could not be written.\nThe script was not changed.");
    EXPECT_FALSE(f.page->Values().m_scriptEdited);
}

TEST(PrefComportPage, ShowsTheFixedSerialLineParameters)
{
    ComportPageFixture f;
    QStringList texts;
    f.messages.editDialog = [&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Port Settings");
        // The form layout makes a label for each row's caption, so five rows give ten texts. They
        // are sorted because the order of the child widgets is not what is being tested; "None"
        // appears twice, for parity and flow control.
        for (const QLabel* label : dialog.findChildren<QLabel*>()) texts.append(label->text());
        SaveScreenshot(dialog, "port settings");
        dialog.hide();
    };
    ClickButton(*qobject_cast<QPushButton*>(f.page->Control(CPComport::kComSettings)));
    EXPECT_EQ(f.messages.dialogs, 1);
    texts.sort();
    EXPECT_EQ(texts.join('|'), "1|8|9600|Bits per second:|Data bits:|Flow control:|None|None|Parity:|Stop bits:");
}

TEST(PrefComportPage, BrowseReplacesTheScriptPath)
{
    ComportPageFixture f;
    f.messages.chosenFile = "/opt/scripts/Other.script";
    ClickButton(*qobject_cast<QPushButton*>(f.page->Control(CPComport::kBrowseScript)));
    // The file choice starts from the path as the field shows it, and the chosen path then
    // replaces it in both the field and the model.
    EXPECT_EQ(f.messages.offeredFile, "../script/Echo.script");
    EXPECT_EQ(f.page->Edit(CPComport::kScript)->text(), "/opt/scripts/Other.script");
    EXPECT_EQ(f.page->Values().m_scriptPath, "/opt/scripts/Other.script");
}

}  // namespace

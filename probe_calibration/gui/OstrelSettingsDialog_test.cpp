/*
 * Two sets of tests for the language choice. The first builds the dialog straight from a list of
 * translation names and a language in force, then compares the combo box and Language() with a
 * table of cases. The second goes through the main window: translation files are laid in a
 * temporary folder, a timer is armed to answer the dialog, and a menu click opens it. The timer
 * has to be armed before the click, as the test expects the dialog to be gone when the click
 * returns. The entries seen on the way come back to the test for comparison.
 */
#include "probe_calibration/gui/OstrelSettingsDialog.h"

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/gui/testsupport/TestApplication.h"
#include "app/gui/testsupport/UserInput.h"
#include "core/testsupport/TempFolder.h"
#include "probe_calibration/ProbeCalibrationRegistration.h"
#include "probe_calibration/gui/OstrelMainDialog.h"

namespace {

// The comma expression runs the registration for its effect and yields true, so it happens during
// static initialisation, before main starts a test.
const bool kSettingsDialogTestRegistered = (RegisterProbeCalibrationLibrary(), true);

struct LanguageBoxCase {
    const char* name;
    std::vector<std::string> files;     // the languages of the translations beside the program
    const char* current;
    std::vector<std::string> entries;   // the combo box's, in order
    const char* selected;               // "" when none is
    // What Language() returns while nobody has touched the combo box.
    const char* chosenOnOk;
};

void PrintTo(const LanguageBoxCase& languageCase, std::ostream* out)
{
    *out << languageCase.name;
}

class OstrelSettingsLanguageBox : public testing::TestWithParam<LanguageBoxCase> {
protected:
    // Qt needs its application object before the first widget, and the fixture's constructor runs
    // before the test body builds the dialog.
    OstrelSettingsLanguageBox() { TestApplication(); }
};

TEST_P(OstrelSettingsLanguageBox, OffersTheTranslationsAndEnglish)
{
    const LanguageBoxCase& c = GetParam();
    OstrelSettingsDialog dialog(c.files, c.current);
    std::vector<std::string> entries;
    for (int i = 0; i < dialog.LanguageBox()->count(); ++i) entries.push_back(dialog.LanguageBox()->itemText(i).toStdString());
    EXPECT_EQ(entries, c.entries);
    // A combo box without a selection has an empty current text, which is how the "klingon" case
    // shows that nothing is selected.
    EXPECT_EQ(dialog.LanguageBox()->currentText().toStdString(), c.selected);
    EXPECT_EQ(dialog.Language(), c.chosenOnOk);
}

// Names are matched without regard to case and shown as the file spells them: "german" in force
// selects "German". The built-in "english" heads the list unless a file supplies it, so
// {"English", "German"} with "ENGLISH" in force gives two entries and not three.
INSTANTIATE_TEST_SUITE_P(
    Languages, OstrelSettingsLanguageBox,
    testing::Values(
        LanguageBoxCase{"SelectsTheLanguageInForce", {"German", "french"}, "german",
                        {"english", "German", "french"}, "German", "German"},
        LanguageBoxCase{"EnglishNeedsNoFile", {}, "english", {"english"}, "english", "english"},
        LanguageBoxCase{"EnglishFileListedOnce", {"English", "German"}, "ENGLISH", {"English", "German"}, "English",
                        "English"},
        // A language whose translation went away stays in force unless the user picks another.
        LanguageBoxCase{"UnknownLanguageKept", {"German"}, "klingon", {"english", "German"}, "", "klingon"}),
    [](const auto& info) { return std::string(info.param.name); });

// Settings > Language from the main window: OK takes the choice, Cancel
// keeps the language in force; the program writes it as it ends.
class OstrelLanguageChoice : public testing::Test {
protected:
    OstrelLanguageChoice()
    {
        TestApplication();
        // Only the names matter to this test, so the content is a dummy byte. The Dovan file
        // belongs to another prefix and must not turn up among the languages offered.
        for (const char* name : {"Ostrel German.qm", "Ostrel french.qm", "Dovan Dutch.qm"})
            std::ofstream(folder / name) << "x";
    }

    OstrelDialogOptions Options()
    {
        OstrelDialogOptions options;
        options.probePath = folder / "0042.probe";
        options.tipNumber = 3;
        // The process id keeps the channel names of test programs running side by side apart.
        options.channelBaseName = "OstrelLanguageTest_" + std::to_string(::getpid()) + "_";
        options.language = "english";
        options.programFolder = folder.Path();
        options.showMessage = [](const QString&) {};
        options.askYesNo = [](const QString&) { return false; };
        return options;
    }

    // The Settings dialog on screen; null until it shows.
    static OstrelSettingsDialog* ShownSettings()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* settings = qobject_cast<OstrelSettingsDialog*>(widget);
            if (settings != nullptr && settings->isVisible()) return settings;
        }
        return nullptr;
    }

    // Once the Settings dialog shows, picks the entry and presses OK or
    // Cancel; until then looks again.
    static void AnswerSettings(QObject* context, const QString& entry, bool ok, std::vector<std::string>& offered)
    {
        // The timer hangs on context, so it is dropped if that object goes first. offered is held
        // by reference and must outlive the answer.
        QTimer::singleShot(5, context, [context, entry, ok, &offered] {
            OstrelSettingsDialog* settings = ShownSettings();
            // Looking again starts a new single shot and returns, so repeated tries do not nest on
            // the stack.
            if (settings == nullptr) return AnswerSettings(context, entry, ok, offered);
            for (int i = 0; i < settings->LanguageBox()->count(); ++i)
                offered.push_back(settings->LanguageBox()->itemText(i).toStdString());
            EXPECT_TRUE(ChooseInList(*settings->LanguageBox(), entry)) << entry.toStdString();
            SaveScreenshot(*settings, "ostrel_settings_dialog");
            EXPECT_TRUE(ClickDialogButton(*settings, ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel));
        });
    }

    // Opens the Settings dialog with Settings > Language and answers it. The
    // entries it offered.
    static std::vector<std::string> Choose(OstrelMainDialog& window, const QString& entry, bool ok)
    {
        std::vector<std::string> offered;
        window.show();
        QAction* language = nullptr;
        for (QAction* title : window.menuBar()->actions()) {
            if (title->text() != "&Settings") continue;
            for (QAction* item : title->menu()->actions()) {
                if (item->text() == "&Language") language = item;
            }
        }
        EXPECT_NE(language, nullptr);
        if (language == nullptr) return offered;
        // Armed before the click, since the dialog must be answered while the click is still being
        // handled.
        AnswerSettings(&window, entry, ok, offered);
        EXPECT_TRUE(ClickMenuEntry(*window.menuBar(), *language));
        EXPECT_EQ(ShownSettings(), nullptr) << "the dialog was answered";
        return offered;
    }

    TempFolder folder;
};

TEST_F(OstrelLanguageChoice, OkTakesTheChoiceCancelKeepsTheLanguage)
{
    OstrelMainDialog window(Options());
    // Cancel comes first, so "english" afterwards proves the choice was dropped. The second call
    // then finds the same three entries and takes "french".
    EXPECT_EQ(Choose(window, "french", false), (std::vector<std::string>{"english", "German", "french"}));
    EXPECT_EQ(window.Language(), "english");
    EXPECT_EQ(Choose(window, "french", true), (std::vector<std::string>{"english", "German", "french"}));
    EXPECT_EQ(window.Language(), "french");
}

}  // namespace

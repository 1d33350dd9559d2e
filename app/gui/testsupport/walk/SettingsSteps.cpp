// The walk's steps on the settings sheet: opened and closed, closed with OK
// without a change (every settings file keeps its bytes), its Image Mode
// page shown before OK (image mode still measures), and the reference bar
// chosen on its Dovan page.

#include "app/gui/testsupport/walk/GuiWalk.h"

#include <map>
#include <sstream>
#include <system_error>
#include <utility>

#include <QApplication>
#include <QToolButton>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "app/gui/PreferencePageWidget.h"
#include "app/gui/VornMainWindow.h"
#include "app/gui/VornQtWindows.h"
#include "app/gui/VornSettingsSheet.h"
#include "app/gui/VornToolbarWindow.h"
#include "app/gui/testsupport/walk/WalkReport.h"
#include "app/shell/VornApp.h"
#include "settings/VornSettings.h"
#include "settings/ZAutoDovanSettings.h"

namespace vornwalk {

namespace {

// The Image Mode page's LED count of port 4.
constexpr int kImageModePort4 = 1245;

// The user clicks the page's entry in the sheet's tree, which shows it.
std::string ShowSettingsPage(VornSettingsSheet& sheet, const QString& page)
{
    QTreeWidget* tree = sheet.findChild<QTreeWidget*>();
    const QList<QTreeWidgetItem*> items = tree->findItems(page, Qt::MatchExactly | Qt::MatchRecursive);
    if (items.isEmpty()) return "the sheet has no " + page.toStdString() + " page";
    tree->scrollToItem(items.front());
    const QPoint onItem = tree->visualItemRect(items.front()).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, onItem);
    return {};
}

// Every file of the folder by its name, with its bytes.
std::map<std::string, std::string> FilesIn(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; it != end; it.increment(error)) {
        if (it->is_regular_file(error)) files[it->path().filename().string()] = ReadText(it->path());
    }
    return files;
}

// The files that differ, each with its first lines that differ (by line
// number); empty when every file kept its bytes.
std::string ChangedFiles(const std::map<std::string, std::string>& before,
                         const std::map<std::string, std::string>& after)
{
    std::map<std::string, std::pair<std::string, std::string>> both;
    for (const auto& [name, bytes] : before) both[name].first = bytes;
    for (const auto& [name, bytes] : after) both[name].second = bytes;
    std::string changed;
    for (const auto& [name, bytes] : both) {
        if (bytes.first == bytes.second && before.count(name) == after.count(name)) continue;
        changed += (changed.empty() ? "" : "; ") + name;
        if (before.count(name) == 0 || after.count(name) == 0) {
            changed += before.count(name) == 0 ? " appeared" : " went away";
            continue;
        }
        std::istringstream was(bytes.first);
        std::istringstream is(bytes.second);
        constexpr int kLinesShown = 3;
        int shown = 0;
        std::string wasLine;
        std::string isLine;
        for (int line = 1; shown < kLinesShown; ++line) {
            const bool wasMore = static_cast<bool>(std::getline(was, wasLine));
            const bool isMore = static_cast<bool>(std::getline(is, isLine));
            if (!wasMore && !isMore) break;
            if (wasMore && isMore && wasLine == isLine) continue;
            changed += std::string(shown++ == 0 ? ":" : ",") + " line " + std::to_string(line) + " \"" +
                       (wasMore ? wasLine : "") + "\" became \"" + (isMore ? isLine : "") + "\"";
        }
    }
    return changed;
}

}  // namespace

std::string GuiWalk::UseSettingsSheet(QDialogButtonBox::StandardButton closeWith,
                                      const std::function<std::string(VornSettingsSheet&)>& act)
{
    // The sheet runs its own loop: a watch inside that loop finds it, lets
    // act do what the user does there and closes it as the user does.
    std::string why;
    bool seen = false;
    bool closed = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* sheet = qobject_cast<VornSettingsSheet*>(window);
            if (sheet == nullptr || !sheet->isVisible() || seen) continue;
            seen = true;
            watch.stop();
            why = act(*sheet);
            QDialogButtonBox* buttons = sheet->findChild<QDialogButtonBox*>();
            QTest::mouseClick(buttons->button(why.empty() ? closeWith : QDialogButtonBox::Cancel), Qt::LeftButton);
            closed = true;
        }
    });
    watch.start(100);
    if (std::string click = ClickToolbar(1121); !click.empty()) return click;
    // The sheet's close has run once the wait sees it: the sheet's own loop
    // runs inside the wait's.
    if (!WaitFor([&] { return closed; })) return seen ? "the sheet stays open" : "no settings sheet";
    return why;
}

std::string GuiWalk::SettingsSheet()
{
    const std::string why = UseSettingsSheet(QDialogButtonBox::Cancel, [this](VornSettingsSheet& sheet) {
        Screenshot(sheet, "settings sheet");
        // The band stays behind the sheet.
        if (m_windows.MainWindow()->OnCursor(QPoint(10, 0)).bringToForeground) {
            Note("the band asked to come to the front over the settings sheet");
        }
        return std::string();
    });
    if (!why.empty()) return why;
    return WaitForState(kStateIdle);
}

// The user opens the settings sheet and closes it with OK without changing
// anything: every file of the settings folder keeps its bytes (the pages
// the user did not show store back what they read). A measurement that ran
// when the sheet opened (the one Vorn starts by itself after its start)
// goes on after the OK, through the moment of Idle of its refresh; the user
// then stops it, for the next step. Vorn idle stays idle. measuring tells
// which of the two the step before left.
std::string GuiWalk::SettingsOkKeepsEveryFile(bool measuring)
{
    const fs::path folder = m_root / "settings";
    const std::map<std::string, std::string> before = FilesIn(folder);
    if (before.empty()) return "no settings files in " + folder.string();
    const std::string why = UseSettingsSheet(QDialogButtonBox::Ok, [](VornSettingsSheet&) { return std::string(); });
    if (!why.empty()) return why;
    // The OK has stored and saved by now.
    const std::string changed = ChangedFiles(before, FilesIn(folder));
    if (measuring) {
        if (std::string stop = StopMeasuring(); !stop.empty()) return "after the sheet's OK: " + stop;
        if (!WaitFor([&] { return m_toolbar->Button(1110)->toolTip() == "Start measuring"; })) {
            return "the stop button does not turn into the start button";
        }
    } else if (std::string idle = WaitForState(kStateIdle); !idle.empty()) {
        return "after the sheet's OK: " + idle;
    }
    if (!changed.empty()) return "the sheet's OK changed " + changed;
    return {};
}

// The user shows the settings sheet's Image Mode page, which shows the
// installation's four image-mode LEDs on port 4, and closes the sheet with
// OK; image mode then measures them as before.
std::string GuiWalk::ImageModeAfterSettingsOk()
{
    const std::string why = UseSettingsSheet(QDialogButtonBox::Ok, [this](VornSettingsSheet& sheet) {
        if (std::string shown = ShowSettingsPage(sheet, "Image Mode"); !shown.empty()) return shown;
        QLineEdit* port4 = sheet.CurrentPage() != nullptr ? sheet.CurrentPage()->Edit(kImageModePort4) : nullptr;
        if (port4 == nullptr) return std::string("the Image Mode page does not show");
        QTest::qWait(300);   // let it draw before the picture; no check depends on it
        Screenshot(sheet, "settings sheet Image Mode page");
        if (port4->text() != "4") {
            return "the Image Mode page shows \"" + port4->text().toStdString() + "\" LEDs on port 4, not 4";
        }
        return std::string();
    });
    if (!why.empty()) return why;
    if (std::string idle = WaitForState(kStateIdle); !idle.empty()) return "after the sheet's OK: " + idle;
    return ImageMode();
}

// The user chooses the bar on the settings sheet's Dovan page: its tree
// entry, the radio button ("Dovan LED bar serial number:" for the
// automatic reference procedure, "standard Dovan bar nominal length:"
// for Dovan's own check), OK; the settings then hold the choice.
std::string GuiWalk::ChooseBar(bool ledBar)
{
    const QString choice = ledBar ? "Dovan LED bar serial number:" : "standard Dovan bar nominal length:";
    const std::string shot = ledBar ? "settings sheet Dovan page" : "settings sheet Dovan page standard bar";
    const std::string why = UseSettingsSheet(QDialogButtonBox::Ok, [&](VornSettingsSheet& sheet) {
        if (std::string shown = ShowSettingsPage(sheet, "Dovan"); !shown.empty()) return shown;
        QRadioButton* bar = nullptr;
        for (QRadioButton* radio : sheet.findChildren<QRadioButton*>()) {
            if (radio->text() == choice) bar = radio;
        }
        if (bar == nullptr || !bar->isVisible()) return "no choice \"" + choice.toStdString() + "\" on the Dovan page";
        QTest::mouseClick(bar, Qt::LeftButton);
        QTest::qWait(300);   // let it draw before the picture; no check depends on it
        Screenshot(sheet, shot);
        return std::string();
    });
    if (!why.empty()) return why;
    if (!WaitFor([&] { return m_app.GetSettings().GetAutoDovanBar()->GetAutoZoltSelected() == ledBar; })) {
        return std::string(ledBar ? "the LED bar" : "the standard bar") + " is not chosen after the sheet's OK";
    }
    return WaitForState(kStateIdle);
}

}  // namespace vornwalk

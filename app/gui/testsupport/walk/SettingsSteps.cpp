// The walk's steps on the settings sheet: opened and closed, and the
// reference bar chosen on its Dovan page.

#include "app/gui/testsupport/walk/GuiWalk.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "app/gui/VornMainWindow.h"
#include "app/gui/VornQtWindows.h"
#include "app/gui/VornSettingsSheet.h"
#include "app/shell/VornApp.h"
#include "settings/VornSettings.h"
#include "settings/ZAutoDovanSettings.h"

namespace vornwalk {

std::string GuiWalk::SettingsSheet()
{
    // The sheet runs its own loop: a watch inside that loop looks at it
    // and closes it as the user does, with Cancel.
    bool seen = false;
    bool closed = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* sheet = qobject_cast<VornSettingsSheet*>(window);
            if (sheet == nullptr || !sheet->isVisible() || seen) continue;
            seen = true;
            Screenshot(*sheet, "settings sheet");
            // The band stays behind the sheet.
            if (m_windows.MainWindow()->OnCursor(QPoint(10, 0)).bringToForeground) {
                Note("the band asked to come to the front over the settings sheet");
            }
            QPushButton* cancel = sheet->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel);
            QTest::mouseClick(cancel, Qt::LeftButton);
            closed = true;
            watch.stop();
        }
    });
    watch.start(100);
    if (std::string why = ClickToolbar(1121); !why.empty()) return why;
    if (!WaitFor([&] { return closed; })) return seen ? "the sheet stays open" : "no settings sheet";
    return WaitForState(kStateIdle);
}

// The user chooses the bar on the settings sheet's Dovan page: its tree
// entry, the radio button ("Dovan LED bar serial number:" for the
// automatic reference procedure, "standard Dovan bar nominal length:"
// for Dovan's own check), OK; the settings then hold the choice.
std::string GuiWalk::ChooseBar(bool ledBar)
{
    const QString choice = ledBar ? "Dovan LED bar serial number:" : "standard Dovan bar nominal length:";
    const std::string shot = ledBar ? "settings sheet Dovan page" : "settings sheet Dovan page standard bar";
    std::string why;
    bool closed = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* sheet = qobject_cast<VornSettingsSheet*>(window);
            if (sheet == nullptr || !sheet->isVisible() || closed) continue;
            watch.stop();
            closed = true;
            QTreeWidget* tree = sheet->findChild<QTreeWidget*>();
            const QList<QTreeWidgetItem*> items = tree->findItems("Dovan", Qt::MatchExactly | Qt::MatchRecursive);
            if (items.isEmpty()) {
                why = "the sheet has no Dovan page";
            } else {
                tree->scrollToItem(items.front());
                const QPoint onItem = tree->visualItemRect(items.front()).center();
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, onItem);
                QRadioButton* bar = nullptr;
                for (QRadioButton* radio : sheet->findChildren<QRadioButton*>()) {
                    if (radio->text() == choice) bar = radio;
                }
                if (bar == nullptr || !bar->isVisible()) {
                    why = "no choice \"" + choice.toStdString() + "\" on the Dovan page";
                } else {
                    QTest::mouseClick(bar, Qt::LeftButton);
                    QTest::qWait(300);   // let it draw before the picture; no check depends on it
                    Screenshot(*sheet, shot);
                }
            }
            QDialogButtonBox* buttons = sheet->findChild<QDialogButtonBox*>();
            QTest::mouseClick(buttons->button(why.empty() ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                              Qt::LeftButton);
        }
    });
    watch.start(100);
    if (std::string click = ClickToolbar(1121); !click.empty()) return click;
    if (!WaitFor([&] { return closed; })) return "no settings sheet";
    if (!why.empty()) return why;
    if (!WaitFor([&] { return m_app.GetSettings().GetAutoDovanBar()->GetAutoZoltSelected() == ledBar; })) {
        return std::string(ledBar ? "the LED bar" : "the standard bar") + " is not chosen after the sheet's OK";
    }
    return WaitForState(kStateIdle);
}

}  // namespace vornwalk

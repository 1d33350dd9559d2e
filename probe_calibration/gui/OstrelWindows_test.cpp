// Each of Ostrel's windows as the user sees it: texts whole, every command
// in its menu with its status text, the whole button bar on screen, the
// monitor's numbers, the small dialogs' answers.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "core/ZVersionInfo.h"
#include "math/Frame.h"
#include "platform/KeyStore.h"
#include "probe_calibration/OstrelButtonBarLayout.h"
#include "probe_calibration/gui/OstrelAboutDialog.h"
#include "probe_calibration/gui/OstrelButtonBarDialog.h"
#include "probe_calibration/gui/OstrelGrid.h"
#include "probe_calibration/gui/OstrelMainDialog.h"
#include "probe_calibration/gui/OstrelMonitor.h"
#include "probe_calibration/gui/OstrelSettingsDialog.h"
#include "probe_calibration/gui/OstrelTipDiameterDialog.h"
#include "probe_calibration/gui/testsupport/OstrelWindowTest.h"
#include "app/gui/testsupport/TextFit.h"
#include "app/gui/testsupport/UserInput.h"

namespace {

// View > Monitor, chosen with clicks on the menu bar and the menu.
bool ChooseMonitor(OstrelMainDialog& dialog)
{
    // Titles are compared with their mnemonic marks, as the actions carry them. False means the
    // entry was not found, or that the click on it failed.
    for (QAction* title : dialog.menuBar()->actions()) {
        if (title->menu() == nullptr || title->text() != "&View") continue;
        for (QAction* item : title->menu()->actions()) {
            if (item->text() == "&Monitor") return ClickMenuEntry(*dialog.menuBar(), *item);
        }
    }
    return false;
}

// Adds the check for cut texts to the shared window fixture; the button bar tests build on it too.
class OstrelWindowsTest : public OstrelWindowTest {
protected:
    // Shows the window, keeps its picture when asked to, and expects every
    // text of it whole.
    static void ExpectWhole(QWidget& window, const std::string& name)
    {
        // The window has to be shown and its events run before the check, because layouts give the
        // labels their final sizes only then.
        window.show();
        QApplication::processEvents();
        SaveScreenshot(window, name);
        const std::vector<std::string> cut = CutTexts(window);
        EXPECT_TRUE(cut.empty()) << name << ":\n" << JoinCutTexts(cut);
    }
};

TEST_F(OstrelWindowsTest, EveryWindowShowsItsTextsWhole)
{
    OstrelMainDialog dialog(Options());
    ASSERT_TRUE(dialog.Initialise());
    // The command and the published numbers come before the timer pass, so the picture is of a
    // window at work and not of an empty one.
    PressCommand(dialog, CalibrationCommand::Origin);
    Publish(dialog, 12, 0.0081, 22.0, 30.0);
    dialog.TimerPass();
    ExpectWhole(dialog, "ostrel_main_window");
    // The menus as they open, the submenu included.
    for (QAction* entry : dialog.menuBar()->actions()) {
        QMenu* menu = entry->menu();
        // popup() returns at once, where exec() would wait for the user, so the test can go on
        // while the menu is open.
        menu->popup(dialog.mapToGlobal(dialog.menuBar()->actionGeometry(entry).bottomLeft()));
        QApplication::processEvents();
        // The mark is removed and the title put in lower case for the picture's name: "&Probe"
        // gives ostrel_menu_probe.
        SaveScreenshot(*menu, "ostrel_menu_" + menu->title().remove('&').toLower().toStdString());
        for (QAction* inner : menu->actions()) {
            if (inner->menu() == nullptr) continue;
            // A submenu is placed by its entry's rectangle, which is in the coordinates of the
            // menu above it; that menu must stay open until the submenu is hidden.
            inner->menu()->popup(menu->mapToGlobal(menu->actionGeometry(inner).topRight()));
            QApplication::processEvents();
            SaveScreenshot(*inner->menu(), "ostrel_menu_" + inner->menu()->title().remove('&').toLower().toStdString());
            inner->menu()->hide();
        }
        menu->hide();
    }

    // The same menu entry shows and hides the monitor: this first choice opens it, and the one at
    // the end of the test closes it.
    ASSERT_TRUE(ChooseMonitor(dialog));
    ASSERT_TRUE(dialog.Monitor()->isVisible());
    Frame pose;
    // Column 3 of the frame holds the position in mm, column 2 the direction the monitor shows.
    pose(0, 3) = -1234.5;
    pose(1, 3) = 20.25;
    pose(2, 3) = 1800.125;
    dialog.Monitor()->Update(pose, 0.0421);
    ExpectWhole(*dialog.Monitor(), "ostrel_monitor");

    // The two bytes are the UTF-8 form of the c with cedilla. The literal is split after them
    // because a hex escape takes every hex digit that follows, and the "a" of "ais" is one.
    OstrelSettingsDialog settings({"deutsch", "english", "fran\xC3\xA7" "ais"}, "english", &dialog);
    ExpectWhole(settings, "ostrel_settings_dialog");
    OstrelTipDiameterDialog tip(10.0f, &dialog);
    ExpectWhole(tip, "ostrel_tip_diameter_dialog");
    ZVersionInfo version;
    OstrelAboutDialog about(version, &dialog);
    ExpectWhole(about, "ostrel_about_dialog");
    const std::unique_ptr<OstrelButtonBarDialog> customise = dialog.MakeButtonBarDialog();
    ExpectWhole(*customise, "ostrel_button_bar_dialog");
    // Escape closes the dialog before the main window's menu is clicked again.
    QTest::keyClick(customise.get(), Qt::Key_Escape);
    EXPECT_TRUE(ChooseMonitor(dialog));
    EXPECT_FALSE(dialog.Monitor()->isVisible());
}

TEST_F(OstrelWindowsTest, MainWindowWithoutGaugeNumbersShowsItsTextsWhole)
{
    OstrelDialogOptions options = Options();
    // Zero leaves the numbers off the gauges, which the empty GaugeText(0) at the end confirms.
    options.settings.ledCriteriaShowNumbers = 0;
    OstrelMainDialog dialog(options);
    ASSERT_TRUE(dialog.Initialise());
    PressCommand(dialog, CalibrationCommand::Origin);
    Publish(dialog, 123, 0.0081, 22.0, 30.0);   // three digits
    dialog.TimerPass();
    ExpectWhole(dialog, "ostrel_main_window_without_numbers");
    EXPECT_EQ(dialog.GaugeText(0), "");
}

// Every button of the bar stands on it, none in its overflow menu, whatever
// the user put on it.
struct ButtonBarCase {
    const char* name;
    // Command ids from left to right; 0 stands for a separator.
    std::vector<uint32_t> items;
};
void PrintTo(const ButtonBarCase& c, std::ostream* out)
{
    *out << c.name;
}
// The base class is a fixture already, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second testing::Test.
class OstrelButtonBarTest : public OstrelWindowsTest, public testing::WithParamInterface<ButtonBarCase> {};

TEST_P(OstrelButtonBarTest, ShowsEveryButton)
{
    OstrelDialogOptions options = Options();
    // The layout goes in encoded, the form in which the options carry it, so the test covers its
    // decoding as well.
    options.toolbarLayout = OstrelButtonBarLayout(GetParam().items).Encode();
    OstrelMainDialog dialog(options);
    dialog.show();
    QApplication::processEvents();
    QToolBar* bar = dialog.ButtonBar();
    // Separators are actions too and count here. The longest case has 8 commands and 10 zeros, so
    // 18 actions are expected, the three at the end included.
    ASSERT_EQ(static_cast<size_t>(bar->actions().size()), GetParam().items.size());
    for (QAction* action : bar->actions()) {
        QWidget* button = bar->widgetForAction(action);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible()) << action->toolTip().toStdString();
        // A child's geometry is in its parent's coordinates, so it is held against the bar's own
        // rect(), which starts at 0, 0.
        EXPECT_TRUE(bar->rect().contains(button->geometry())) << action->toolTip().toStdString();
    }
    // Qt gives its overflow button this object name. It may exist while all the buttons fit, so
    // its visibility is what counts and not its absence.
    for (const QToolButton* extension : bar->findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
        EXPECT_FALSE(extension->isVisible());
    EXPECT_LE(bar->geometry().right(), dialog.width());
}

// The cases run from the seeded six buttons through all eight commands to the widest bar, the
// eight with separators between and after them.
INSTANTIATE_TEST_SUITE_P(
    Layouts, OstrelButtonBarTest,
    testing::Values(ButtonBarCase{"Seeded", {1067, 1064, 1066, 1075, 1070, 32802}},
                    ButtonBarCase{"AllEight", {1067, 1068, 1069, 1070, 1075, 1066, 1064, 32802}},
                    ButtonBarCase{"AllEightWithSeparators",
                                  {1067, 0, 1068, 0, 1069, 0, 1070, 0, 1075, 0, 1066, 0, 1064, 0, 32802, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each command in its menu, with the text the user reads about it.
struct MenuEntry {
    std::string path;   // the menus above it, mnemonic marks kept
    std::string text;
    std::string statusText;
    // Compares all three strings, so a wrong status text fails the test as surely as a wrong name.
    bool operator==(const MenuEntry&) const = default;
};
void PrintTo(const MenuEntry& entry, std::ostream* out)
{
    *out << entry.path << " > " << entry.text << " \"" << entry.statusText << "\"";
}

void CollectMenuEntries(QMenu& menu, const std::string& path, std::vector<MenuEntry>& entries)
{
    // Walks the menu depth first. A submenu adds no entry of its own but lengthens the path of
    // those inside it: "&Direction" under "&Calibration" gives "&Calibration > &Direction".
    for (QAction* action : menu.actions()) {
        if (action->isSeparator()) continue;
        if (action->menu() != nullptr) {
            CollectMenuEntries(*action->menu(), path + " > " + action->text().toStdString(), entries);
            continue;
        }
        entries.push_back({path, action->text().toStdString(), action->statusTip().toStdString()});
    }
}

TEST_F(OstrelWindowsTest, MenuNamesEveryCommandWithItsStatusText)
{
    OstrelMainDialog dialog(Options());
    std::vector<MenuEntry> entries;
    for (QAction* menu : dialog.menuBar()->actions())
        CollectMenuEntries(*menu->menu(), menu->text().toStdString(), entries);
    // The ending that the three direction commands share: "Align the X" followed by it makes the
    // first of them.
    const std::string align = "-direction of the probe by taking at least two points along the direction";
    const std::vector<MenuEntry> expected = {
        {"&Probe", "&Save", "Save the current probe"},
        {"&Probe", "&Import", "Load the current tip from the tipdatabase."},
        {"&Probe", "E&xit", "Terminates the program"},
        {"&Calibration", "&Origin", "Calibrates the tooltip of the probe"},
        {"&Calibration > &Direction", "&X-direction", "Align the X" + align},
        {"&Calibration > &Direction", "&Y-direction", "Align the Y" + align},
        {"&Calibration > &Direction", "&Z-direction", "Align the Z" + align},
        {"&Settings", "&Toolbar", "Customize the toolbar"},
        {"&Settings", "&Language", ""},
        {"&View", "&Monitor", "Displays the coordinates and the direction"},
        {"&Help", "&About", ""}};
    // The vectors are compared whole, so an extra command, a lost one or a changed order fails
    // too.
    EXPECT_EQ(entries, expected);
}

TEST_F(OstrelWindowsTest, MonitorShowsPoseBesideTheWindow)
{
    OstrelMainDialog dialog(Options());
    dialog.show();
    QApplication::processEvents();
    OstrelMonitor& monitor = *dialog.Monitor();
    // Rows 0 to 2 are the position, 3 to 5 the direction and 6 the residue; the values below
    // follow the same order.
    const char* labels[OstrelMonitor::kRows] = {"X\t[mm]:", "Y\t[mm]:", "Z\t[mm]:", "Dir X\t         :",
                                               "Dir Y\t         :", "Dir Z\t         :", "Residu\t[mm]:"};
    for (int row = 0; row < OstrelMonitor::kRows; ++row) EXPECT_EQ(monitor.Label(row).toStdString(), labels[row]);
    Frame pose;
    pose(0, 3) = 12.5;
    pose(1, 3) = -3.25;
    pose(2, 3) = 1500.0;
    pose(0, 2) = 0.6;
    pose(1, 2) = 0.0;
    pose(2, 2) = -0.8;
    monitor.Update(pose, 0.0123);   // hidden: nothing changes
    // Values are padded to nine characters with three decimals, so zero has four spaces before it.
    EXPECT_EQ(monitor.Value(0).toStdString(), "    0.000");
    monitor.Toggle();
    QApplication::processEvents();
    // QRect::right() is the last pixel inside: a frame at x 100 and 400 wide ends at 499, and the
    // monitor starts at 500, touching it without overlap.
    EXPECT_EQ(monitor.pos(), QPoint(dialog.frameGeometry().right() + 1, dialog.frameGeometry().top()));
    monitor.Update(pose, 0.0123);
    // The third decimal is rounded: the residue 0.0123 reads 0.012.
    const char* values[OstrelMonitor::kRows] = {"   12.500", "   -3.250", " 1500.000", "    0.600",
                                               "    0.000", "   -0.800", "    0.012"};
    for (int row = 0; row < OstrelMonitor::kRows; ++row) EXPECT_EQ(monitor.Value(row).toStdString(), values[row]);
    monitor.Toggle();
    EXPECT_FALSE(monitor.isVisible());
}

// The room the monitor's texts need at a pixel size, labels and values
// sharing the width half and half: twice the widest of them (a label with its
// tab expanded, or the widest value), the spacing between and the margins.
int OstrelMonitorWidthFor(const OstrelMonitor& monitor, int pixels)
{
    // Takes the font of one label as that of them all and changes only its pixel size, so family
    // and weight stay as on screen.
    QFont font = monitor.findChild<QLabel*>()->font();
    font.setPixelSize(pixels);
    const QFontMetrics metrics(font);
    int widest = 0;
    // Stands for the widest value, a sign with five digits before the point and three after it.
    QStringList texts = {QStringLiteral("-00000.000")};
    for (int row = 0; row < OstrelMonitor::kRows; ++row) texts.append(monitor.Label(row));
    for (const QString& text : texts)
        widest = std::max(widest, metrics.boundingRect(QRect(0, 0, 100000, 1000), Qt::TextExpandTabs, text).width());
    const auto* grid = qobject_cast<QGridLayout*>(monitor.layout());
    const QMargins margins = grid->contentsMargins();
    // With a widest text of 120, a spacing of 6 and margins of 9 each side this gives 2 * 120 + 6
    // + 18 = 264.
    return 2 * widest + grid->horizontalSpacing() + margins.left() + margins.right();
}

TEST_F(OstrelWindowsTest, MonitorTextsGrowWithItsHeightAlone)
{
    OstrelMainDialog dialog(Options());
    OstrelMonitor& monitor = *dialog.Monitor();
    monitor.Toggle();
    QApplication::processEvents();
    // The size of the texts at the first height, from which the growth below is reckoned.
    EXPECT_EQ(monitor.TextPixelSize(), 21);
    // Twice as high, and as wide as the texts need at 21 + (2h - h) * 50 / 2h
    // pixels: they take that size.
    const QSize first = monitor.size();
    // At double height the growth is h * 50 / 2h = 25, and 21 + 25 = 46. The width is measured for
    // 46 pixels, since a narrower window would hold the texts below that size.
    monitor.resize(OstrelMonitorWidthFor(monitor, 46), first.height() * 2);
    QApplication::processEvents();
    EXPECT_EQ(monitor.TextPixelSize(), 46);
    ExpectWhole(monitor, "ostrel_monitor_twice_as_high_widened");
    // As high, and back to the first width: the width stays the one the user
    // gave it, however high the window.
    monitor.resize(first.width(), first.height() * 2);
    QApplication::processEvents();
    EXPECT_EQ(monitor.size(), QSize(first.width(), first.height() * 2));
    // The height alone would allow 46 again, so a smaller size shows that the width is the limit
    // here.
    EXPECT_LT(monitor.TextPixelSize(), 46);
    monitor.Toggle();
}

// A taller monitor of the width it had shows every value whole, its sign and
// leading digits included, and every label with its unit: its texts grow
// only as far as the width lets them.
TEST_F(OstrelWindowsTest, TallerMonitorShowsEveryValueWhole)
{
    struct Taller {
        const char* name;
        int quarters;   // the height in quarters of the first
    };
    for (const Taller taller : {Taller{"OneAndAQuarter", 5}, Taller{"OneAndAHalf", 6}, Taller{"Twice", 8}}) {
        SCOPED_TRACE(taller.name);
        OstrelMainDialog dialog(Options());
        OstrelMonitor& monitor = *dialog.Monitor();
        monitor.Toggle();
        QApplication::processEvents();
        const QSize first = monitor.size();
        // Multiplied before dividing, to keep the quarters in whole numbers: a height of 202 with
        // 5 quarters gives 1010 / 4 = 252. The size check further down repeats the expression, so
        // both round alike.
        monitor.resize(first.width(), first.height() * taller.quarters / 4);
        QApplication::processEvents();
        Frame pose;
        // Ten characters with its sign, one more than the usual padding, so this value puts the
        // width to the test.
        pose(0, 3) = -12345.678;
        pose(1, 3) = 20.25;
        pose(2, 3) = -2868.5;
        pose(0, 2) = -0.72;
        pose(1, 2) = 0.0;
        pose(2, 2) = -0.69;
        monitor.Update(pose, 0.0421);
        const char* values[OstrelMonitor::kRows] = {"-12345.678", "   20.250", "-2868.500", "   -0.720",
                                                   "    0.000", "   -0.690", "    0.042"};
        for (int row = 0; row < OstrelMonitor::kRows; ++row) EXPECT_EQ(monitor.Value(row).toStdString(), values[row]);
        EXPECT_EQ(monitor.size(), QSize(first.width(), first.height() * taller.quarters / 4));
        // Extra height must not make the texts smaller than they were at first.
        EXPECT_GE(monitor.TextPixelSize(), 21);
        ExpectWhole(monitor, std::string("ostrel_monitor_taller_") + taller.name);
        monitor.Toggle();
    }
}

// A click on the window's push button of that text; the test fails
// without it.
void ClickButtonNamed(QWidget& window, const QString& text)
{
    // Takes the first button whose text matches, mnemonic mark included. A missing one is a
    // non-fatal failure, so the test runs on after it.
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->text() == text) return ClickButton(*button);
    }
    ADD_FAILURE() << "no button " << text.toStdString();
}

// A click on the list's entry.
void ClickListItem(QListWidget& list, QListWidgetItem& item)
{
    // Scrolled into view first, because the item's rectangle is in viewport coordinates and may
    // lie outside while the entry is hidden. The click goes to the viewport, the widget that
    // receives an item view's mouse events.
    list.scrollToItem(&item);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(&item).center());
}

TEST_F(OstrelWindowsTest, TipDiameterDialogTakesOnlyHundredMillimetresOrLess)
{
    std::vector<std::string> shown;
    // The messages are collected in place of the default box, which would wait for a user to close
    // it.
    OstrelTipDiameterDialog tip(10.0f, nullptr, [&shown](const QString& text) { shown.push_back(text.toStdString()); });
    EXPECT_EQ(tip.windowTitle(), "Edit tip diameter");
    EXPECT_EQ(tip.Edit()->text(), "10");
    tip.show();
    TypeInto(*tip.Edit(), "120");
    EXPECT_TRUE(ClickDialogButton(tip, QDialogButtonBox::Ok));
    EXPECT_TRUE(tip.isVisible());
    // OK was clicked, but accept() returned early, so the result is still the one of a dialog
    // nobody accepted.
    EXPECT_EQ(tip.result(), QDialog::Rejected);
    EXPECT_EQ(shown, std::vector<std::string>{"Please enter a number between 0 and 100."});
    EXPECT_EQ(tip.Diameter(), 10.0f);
    TypeInto(*tip.Edit(), "6.5");
    EXPECT_TRUE(ClickDialogButton(tip, QDialogButtonBox::Ok));
    EXPECT_FALSE(tip.isVisible());
    EXPECT_EQ(tip.result(), QDialog::Accepted);
    // 6.5 has an exact binary form, so comparing for equality holds.
    EXPECT_EQ(tip.Diameter(), 6.5f);
}

TEST_F(OstrelWindowsTest, CustomisedBarChangesAtOnceIsSavedAndResets)
{
    KeyStore store(folder / "keys.xml");
    // The layout has to be in the store before the window is made, since the counts below start
    // from the six seeded buttons.
    ASSERT_EQ(EnsureToolbarLayout(store), 0);
    OstrelMainDialog dialog(Options());
    std::unique_ptr<OstrelButtonBarDialog> customise = dialog.MakeButtonBarDialog();
    customise->show();
    // X-direction before Origin.
    QListWidget* available = customise->AvailableList();
    const QList<QListWidgetItem*> x = available->findItems("X-direction", Qt::MatchExactly);
    ASSERT_EQ(x.size(), 1);
    ClickListItem(*available, *x[0]);
    // The entry selected in the current list marks the place: Add puts the new button before it,
    // so 1068 lands ahead of 1067.
    ClickListItem(*customise->CurrentList(), *customise->CurrentList()->item(0));
    ClickButtonNamed(*customise, "&Add ->");
    // Six seeded buttons and the new one. The bar already has it while the dialog is still open,
    // before Close.
    ASSERT_EQ(dialog.ButtonBar()->actions().size(), 7);
    EXPECT_EQ(dialog.ButtonBar()->actions()[0], dialog.CommandAction(CalibrationCommand::XDirection));
    ClickButtonNamed(*customise, "&Close");
    EXPECT_EQ(customise->result(), QDialog::Accepted);
    KeyStore::Value saved;
    // Read back after Close, to show that the changed order reached the store and not just the
    // bar.
    ASSERT_EQ(store.GetValue(kOstrelKey, kToolbarValue, saved), 0);
    EXPECT_EQ(OstrelButtonBarLayout(saved.data).Items(),
              (std::vector<uint32_t>{1068, 1067, 1064, 1066, 1075, 1070, 32802}));

    // A new dialog starts from the seven buttons saved just now; the assignment destroys the first
    // one.
    customise = dialog.MakeButtonBarDialog();
    customise->show();
    ClickListItem(*customise->CurrentList(), *customise->CurrentList()->item(0));
    ClickButtonNamed(*customise, "<- &Remove");
    // Pressed again without a new selection: the count of 5 below needs the first Remove to leave
    // another entry selected.
    ClickButtonNamed(*customise, "<- &Remove");
    EXPECT_EQ(dialog.ButtonBar()->actions().size(), 5);
    ClickButtonNamed(*customise, "R&eset");
    // Reset returns to the layout this dialog was opened with, seven buttons, and not to the
    // seeded six.
    EXPECT_EQ(dialog.ButtonBar()->actions().size(), 7);
    ClickButtonNamed(*customise, "&Help");
    EXPECT_EQ(messages, std::vector<std::string>{"Help not implemented!"});
}

// Counts the paint events of the widget it watches.
class OstrelPaintCount : public QObject {
public:
    // Runs on from step to step and is not set back between them.
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        // False passes the event on, so the widget still paints itself while being counted.
        return false;
    }
};

TEST_F(OstrelWindowsTest, GridDrawsAnLedAgainOnlyWhenItChanges)
{
    OstrelGrid grid(true);
    // Never mapped on a screen: an X server's exposures, which arrive when
    // they arrive, paint nothing, and every paint counted is one the grid
    // asked for.
    grid.setAttribute(Qt::WA_DontShowOnScreen);
    grid.show();
    QApplication::processEvents();
    OstrelPaintCount count;
    // Installed after the first events have run, so the grid's initial paint is not counted.
    grid.installEventFilter(&count);
    // paints is the running total after each step: lighting makes it 1, staying lit leaves it
    // there, and going dark makes it 2.
    const struct {
        const char* name;
        bool lit;
        int paints;
    } kSteps[] = {{"DarkStaysDark", false, 0}, {"LightsUp", true, 1}, {"StaysLit", true, 1}, {"GoesDark", false, 2}};
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.name);
        grid.SetLed(3, step.lit);
        // Qt delivers a requested repaint through the event loop, so the count is right only after
        // the events have run.
        QApplication::processEvents();
        EXPECT_EQ(grid.Led(3), step.lit);
        EXPECT_EQ(count.paints, step.paints);
    }
}

TEST_F(OstrelWindowsTest, EditButtonShowsTheNewDiameter)
{
    OstrelMainDialog dialog(Options());
    ASSERT_TRUE(dialog.Initialise());
    EXPECT_EQ(dialog.TipDiameterText(), "10");
    const QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
    QPushButton* edit = nullptr;
    for (QPushButton* button : buttons)
        if (button->text() == "Edit") edit = button;
    ASSERT_NE(edit, nullptr);
    // The dialog opens modal; answer it as the user would.
    QMetaObject::invokeMethod(
        &dialog,
        [] {
            // Queued before the click, so it runs inside the modal dialog's own event loop, while
            // the click below is still waiting for the answer.
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (auto* tip = qobject_cast<OstrelTipDiameterDialog*>(window); tip != nullptr && tip->isVisible()) {
                    TypeInto(*tip->Edit(), "4.5");
                    EXPECT_TRUE(ClickDialogButton(*tip, QDialogButtonBox::Ok));
                }
            }
        },
        Qt::QueuedConnection);
    dialog.show();
    // Returns once the dialog is closed, so the checks after it see the new diameter both as text
    // and as number.
    ClickButton(*edit);
    EXPECT_EQ(dialog.TipDiameterText(), "4.5");
    EXPECT_EQ(dialog.TipDiameter(), 4.5);
}

}  // namespace

/*
 * Drives the toolbar, the main window's band and their dialogs as a user would, against an
 * application object that runs no threads. Tests set the state and the allowed commands in the GUI
 * document, move a manual clock, call UpdateDialog or Tick themselves, and then compare the
 * widgets and the numbers left in the GUI command queue. Messages for the main window are posted
 * as events and flushed at once, so the dialog they open can be looked up on the next line. Modal
 * lists, settings sheets and event loops block their caller, so the code that acts inside them is
 * installed beforehand as a timer or callback. Reading the command queue empties it, which makes
 * the order of the checks part of each test.
 */
#include "app/gui/VornMainWindow.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <cstdlib>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QRadioButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "app/gui/VornAboutDialog.h"
#include "app/gui/VornDropDownList.h"
#include "app/gui/VornCalibrationProgressDialog.h"
#include "app/gui/VornFloatEdit.h"
#include "app/gui/VornNewTipDialog.h"
#include "app/gui/VornProbeAssistantWindow.h"
#include "app/gui/VornQtWindows.h"
#include "app/gui/VornReferenceWarningDialog.h"
#include "app/gui/VornToolbarWindow.h"
#include "app/gui/VornSettingsSheet.h"
#include "app/gui/testsupport/PreferenceTestMessages.h"
#include "app/gui/testsupport/TestApplication.h"
#include "app/gui/testsupport/ThreadlessVornApp.h"
#include "app/gui/testsupport/UserInput.h"

#include "app/shell/AppShellRegistration.h"
#include "app/shell/PendingErrorMessageQueue.h"
#include "app/shell/VornApp.h"
#include "app/shell/VornAppControllerBoundary.h"
#include "app/shell/VornGuiController.h"
#include "app/shell/testsupport/QuietAppWindows.h"
#include "app_data/CDynRefConfiguration.h"
#include "app_data/VornAppFileLocations.h"
#include "archive/ZArchiveXML.h"
#include "command/CommandProcessorThread.h"
#include "command/protocol/ProtocolEngine.h"
#include "command/protocol/testsupport/LoopbackHost.h"
#include "core/Status.h"
#include "core/ZVersionInfo.h"
#include "core/testsupport/ManualClock.h"
#include "core/testsupport/TempFolder.h"
#include "settings/CToolbarConfig.h"
#include "settings/ZAutoDovanSettings.h"
#include "worker/VornGuiDocument.h"

namespace {

using std::chrono::milliseconds;

// An application object without threads, in a folder of its own.
class WindowTest : public testing::Test {
protected:
    // The Qt application has to exist before the application object is built, because widgets
    // cannot be created without one.
    WindowTest()
    {
        TestApplication();
        m_app = MakeThreadlessVornApp(m_windows, m_folder.Path());
    }

    // Builds a toolbar that stands still between calls: with startTimer off and the manual clock,
    // a test has to call UpdateDialog or Tick before a change in the document shows. A given
    // runSheet takes the place of the user in the settings sheet and returns whether the sheet was
    // accepted.
    std::unique_ptr<VornToolbarWindow> MakeToolbar(std::function<bool(VornSettingsSheet&)> runSheet = {})
    {
        VornToolbarWindow::Options options;
        options.clock = m_clock.Clock();
        options.startTimer = false;
        options.runSettingsSheet = std::move(runSheet);
        options.preferenceMessages = &m_messages;
        return std::make_unique<VornToolbarWindow>(*m_app, options);
    }
    // The main window's toolbar on the test's clock, refreshed by the test.
    VornToolbarWindow::Options BandOptions()
    {
        // runSettingsSheet stays unset here, so a test that opens the sheet from a main window has
        // to fill in its own options.
        VornToolbarWindow::Options options;
        options.clock = m_clock.Clock();
        options.startTimer = false;
        options.preferenceMessages = &m_messages;
        return options;
    }
    // The cast is not checked at run time. It holds only as long as MakeThreadlessVornApp installs
    // a VornAppControllerBoundary as the GUI boundary.
    VornAppControllerBoundary& Boundary() { return static_cast<VornAppControllerBoundary&>(m_app->GetGuiBoundary()); }
    // Pops until the queue is empty and returns the requests oldest first. A later call therefore
    // sees only what was pushed since, and some tests call it just to discard requests before the
    // next step.
    std::vector<int> TakeRequests()
    {
        std::vector<int> requests;
        int request = -1;
        while (Boundary().Boundary().GetGuiCommandQueue().PopFront(request)) requests.push_back(request);
        return requests;
    }

    // Members are destroyed from the last to the first, so the application object goes before the
    // clock, the windows object and the folder it was built with. Keep m_app below them.
    TempFolder m_folder;
    RecordingPreferenceMessages m_messages;
    QuietAppWindows m_windows;
    ManualClock m_clock;
    std::unique_ptr<VornApp> m_app;
};

// Three commands are allowed, yet four of the listed buttons must be enabled: 1123, the manual's
// button, is available without being in the set. Held message 10 supplies the status line, and the
// temperature 21.5 appears with its degree sign in the field under button 1118.
TEST_F(WindowTest, ToolbarShowsStatusFieldsAndAllowedButtons)
{
    auto toolbar = MakeToolbar();
    VornGuiDocument& document = m_app->GetGuiDocument();
    document.SetReportedState(1);
    VornToolbarEnableSet allowed;
    allowed.set(kToolbarCommandStart).set(kToolbarCommandJump).set(kToolbarCommandExit);
    document.SetToolbarEnableSet(allowed);
    document.HoldMessageIndication(10);
    document.SetGuiFeedback(3, true);
    document.SetWorkpieceTemperatureStatus(false, 21.5f);
    toolbar->UpdateDialog();

    EXPECT_EQ(toolbar->StatusText(), "Aerotip is out of calibrated camera volume");
    EXPECT_EQ(toolbar->StatusFieldText(1118), QString::fromUtf8("21.5\u00B0"));
    struct Button { int command; bool enabled; };
    const Button buttons[] = {{1110, true}, {1111, false}, {1114, true}, {1120, false},
                              {1121, false}, {1123, true}, {1124, true}};
    for (const Button& button : buttons) {
        EXPECT_EQ(toolbar->Button(button.command)->isEnabled(), button.enabled) << button.command;
    }
    SaveScreenshot(*toolbar, "toolbar window");
}

// Four clicks give three requests. The second click on 1110 comes with no time passed and is
// swallowed, the third comes 500 ms later and counts, and the click on 1112 counts although it
// follows at once, because it is a different command.
TEST_F(WindowTest, ToolbarPushesOnePressOfADoublePress)
{
    auto toolbar = MakeToolbar();
    m_app->GetGuiDocument().SetReportedState(1);
    VornToolbarEnableSet allowed;
    allowed.set(kToolbarCommandStart).set(kToolbarCommandDovan);
    m_app->GetGuiDocument().SetToolbarEnableSet(allowed);
    toolbar->UpdateDialog();
    toolbar->show();

    ClickButton(*toolbar->Button(1110));
    ClickButton(*toolbar->Button(1110));   // the same press again at once
    m_clock.Advance(milliseconds(500));
    ClickButton(*toolbar->Button(1110));
    ClickButton(*toolbar->Button(1112));
    EXPECT_EQ(TakeRequests(), (std::vector<int>{0, 0, 4}));
}

// The same button pushes a start or a stop depending on the reported state, and its tooltip has to
// change with it. Idle and error both start; the three busy states all stop.
TEST_F(WindowTest, StartButtonStopsWhateverTheWorkerIsBusyWith)
{
    // Reported states: 1 idle, 2 error, 3 measuring, 6 probe calibration,
    // 8 LED initialisation.
    struct Case { int state; int pushed; };
    const Case cases[] = {{1, GUICMD_START}, {2, GUICMD_START}, {3, GUICMD_STOP}, {6, GUICMD_STOP}, {8, GUICMD_STOP}};
    auto toolbar = MakeToolbar();
    VornToolbarEnableSet allowed;
    allowed.set(kToolbarCommandStart);
    m_app->GetGuiDocument().SetToolbarEnableSet(allowed);
    toolbar->show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        m_app->GetGuiDocument().SetReportedState(c.state);
        // Every case clicks the same button, and states 1 and 2 push the same command. Without
        // this step the second click would count as a repeat of the first and push nothing.
        m_clock.Advance(milliseconds(500));
        toolbar->UpdateDialog();
        ClickButton(*toolbar->Button(1110));
        EXPECT_EQ(TakeRequests(), std::vector<int>{c.pushed});
        EXPECT_EQ(toolbar->Button(1110)->toolTip(), c.pushed == GUICMD_STOP ? "Stop measuring" : "Start measuring");
    }
}

// Writes the dynamic-reference file "bench.dat" with the parts named (one
// to three) into the folder.
void WriteDynReferenceFile(const std::string& folder, const std::vector<std::string>& parts)
{
    // The first part is mandatory, since at(0) throws on an empty list, and parts beyond the third
    // are ignored. The second and third are activated only when named, so {"frame", "arm"} gives a
    // file with two usable parts.
    CDynRefConfiguration configuration;
    configuration.SetDynRef1Description(parts.at(0));
    if (parts.size() > 1) configuration.SetDynRef2Description(parts[1]);
    if (parts.size() > 2) configuration.SetDynRef3Description(parts[2]);
    configuration.SetDynRef2Activated(parts.size() > 1);
    configuration.SetDynRef3Activated(parts.size() > 2);
    ZArchiveXML archive(folder + "/bench.dat");
    // A failed ASSERT leaves only this helper; the calling test goes on and then fails on the list
    // contents.
    ASSERT_EQ(archive.OpenNew(), 0);
    ASSERT_EQ(configuration.WriteObject(archive), 0);
    ASSERT_EQ(archive.Close(), 0);
}

// Opens the button's list by its arrow and clicks the entry.
void PickFromToolbarList(VornToolbarWindow& toolbar, int command, int entry)
{
    // PressMenuArrow does not return while the list is open, so the click on the entry has to come
    // from inside that nested loop. A 1 ms timer, started beforehand, waits for the list to become
    // visible and then acts once.
    QPointer<VornDropDownList> list = toolbar.DropDown(command);
    QTimer look;   // looks until the list is up, and stops with this function
    look.setInterval(1);
    // The list is the context object of the connection, so the callback is dropped if the list is
    // deleted. The timer is captured by reference and lives on this function's stack, which works
    // because the function stays in PressMenuArrow while the callback runs.
    QObject::connect(&look, &QTimer::timeout, list, [&look, list, entry] {
        if (!list->isVisible()) return;
        look.stop();
        QListWidget* entries = list->List();
        // A wrong index must still close the list. Otherwise PressMenuArrow would never return and
        // the test would hang instead of failing.
        if (entry >= entries->count()) {
            ADD_FAILURE() << "the list holds no entry " << entry;
            list->close();
            return;
        }
        // visualItemRect answers in the viewport's coordinates, so the click goes to the viewport
        // and not to the list widget around it.
        QTest::mouseClick(entries->viewport(), Qt::LeftButton, {},
                          entries->visualItemRect(entries->item(entry)).center());
    });
    look.start();
    PressMenuArrow(*toolbar.Button(command));   // runs until the list closes
    // The callback stops the timer as its first act once it sees the list, so a timer still
    // running here means that the list was never seen open.
    EXPECT_FALSE(look.isActive()) << "the list never opened";
    EXPECT_FALSE(list->isVisible());
}

// With one camera the Start button has no menu; a second camera gives it one. Choosing the other
// camera pushes a request, choosing the current one pushes nothing, and for the dynamic reference
// the entry's index picks the partial reference: entry 2 pushes GUICMD_SELECTPARTIALREFERENCE2.
TEST_F(WindowTest, ToolbarDropDownsSelectACameraAndAPartialReference)
{
    ZCameraSetup* cameras = m_app->GetSettings().GetCameraSetup();
    ZCameraSpecificSettings camera;
    camera.SetCameraSerialNumber("101");
    camera.SetCameraName("Hall A");
    camera.SetSelected(true);
    // The setting holds the bare name "bench", while the file on disk is "bench.dat" in the search
    // path set below.
    camera.SetDynReferenceFile("bench");
    cameras->SetCameraSpecificSettings(camera);
    const std::string folder = m_folder / "dynRef";
    // This is a copy of the locations. The new search path counts only after SetFileLocations has
    // stored the copy back.
    VornAppFileLocations locations = m_app->GetAppSettings().GetFileLocations();
    locations.SetDynReferenceSearchPath(folder);
    m_app->GetAppSettings().SetFileLocations(locations);
    std::filesystem::create_directories(folder);
    WriteDynReferenceFile(folder, {"frame", "arm", "table"});
    auto toolbar = MakeToolbar();
    EXPECT_EQ(toolbar->Button(1110)->menu(), nullptr);   // one camera: nothing to choose
    EXPECT_EQ(toolbar->Button(1117)->menu(), toolbar->DropDown(1117));

    // The same object is reused for the second camera. Its new serial number makes it a further
    // entry, so the list then holds "Hall A" and "Hall B".
    camera.SetCameraSerialNumber("102");
    camera.SetCameraName("Hall B");
    camera.SetSelected(false);
    cameras->SetCameraSpecificSettings(camera);
    toolbar->UpdateCameraDropDown();
    ASSERT_EQ(toolbar->Button(1110)->menu(), toolbar->DropDown(1110));
    EXPECT_EQ(toolbar->DropDown(1110)->Content().entries, (std::vector<std::string>{"Hall A", "Hall B"}));

    // Idle: the worker allows both buttons.
    VornGuiDocument& document = m_app->GetGuiDocument();
    document.SetReportedState(1);
    VornToolbarEnableSet allowed;
    allowed.set(kToolbarCommandStart).set(kToolbarCommandDynRef);
    document.SetToolbarEnableSet(allowed);
    toolbar->UpdateDialog();
    toolbar->show();
    // The list opens as a popup of this window, so the window has to be on the screen before the
    // arrow is pressed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(toolbar.get()));

    PickFromToolbarList(*toolbar, 1110, 0);   // the camera already selected
    EXPECT_TRUE(TakeRequests().empty());
    PickFromToolbarList(*toolbar, 1110, 1);
    EXPECT_EQ(TakeRequests(), std::vector<int>{VornAppGuiBoundary::kRequestSelectCamera});
    EXPECT_EQ(toolbar->DropDown(1110)->Content().selected, 1);

    // Entry 2 is picked before entry 0, so each pick differs from the one before it and must push
    // its own request.
    PickFromToolbarList(*toolbar, 1117, 2);
    PickFromToolbarList(*toolbar, 1117, 0);
    EXPECT_EQ(TakeRequests(), (std::vector<int>{GUICMD_SELECTPARTIALREFERENCE2, GUICMD_SELECTPARTIALREFERENCE0}));
}

// What the user sees when he opens the dynamic-reference button's list.
struct OpenedList {
    QSize popup;
    QSize bar;   // the list over the caption
    // Both flags start as true and the sizes start invalid. If the list never opens, the caller
    // gets these start values together with the failure reported at the end of
    // OpenDynReferenceList.
    bool entriesShown = true;
    bool rowsWhole = true;   // every entry's row lies inside the list
    QString caption;
};

// Works like PickFromToolbarList, but measures the open list and closes it without choosing an
// entry, so no selection request results. The sizes are copied out because they mean something
// only while the list is laid out on the screen.
OpenedList OpenDynReferenceList(VornToolbarWindow& toolbar, const std::string& screenshot)
{
    OpenedList seen;
    QPointer<VornDropDownList> list = toolbar.DropDown(1117);
    QTimer look;   // looks until the list is up, and stops with this function
    look.setInterval(1);
    QObject::connect(&look, &QTimer::timeout, list, [&seen, &look, list, screenshot] {
        if (!list->isVisible()) return;
        look.stop();
        seen.popup = list->size();
        seen.bar = list->List()->parentWidget()->size();
        seen.entriesShown = list->List()->isVisible();
        for (int i = 0; i < list->List()->count(); ++i) {
            const QRect row = list->List()->visualItemRect(list->List()->item(i));
            // One clipped row is enough to turn this false for good. An empty list leaves it true,
            // so it says something only together with entriesShown.
            seen.rowsWhole = seen.rowsWhole && list->List()->viewport()->rect().contains(row);
        }
        seen.caption = list->Caption();
        // A picture is written only when VORN_SCREENSHOTS names a folder. An unset or empty
        // variable skips it, and the checks do not depend on it.
        if (const char* folder = std::getenv("VORN_SCREENSHOTS"); folder != nullptr && *folder != '\0')
            list->grab().save(QString::fromStdString(std::string(folder) + "/" + screenshot + ".png"));
        // Closing the list ends the nested loop in PressMenuArrow, so everything that needs the
        // open list has to stand above this call.
        list->close();
    });
    look.start();
    PressMenuArrow(*toolbar.Button(1117));   // runs until the list closes
    EXPECT_FALSE(look.isActive()) << "the list never opened";
    return seen;
}

// Opens the same list twice, without its file and with it. The first pass must show a bare caption
// row, and the second must grow by whole rows while the frame around the content keeps its
// thickness.
TEST_F(WindowTest, DynamicReferenceListWithoutItsFileIsOneCaptionRowAndGrowsWhenTheFileAppears)
{
    ZCameraSpecificSettings camera;
    camera.SetCameraSerialNumber("101");
    camera.SetSelected(true);
    camera.SetDynReferenceFile("bench");
    m_app->GetSettings().GetCameraSetup()->SetCameraSpecificSettings(camera);
    const std::string folder = m_folder / "dynRef";
    VornAppFileLocations locations = m_app->GetAppSettings().GetFileLocations();
    locations.SetDynReferenceSearchPath(folder);
    m_app->GetAppSettings().SetFileLocations(locations);
    std::filesystem::create_directories(folder);
    // The toolbar is built while the folder exists but is still empty. This order matters: writing
    // the file earlier would leave nothing of the empty case to test.
    auto toolbar = MakeToolbar();   // reads the list at its start: there is no file yet
    // Idle: the worker allows the dynamic-reference button.
    m_app->GetGuiDocument().SetReportedState(1);
    VornToolbarEnableSet allowed;
    allowed.set(kToolbarCommandDynRef);
    m_app->GetGuiDocument().SetToolbarEnableSet(allowed);
    toolbar->UpdateDialog();
    toolbar->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(toolbar.get()));
    const QScreen* screen = toolbar->DropDown(1117)->screen();
    ASSERT_NE(screen, nullptr);
    // Row heights follow the screen's density. At 96 dpi the scale is 1 and a row is 20 pixels; at
    // 120 dpi it is 1.25 and a row is 25. The larger of the two axes decides.
    const double scale = std::max(screen->logicalDotsPerInchX(), screen->logicalDotsPerInchY()) / 96.0;
    const int row = static_cast<int>(20 * scale);

    const OpenedList empty = OpenDynReferenceList(*toolbar, "dynamic reference list without file");
    EXPECT_FALSE(empty.entriesShown) << "no empty white list";
    EXPECT_EQ(empty.caption, "Nothing to select");
    EXPECT_EQ(empty.bar.height(), row);
    // At 96 dpi the caption bar is 20 pixels, so the popup must stay below 40: room for a frame,
    // but not for another row.
    EXPECT_LT(empty.popup.height(), empty.bar.height() + row) << "the popup is its caption row and frame";

    // The file appears; the directory watcher has the list read again.
    WriteDynReferenceFile(folder, {"frame", "arm"});
    toolbar->UpdateDynReferenceDropDown(true);
    const OpenedList listed = OpenDynReferenceList(*toolbar, "dynamic reference list");
    EXPECT_TRUE(listed.entriesShown);
    // Two entries and the caption, each row whole: the frames and the
    // caption's own height may take a few pixels more than three rows.
    EXPECT_TRUE(listed.rowsWhole);
    // At 96 dpi these two limits mean at least 60 and less than 80 pixels for the caption and two
    // entries.
    EXPECT_GE(listed.bar.height(), 3 * row);
    EXPECT_LT(listed.bar.height(), 4 * row);
    // The difference between popup and bar is the frame alone. Equal differences show that the
    // popup grew by exactly as much as its content, 5 pixels of frame staying 5 pixels, for
    // example.
    EXPECT_EQ(listed.popup.height() - listed.bar.height(), empty.popup.height() - empty.bar.height())
        << "the popup follows its content";
    EXPECT_GE(listed.popup.width(), listed.bar.width());
}

// A configured value of 2 takes a button off the toolbar and 1 keeps it. When buttons vanish the
// others move, and each status field has to move with the button it belongs to.
TEST_F(WindowTest, ToolbarTakesOffConfiguredButtonsAndKeepsFieldsUnderTheOthers)
{
    CToolbarConfig* configuration = m_app->GetSettings().GetToolbarConfiguration();
    ASSERT_NE(configuration, nullptr);
    configuration->SetEnableOstrel(2);
    configuration->SetEnableDynRef(2);
    auto toolbar = MakeToolbar();
    // The toolbar stacks two views of ViewHeight each, the buttons above and the status fields
    // below, so it needs twice that height to lay out both.
    toolbar->resize(900, 2 * toolbar->ViewHeight());
    toolbar->show();
    toolbar->UpdateToolbarAndFeedbackGrid();
    EXPECT_TRUE(toolbar->Button(1111)->isHidden());
    EXPECT_TRUE(toolbar->Button(1117)->isHidden());
    EXPECT_FALSE(toolbar->Button(1110)->isHidden());
    for (int command : {1114, 1115, 1118, 1120}) {
        SCOPED_TRACE(command);
        const QLabel* field = toolbar->StatusField(command);
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(field->isVisibleTo(toolbar.get()));
        // Both positions are mapped to the toolbar first, because the field and the button need
        // not share a parent and their own x values could not be compared.
        EXPECT_EQ(field->mapTo(toolbar.get(), QPoint(0, 0)).x(), toolbar->Button(command)->mapTo(toolbar.get(), QPoint(0, 0)).x());
    }
    EXPECT_FALSE(toolbar->StatusField(1117)->isVisibleTo(toolbar.get()));

    // Back on the toolbar once the configuration keeps it.
    configuration->SetEnableDynRef(1);
    toolbar->UpdateToolbarAndFeedbackGrid();
    EXPECT_FALSE(toolbar->Button(1117)->isHidden());
    EXPECT_TRUE(toolbar->StatusField(1117)->isVisibleTo(toolbar.get()));
    EXPECT_EQ(toolbar->StatusField(1117)->mapTo(toolbar.get(), QPoint(0, 0)).x(),
              toolbar->Button(1117)->mapTo(toolbar.get(), QPoint(0, 0)).x());
}

// One button pushes two different commands, depending on whether the bar for the automatic check
// has its special type selected. The selection is read at the click: it changes between the first
// and the second press and no refresh is made in between.
TEST_F(WindowTest, ToolbarStartsTheReferenceCheckAsTheSelectedBarAsks)
{
    VornGuiDocument& document = m_app->GetGuiDocument();
    document.SetReportedState(1);
    VornToolbarEnableSet allowed;
    allowed.set(kToolbarCommandDovan);
    document.SetToolbarEnableSet(allowed);
    auto toolbar = MakeToolbar();
    toolbar->UpdateDialog();
    toolbar->show();
    ClickButton(*toolbar->Button(1112));
    m_clock.Advance(milliseconds(600));
    m_app->GetSettings().GetAutoDovanBar()->SetAutoZoltSelected(true);
    ClickButton(*toolbar->Button(1112));
    // 100 ms is still inside the time in which a repeated press is swallowed, while
    // ToolbarPushesOnePressOfADoublePress shows that 500 ms is outside it. So three clicks leave
    // two requests.
    m_clock.Advance(milliseconds(100));
    ClickButton(*toolbar->Button(1112));   // a second press of the same check
    EXPECT_EQ(TakeRequests(), (std::vector<int>{GUICMD_CALIBRATECAMERA, GUICMD_CALIBRATECAMERA_OXD}));
}

// The status line starts at 16 pixels and shrinks only when its text does not fit, with 8 pixels
// as the lower limit.
TEST_F(WindowTest, ALongStatusMessageShrinksToFitTheLine)
{
    auto toolbar = MakeToolbar();
    VornGuiDocument& document = m_app->GetGuiDocument();
    document.SetReportedState(1);
    document.HoldMessageIndication(10);   // "Aerotip is out of calibrated camera volume"
    toolbar->resize(1200, 2 * toolbar->ViewHeight());
    toolbar->show();
    toolbar->UpdateDialog();
    auto* line = toolbar->findChild<QLabel*>("statusText");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->font().pixelSize(), 16);

    // A line narrower than the next message.
    line->setFixedWidth(300);
    // Lets the layout take over the new width before the next message is measured against it.
    QApplication::processEvents();
    document.HoldMessageIndication(25);   // the longest message
    m_clock.Advance(milliseconds(300));
    toolbar->UpdateDialog();
    ASSERT_EQ(line->text(), "Dynamic Reference deformed. The current Reference is no longer valid.");
    EXPECT_LT(line->font().pixelSize(), 16);
    EXPECT_GE(line->font().pixelSize(), 8);
    // At the lower limit of 8 pixels the text may still be wider than the line, so the fit is
    // required only when the font stopped above it.
    if (line->font().pixelSize() > 8) {
        EXPECT_LE(QFontMetrics(line->font()).horizontalAdvance(line->text()), line->contentsRect().width());
    }
}

// Two texts are queued before the first box opens. They have to appear in that order, one box at a
// time, and GUICMD_RESUME may be pushed only when the user closes a box, once for each.
TEST_F(WindowTest, ToolbarShowsPendingErrorsOneAfterAnother)
{
    auto toolbar = MakeToolbar();
    m_app->GetGuiDocument().SetReportedState(1);
    Boundary().PushPendingErrorMessage("The controller is not connected.");
    Boundary().PushPendingErrorMessage("The camera is too warm.");
    for (const char* expected : {"The controller is not connected.", "The camera is too warm."}) {
        toolbar->Tick();
        toolbar->Tick();   // a box is open: no second one
        QMessageBox* box = toolbar->ErrorBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), expected);
        EXPECT_EQ(box->windowTitle(), "Vorn -  Error");
        if (std::string(expected).find("warm") != std::string::npos) SaveScreenshot(*box, "error box");
        EXPECT_EQ(TakeRequests(), std::vector<int>{}) << "resumed before the user saw the error";
        ASSERT_TRUE(box->isVisible());
        QTest::keyClick(box, Qt::Key_Return);   // the user's OK
        EXPECT_EQ(toolbar->ErrorBox(), nullptr);
        // The command processor leaves its error state once the user saw it.
        EXPECT_EQ(TakeRequests(), std::vector<int>{GUICMD_RESUME});
        // Without this step the next Tick would fall into the quiet spell and open no box, so the
        // second expected text would not appear.
        m_clock.Advance(milliseconds(PendingErrorPresenter::kQuietMs));   // the quiet spell after a box
    }
    toolbar->Tick();
    EXPECT_EQ(toolbar->ErrorBox(), nullptr);
}

// The output protocol in TCP client mode sends on every cycle of 10 ms; its
// host program ends. Every later send fails, and the one box the user
// closes is the last: the toolbar is theirs again.
TEST_F(WindowTest, AHostThatWentAwayLeavesTheToolbarFreeAfterOneBox)
{
    // Start is allowed and the state is idle, so the click at the end of the test can show that
    // the button still works after the errors.
    VornToolbarEnableSet allowed;
    allowed.set(kToolbarCommandStart);
    m_app->GetGuiDocument().SetToolbarEnableSet(allowed);
    m_app->GetGuiDocument().SetReportedState(1);
    auto toolbar = MakeToolbar();
    toolbar->UpdateDialog();
    toolbar->show();

    TempFolder protocolFolder;
    std::filesystem::create_directories(protocolFolder / "data");
    std::filesystem::create_directories(protocolFolder / "script");
    // Each pass of the script sends one byte and then echoes. The echo reaches the debug callback,
    // which counts it, so the test can tell that the script kept running after its sends began to
    // fail.
    WriteWholeFile(protocolFolder / "script/host.script", "time(10) send(\"x\"); echo(\"tick\"); end");
    LoopbackSocket listener;
    const int port = listener.Bind(true);
    ASSERT_NE(port, 0);
    // The shared state, the options and the thread interface are handed over by reference or
    // pointer. They are declared above the engine so that they outlive it.
    ProtocolSharedState shared;
    ProtocolEngineOptions options;
    options.clock = m_clock.Clock();
    options.shared = &shared;
    options.folders = ScriptFolders{protocolFolder / "data", protocolFolder / "script"};
    VornThreadInterface hub;
    ProtocolThreadParameters parameters;
    parameters.SetScriptFile(protocolFolder / "script/host.script");
    parameters.SetLogFile(protocolFolder / "data/log.log");
    parameters.SetThreadInterface(&hub);
    parameters.ScriptSettings.SetConnectionType(0);
    parameters.ScriptSettings.SetQuenloCmdPort(50000);
    parameters.ScriptSettings.SetConnectionPort(port);
    parameters.ScriptSettings.SetIPAddress("127.0.0.1");
    int ticks = 0;
    parameters.SetDebugOutputCallback([&ticks](const std::string&) { ++ticks; });
    parameters.RunState = kProtocolRun;
    // The protocol's texts go to the toolbar's queue, as the application hands them on.
    ScopedScriptMessageSink sink([this](const std::string& text) { Boundary().PushPendingErrorMessage(text); });
    ProtocolEngine engine(options);
    ASSERT_EQ(engine.Initialise(parameters), 0);
    // The engine is the client, so Initialise comes first and the listener then accepts its
    // connection. The engine still has to be stepped until it notices that it is connected.
    LoopbackSocket host = listener.Accept();
    ASSERT_TRUE(StepUntil([&] { BestEffort(engine.RunOnce()); }, [&] { return engine.GetConnection().IsConnected(); }));
    // One cycle is 10 ms of clock time, the script's own period, followed by one run of the engine
    // and one refresh of the toolbar. All three use the same manual clock, so nothing here waits
    // for real time.
    const auto cycle = [&] {
        m_clock.Advance(milliseconds(10));
        BestEffort(engine.RunOnce());
        toolbar->Tick();
    };
    cycle();
    ASSERT_EQ(host.ReceiveAtLeast(1), "x");
    host.Close();   // the host program ends

    // The first write after the peer has closed a TCP connection can still succeed, because the
    // failure is learned only from the peer's reply. The test therefore cycles until the box
    // appears and does not expect it after a fixed count.
    ASSERT_TRUE(StepUntil(cycle, [&] { return toolbar->ErrorBox() != nullptr; }));
    QMessageBox* box = toolbar->ErrorBox();
    EXPECT_EQ(box->text(), "Script error: failed to write to TCP/IP socket.");
    ASSERT_TRUE(box->isVisible());
    QTest::keyClick(box, Qt::Key_Return);   // the user's OK
    ASSERT_EQ(toolbar->ErrorBox(), nullptr);
    EXPECT_EQ(TakeRequests(), std::vector<int>{GUICMD_RESUME});

    // The count is taken before the loop and must be 200 higher after it. Otherwise an engine that
    // had simply stopped would also produce no further box and pass the test.
    const int ticked = ticks;
    for (int i = 0; i < 200; ++i) {
        cycle();
        ASSERT_EQ(toolbar->ErrorBox(), nullptr) << "another box after " << i + 1 << " cycles";
    }
    EXPECT_EQ(ticks, ticked + 200);   // every cycle sent and failed
    m_clock.Advance(milliseconds(600));
    ClickButton(*toolbar->Button(1110));
    EXPECT_EQ(TakeRequests(), std::vector<int>{GUICMD_START});
    // Ends the engine while the sockets, the hub and the message sink it works with still exist.
    engine.Shutdown();
}

// A source pushes a new text every 10 ms for as long as the program runs.
class WindowTextSourceTest : public WindowTest {
protected:
    // Returns a shown, idle toolbar with Start, the settings button and Exit allowed. The exposure
    // check is an EXPECT because an ASSERT returns without a value and cannot be used in a
    // function that returns one.
    std::unique_ptr<VornToolbarWindow> MakeBand()
    {
        VornToolbarEnableSet allowed;
        allowed.set(kToolbarCommandStart).set(kToolbarCommandSettings).set(kToolbarCommandExit);
        m_app->GetGuiDocument().SetToolbarEnableSet(allowed);
        m_app->GetGuiDocument().SetReportedState(1);
        auto toolbar = MakeToolbar();
        toolbar->UpdateDialog();
        toolbar->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(toolbar.get()));
        return toolbar;
    }
    // A click on the button as the window system hands it to the button's
    // window: a modal box in front keeps it from the button, as it keeps the
    // user's.
    static void ClickThroughWindow(QWidget& button)
    {
        // The event goes to the native window, with the button's centre mapped to that window's
        // coordinates. Sending it to the button directly would bypass the modal block that these
        // tests depend on.
        QWidget* top = button.window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, button.mapTo(top, button.rect().center()));
    }
    // 10 ms of the program: a new text, and the toolbar's refresh.
    void Cycle(VornToolbarWindow& toolbar)
    {
        // The text is pushed before the Tick, so a box that opens in this cycle can already show
        // it when no older text is waiting.
        m_clock.Advance(milliseconds(10));
        Boundary().PushPendingErrorMessage("Error " + std::to_string(++m_pushed));
        toolbar.Tick();
    }

    // Numbers the texts from 1, so a box's text tells which cycle produced it.
    int m_pushed = 0;
};

// After the user closes a box the toolbar is theirs for a quiet spell: Start
// and the settings button take their presses; the texts that came meanwhile
// wait in order, and the next box shows the oldest.
TEST_F(WindowTextSourceTest, AfterTheUserClosesABoxTheToolbarIsTheirsForAQuietSpell)
{
    auto toolbar = MakeBand();
    Cycle(*toolbar);
    ASSERT_NE(toolbar->ErrorBox(), nullptr);
    EXPECT_EQ(toolbar->ErrorBox()->text(), "Error 1");
    QTest::keyClick(toolbar->ErrorBox(), Qt::Key_Return);   // the user's OK
    ASSERT_EQ(toolbar->ErrorBox(), nullptr);
    EXPECT_EQ(TakeRequests(), std::vector<int>{GUICMD_RESUME});
    int quietCycles = 0;
    // The limit of 1000 cycles ends the loop if no second box ever comes; the count check below
    // then fails.
    for (; quietCycles < 1000 && toolbar->ErrorBox() == nullptr; ++quietCycles) {
        Cycle(*toolbar);
        // Eleven cycles have run here, so this is 110 ms after the box was closed. Both clicks go
        // through the native window, which shows that no modal box stands in front of the toolbar.
        if (quietCycles == 10) {
            ClickThroughWindow(*toolbar->Button(1110));
            EXPECT_EQ(TakeRequests(), std::vector<int>{GUICMD_START});
            ClickThroughWindow(*toolbar->Button(1121));
            EXPECT_EQ(TakeRequests(), std::vector<int>{VornAppGuiBoundary::kRequestTakeSettingsLock});
        }
    }
    // The count includes the cycle that opened the box. With 10 ms a cycle, the box has to open
    // exactly when kQuietMs has passed, neither one cycle earlier nor one later.
    EXPECT_EQ(quietCycles, PendingErrorPresenter::kQuietMs / 10);
    ASSERT_NE(toolbar->ErrorBox(), nullptr);
    // "Error 2" was pushed in the first cycle of the quiet spell. It is the oldest one waiting,
    // although many newer texts have arrived since.
    EXPECT_EQ(toolbar->ErrorBox()->text(), "Error 2");
    QTest::keyClick(toolbar->ErrorBox(), Qt::Key_Return);
    // Only the clock moves here and no text is pushed, so "Error 3" can come only from those that
    // were kept waiting.
    m_clock.Advance(milliseconds(PendingErrorPresenter::kQuietMs));
    toolbar->Tick();
    ASSERT_NE(toolbar->ErrorBox(), nullptr);
    EXPECT_EQ(toolbar->ErrorBox()->text(), "Error 3");
    QTest::keyClick(toolbar->ErrorBox(), Qt::Key_Return);
}

// The user closes a box and presses Exit at once, a refresh between the two,
// while the texts keep coming: Vorn's loop ends.
TEST_F(WindowTextSourceTest, ExitRightAfterTheUserClosesABoxEndsVorn)
{
    auto toolbar = MakeBand();
    // Queued with a delay of 0, this runs as soon as exec below has started. The click on Exit
    // needs a running loop to end, so it cannot be made before exec.
    QTimer::singleShot(0, [&] {
        Cycle(*toolbar);
        if (toolbar->ErrorBox() == nullptr) {
            ADD_FAILURE() << "no box";
            // Leaves the loop with a code other than 0, so the test ends at once and the check on
            // the result of exec fails too.
            QCoreApplication::exit(2);
            return;
        }
        QTest::keyClick(toolbar->ErrorBox(), Qt::Key_Return);   // the user's OK
        // This refresh falls into the quiet spell. If it opened a box for the new text, that box
        // would block the click on Exit that follows.
        Cycle(*toolbar);
        ClickThroughWindow(*toolbar->Button(1124));
    });
    // Only a guard against a hang: a working Exit ends the loop at once.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [] {
        ADD_FAILURE() << "Exit did not end the loop";
        QCoreApplication::exit(1);
    });
    deadline.start(30000);
    EXPECT_EQ(QApplication::exec(), 0);
    // The texts keep coming until the loop ends, so a box may still be open; it is closed before
    // the toolbar goes away.
    if (toolbar->ErrorBox() != nullptr) toolbar->ErrorBox()->reject();
}

// The queue was full: the box shows the oldest text and how many came
// after it that were dropped.
TEST_F(WindowTest, ToolbarTellsHowManyErrorsAFullQueueDropped)
{
    auto toolbar = MakeToolbar();
    m_app->GetGuiDocument().SetReportedState(1);
    Boundary().PushPendingErrorMessage("An error occurred while trying to receive data from 127.0.0.1 at 6123");
    // With the text above, this makes kCapacity + 2 texts. The first one and "Error 0" to "Error
    // kCapacity-2" fill the queue, and the last two find no room, which is the 2 in the expected
    // text.
    for (size_t i = 0; i < PendingErrorMessageQueue::kCapacity + 1; ++i) {
        Boundary().PushPendingErrorMessage("Error " + std::to_string(i));
    }
    toolbar->Tick();
    ASSERT_NE(toolbar->ErrorBox(), nullptr);
    EXPECT_EQ(toolbar->ErrorBox()->text(),
              "An error occurred while trying to receive data from 127.0.0.1 at 6123\r\n\r\n(2 later error messages "
              "were dropped: they came faster than they could be shown.)");
    QTest::keyClick(toolbar->ErrorBox(), Qt::Key_Return);
    EXPECT_EQ(toolbar->ErrorBox(), nullptr);
}

// The user is away while a box waits and the same text comes again and
// again: it is shown once more with its count, then the one that followed.
TEST_F(WindowTest, ToolbarShowsATextThatCameAgainAndAgainInOneBox)
{
    auto toolbar = MakeToolbar();
    m_app->GetGuiDocument().SetReportedState(1);
    const QString refused = "RequestControl() Error.";
    Boundary().PushPendingErrorMessage(refused.toStdString());
    toolbar->Tick();
    ASSERT_NE(toolbar->ErrorBox(), nullptr);
    // 240 equal texts come in all. The first is in the open box, and the other 239 share one
    // waiting entry: shown once and repeated 238 times.
    for (int i = 0; i < 239; ++i) {
        Boundary().PushPendingErrorMessage(refused.toStdString());
        toolbar->Tick();
    }
    Boundary().PushPendingErrorMessage("Lost the probe.");
    QStringList shown;
    // The limit keeps a box that comes back without end from hanging the test. It lies above the
    // 241 boxes that one box for each text would need, so such a result would be listed in full.
    for (int box = 0; box < 300 && toolbar->ErrorBox() != nullptr; ++box) {
        shown.push_back(toolbar->ErrorBox()->text());
        QTest::keyClick(toolbar->ErrorBox(), Qt::Key_Return);   // the user's OK
        ASSERT_EQ(toolbar->ErrorBox(), nullptr);
        m_clock.Advance(milliseconds(PendingErrorPresenter::kQuietMs));   // the quiet spell after a box
        toolbar->Tick();
    }
    EXPECT_EQ(shown, (QStringList{refused, refused + "\r\n\r\n(repeated 238 times)", "Lost the probe."}));
}

// A text that arrives during a measurement is held back and not lost. It has to appear after the
// state returns to idle, and not before.
TEST_F(WindowTest, ToolbarKeepsErrorsWhileMeasuring)
{
    auto toolbar = MakeToolbar();
    m_app->GetGuiDocument().SetReportedState(3);
    toolbar->UpdateDialog();
    Boundary().PushPendingErrorMessage("Lost the probe.");
    m_clock.Advance(milliseconds(200));
    toolbar->Tick();
    EXPECT_EQ(toolbar->ErrorBox(), nullptr);
    m_app->GetGuiDocument().SetReportedState(1);
    m_clock.Advance(milliseconds(200));
    toolbar->Tick();   // learns that the measurement ended
    toolbar->Tick();
    ASSERT_NE(toolbar->ErrorBox(), nullptr);
    EXPECT_EQ(toolbar->ErrorBox()->text(), "Lost the probe.");
    toolbar->ErrorBox()->accept();
}

// Both clicks on the manual's button must lead to a single box. The path in it is the program's
// own file path with " english manual.pdf" appended, so it starts with the name of the test
// program.
TEST_F(WindowTest, ToolbarNamesAMissingManualInsteadOfOpeningIt)
{
    // No manual lies beside the test program: nothing is handed to the
    // desktop's opener, and the box names the file looked for last.
    auto toolbar = MakeToolbar();
    toolbar->show();
    ClickButton(*toolbar->Button(1123));
    ClickButton(*toolbar->Button(1123));   // one box at a time
    const auto boxes = toolbar->findChildren<QMessageBox*>();
    ASSERT_EQ(boxes.size(), 1);
    const QString expected = QString("Failed to open the file \n%1 english manual.pdf")
                                 .arg(QApplication::applicationFilePath());
    EXPECT_EQ(boxes[0]->text(), expected);
    QTest::keyClick(boxes[0], Qt::Key_Return);
    EXPECT_FALSE(boxes[0]->isVisible());
}

TEST_F(WindowTest, FloatEditKeepsItsNumberAndDecimals)
{
    QWidget form;
    auto* field = new VornFloatEdit(&form);
    // A second field gives the keyboard focus somewhere to go, since the float edit tidies up its
    // text when it loses the focus.
    auto* next = new QLineEdit(&form);
    next->move(0, 40);
    form.show();
    form.activateWindow();
    // Keys and focus changes work only in the active window, so typing has to wait for this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
    // The field keeps two decimals: the 4 is refused and "1.23" remains.
    QTest::keyClicks(field, "1.234");
    EXPECT_EQ(field->text(), "1.23");
    // The second decimal selected with the keys and typed over.
    QTest::keyClick(field, Qt::Key_Home);
    // Three steps from the start put the cursor behind "1.2". One more step with Shift selects the
    // 3, and the typed 4 replaces it, giving "1.24". The limit of two decimals must not refuse a
    // key that replaces a selected digit.
    for (int i = 0; i < 3; ++i) QTest::keyClick(field, Qt::Key_Right);
    QTest::keyClick(field, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClicks(field, "4");
    EXPECT_EQ(field->text(), "1.24");
    TypeInto(*field, "12.50");
    EXPECT_EQ(field->text(), "12.50");
    QTest::keyClick(field, Qt::Key_End);
    // The minus is typed at the end but goes to the front. The cursor moves from 5 to 6 with the
    // longer text, so it still stands at the end.
    QTest::keyClicks(field, "-");
    EXPECT_EQ(field->text(), "-12.50");
    EXPECT_EQ(field->cursorPosition(), 6);
    // The plus takes the minus away again, and the x changes nothing.
    QTest::keyClicks(field, "+x");
    EXPECT_EQ(field->text(), "12.50");
    // Text from another program, pasted over the number; the keyboard
    // reports Ctrl+V with the control character as its text.
    QGuiApplication::clipboard()->setText("abc");
    QTest::keyClick(field, Qt::Key_Home);
    QTest::keyClick(field, Qt::Key_End, Qt::ShiftModifier);
    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_V, '\x16', Qt::ControlModifier);
    EXPECT_EQ(field->text(), "abc");
    QTest::mouseClick(next, Qt::LeftButton, {}, next->rect().center());   // the user leaves the field
    EXPECT_TRUE(next->hasFocus());
    // Pasted text is not filtered as typed keys are, so "abc" stays while the user is in the
    // field. Leaving the field turns text that is no number into 0 with two decimals.
    EXPECT_EQ(field->text(), "0.00");
}

TEST_F(WindowTest, AboutShowsNameAndBuild)
{
    ZVersionInfo::VersionBlock block;
    block.fileVersion[0] = 3;
    block.fileVersion[1] = 2;
    block.fileVersion[2] = 0;
    block.fileVersion[3] = 17;
    block.strings["ProductName"] = "Vorn";
    const ZVersionInfo version("Vorn", block);
    VornAboutDialog about(version);
    EXPECT_EQ(about.NameLine(), "Vorn v3.2 ");
    EXPECT_EQ(about.BuildLine(), QString::fromUtf8("Build n\u00B0 : 3.2.0.17"));
    SaveScreenshot(about, "about dialog");
}

TEST_F(WindowTest, MainWindowHandsPostedMessagesOn)
{
    VornMainWindow window(*m_app);
    window.LayoutOnDesktop();
    VornToolbarWindow& toolbar = *window.Toolbar();
    // The window is one view high while the toolbar inside it holds two views, one above the
    // other. The toolbar's y chooses the visible one: 0 shows the upper view and -ViewHeight the
    // lower.
    EXPECT_EQ(window.height(), toolbar.ViewHeight());
    EXPECT_EQ(toolbar.y(), 0);
    SaveScreenshot(window, "main window");
    m_app->GetGuiDocument().SetToolbarShown(false);   // the worker asks for the lower view
    toolbar.UpdateDialog();
    EXPECT_EQ(toolbar.y(), -toolbar.ViewHeight());
    SaveScreenshot(window, "main window lower view");
    window.show();
    ClickButton(*toolbar.findChild<QToolButton*>("button1000"));
    EXPECT_EQ(toolbar.y(), 0);

    // Posted messages reach the application as events of their number.
    m_app->GetGuiDocument().RequestCloseDialog(4);
    window.DrainPostedMessages();
    int answer = -1;
    ASSERT_TRUE(Boundary().Boundary().GetNewTipAnswerQueue().PopFront(answer));
    EXPECT_EQ(answer, 2);
}

TEST_F(WindowTest, AMeasurementThatStartsAgainLeavesTheButtonsUnderTheCursor)
{
    // A camera picked while measuring starts the measurement again: the
    // worker passes through idle and asks for the lower view once more while
    // the cursor rests on the band on its way to the next button. The
    // buttons stay until the cursor leaves, so the next click is the one the
    // user aimed.
    VornMainWindow window(*m_app, BandOptions());
    window.LayoutOnDesktop();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    VornToolbarWindow& toolbar = *window.Toolbar();
    VornGuiDocument& document = m_app->GetGuiDocument();
    const QPoint inside = window.frameGeometry().center();
    // 40 pixels below the band's lower edge, at the same x, so only the vertical position decides
    // between inside and outside.
    const QPoint outside(inside.x(), window.frameGeometry().bottom() + 40);
    // One report from the worker: the state, the view it wants and a refresh. The clock moves 250
    // ms each time, as it would between two real reports.
    const auto workerAsks = [&](int state, bool upperView) {
        document.SetReportedState(state);
        document.SetToolbarShown(upperView);
        m_clock.Advance(milliseconds(250));
        toolbar.UpdateDialog();
    };

    workerAsks(4, false);   // measuring, the cursor elsewhere: the status shows
    window.OnCursor(outside);
    ASSERT_FALSE(toolbar.IsUpperView());
    window.OnCursor(inside);   // the cursor comes to pick a camera
    ASSERT_TRUE(toolbar.IsUpperView());
    workerAsks(1, true);    // the camera's set-up: idle for a moment
    workerAsks(4, false);   // measuring again
    EXPECT_TRUE(toolbar.IsUpperView());
    EXPECT_EQ(toolbar.y(), 0);

    // The click on the toggle rolls the band down, and it stays down.
    QTest::mouseClick(toolbar.Button(1109), Qt::LeftButton);
    window.OnCursor(inside);
    EXPECT_FALSE(toolbar.IsUpperView());
    EXPECT_EQ(toolbar.y(), -toolbar.ViewHeight());

    // Once the cursor has left, the worker's wish holds again.
    window.OnCursor(inside + QPoint(0, 1));
    ClickButton(*toolbar.findChild<QToolButton*>("button1000"));
    ASSERT_TRUE(toolbar.IsUpperView());
    window.OnCursor(outside);
    EXPECT_FALSE(toolbar.IsUpperView());
    workerAsks(1, true);
    EXPECT_TRUE(toolbar.IsUpperView());
    workerAsks(4, false);
    EXPECT_FALSE(toolbar.IsUpperView());
}

TEST_F(WindowTest, TheToggleThatBringsTheBandToTheFrontRollsItOnce)
{
    // Another window is in front; the cursor rests on the band behind it,
    // and a click on the view toggle brings the band to the front as it
    // rolls it. The cursor did not enter the band then: the toolbar stays in
    // the view the click chose.
    VornMainWindow window(*m_app, BandOptions());
    window.LayoutOnDesktop();
    window.show();
    QWidget other;
    other.setGeometry(200, 300, 200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    VornToolbarWindow& toolbar = *window.Toolbar();
    const QPoint inside = window.frameGeometry().center();
    // The upper view is already showing. What matters is that the band takes no note of the cursor
    // while another window is active.
    window.OnCursor(inside);   // behind: the band does not follow the cursor
    ASSERT_TRUE(toolbar.IsUpperView());

    QTest::mouseClick(toolbar.Button(1109), Qt::LeftButton);
    // The click sent by the test reaches the button but does not activate the window, so the
    // activation that comes with a real click is made by hand, after the toggle has acted.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // This is the first time the band sees the cursor while it is active. If it took this for the
    // cursor coming in, it would roll back to the upper view and undo the click.
    window.OnCursor(inside);
    EXPECT_FALSE(toolbar.IsUpperView());
    EXPECT_EQ(toolbar.y(), -toolbar.ViewHeight());
}

TEST_F(WindowTest, BandStaysBehindAnOpenSettingsSheet)
{
    // The cursor on the screen's top row brings the band to the front, but
    // never over the settings sheet while the user works in it.
    VornToolbarWindow::Options options;
    options.startTimer = false;
    options.preferenceMessages = &m_messages;
    // The callback needs the window, but the window's constructor needs the options that hold the
    // callback. The pointer is filled in once the window exists and before the sheet is opened.
    VornMainWindow* owner = nullptr;
    // Starts as true so that the test also fails if the callback never runs.
    bool raisedUnderSheet = true;
    options.runSettingsSheet = [&](VornSettingsSheet&) {
        raisedUnderSheet = owner->OnCursor(QPoint(10, 0)).bringToForeground;
        return false;
    };
    VornMainWindow window(*m_app, options);
    owner = &window;
    window.Toolbar()->OnSettings(false);
    EXPECT_FALSE(raisedUnderSheet);
    // The same point does raise the band once the sheet is closed. This shows that the open sheet
    // held it back, and not the choice of the point.
    EXPECT_TRUE(window.OnCursor(QPoint(10, 0)).bringToForeground);
}

TEST_F(WindowTest, BandDocksAgainWhenTheWorkAreaChanges)
{
    m_app->GetAppSettings().SetToolbarPosTop(1);
    VornMainWindow window(*m_app);
    window.LayoutOnDesktop();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const int band = window.Toolbar()->ViewHeight();
    ASSERT_EQ(window.geometry().top(), screen.top());
    // The band's own reservation moves nothing.
    window.OnWorkAreaChanged(screen.adjusted(0, band, 0, 0));
    EXPECT_EQ(window.geometry().top(), screen.top());
    // A panel of 30 pixels appears at the top: the band docks below it.
    window.OnWorkAreaChanged(screen.adjusted(0, 30, 0, 0));
    EXPECT_EQ(window.geometry().top(), screen.top() + 30);
    EXPECT_EQ(window.geometry().width(), screen.width());
}

TEST_F(WindowTest, CtrlAltEnterAsksForTheLogDumpOnce)
{
    VornMainWindow window(*m_app);
    // The combination has to work wherever the focus is, so the keys go to a toolbar button and
    // not to the main window. Only key releases are sent, because the question opens on the
    // release.
    QWidget* focus = window.Toolbar()->Button(1110);   // a key reaches some window of the program
    const auto release = [&](int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(focus, &event);
    };
    // Keys that are not the combination ask nothing.
    release(Qt::Key_Return, Qt::ControlModifier);
    release(Qt::Key_Return, Qt::AltModifier);
    release(Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(window.CoreDumpQuestion(), nullptr);

    struct Case { const char* name; int key; QMessageBox::StandardButton answer; std::vector<int> requests; };
    const Case cases[] = {
        {"No", Qt::Key_Return, QMessageBox::No, {}},
        {"Yes", Qt::Key_Return, QMessageBox::Yes, {VornAppGuiBoundary::kRequestCoreDump}},
        {"KeypadEnter", Qt::Key_Enter, QMessageBox::Yes, {VornAppGuiBoundary::kRequestCoreDump}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        release(c.key, Qt::ControlModifier | Qt::AltModifier);
        QMessageBox* question = window.CoreDumpQuestion();
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->text(), "CTRL+ALT+ENTER pressed\nMake core dump?");
        EXPECT_EQ(question->windowTitle(), "Vorn");
        // The second release must not open another box; the search by object name has to find
        // exactly one.
        release(c.key, Qt::ControlModifier | Qt::AltModifier);   // again while it is open
        EXPECT_EQ(window.findChildren<QMessageBox*>("coreDumpQuestion").size(), 1);
        if (c.answer == QMessageBox::Yes) SaveScreenshot(*question, "core dump question");
        ClickButton(*question->button(c.answer));
        // Deferred deletion is otherwise left to the event loop, which does not run here. Without
        // this call the closed box would still exist when the next case looks for its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(window.CoreDumpQuestion(), nullptr);
        // No leaves the queue empty, and Yes pushes one request for the dump. The main Enter key
        // and the one on the keypad have to behave alike.
        EXPECT_EQ(TakeRequests(), c.requests);
    }
}

// The question polls the last press through two callbacks, one that reads it and one that clears
// it. A short press of button 0 accepts and the long press of button 2 rejects, while the presses
// in the second case, among them a long one of button 5, leave the question open.
TEST_F(WindowTest, NewTipQuestionTakesOnlyPressesMadeWhileOpen)
{
    struct Case { const char* name; std::vector<VornNewTipDialog::Press> presses; int result; };
    const Case cases[] = {
        {"ShortPressOfButtonZeroReuses", {{0, false}}, QDialog::Accepted},
        {"ShortPressOfOtherButtonsWaits", {{1, false}, {4, false}, {5, true}}, -1},
        {"LongPressRecalibrates", {{3, false}, {2, true}}, QDialog::Rejected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This press would accept the question if it counted. The first poll after opening has to
        // leave the question visible, which shows that older presses are ignored.
        VornNewTipDialog::Press last{0, false};   // made before the question opened
        VornNewTipDialog question([&last] { return last; }, [&last] { last = VornNewTipDialog::Press{}; });
        question.open();
        question.PollProbeButtons();
        EXPECT_TRUE(question.isVisible());
        for (const VornNewTipDialog::Press& press : c.presses) {
            last = press;
            question.PollProbeButtons();
        }
        // A result of -1 in the table stands for a question that is still open; it is no dialog
        // result.
        EXPECT_EQ(question.isVisible(), c.result == -1);
        if (c.result != -1) {
            EXPECT_EQ(question.result(), c.result);
        } else {
            SaveScreenshot(question, "new tip question");
        }
    }
}

// Answer 0 means run now, and a reminder answers with the chosen row plus one: the first row gives
// 1 and row 2 gives 3. Escape must not close the dialog, and going back to run now gives 0 again
// whatever row the list holds.
TEST_F(WindowTest, ReferenceWarningAnswersWithTheChosenDelay)
{
    VornReferenceWarningDialog warning("Z740-1234");
    warning.open();
    SaveScreenshot(warning, "reference warning");
    QTest::keyClick(&warning, Qt::Key_Escape);
    EXPECT_TRUE(warning.isVisible());
    EXPECT_EQ(warning.Choice().GetAnswer(), 0);
    EXPECT_FALSE(warning.DelayList()->isEnabled());
    ClickButton(*warning.RemindButton());
    EXPECT_TRUE(warning.DelayList()->isEnabled());
    EXPECT_EQ(warning.Choice().GetAnswer(), 1);
    ASSERT_TRUE(ChooseInList(*warning.DelayList(), warning.DelayList()->itemText(2)));
    EXPECT_EQ(warning.Choice().GetAnswer(), 3);
    ClickButton(*warning.RunNowButton());
    EXPECT_EQ(warning.Choice().GetAnswer(), 0);
}

// One number carries both phases. Below zero the LEDs are warming up and the bar shows the amount,
// so -40 shows 40; from 0 on it is the progress of the measurement. The dialog still shows 100 for
// one tick and closes on the next, so the user sees the full bar.
TEST_F(WindowTest, CalibrationProgressClosesOnTheTickAfterTheEnd)
{
    int value = 0;
    VornCalibrationProgressDialog progress([&value] { return value; });
    progress.open();
    struct Step { int value; const char* text; int shown; };
    const Step steps[] = {{-40, "Warming up LEDs.  Please Wait...", 40},
                          {-80, "Warming up LEDs.  Please Wait...", 80},
                          {0, "Measuring LED positions.  Please Wait...", 0},
                          {30, "Measuring LED positions.  Please Wait...", 30},
                          {100, "Measuring LED positions.  Please Wait...", 100}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.value);
        value = step.value;
        progress.Tick();
        EXPECT_EQ(progress.StatusText(), step.text);
        EXPECT_EQ(progress.ShownValue(), step.shown);
        EXPECT_TRUE(progress.isVisible());
        if (step.value == 30) SaveScreenshot(progress, "calibration progress");
    }
    progress.Tick();
    EXPECT_FALSE(progress.isVisible());
}

// Under X (xvfb-run with QT_QPA_PLATFORM=xcb) the whole desktop, to see where
// a window opened.
void SaveDesktopScreenshot(const std::string& name)
{
    const char* folder = std::getenv("VORN_SCREENSHOTS");
    // Grabbing the whole desktop is done only under X11 and only when a folder is set; elsewhere
    // the function does nothing.
    if (folder == nullptr || *folder == '\0' || QGuiApplication::platformName() != "xcb") return;
    // Lets the windows paint themselves first, so that the picture shows their contents.
    QApplication::processEvents();
    QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
}

// The band lies along the top of the screen; the boxes and small dialogs it
// or the main window opens stand in the middle of the desktop, in front.
TEST_F(WindowTest, BoxesAndSmallDialogsOpenInTheMiddleOfTheDesktop)
{
    m_app->GetAppSettings().SetToolbarPosTop(1);
    VornMainWindow window(*m_app);
    window.LayoutOnDesktop();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.DrainPostedMessages();
    m_app->GetGuiDocument().SetReportedState(1);
    const QRect desktop = QGuiApplication::primaryScreen()->geometry();
    // sendPostedEvents delivers the event before it returns, so the dialog already exists when the
    // caller searches for it.
    const auto post = [&window](int message) {
        QApplication::postEvent(&window, new VornPostedEvent(message, 0, 0));
        QApplication::sendPostedEvents(&window);
    };
    struct Case { const char* name; std::function<QWidget*()> open; };
    const Case cases[] = {
        {"error box",
         [&]() -> QWidget* {
             Boundary().PushPendingErrorMessage("The camera is too warm.");
             window.Toolbar()->Tick();
             return window.Toolbar()->ErrorBox();
         }},
        {"reference warning", [&]() -> QWidget* { post(10); return window.findChild<VornReferenceWarningDialog*>(); }},
        {"new tip question", [&]() -> QWidget* { post(8); return window.findChild<VornNewTipDialog*>(); }},
        {"about", [&]() -> QWidget* { post(9); return window.findChild<VornAboutDialog*>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A guarded pointer, because the dialogs may delete themselves after closing and must not
        // be reached through a dangling pointer.
        QPointer<QWidget> shown = c.open();
        ASSERT_NE(shown, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
        // A window manager's frame may widen the window a little around its middle.
        const QPoint middle = shown->frameGeometry().center();
        EXPECT_LE(std::abs(middle.x() - desktop.center().x()), 16) << middle.x();
        EXPECT_LE(std::abs(middle.y() - desktop.center().y()), 16) << middle.y();
        EXPECT_TRUE(shown->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        if (auto* box = qobject_cast<QMessageBox*>(shown.data())) {
            EXPECT_TRUE(box->textInteractionFlags().testFlag(Qt::TextSelectableByMouse)) << "the user copies the text";
            EXPECT_EQ(box->windowTitle(), "Vorn -  Error");
            EXPECT_EQ(box->icon(), QMessageBox::Critical);
        }
        SaveDesktopScreenshot(std::string("desktop with ") + c.name);
        if (auto* dialog = qobject_cast<QDialog*>(shown.data())) dialog->done(QDialog::Rejected);   // Escape is refused by some
        // Deletes the closed dialog now, so it does not linger among the window's children during
        // the next case.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Closing the error box pushed a request to resume, which has no part in what follows.
    TakeRequests();

    // The LED calibration's progress, as the application runs it.
    VornQtWindows windows(m_folder.Path());
    // Stays at the origin if the dialog is never seen, and the distance checks below then fail on
    // any ordinary desktop.
    QPoint progressMiddle;
    windows.RunLedCalibrationProgress([&] {
        // The progress dialog is created inside the call, so it has to be searched for among the
        // top-level windows. The callback answers true only once the dialog is visible and its
        // position has been taken.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* progress = qobject_cast<VornCalibrationProgressDialog*>(top); progress && progress->isVisible()) {
                progressMiddle = progress->frameGeometry().center();
                SaveDesktopScreenshot("desktop with calibration progress");
                return true;
            }
        }
        return false;
    });
    EXPECT_LE(std::abs(progressMiddle.x() - desktop.center().x()), 16) << progressMiddle.x();
    EXPECT_LE(std::abs(progressMiddle.y() - desktop.center().y()), 16) << progressMiddle.y();
}

// Follows two questions from the posted message to the answer queue. Message 10 opens the
// reference warning, where a reminder with the first delay answers 1; message 8 opens the new-tip
// question, where a long press answers 0.
TEST_F(WindowTest, MainWindowAnswersTheMonitorsThroughItsDialogs)
{
    VornMainWindow window(*m_app);
    auto& boundary = Boundary().Boundary();
    window.DrainPostedMessages();

    QApplication::postEvent(&window, new VornPostedEvent(10, 0, 0));
    QApplication::sendPostedEvents(&window);
    auto* warning = window.findChild<VornReferenceWarningDialog*>();
    ASSERT_NE(warning, nullptr);
    ClickButton(*warning->RemindButton());
    EXPECT_TRUE(ClickDialogButton(*warning, QDialogButtonBox::Ok));
    int answer = -1;
    ASSERT_TRUE(boundary.GetReferenceWarningAnswerQueue().PopFront(answer));
    EXPECT_EQ(answer, 1);

    QApplication::postEvent(&window, new VornPostedEvent(8, 0, 0));
    QApplication::sendPostedEvents(&window);
    auto* question = window.findChild<VornNewTipDialog*>();
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(m_app->newTipDialogShown);
    // Message 53 only records the press in the main window, with the button in the first parameter
    // and 1 for a long press in the second. The question notices it at its next poll, which the
    // test makes by hand.
    QApplication::postEvent(&window, new VornPostedEvent(53, 0, 1));   // a long press of button 0
    QApplication::sendPostedEvents(&window);
    question->PollProbeButtons();
    EXPECT_FALSE(m_app->newTipDialogShown);
    ASSERT_TRUE(boundary.GetNewTipAnswerQueue().PopFront(answer));
    EXPECT_EQ(answer, 0);
}

// With setting 1 the assistant exists but stays hidden while the worker is idle. State 6, the
// probe calibration, brings it up with the text for that task.
TEST_F(WindowTest, ProbeAssistantFollowsTheWorker)
{
    m_app->GetAppSettings().SetProbeAssistantSetting(1);   // only for special tasks
    auto toolbar = MakeToolbar();
    m_app->GetGuiDocument().SetReportedState(1);
    toolbar->UpdateDialog();
    ASSERT_NE(toolbar->Assistant(), nullptr);
    EXPECT_FALSE(toolbar->Assistant()->isVisible());
    m_app->GetGuiDocument().SetReportedState(6);
    m_clock.Advance(milliseconds(200));
    toolbar->UpdateDialog();
    EXPECT_TRUE(toolbar->Assistant()->isVisible());
    EXPECT_EQ(toolbar->Assistant()->Heading(), "Next or Confirm Function");
    EXPECT_EQ(toolbar->Assistant()->Body(), "Short: To take a point\nLong: Delete last Point");
    SaveScreenshot(*toolbar->Assistant(), "probe assistant");
    toolbar->Assistant()->resize(2 * VornProbeAssistantWindow::kPictureWidth,
                                 2 * VornProbeAssistantWindow::kPictureHeight);
    SaveScreenshot(*toolbar->Assistant(), "probe assistant large");
}

// With this setting an idle worker alone would keep the assistant hidden, so a refresh could undo
// the user's choice. Visibility is therefore checked twice in each step, right after the action
// and again after a refresh 200 ms later.
TEST_F(WindowTest, AssistantButtonTogglesTheAssistantAndTheRefreshKeepsTheChoice)
{
    m_app->GetAppSettings().SetProbeAssistantSetting(1);   // only for special tasks
    auto toolbar = MakeToolbar();
    m_app->GetGuiDocument().SetReportedState(1);
    VornToolbarEnableSet allowed;
    allowed.set(kToolbarCommandAssistant);
    m_app->GetGuiDocument().SetToolbarEnableSet(allowed);
    toolbar->UpdateDialog();
    ASSERT_TRUE(toolbar->Button(1122)->isEnabled());
    ASSERT_FALSE(toolbar->Assistant()->isVisible());
    toolbar->show();

    // Shown, hidden, shown again, then closed by the user: each refresh after
    // keeps what the user chose last.
    struct Step { std::function<void()> act; bool shown; };
    const Step steps[] = {{[&] { ClickButton(*toolbar->Button(1122)); }, true},
                          {[&] { ClickButton(*toolbar->Button(1122)); }, false},
                          {[&] { ClickButton(*toolbar->Button(1122)); }, true},
                          {[&] { toolbar->Assistant()->close(); }, false}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        steps[i].act();
        EXPECT_EQ(toolbar->Assistant()->isVisible(), steps[i].shown);
        m_clock.Advance(milliseconds(200));
        toolbar->UpdateDialog();
        EXPECT_EQ(toolbar->Assistant()->isVisible(), steps[i].shown);
    }
    EXPECT_EQ(TakeRequests(), std::vector<int>{}) << "the assistant is the window's own business";
}

// A click on the page's caption in the sheet's tree ("Parent::Child").
void ClickPageCaption(VornSettingsSheet& sheet, const QString& caption)
{
    // Walks down the tree one name at a time; a null item stands for the top level. "Hardware
    // Configuration::Configuration" first finds the top-level entry and then its child. If a name
    // is missing, only this helper returns, and the page shown before stays current.
    QTreeWidget& tree = *sheet.Tree();
    QTreeWidgetItem* item = nullptr;
    for (const QString& name : caption.split("::")) {
        const int count = item != nullptr ? item->childCount() : tree.topLevelItemCount();
        QTreeWidgetItem* found = nullptr;
        for (int i = 0; i < count && found == nullptr; ++i) {
            QTreeWidgetItem* child = item != nullptr ? item->child(i) : tree.topLevelItem(i);
            if (child->text(0) == name) found = child;
        }
        ASSERT_NE(found, nullptr) << name.toStdString();
        item = found;
    }
    ClickTreeItem(tree, *item);
}

TEST_F(WindowTest, AssistantPageShowsOrHidesTheAssistantOnOk)
{
    // The radio buttons of the assistant's page: 1318 never, 1319 only for
    // special tasks, 1320 always.
    struct Case { const char* name; int before; int chosen; bool shownBefore; bool shownAfter; };
    // Before the sheet opens, setting 1 hides the assistant because the worker is idle, and
    // setting 2 shows it. Choosing 1319 must therefore hide it, just as 1318 does.
    const Case cases[] = {
        {"AlwaysShow", 1, 1320, false, true},
        {"NeverShow", 2, 1318, true, false},
        {"SpecialTasksOnly", 2, 1319, true, false},
        {"AlwaysShowKept", 2, 1320, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_app->GetAppSettings().SetProbeAssistantSetting(c.before);
        auto toolbar = MakeToolbar([&](VornSettingsSheet& sheet) {
            sheet.show();
            ClickPageCaption(sheet, "Aerotip Assistant");
            ClickButton(*sheet.CurrentPage()->Radio(c.chosen));
            EXPECT_TRUE(ClickDialogButton(sheet, QDialogButtonBox::Ok));
            return sheet.result() == QDialog::Accepted;
        });
        m_app->GetGuiDocument().SetReportedState(1);
        toolbar->UpdateDialog();
        ASSERT_NE(toolbar->Assistant(), nullptr);
        EXPECT_EQ(toolbar->Assistant()->isVisible(), c.shownBefore);
        m_clock.Advance(milliseconds(200));
        // Runs the sheet's callback and applies the result before it returns. The checks below
        // follow without another refresh, so OK itself has to update the assistant.
        toolbar->OnSettings(false);
        // The radio buttons are numbered in the order of the stored values, so 1318, 1319 and 1320
        // become 0, 1 and 2.
        EXPECT_EQ(m_app->GetAppSettings().GetProbeAssistantSetting(), c.chosen - 1318);
        EXPECT_EQ(toolbar->Assistant()->isVisible(), c.shownAfter);
        if (c.shownAfter && !c.shownBefore) SaveScreenshot(*toolbar->Assistant(), "probe assistant after always show");
        // The next case uses the same application object, so the requests left by this sheet are
        // removed first.
        TakeRequests();
    }
}

}  // namespace

namespace {

TEST_F(WindowTest, SettingsSheetOpensOnceAndCancelChangesNothing)
{
    m_app->GetSettings().GetScript()->SetConnectionType(0);
    m_app->GetSettings().GetScript()->SetConnectionPort(50000);
    // The callback calls back into the toolbar that is still being built around it, so the pointer
    // is filled in after MakeToolbar returns and before the sheet is opened.
    VornToolbarWindow* toolbar = nullptr;
    int runs = 0;
    auto owned = MakeToolbar([&](VornSettingsSheet& sheet) {
        ++runs;
        // This call comes from inside the running callback. If the toolbar did not refuse it, the
        // callback would call itself without end; runs staying at 1 shows that it does.
        toolbar->OnSettings(false);   // a second request while it is open
        sheet.show();
        ClickPageCaption(sheet, "Hardware Configuration::Configuration");
        TypeInto(*sheet.CurrentPage()->Edit(1222), "50001");
        EXPECT_TRUE(ClickDialogButton(sheet, QDialogButtonBox::Cancel));
        return sheet.result() == QDialog::Accepted;
    });
    toolbar = owned.get();
    toolbar->OnSettings(false);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(toolbar->IsSettingsSheetOpen());
    EXPECT_EQ(m_app->GetSettings().GetScript()->GetConnectionPort(), 50000);
    // Exactly one release is pushed. The refused second request must not add one of its own, and
    // Cancel has to report the settings as unchanged.
    EXPECT_EQ(TakeRequests(), (std::vector<int>{VornAppGuiBoundary::kRequestReleaseSettingsUnchanged}));
}

TEST_F(WindowTest, SettingsSheetOpensOnTheRightClickedButtonsPageAndStoresOnOk)
{
    m_app->GetSettings().GetScript()->SetConnectionType(0);
    m_app->GetSettings().GetScript()->SetConnectionPort(50000);
    VornToolbarWindow* toolbar = nullptr;
    std::vector<PreferencePageWidget*> opened;
    auto owned = MakeToolbar([&](VornSettingsSheet& sheet) {
        // The sheet is opened twice, and the length of this list tells the callback which visit it
        // is: the first checks the right-clicked button's page and cancels, the second enters a
        // port and confirms.
        opened.push_back(sheet.CurrentPage());
        if (opened.size() == 1) {
            // The image-mode button's page.
            EXPECT_NE(sheet.Page(2), nullptr);
            EXPECT_EQ(sheet.CurrentPage(), sheet.Page(2));
            sheet.show();
            EXPECT_TRUE(ClickDialogButton(sheet, QDialogButtonBox::Cancel));
            return sheet.result() == QDialog::Accepted;
        }
        EXPECT_EQ(sheet.CurrentPage(), sheet.Page(0));
        sheet.show();
        ClickPageCaption(sheet, "Hardware Configuration::Configuration");
        // 70000 lies above the limit of 65535. The page reports one error and keeps the sheet
        // open, so the same visit can go on with a valid number.
        TypeInto(*sheet.CurrentPage()->Edit(1222), "70000");
        EXPECT_TRUE(ClickDialogButton(sheet, QDialogButtonBox::Ok));   // refused: the page keeps the sheet open
        EXPECT_TRUE(sheet.isVisible());
        // The refused OK has not finished the dialog, so the result still has the value a dialog
        // starts with.
        EXPECT_EQ(sheet.result(), QDialog::Rejected);
        TypeInto(*sheet.CurrentPage()->Edit(1222), "50001");
        EXPECT_TRUE(ClickDialogButton(sheet, QDialogButtonBox::Ok));
        return sheet.result() == QDialog::Accepted;
    });
    toolbar = owned.get();
    VornToolbarEnableSet allowed;
    allowed.set(kToolbarCommandSettings).set(kToolbarCommandImageMode);
    m_app->GetGuiDocument().SetReportedState(1);
    m_app->GetGuiDocument().SetToolbarEnableSet(allowed);
    toolbar->UpdateDialog();
    toolbar->show();

    // Right-click on the image-mode button opens its page, and the next
    // plain opening starts on the first page again.
    QTest::mouseClick(toolbar->Button(1120), Qt::RightButton, {}, toolbar->Button(1120)->rect().center());
    EXPECT_EQ(TakeRequests(), (std::vector<int>{VornAppGuiBoundary::kRequestTakeSettingsLock}));
    toolbar->OnSettings(false);
    ClickButton(*toolbar->Button(1121));
    toolbar->OnSettings(false);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(m_app->GetSettings().GetScript()->GetConnectionPort(), 50001);
    ASSERT_EQ(m_messages.errors.size(), 1u);
    EXPECT_EQ(m_messages.errors[0], "Incorrect value entered for 'Data Port'\r\nEnter a value between 0 and 65535.");
    // The first lock request was already taken out above. What remains is the release after
    // Cancel, the lock for the second opening and the release that applies the stored settings, in
    // this order.
    EXPECT_EQ(TakeRequests(), (std::vector<int>{VornAppGuiBoundary::kRequestReleaseSettingsUnchanged,
                                                VornAppGuiBoundary::kRequestTakeSettingsLock,
                                                VornAppGuiBoundary::kRequestReleaseSettingsApplying}));
}

}  // namespace

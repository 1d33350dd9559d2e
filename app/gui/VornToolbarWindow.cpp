/*
 * Builds the toolbar window, a view of buttons above a view of status fields, and ties it to the
 * application. Most button clicks become integer requests pushed to the GUI boundary. In the other
 * direction, each Tick first shows a waiting error, then UpdateDialog gathers the document's state
 * into a snapshot, m_refresh works out the look and ApplyLook puts it on the widgets. The settings
 * sheet takes two steps: a click notes the page in m_sheetState and acquires the settings, and
 * OnSettings later runs the sheet. m_workerAtWork, kept from the last applied look, decides what
 * the start button sends and when errors may appear.
 */
#include "app/gui/VornToolbarWindow.h"

#include "app/gui/ByteText.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

#include "app_data/VornAppSettings.h"
#include "app/gui/VornDropDownList.h"
#include "app/gui/VornErrorBox.h"
#include "app/gui/PreferencePageWidget.h"
#include "app/gui/VornIcons.h"
#include "app/gui/VornProbeAssistantWindow.h"
#include "app/gui/VornSettingsSheet.h"
#include "app/shell/FeedbackGridLayout.h"
#include "app/shell/VornApp.h"
#include "app/shell/VornAppGuiBoundary.h"
#include "platform/KeyStore.h"
#include "settings/CToolbarConfig.h"
#include "settings/VornSettings.h"
#include "settings/ZAutoDovanSettings.h"
#include "settings/ZProbeSelection.h"
#include "settings/ZProbeSettings.h"
#include "worker/VornGuiDocument.h"
#include "worker/VornGuiMessageQueue.h"

namespace {

constexpr int kTooltipDurationMs = 3000;
constexpr int kStatusTextPixels = 16;
// FitStatusText stops here, even if the message is still too wide.
constexpr int kStatusTextMinimumPixels = 8;

constexpr int kButtonSize = 48;
constexpr int kIconSize = 36;
constexpr int kSeparatorWidth = 8;
constexpr int kRefreshMs = 50;
// No button has the number 0. Loops over the items must test for it before they index m_buttons,
// since operator[] would add an empty entry.
constexpr int kSeparator = 0;
constexpr int kViewHeight = 56;
// The status line: the severity bitmap's cell and the message's, framed in
// black, and the strip of the grid's bottom edge under them.
constexpr int kSeverityBitmapSize = 45;
// 45 + 2 = 47 pixels; a lower cell would cut the bitmap or its frame.
constexpr int kStatusLineHeight = kSeverityBitmapSize + 2;   // the bitmap and the frame's two lines
constexpr int kStatusBottomEdge = 3;
constexpr int kStatusFieldSpacing = 2;

// The status texts' font: Arial bold of 16 pixels (the installation's face
// that stands in for Arial, metric for metric, where Arial is not there).
QFont StatusFont()
{
    QFont font("Arial");
    font.setBold(true);
    // Pixels and not points, so the text keeps its height in the fixed status line whatever the
    // screen's DPI.
    font.setPixelSize(kStatusTextPixels);
    return font;
}

// A cell of the feedback grid: its background, with a black frame line on the sides given.
QString FramedCellStyle(bool left, bool top, bool right, bool bottom, const QString& background)
{
    // Each arg fills the lowest marker left, so the background goes in first and must hold no %
    // marker itself. Left, right and bottom without top gives the widths 1, 0, 1, 1. The text ends
    // with a semicolon so that a caller can append more, as the message's padding does.
    return QString("background-color: %1; border-style: solid; border-color: black; border-left-width: %2px; "
                   "border-top-width: %3px; border-right-width: %4px; border-bottom-width: %5px;")
        .arg(background)
        .arg(left ? 1 : 0)
        .arg(top ? 1 : 0)
        .arg(right ? 1 : 0)
        .arg(bottom ? 1 : 0);
}

// The toolbar's items in order; 0 is a separator.
constexpr int kToolbarItems[] = {1109, 1110, kSeparator, 1111, 1112, 1113, 1114, 1115, kSeparator,
                                 1117, 1118, 1120, kSeparator, 1121, 1122, 1123, kSeparator, 1124};

// GUI commands the buttons push.
enum GuiCommand : int {
    // These values go to PushRequest as they are, so they must stay in step with what handles the
    // requests.
    kCmdStart = 0,
    kCmdStop = 1,
    kCmdResume = 3,
    kCmdCalibrateCamera = 4,
    kCmdCalibrateCameraOxd = 5,
    kCmdCalibrateLeds = 6,
    kCmdCalibrateJump = 7,
    kCmdCalibrateAerotip = 8,
    kCmdToggleImageMode = 9,
    kCmdTogglePreTouch = 10,
    kCmdToggleDynRef = 11,
    kCmdToggleWorkpiece = 15,
};

// The text for 1110 is only the first one: ApplyLook swaps it between start and stop.
const char* Tooltip(int commandId)
{
    switch (commandId) {
    case 1109: return "Toggle view";
    case 1110: return "Start measuring";
    case 1111: return "Calibrate the Aerotip";
    case 1112: return "Start Dovan";
    case 1113: return "Initialize Dynamic Reference LEDs";
    case 1114: return "Perform a Jump";
    case 1115: return "Take Pre-touch Point or Vector Point";
    case 1117: return "Enable/Disable Dynamic Reference";
    case 1118: return "Enable/Disable Workpiece Temperature Compensation";
    case 1120: return "Enable/Disable Image Mode";
    case 1121: return "Show Settings Dialog";
    case 1122: return "Show Aerotip Assistant Dialog";
    case 1123: return "Show Vorn Manual";
    case 1124: return "Exit Vorn";
    default: return "";
    }
}

// Covers the five commands that ApplyLook fills status fields for; other numbers give an empty
// text, which gets no tooltip.
const char* StatusFieldTooltip(int commandId)
{
    switch (commandId) {
    case 1114: return "Jump Status Field";
    case 1115: return "Pre-touch Point Status Field";
    case 1117: return "Dynamic Reference Status Field";
    case 1118: return "Workpiece Temp. Compensation Status Field";
    case 1120: return "Image Mode Status Field";
    default: return "";
    }
}

// The test ShowManual hands to FindManualPath: a folder or an unreadable file does not count as a
// manual.
bool IsRegularFile(const std::string& path)
{
    const QFileInfo info(QString::fromStdString(path));
    return info.isFile() && info.isReadable();
}

std::string OwnProgramPath()
{
    return QApplication::applicationFilePath().toStdString();
}

}  // namespace

// The order of construction matters. The buttons, the status fields and both drop-down lists must
// exist before the update calls near the end, which use them without null checks. m_refresh,
// m_guard and m_errors all take the clock from the options, so a test that supplies its own clock
// drives the three together.
VornToolbarWindow::VornToolbarWindow(VornApp& app, Options options, QWidget* parent)
    : QWidget(parent), m_app(app), m_options(options), m_refresh(options.clock), m_guard(options.clock),
      m_errors(options.clock)
{
    setWindowTitle("Vorn - Norvane");
    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(0, 0, 0, 0);
    toolbar->setSpacing(0);
    for (int commandId : kToolbarItems) {
        if (commandId == kSeparator) continue;
        auto* button = new QToolButton(this);
        button->setObjectName(QString("button%1").arg(commandId));
        button->setAutoRaise(true);
        button->setFixedSize(kButtonSize, kButtonSize);
        button->setIconSize(QSize(kIconSize, kIconSize));
        button->setIcon(DrawToolbarIcon(commandId, false, kIconSize));
        button->setToolTip(Tooltip(commandId));
        // The number is captured by value, so each button keeps its own after the loop has moved
        // on.
        connect(button, &QToolButton::clicked, this, [this, commandId] { OnCommand(commandId); });
        // Right clicks do not raise clicked; eventFilter catches them.
        button->installEventFilter(this);
        m_buttons[commandId] = button;
    }
    for (int commandId : kToolbarItems) {
        // The gap is part of the layout and not a widget, so it stays when the buttons beside it
        // are hidden. LayoutStatusFields counts the same width for it.
        if (commandId == kSeparator) toolbar->addSpacing(kSeparatorWidth);
        else toolbar->addWidget(m_buttons[commandId]);
    }
    toolbar->addStretch();
    // Both views as high as the lower one needs: the status fields' row, the
    // status line and its bottom edge.
    const int row0 = static_cast<int>(std::ceil(app.GetScreenScaleFactor() * 20.0));
    // At scale 1.0 the lower view needs 20 + 2 + 47 + 3 = 72 pixels, at 1.25 it needs 25 + 52 =
    // 77. Both exceed kViewHeight, which is only a lower limit.
    const int viewHeight = std::max(kViewHeight, row0 + kStatusFieldSpacing + kStatusLineHeight + kStatusBottomEdge);
    auto* upper = new QWidget(this);
    upper->setFixedHeight(viewHeight);
    upper->setLayout(toolbar);

    // Has no layout of its own: LayoutStatusFields places the fields in it by hand, so that they
    // line up with the buttons of the other view.
    m_feedback = new QWidget(this);
    m_feedback->setFixedHeight(row0);
    for (int commandId : kStatusButtonCommands) {
        auto* field = new QLabel(m_feedback);
        field->setAlignment(Qt::AlignCenter);
        field->setToolTip(StatusFieldTooltip(commandId));
        field->setAutoFillBackground(true);
        field->setFont(StatusFont());
        m_statusFields[commandId] = field;
    }

    // Cell (0,2): the severity bitmap, framed left, top and bottom; cell
    // (1,2): the message, framed top, right and bottom; cell (0,3): the
    // bottom edge under both, framed left, right and bottom.
    m_statusIcon = new QLabel(this);
    // The status line's tests look up these widgets by object name, so a new name must be changed
    // there too.
    m_statusIcon->setObjectName("statusIcon");
    m_statusIcon->setFixedSize(kButtonSize, kStatusLineHeight);
    m_statusIcon->setAlignment(Qt::AlignCenter);
    m_statusIcon->setToolTip("Measurement Information Field");
    m_statusIcon->setStyleSheet(FramedCellStyle(true, true, false, true, "white"));
    m_statusText = new QLabel(this);
    m_statusText->setObjectName("statusText");
    m_statusText->setToolTip("Measurement Information Field");
    m_statusText->setFont(StatusFont());
    m_statusText->setMinimumWidth(200);
    m_statusText->setFixedHeight(kStatusLineHeight);
    m_statusText->setStyleSheet(FramedCellStyle(false, true, true, true, "white") + " padding-left: 4px;");
    auto* bottomEdge = new QWidget(this);
    bottomEdge->setObjectName("statusBottomEdge");
    // Makes Qt draw the style sheet's background and frame on a plain QWidget, which paints
    // nothing of its own.
    bottomEdge->setAttribute(Qt::WA_StyledBackground);
    bottomEdge->setFixedHeight(kStatusBottomEdge);
    bottomEdge->setStyleSheet(FramedCellStyle(true, false, true, true, "palette(button)"));
    auto* statusLine = new QHBoxLayout;
    statusLine->setContentsMargins(0, 0, 0, 0);
    statusLine->setSpacing(0);
    statusLine->addWidget(m_statusIcon);
    statusLine->addWidget(m_statusText, 1);
    auto* statusArea = new QVBoxLayout;
    statusArea->setContentsMargins(12, 0, 4, 0);
    statusArea->setSpacing(0);
    statusArea->addLayout(statusLine);
    statusArea->addWidget(bottomEdge);

    // The lower view: the toggle back to the buttons, the status fields and
    // the status line.
    auto* toUpper = new QToolButton(this);
    // This button is not in m_buttons. It is therefore not switched off with the others below, and
    // a right click on it opens nothing.
    toUpper->setObjectName("button1000");
    toUpper->setAutoRaise(true);
    toUpper->setFixedSize(kButtonSize - 14, kButtonSize - 12);
    toUpper->setIconSize(QSize(kIconSize - 12, kIconSize - 12));
    toUpper->setIcon(DrawToolbarIcon(1109, false, kIconSize - 12));
    toUpper->setToolTip(Tooltip(1109));
    // ViewToggled tells that the user asked for the change. ViewChanged, sent by ShowUpperView,
    // also follows changes that come from ApplyLook.
    connect(toUpper, &QToolButton::clicked, this, [this] {
        ShowUpperView();
        emit ViewToggled();
    });
    auto* feedbackColumn = new QVBoxLayout;
    feedbackColumn->setContentsMargins(0, 0, 0, 0);
    feedbackColumn->setSpacing(kStatusFieldSpacing);
    feedbackColumn->addWidget(m_feedback);
    feedbackColumn->addLayout(statusArea);
    auto* lowerLayout = new QHBoxLayout;
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->setSpacing(0);
    lowerLayout->addWidget(toUpper, 0, Qt::AlignVCenter);
    lowerLayout->addLayout(feedbackColumn, 1);
    auto* lower = new QWidget(this);
    lower->setFixedHeight(viewHeight);
    lower->setLayout(lowerLayout);

    // Twice as high as the band that shows it: the band shows one view.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(upper);
    layout->addWidget(lower);

    m_cameraList = new VornDropDownList(this);
    m_dynRefList = new VornDropDownList(this);
    connect(m_cameraList, &VornDropDownList::Picked, this, &VornToolbarWindow::OnCameraPicked);
    connect(m_dynRefList, &VornDropDownList::Picked, this, &VornToolbarWindow::OnDynReferencePicked);
    for (VornDropDownList* list : {m_cameraList, m_dynRefList}) {
        // One flag serves both lists.
        connect(list, &QMenu::aboutToShow, this, [this] { m_dropDownOpen = true; });
        connect(list, &QMenu::aboutToHide, this, [this] { m_dropDownOpen = false; });
    }
    // This list is attached for good, while UpdateCameraDropDown attaches and detaches the camera
    // list as the number of cameras changes.
    m_buttons[1117]->setMenu(m_dynRefList);
    m_buttons[1117]->setPopupMode(QToolButton::MenuButtonPopup);
    UpdateCameraDropDown();
    UpdateDynReferenceDropDown(true);
    UpdateToolbarAndFeedbackGrid();

    // The window's tooltips: a yellow balloon with small rounded corners that
    // stays three seconds.
    setStyleSheet("QToolTip { color: black; border: 1px solid rgb(160, 120, 0); border-radius: 4px; "
                  "padding: 2px 5px; background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, "
                  "stop: 0 rgb(255, 255, 148), stop: 0.5 rgb(255, 231, 132), stop: 1 rgb(255, 207, 0)); }");
    // Has to come after the tooltips are set, as it only reaches widgets that exist and have one
    // by now. The assistant window is made later and is not covered.
    for (QWidget* tipped : findChildren<QWidget*>()) {
        if (!tipped->toolTip().isEmpty()) tipped->setToolTipDuration(kTooltipDurationMs);
    }

    // Until the worker allows them, only the view toggle and Exit are usable.
    for (auto& [commandId, button] : m_buttons) {
        // The button of kManualCommand stays usable too. This sets the starting point for
        // ApplyLook, which flips the buttons that must change and does not set them outright.
        button->setEnabled(commandId == 1109 || commandId == 1124 || commandId == kManualCommand);
    }
    m_statusIcon->setPixmap(DrawSeverityIcon(0, kSeverityBitmapSize));

    // Without the timer nothing refreshes by itself, and the owner calls Tick or UpdateDialog when
    // it wants an update, as the status line's tests do.
    if (options.startTimer) {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &VornToolbarWindow::Tick);
        timer->start(kRefreshMs);
    }
}

VornToolbarWindow::~VornToolbarWindow() = default;

// Uses find, because operator[] would add an empty button for an unknown number; such a number
// gives null.
QToolButton* VornToolbarWindow::Button(int commandId) const
{
    const auto found = m_buttons.find(commandId);
    return found == m_buttons.end() ? nullptr : found->second;
}

QString VornToolbarWindow::StatusText() const
{
    return m_statusText->text();
}

QLabel* VornToolbarWindow::StatusField(int commandId) const
{
    const auto found = m_statusFields.find(commandId);
    return found == m_statusFields.end() ? nullptr : found->second;
}

QString VornToolbarWindow::StatusFieldText(int commandId) const
{
    const auto found = m_statusFields.find(commandId);
    return found == m_statusFields.end() ? QString() : found->second->text();
}

// Errors come first, so their gate sees m_workerAtWork as the previous update left it.
void VornToolbarWindow::Tick()
{
    ReactToPendingErrorMessages();
    UpdateDialog();
}

// Shows at most one waiting message per call. m_errors holds the state between Begin and End, and
// End runs only when the user closes the box, so later ticks find the presenter busy until then.
void VornToolbarWindow::ReactToPendingErrorMessages()
{
    // The sheet keeps the user's attention; the messages wait for its end.
    if (m_sheetState.IsOpen()) return;
    PendingErrorGate gate;
    gate.workerAtWork = m_workerAtWork;
    gate.startingThreads = m_app.IsStartingThreads();
    std::string text;
    const auto take = [this](std::string& out) { return m_app.GetGuiBoundary().TakePendingErrorMessage(out); };
    // Fetching is passed in as a function, so it is left to Begin, which also has the gate. The
    // text counts only when Begin returns true.
    if (!m_errors.Begin(take, gate, text)) return;
    // A box that does not block: the timer goes on, the presenter keeps a
    // second box from opening until this one is closed.
    m_errorBox = new VornErrorBox(QStringFromBytes(text), this);
    // The command processor waits in its error state until the user has
    // seen the error; the box's end lets it take commands again.
    connect(m_errorBox, &QMessageBox::finished, this, [this] {
        m_errors.End();
        m_errorBox = nullptr;
        m_app.GetGuiBoundary().PushRequest(kCmdResume);
    });
    m_errorBox->open();
}

// Reads everything the look depends on into one snapshot and lets m_refresh decide. It can be
// called at any time on top of the timer, as the settings sheet's owner does.
void VornToolbarWindow::UpdateDialog()
{
    VornGuiDocument& document = m_app.GetGuiDocument();
    ToolbarSnapshot snapshot;
    document.GetCurrentMessageIndication(snapshot.statusCode);
    snapshot.workerState = document.GetReportedState();
    // A calibration counts as a measurement here: the start button stops it
    // and the error boxes wait for its end.
    snapshot.workerAtWork = m_app.IsMeasuring();
    snapshot.toolbarEnabled = m_toolbarEnabled;
    for (int bit = 0; bit < 13; ++bit) {
        // Declared inside the loop, so that a bit the document leaves untouched reads as not
        // enabled and does not inherit the answer for the bit before.
        bool enabled = false;
        document.IsToolbarCommandEnabled(bit, enabled);
        snapshot.allowedFunctions.set(static_cast<size_t>(bit), enabled);
    }
    document.IsToolbarShown(snapshot.upperView);
    document.GetGuiFeedback3(snapshot.workpieceOn, snapshot.workpieceAuto, snapshot.workpieceTemperature);
    document.GetGuiFeedback1(snapshot.preTouchOn);
    document.GetGuiFeedback0(snapshot.jumpOn);
    document.GetGuiFeedback2(snapshot.dynRefOn);
    document.GetGuiFeedback6(snapshot.imageModeOn, snapshot.imageModeAutoTrigger);
    snapshot.autoShowToolbarTopMost = m_app.GetAppSettings().GetAutoShowToolbarTopMost();
    snapshot.probeAssistantSetting = m_app.GetAppSettings().GetProbeAssistantSetting();
    snapshot.newTipDialogOpen = m_app.newTipDialogShown;
    // Without a selection the snapshot keeps its default probe types.
    if (const ZProbeSelection* selection = m_app.GetSettings().GetProbeSelection()) {
        snapshot.probeModelType = selection->GetProbeModelType();
        snapshot.selectedProbeType = selection->GetSelectedProbeType();
    }

    // Taken from the buttons themselves and not from a stored copy, so the changes are worked out
    // against what is really on the screen. The bits are numbered by function, not by command.
    std::bitset<13> shown;
    for (const ToolbarFunctionButton& function : kToolbarFunctionButtons) {
        const QToolButton* button = Button(function.commandId);
        if (button != nullptr) shown.set(static_cast<size_t>(function.function), button->isEnabled());
    }
    ToolbarLook look;
    // m_workerAtWork moves only together with the look. The start button therefore sends the
    // command that its icon and tooltip promise.
    if (!m_refresh.Update(snapshot, shown, look)) return;
    m_workerAtWork = snapshot.workerAtWork;
    ApplyLook(look);
}

// showUpperView and startShowsStop can be empty, which means leave it as it is. They are tested
// first and then dereferenced, since a plain false is an order too: show the lower view, or show
// the start icon.
void VornToolbarWindow::ApplyLook(const ToolbarLook& look)
{
    if (look.showUpperView) {
        // A measurement that starts (or starts again, as after a camera pick)
        // does not roll the buttons away under the cursor: the user is about
        // to click one. The band's cursor watch rolls them down once the
        // cursor leaves.
        if (*look.showUpperView) ShowUpperView();
        else if (!m_upperViewHold || !m_upperViewHold()) ShowLowerView();
    }
    if (look.startShowsStop) {
        QToolButton* start = Button(1110);
        start->setIcon(DrawToolbarIcon(1110, *look.startShowsStop, kIconSize));
        start->setToolTip(*look.startShowsStop ? "Stop measuring" : "Start measuring");
    }
    for (const ToolbarFunctionButton& function : kToolbarFunctionButtons) {
        // A set bit means that the button differs from what it should be, not that it should be
        // enabled. A disabled button with its bit set becomes enabled, and applying the same look
        // a second time would disable it again. The look must therefore be applied once, right
        // after the states were read.
        if (!look.enableChanges.test(static_cast<size_t>(function.function))) continue;
        if (QToolButton* button = Button(function.commandId)) button->setEnabled(!button->isEnabled());
    }
    const std::pair<int, const ToolbarStatusField*> fields[] = {
        {1114, &look.jump}, {1115, &look.preTouch}, {1117, &look.dynRef},
        {1118, &look.workpiece}, {1120, &look.imageMode}};
    for (const auto& [commandId, field] : fields) {
        // Stored before the call below, because StyleStatusField reads the colour from the map.
        m_fieldGreen[commandId] = field->green;
        m_statusFields[commandId]->setText(QStringFromBytes(field->text));
        StyleStatusField(commandId);
    }
    const QString statusText = QStringFromBytes(look.statusLine.text);
    // The font is fitted only when the text changes; a change of width is handled in resizeEvent.
    if (m_statusText->text() != statusText) {
        m_statusText->setText(statusText);
        FitStatusText();
    }
    m_statusIcon->setPixmap(DrawSeverityIcon(look.statusLine.severity, kSeverityBitmapSize));
    if (look.bringToForeground) emit BringToForegroundRequested();

    // The window is made with the first look applied, even if it stays hidden.
    VornProbeAssistantWindow* assistant = EnsureAssistant();
    int scanButtonMode = 0;
    if (const ZProbeSettings* aerotip = m_app.GetSettings().GetAerotip()) scanButtonMode = aerotip->GetScanButtonMode();
    // The mode is set before the window is shown, so that it does not appear with the previous
    // one.
    assistant->SetMode(look.assistantMode, scanButtonMode);
    assistant->setVisible(look.assistantVisible);
    assistant->update();
}

// Makes the window on first use and returns the same one afterwards. The event filter lets
// eventFilter notice when the user closes it.
VornProbeAssistantWindow* VornToolbarWindow::EnsureAssistant()
{
    if (m_assistant == nullptr) {
        m_assistant = new VornProbeAssistantWindow(m_app.GetScreenScaleFactor(), KeyStore::DefaultPath(), this);
        m_assistant->installEventFilter(this);
    }
    return m_assistant;
}

// The flag in m_refresh decides, not the window's visibility. It is changed first so that the next
// look agrees with the click and does not undo it.
void VornToolbarWindow::ToggleAssistant()
{
    const bool shown = !m_refresh.IsAssistantShown();
    m_refresh.SetAssistantShown(shown);
    EnsureAssistant()->setVisible(shown);
}

// Requests to the worker go through PushGuarded. View, settings, assistant, manual and exit are
// handled here, without the double-press test.
void VornToolbarWindow::OnCommand(int commandId)
{
    switch (commandId) {
    case 1110:
        PushGuarded(commandId, m_workerAtWork ? kCmdStop : kCmdStart);
        break;
    case 1111: PushGuarded(commandId, kCmdCalibrateAerotip); break;
    case 1112: {
        // The reference check runs as the automatic reference-bar procedure
        // when that bar is selected; the guard asks both as one.
        const ZAutoDovanSettings* bar = m_app.GetSettings().GetAutoDovanBar();
        // No bar at all counts as not selected and sends kCmdCalibrateCamera.
        PushGuarded(commandId, bar != nullptr && bar->GetAutoZoltSelected() ? kCmdCalibrateCameraOxd : kCmdCalibrateCamera);
        break;
    }
    case 1113: PushGuarded(commandId, kCmdCalibrateLeds); break;
    case 1114: PushGuarded(commandId, kCmdCalibrateJump); break;
    case 1115: PushGuarded(commandId, kCmdTogglePreTouch); break;
    case 1117: PushGuarded(commandId, kCmdToggleDynRef); break;
    case 1118: PushGuarded(commandId, kCmdToggleWorkpiece); break;
    case 1120: PushGuarded(commandId, kCmdToggleImageMode); break;
    case 1109:
        // This button sits in the upper view, so it only ever leads down; button1000 leads back
        // up.
        ShowLowerView();
        emit ViewToggled();
        break;
    case 1121:
        // Noted before the settings are acquired, because OnSettings takes the page from
        // m_sheetState when it opens the sheet.
        m_sheetState.ChooseFirstPage();
        m_app.AcquireSettings();
        break;
    case 1122: ToggleAssistant(); break;
    case 1123: ShowManual(); break;
    case 1124: QApplication::quit(); break;
    default: break;
    }
}

VornDropDownList* VornToolbarWindow::DropDown(int commandId) const
{
    if (commandId == 1110) return m_cameraList;
    if (commandId == 1117) return m_dynRefList;
    return nullptr;
}

// Brings the buttons in line with the current settings. Without a toolbar configuration nothing is
// removed and every button shows.
void VornToolbarWindow::UpdateToolbarAndFeedbackGrid()
{
    std::vector<int> removed;
    if (const CToolbarConfig* configuration = m_app.GetSettings().GetToolbarConfiguration()) {
        removed = GetRemovedToolbarButtons(*configuration);
    }
    for (auto& [commandId, button] : m_buttons) {
        // Sets both states, so a button that the configuration takes back appears again.
        button->setHidden(std::find(removed.begin(), removed.end(), commandId) != removed.end());
    }
    // The start button offers the cameras once the set-up holds more than
    // one, as the settings that come from the worker say (and stops offering
    // them when it holds one again).
    UpdateCameraDropDown();
    // Comes last, since the fields are placed by which buttons are hidden and where the others
    // stand.
    LayoutStatusFields();
}

// With one camera or none the menu is taken off and the mode returns to DelayedPopup, the default
// of a QToolButton, which leaves a plain button. With two or more, the button gets an arrow part
// that opens the list.
void VornToolbarWindow::UpdateCameraDropDown()
{
    m_cameraList->SetContent(m_app.GetCameraDropDown());
    QToolButton* start = m_buttons[1110];
    const bool offered = m_cameraList->Content().entries.size() > 1;
    start->setMenu(offered ? m_cameraList : nullptr);
    start->setPopupMode(offered ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
}

void VornToolbarWindow::UpdateDynReferenceDropDown(bool reload)
{
    DropDownContent content;
    // When the application reports nothing new, the list keeps its entries and its selection.
    if (m_app.GetDynRefDropDown(reload, content)) m_dynRefList->SetContent(std::move(content));
}

void VornToolbarWindow::OnCameraPicked(int index)
{
    // Picking the camera already selected changes nothing.
    DropDownContent content = m_cameraList->Content();
    if (index == content.selected) return;
    content.selected = index;
    // The list marks the new camera at once, without waiting for the application to answer.
    m_cameraList->SetContent(std::move(content));
    m_app.SelectCamera(index);
}

void VornToolbarWindow::OnDynReferencePicked(int index)
{
    // Goes out without the double-press test, and the list's mark is not changed here.
    // UpdateDynReferenceDropDown sets the content.
    m_app.GetGuiBoundary().PushRequest(DynRefPickCommand(index));
}

// Pushes the request unless it repeats a recent press. The guard compares its own code and not the
// request, so that different requests can count as one press. Both kinds of camera calibration are
// meant to do so.
void VornToolbarWindow::PushGuarded(int commandId, int code)
{
    const std::optional<int> guardCode = GetDoublePressCode(commandId, code);
    // A command without a guard code skips the test and is pushed each time.
    if (guardCode && m_guard.IsRepeat(*guardCode)) return;
    m_app.GetGuiBoundary().PushRequest(code);
}

// Fails in two ways, each with its own text: no manual is found, or one is found but no program
// opens it. openUrl is tried only with a path.
void VornToolbarWindow::ShowManual()
{
    const std::string path = FindManualPath(OwnProgramPath(), m_app.GetLanguage(), &IsRegularFile);
    if (path.empty() || !QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)))) {
        // While the box is open, another click on the button adds no second one.
        if (m_manualBox != nullptr) return;
        // The path named is the last one looked for: the English manual.
        const std::string english =
            FindManualPath(OwnProgramPath(), "english", [](const std::string&) { return true; });
        // An empty path means that no manual was found. The english path can still be named,
        // because the test passed for it accepts any file without looking for it.
        const QString text = path.empty()
                                 ? QString("Failed to open the file \n%1").arg(QString::fromStdString(english))
                                 : QString("Failed to open the Vorn manual. \nInstall a PDF viewer to be able "
                                           "to view the help file.");
        m_manualBox = new VornErrorBox(text, this);
        // Cleared so that the next failure can open a box again.
        connect(m_manualBox, &QMessageBox::finished, this, [this] { m_manualBox = nullptr; });
        m_manualBox->open();
    }
}

// ViewChanged goes out only when the view really changes, so a look that repeats the current view
// has no effect. ShowLowerView keeps the same rule.
void VornToolbarWindow::ShowUpperView()
{
    if (m_upperView) return;
    m_upperView = true;
    emit ViewChanged();
}

void VornToolbarWindow::ShowLowerView()
{
    if (!m_upperView) return;
    m_upperView = false;
    emit ViewChanged();
}

void VornToolbarWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The fields are placed by hand, so nothing moves them unless this does. The width for the
    // message may have changed as well.
    LayoutStatusFields();
    FitStatusText();
}

void VornToolbarWindow::FitStatusText()
{
    // A message too long for the status line shrinks until it fits, down to a
    // size that can still be read.
    QFont font = m_statusText->font();
    const int available = m_statusText->contentsRect().width();
    // Starts from the full size each time and not from the current one, so that a short message
    // after a long one grows back to 16 pixels.
    int size = kStatusTextPixels;
    font.setPixelSize(size);
    // Measures again at each size, from 16 down in steps of one. It ends at the first size that
    // fits or at 8, so after eight steps at most.
    while (size > kStatusTextMinimumPixels && QFontMetrics(font).horizontalAdvance(m_statusText->text()) > available) {
        font.setPixelSize(--size);
    }
    m_statusText->setFont(font);
}

void VornToolbarWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Before the first show the buttons may not have their final places yet.
    LayoutStatusFields();
}

// Collects the visible items of the button row with their widths and left edges, lets
// LayoutFeedbackGrid assign columns and borders, and then sets each field's geometry. Runs again
// after each change of size, visibility or configuration.
void VornToolbarWindow::LayoutStatusFields()
{
    // The fields sit exactly under their buttons, wherever the layout put them;
    // a button taken off the toolbar is no item of it.
    if (QLayout* row = m_buttons[1109]->parentWidget()->layout()) row->activate();
    FeedbackGridInput input;
    // Runs in step with input.items: entry i is the left edge of item i. Anything skipped must be
    // skipped in both.
    std::vector<int> itemLeft;
    int x = m_buttons[1109]->mapTo(this, QPoint(0, 0)).x();
    for (int commandId : kToolbarItems) {
        if (commandId != kSeparator && m_buttons[commandId]->isHidden()) continue;
        const int width = commandId == kSeparator ? kSeparatorWidth : m_buttons[commandId]->width();
        // A button's edge is read from the widget; a separator has none and takes the end of the
        // item before it. With all buttons shown, 1109 is at 0 and 1110 at 48, the separator at
        // 96, and 1111 at 104, after its 8 pixels.
        if (commandId != kSeparator) x = m_buttons[commandId]->mapTo(this, QPoint(0, 0)).x();
        input.items.push_back({commandId, width});
        itemLeft.push_back(x);
        x += width;
    }
    input.buttonWidth = kButtonSize;
    input.scaleFactor = m_app.GetScreenScaleFactor();
    input.gridClientWidth = m_feedback->width();
    if (const CToolbarConfig* configuration = m_app.GetSettings().GetToolbarConfiguration()) {
        input.accessLevels = GetStatusButtonAccessLevels(*configuration);
    }
    const FeedbackGridLayout layout = LayoutFeedbackGrid(input);
    // A field that gets no column is hidden, and returns when a later layout gives it one.
    for (const auto& [commandId, field] : m_statusFields) field->setVisible(layout.statusColumns.count(commandId) != 0);
    for (const auto& [commandId, column] : layout.statusColumns) {
        QLabel* field = m_statusFields[commandId];
        // Kept in the map because ApplyLook restyles the field on its own when the colour changes,
        // and the border has to survive that.
        m_fieldBorders[commandId] = layout.statusBorders[column];
        StyleStatusField(commandId);
        // The grid's columns leave out the first item, the view toggle, so column 0 belongs to
        // item 1.
        const int item = column + 1;
        // The left edges are in the window's coordinates and the field's are in m_feedback's, so
        // the latter's own offset comes off. With all buttons shown, 1114 starts at 248;
        // m_feedback begins after the 34 pixels of the small toggle, so the field goes to 214.
        field->setGeometry(itemLeft[static_cast<size_t>(item)] - m_feedback->mapTo(this, QPoint(0, 0)).x(), 0,
                           layout.columnWidths[column], m_feedback->height());
    }
}

// Joins two halves that arrive separately: the colour from ApplyLook and the border from
// LayoutStatusFields. Each stores its half first and then calls this. A half that has not come yet
// is the map's default value.
void VornToolbarWindow::StyleStatusField(int commandId)
{
    // One style sheet holds both the border run and the colour: a style sheet
    // on a label overrides its palette.
    const FeedbackCellBorder& border = m_fieldBorders[commandId];
    const QString background = m_fieldGreen[commandId] ? QString("rgb(0, 192, 0)") : QString("palette(button)");
    m_statusFields[commandId]->setStyleSheet(
        FramedCellStyle(border.left, border.top, border.right, border.bottom, background));
}

// ---- The settings sheet ----

namespace {

// What the sheet's close reaches: the application object and the band; its
// errors are shown as the sheet's pages show theirs.
class ToolbarSheetOwner : public SettingsSheetOwner {
public:
    // Holds references only. OnSettings makes it on its stack, so it must not be kept beyond that
    // call.
    ToolbarSheetOwner(VornApp& app, VornToolbarWindow& window, PreferenceMessages& messages)
        : m_app(app), m_window(window), m_messages(messages)
    {
    }
    void ReleaseSettings(bool changed) override { m_app.ReleaseSettings(changed); }
    void RenewProtocolGates() override { m_app.RenewProtocolGates(); }
    void SaveAppSettings() override { m_app.SaveAppSettings(); }
    void SetLanguage(const std::string& language) override { m_app.SetLanguage(language); }
    void PostMainWindowMessage(uint32_t userMessage) override
    {
        // Main window messages are numbered from a common base: the caller gives the offset alone.
        m_app.GetGuiMessageQueue().Post(kVornGuiUserMessageBase + userMessage, 0, 0);
    }
    void LayoutOnDesktop() override { emit m_window.LayoutRequested(); }
    void UpdateDynReferenceDropDown() override { m_window.UpdateDynReferenceDropDown(true); }
    void SetAssistantShown(bool shown) override { m_window.SetAssistantShown(shown); }
    void UpdateDialog() override { m_window.UpdateDialog(); }
    void ShowError(const std::string& text) override { m_messages.ShowError(&m_window, QStringFromBytes(text)); }

private:
    VornApp& m_app;
    VornToolbarWindow& m_window;
    PreferenceMessages& m_messages;
};

constexpr int kAboutCommand = 1123;
constexpr uint32_t kAboutMessage = 9;

}  // namespace

// Runs the sheet from opening to write-back. Once Open has succeeded, each path ends in exactly
// one of m_sheetState's Accept and Cancel.
void VornToolbarWindow::OnSettings(bool saveAppSettings)
{
    if (!m_sheetState.Open()) return;
    PreferenceMessages& messages =
        m_options.preferenceMessages != nullptr ? *m_options.preferenceMessages : PreferenceMessages::Standard();
    const PreferenceSheetInputs inputs{m_app.GetSettings(), m_app.GetAppSettings(), m_app.GetLanguage(),
                                       m_app.IsLanguageFromCommandLine(), m_app.GetProgramFolder(), messages};
    ToolbarSheetOwner owner(m_app, *this, messages);
    {
        // The block sets the sheet's lifetime. Accept runs inside it because the models come from
        // the sheet's pages; Cancel runs after it, when the sheet is gone.
        VornSettingsSheet sheet(inputs, m_app.GetScreenScaleFactor(), this);
        sheet.SelectPage(m_sheetState.TakePageToOpen());
        // A runner in the options replaces exec, so that the sheet can be driven without a modal
        // loop. While exec runs, the timer still ticks, and ReactToPendingErrorMessages holds back
        // its boxes because the state is open.
        const bool accepted = m_options.runSettingsSheet ? m_options.runSettingsSheet(sheet)
                                                         : sheet.exec() == QDialog::Accepted;
        if (accepted) {
            PreferenceWriteBack back(m_app.GetSettings(), m_app.GetAppSettings());
            bool imageModeTrigger = false;
            // Read after the sheet has closed, so the write-back gets image mode as it is now and
            // not as it was on opening. The trigger value is needed only for the call.
            m_app.GetGuiDocument().GetGuiFeedback6(back.imageModeOn, imageModeTrigger);
            const std::vector<PreferencePage*> pages = sheet.Models();
            m_sheetState.Accept(pages, back, owner, saveAppSettings);
            return;
        }
    }
    m_sheetState.Cancel(owner);
}

// Opens the settings at the page that belongs to the button, by the same two steps as the settings
// button. A disabled button does nothing.
void VornToolbarWindow::OnButtonRightClick(int commandId)
{
    const auto button = m_buttons.find(commandId);
    if (button == m_buttons.end() || !button->second->isEnabled()) return;
    // This button has no settings page: its right click posts a message to the main window
    // instead.
    if (commandId == kAboutCommand) {
        m_app.GetGuiMessageQueue().Post(kVornGuiUserMessageBase + kAboutMessage, 0, 0);
        return;
    }
    m_sheetState.ChooseForButton(commandId);
    m_app.AcquireSettings();
}

bool VornToolbarWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The user closed the assistant himself: it stays closed until he asks
    // for it again.
    if (watched == m_assistant && event->type() == QEvent::Close) m_refresh.SetAssistantShown(false);
    // Acts on the press, not the release. Left clicks pass on to the button and arrive as clicked.
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        for (const auto& [commandId, button] : m_buttons) {
            if (button != watched) continue;
            OnButtonRightClick(commandId);
            // The press is used up here, so the button does not see it, not even when it is
            // disabled and nothing was opened.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

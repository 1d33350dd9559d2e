/*
 * Pins down what the toolbar shows and when, by feeding plain values to the shell's toolbar logic
 * and comparing the results. Table-driven cases cover the status lines, button states, assistant
 * choice and manual path; scripted steps cover behaviour that depends on earlier calls. The timed
 * tests hand a ManualClock to the object under test and advance it by hand, so limits such as 199
 * against 200 ms are hit exactly. Objects that remember earlier calls are either rebuilt for each
 * row, to keep rows independent, or kept across steps where that memory is what is tested.
 */
#include "app/shell/ToolbarStatusRefresh.h"

#include <chrono>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app/shell/PendingErrorMessageQueue.h"
#include "core/testsupport/ManualClock.h"
#include "settings/CToolbarConfig.h"

namespace {

using std::chrono::milliseconds;

// The rows below are aggregate initialisers, so the order of these fields is the order of the
// values in each row.
struct StatusCase {
    int code;
    int stringId;
    const char* text;
    int severity;
    bool alert;
};

// Severity and alert belong to the code, not to the text: codes 9 and 12 share string 1373 but
// have severities 1 and 2, and codes 19 and 20 share a text under different string ids. Look rows
// up by code when changing one.
const StatusCase kStatusCases[] = {
    {1, 1160, "Starting Camera...", 0, false},
    {2, 1157, "Image mode", 0, false},
    {3, 1117, "Pre-touch mode: measure air point", 0, false},
    {4, 1118, "Pre-touch mode: measure contact point", 0, false},
    {5, 1119, "Pre-touch mode: timeout", 1, false},
    {6, 1167, "Run Dovan (Temperature drift)", 1, true},
    {7, 1135, "Aerotip image deformed/unstable", 2, false},
    {8, 1130, "Aerotip not visible", 2, false},
    {9, 1373, "Aerotip angle towards camera too sharp", 1, false},
    {10, 1150, "Aerotip is out of calibrated camera volume", 2, true},
    {11, 1133, "Aerotip tip was not stable.", 2, false},
    {12, 1373, "Aerotip angle towards camera too sharp", 2, false},
    {13, 1371, "Veliq Probe image deformed/unstable", 1, false},
    {14, 1371, "Veliq Probe image deformed/unstable", 2, false},
    {15, 1372, "Veliq Probe not visible", 2, false},
    {16, 1052, "Veliq Probe is outside the calibrated camera volume", 2, true},
    {17, 1044, "Image mode LEDs are out of calibrated camera volume", 0, false},
    {18, 1116, "Image mode: taking image", 0, false},
    {19, 1376, "Taking trigger", 0, false},
    {20, 1375, "Taking trigger", 0, false},
    {21, 1378, "Trigger point invalid", 0, false},
    {25, 1137, "Dynamic Reference deformed. The current Reference is no longer valid.", 2, true},
    {26, 1131, "Dynamic Reference not visible", 0, true},
    {27, 1374, "Dynamic Reference not initialized.", 2, true},
    {28, 1022, "Dynamic Reference is out of calibrated camera volume", 2, true},
    {29, 1377, "Dynamic Reference Filtering In Progress ...", 1, false},
    {31, 1122, "Wireless communication with Aerotip lost", 2, true},
    {32, 1164, "Aerotip max temperature alarm", 2, true},
    {33, 1165, "Aerotip min temperature alarm", 2, true},
    {34, 1179, "Camera temperature low", 2, true},
    {35, 1180, "Camera temperature high", 2, true},
    {36, 1138, "No Aerotip tip detected", 2, true},
    {37, 1153, "Dovan LED bar invisible", 2, true},
    {38, 1155, "Dovan LED bar deformed", 2, true},
    {39, 1151, "Dovan LED bar outside calibrated camera volume", 2, true},
    {40, 1154, "Hardware configuration changed", 0, false},
    {41, 1062, "New Aerotip tip detected", 0, true},
    {43, 1152, "Recalibrating Aerotip...", 0, false},
    // The codes without a line, and codes beyond the table.
    {0, 0, "", 0, false},
    {22, 0, "", 0, false},
    {23, 0, "", 0, false},
    {24, 0, "", 0, false},
    {30, 0, "", 0, false},
    {42, 0, "", 0, false},
    {44, 0, "", 0, false},
    {-1, 0, "", 0, false},
};

TEST(ToolbarStatusLine, GivesEachCodeItsTextSeverityAndAlert)
{
    for (const StatusCase& expected : kStatusCases) {
        SCOPED_TRACE(expected.code);
        // Worker state 1 gives code 6 its ordinary line; the next test shows that states 4 and 5
        // replace it.
        const ToolbarStatusLine line = GetToolbarStatusLine(expected.code, 1);
        EXPECT_EQ(line.stringId, expected.stringId);
        EXPECT_EQ(line.text, expected.text);
        EXPECT_EQ(line.severity, expected.severity);
        EXPECT_EQ(line.alert, expected.alert);
    }
}

// Code 6 is the one whose line is checked against the worker state. In states 4 and 5 its string
// id becomes 0, its severity rises from 1 to 2 and its alert is dropped; in states 3 and 6 it
// keeps the values of its table row.
TEST(ToolbarStatusLine, ReferenceDueWhileACameraIsCalibratedIsAnEmptyErrorLine)
{
    struct Case { const char* name; int workerState; int stringId; int severity; bool alert; };
    const Case cases[] = {{"camera calibration", 4, 0, 2, false},
                          {"automatic camera calibration", 5, 0, 2, false},
                          {"measuring", 3, 1167, 1, true},
                          {"Aerotip calibration", 6, 1167, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolbarStatusLine line = GetToolbarStatusLine(6, c.workerState);
        EXPECT_EQ(line.stringId, c.stringId);
        EXPECT_EQ(line.severity, c.severity);
        EXPECT_EQ(line.alert, c.alert);
        // Ties the icon to the severity just checked: 2 gives icon 138 and 1 gives 137. Severity 0
        // does not occur in these rows.
        EXPECT_EQ(GetSeverityIconId(line.severity), c.severity == 2 ? 138 : 137);
    }
}

// The expected flips are the exclusive-or of allowed and shown, without the bits that have no
// button, and nothing at all while the toolbar is disabled. For example, allowed 0000000000001
// against shown 1011111111111 flips 1011111111110: bit 0 already agrees and stays.
TEST(ToolbarStatusRefresh, FlipsOnlyButtonsWhosePermissionDiffers)
{
    // One row per worker situation: what the document allows, what the
    // buttons show now, and which buttons must flip.
    struct Case {
        const char* name;
        bool toolbarEnabled;
        const char* allowed;   // bit 12 first
        const char* shown;
        const char* flips;
    };
    const Case cases[] = {
        {"IdleAllAllowed", true, "1011111111111", "0000000000000", "1011111111111"},
        {"MeasuringOnlyStop", true, "0000000000001", "1011111111111", "1011111111110"},
        {"NothingChanges", true, "1000000000001", "1000000000001", "0000000000000"},
        {"ToolbarDisabledKeepsConfiguration", false, "0000000000000", "1011111111111",
         "0000000000000"},
        // Bit 11 has no button: it never flips whatever it says.
        {"BitWithoutButtonIgnored", true, "0100000000000", "0000000000000", "0000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock manual;
        // A new object for each row, because the clock stands still here and a second Update on
        // the same object would be refused by the 200 ms limit.
        ToolbarStatusRefresh refresh(manual.Clock());
        ToolbarSnapshot snapshot;
        snapshot.toolbarEnabled = c.toolbarEnabled;
        // std::bitset reads the leftmost character as the highest bit, so each string needs its
        // full 13 characters; a shorter one would move its bits to lower positions.
        snapshot.allowedFunctions = std::bitset<13>(std::string(c.allowed));
        ToolbarLook look;
        ASSERT_TRUE(refresh.Update(snapshot, std::bitset<13>(std::string(c.shown)), look));
        EXPECT_EQ(look.enableChanges, std::bitset<13>(std::string(c.flips)));
    }
}

// Checks the table itself rather than an Update result, so a row added for kManualCommand fails
// here whatever the bits say.
TEST(ToolbarStatusRefresh, NeverListsTheManualButton)
{
    for (const ToolbarFunctionButton& button : kToolbarFunctionButtons) {
        EXPECT_NE(button.commandId, kManualCommand);
    }
}

// The first Update runs at once. The next is refused at 199 ms and accepted at 200 ms, so the
// limit itself already counts as elapsed.
TEST(ToolbarStatusRefresh, RunsOnceWithinTwoHundredMilliseconds)
{
    ManualClock manual;
    ToolbarStatusRefresh refresh(manual.Clock());
    ToolbarSnapshot snapshot;
    snapshot.workerAtWork = true;
    ToolbarLook look;
    ASSERT_TRUE(refresh.Update(snapshot, {}, look));
    EXPECT_EQ(look.startShowsStop, std::optional<bool>(true));
    manual.Advance(milliseconds(199));
    // Changed inside the refused interval on purpose: the refused call must not record the new
    // value as shown, or the run at 200 ms would find no change and report nothing.
    snapshot.workerAtWork = false;
    // A separate, empty look, so that anything a refused Update wrote would be noticed.
    ToolbarLook untouched;
    EXPECT_FALSE(refresh.Update(snapshot, {}, untouched));
    EXPECT_FALSE(untouched.startShowsStop.has_value());
    manual.Advance(milliseconds(1));
    ASSERT_TRUE(refresh.Update(snapshot, {}, look));
    EXPECT_EQ(look.startShowsStop, std::optional<bool>(false));
    manual.Advance(milliseconds(200));
    // This look still holds false from the run before, so Update has to clear the optional and not
    // merely leave it alone.
    ASSERT_TRUE(refresh.Update(snapshot, {}, look));
    EXPECT_FALSE(look.startShowsStop.has_value());   // no change, no new look
}

// One refresh object lives through all steps, since the last alerted code it remembers is what is
// tested. Each step's snapshot is new, so nothing else carries over.
TEST(ToolbarStatusRefresh, BringsToFrontOncePerAlertCode)
{
    ManualClock manual;
    ToolbarStatusRefresh refresh(manual.Clock());
    struct Step { int code; bool topMost; bool bring; bool log; };
    // A code counts as alerted only once it has been brought to the front. Code 8 in between does
    // not make 10 new again, while 16 with the setting off is not remembered, so it still comes to
    // the front when the setting is on. Logging is skipped just where 10 is the remembered code.
    const Step steps[] = {
        {10, true, true, true},     // alert: to the front
        {10, true, false, false},   // the same code again: not twice
        {8, true, false, true},     // no alert: logged at every refresh
        {8, true, false, true},
        {10, true, false, false},   // still the last alerted code
        {16, false, false, true},   // alert, but the setting is off
        {16, true, true, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.code);
        ToolbarSnapshot snapshot;
        snapshot.statusCode = step.code;
        snapshot.autoShowToolbarTopMost = step.topMost;
        ToolbarLook look;
        ASSERT_TRUE(refresh.Update(snapshot, {}, look));
        EXPECT_EQ(look.bringToForeground, step.bring);
        EXPECT_EQ(look.logStatusCode, step.log);
        // Moves past the 200 ms limit; otherwise the next step's Update would be refused and the
        // ASSERT would end the test.
        manual.Advance(milliseconds(200));
    }
}

TEST(ToolbarStatusRefresh, FillsStatusFieldsAndView)
{
    ManualClock manual;
    ToolbarStatusRefresh refresh(manual.Clock());
    ToolbarSnapshot snapshot;
    snapshot.upperView = false;
    snapshot.workpieceOn = true;
    // 20.25 is exact in binary and lies halfway between 20.2 and 20.3, so the expected "20.2"
    // fixes the rounding of ties as well as the single decimal.
    snapshot.workpieceTemperature = 20.25f;
    snapshot.jumpOn = true;
    snapshot.imageModeOn = true;
    snapshot.imageModeAutoTrigger = true;
    ToolbarLook look;
    ASSERT_TRUE(refresh.Update(snapshot, {}, look));
    EXPECT_EQ(look.showUpperView, std::optional<bool>(false));
    // The degree sign is expected as the single byte B0, not as the two bytes UTF-8 would use.
    EXPECT_EQ(look.workpiece, (ToolbarStatusField{true, "20.2\xB0"}));
    EXPECT_EQ(look.jump, (ToolbarStatusField{true, ""}));
    EXPECT_EQ(look.preTouch, (ToolbarStatusField{false, ""}));
    EXPECT_EQ(look.imageMode, (ToolbarStatusField{true, "Auto"}));

    manual.Advance(milliseconds(200));
    // The temperature stays in the snapshot, so this shows that "Auto" takes precedence over the
    // number.
    snapshot.workpieceAuto = true;
    snapshot.imageModeAutoTrigger = false;
    ASSERT_TRUE(refresh.Update(snapshot, {}, look));
    EXPECT_FALSE(look.showUpperView.has_value());   // the flag did not change
    EXPECT_EQ(look.workpiece, (ToolbarStatusField{true, "Auto"}));
    EXPECT_EQ(look.imageMode, (ToolbarStatusField{true, ""}));
}

// The mode follows the situation even when the assistant is hidden: state 4 gives 3, state 6 gives
// 2, an open new-tip dialog gives 1, otherwise 0. Setting 0 hides it, 2 shows it, and 1 shows it
// only for a mode other than 0. Another model or selected probe type overrides this with mode 0
// and hidden, even under setting 2.
TEST(ToolbarStatusRefresh, ChoosesProbeAssistantModeAndVisibility)
{
    struct Case {
        const char* name;
        int setting;
        int workerState;
        bool newTip;
        int modelType;
        int selectedType;
        int mode;
        bool visible;
    };
    const Case cases[] = {
        {"AlwaysShown", 2, 1, false, 0, 0, 0, true},
        {"NeverShown", 0, 4, false, 0, 0, 3, false},
        {"SpecialTaskCameraCalibration", 1, 4, false, 0, 0, 3, true},
        {"SpecialTaskAerotipCalibration", 1, 6, false, 0, 0, 2, true},
        {"SpecialTaskNewTip", 1, 1, true, 0, 0, 1, true},
        {"SpecialTaskIdle", 1, 1, false, 0, 0, 0, false},
        {"OtherProbeModel", 2, 4, false, 1, 0, 0, false},
        {"OtherProbeSelected", 2, 4, false, 0, 3, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No manual clock is needed: each row makes a single Update on a new object, and the first
        // one runs at once.
        ToolbarStatusRefresh refresh;
        ToolbarSnapshot snapshot;
        snapshot.probeAssistantSetting = c.setting;
        snapshot.workerState = c.workerState;
        snapshot.newTipDialogOpen = c.newTip;
        snapshot.probeModelType = c.modelType;
        snapshot.selectedProbeType = c.selectedType;
        ToolbarLook look;
        ASSERT_TRUE(refresh.Update(snapshot, {}, look));
        EXPECT_EQ(look.assistantMode, c.mode);
        EXPECT_EQ(look.assistantVisible, c.visible);
    }
}

// The time is measured from the last ask, not from the last accepted press. The second 499 ms step
// comes 998 ms after the accepted press of code 1 and is still a repeat, because the ask before it
// restarted the watch. A gap of exactly 500 ms is no longer a repeat.
TEST(DoublePressGuard, DropsTheSameCodeWithinHalfASecond)
{
    ManualClock manual;
    DoublePressGuard guard(manual.Clock());
    struct Step { int advanceMs; int code; bool repeat; };
    // The last two rows show that just the latest code is remembered: 1 returns 20 ms after its
    // previous ask but passes, since 2 came in between.
    const Step steps[] = {
        {0, 20, false},     // the start value is never a repeat on the first ask
        {0, 1, false},
        {499, 1, true},     // restarts the watch
        {499, 1, true},
        {500, 1, false},
        {10, 2, false},     // another code is never a repeat
        {10, 1, false},
    };
    for (const Step& step : steps) {
        manual.Advance(milliseconds(step.advanceMs));
        EXPECT_EQ(guard.IsRepeat(step.code), step.repeat) << step.advanceMs << " " << step.code;
    }
}

// Pushed values 5 and 4 both give code 4 for command 1112, so a guard fed with these codes sees
// one straight after the other as a repeat. An empty optional is distinct from code 0: command
// 1110 with 0 gives 0, while 1123 with 0 gives none.
TEST(DoublePressGuard, ReferenceCheckAsksAsCameraCalibration)
{
    struct Case { int command; int pushed; std::optional<int> code; };
    const Case cases[] = {
        {1112, 5, 4}, {1112, 4, 4}, {1110, 0, 0}, {1120, 11, 11},
        {1121, 7, std::nullopt}, {1327, 9, std::nullopt}, {1328, 9, std::nullopt},
        {1123, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(GetDoublePressCode(c.command, c.pushed), c.code);
    }
}

TEST(PendingErrorGate, WaitsForEveryBlockingSituation)
{
    EXPECT_TRUE(MayShowPendingError({}));
    // Each row sets a single flag, proving that it blocks on its own. The values are positional,
    // so a flag added to PendingErrorGate needs its place checked here and a row of its own.
    const PendingErrorGate blocked[] = {
        {true, false, false, false, false}, {false, true, false, false, false},
        {false, false, true, false, false}, {false, false, false, true, false},
        {false, false, false, false, true},
    };
    for (const PendingErrorGate& gate : blocked) EXPECT_FALSE(MayShowPendingError(gate));
}

TEST(PendingErrorPresenter, ShowsEveryMessageInTurn)
{
    PendingErrorMessageQueue queue;
    // The presenter reaches the queue only through this callback, which holds it by reference; the
    // queue must therefore outlive its use.
    const auto take = [&queue](std::string& text) { return queue.TakeFront(text); };
    queue.PushBack("first");
    queue.PushBack("second");
    ManualClock clock;
    PendingErrorPresenter presenter(clock.Clock());
    std::string text;
    ASSERT_TRUE(presenter.Begin(take, {}, text));
    EXPECT_EQ(text, "first");
    queue.PushBack("third");   // arrives while the box is open
    // A refused Begin must leave the queue untouched: "second" is still expected first further
    // down.
    EXPECT_FALSE(presenter.Begin(take, {}, text));   // one box at a time
    presenter.End();
    // Lets the quiet spell pass first, so that the refusal below can come only from the scrolling
    // gate.
    clock.Advance(std::chrono::milliseconds(PendingErrorPresenter::kQuietMs));

    PendingErrorGate scrolling;
    scrolling.scrolling = true;
    EXPECT_FALSE(presenter.Begin(take, scrolling, text));   // the next tick looks again
    for (const char* expected : {"second", "third"}) {
        ASSERT_TRUE(presenter.Begin(take, {}, text));
        EXPECT_EQ(text, expected);
        presenter.End();
        clock.Advance(std::chrono::milliseconds(PendingErrorPresenter::kQuietMs));
    }
    // No box is open and the quiet spell is over, so this refusal is due to the empty queue.
    EXPECT_FALSE(presenter.Begin(take, {}, text));
}

// After the user closes a box, the next waits a quiet spell in which the
// toolbar is the user's; what comes meanwhile waits, folded and in order.
TEST(PendingErrorPresenter, WaitsAQuietSpellAfterABoxClosed)
{
    PendingErrorMessageQueue queue;
    const auto take = [&queue](std::string& text) { return queue.TakeFront(text); };
    ManualClock clock;
    PendingErrorPresenter presenter(clock.Clock());
    queue.PushBack("first");
    std::string text;
    ASSERT_TRUE(presenter.Begin(take, {}, text));
    presenter.End();
    // 199 ticks of 10 ms make 1990 ms, which must stay below kQuietMs for each Begin in the loop
    // to be refused.
    for (int tick = 0; tick < 199; ++tick) {
        // The two texts alternate, so folding has to find an equal message that is not the latest
        // one. The 398 pushes end as two entries.
        queue.PushBack("second");
        queue.PushBack("third");
        clock.Advance(std::chrono::milliseconds(10));
        ASSERT_FALSE(presenter.Begin(take, {}, text)) << tick;
    }
    EXPECT_EQ(queue.GetCount(), 2);
    // Brings the total since End to exactly kQuietMs, the first moment at which the next box may
    // open.
    clock.Advance(std::chrono::milliseconds(PendingErrorPresenter::kQuietMs - 1990));
    ASSERT_TRUE(presenter.Begin(take, {}, text));
    // The number counts the repeats after the first arrival: 199 pushes give 198.
    EXPECT_EQ(text, "second\r\n\r\n(repeated 198 times)");
    presenter.End();
    // A message already waiting gets no exception: the box just closed starts a new quiet spell.
    EXPECT_FALSE(presenter.Begin(take, {}, text));
    clock.Advance(std::chrono::milliseconds(PendingErrorPresenter::kQuietMs));
    ASSERT_TRUE(presenter.Begin(take, {}, text));
    EXPECT_EQ(text, "third\r\n\r\n(repeated 198 times)");
}

// Stands in for the file system. Exists has no parameter for the set and reads it through this
// pointer, so it must point to a live set whenever FindManualPath runs.
std::set<std::string>* g_existing = nullptr;
bool Exists(const std::string& path) { return g_existing->count(path) != 0; }

// The expected name is the program path without its extension, followed by the language and
// "manual.pdf". With "german" asked for, Vorn.exe falls back to "Vorn english manual.pdf" when
// only that exists, and with neither file the path is empty.
TEST(ManualPath, PrefersLanguageThenEnglishAndNeedsAFile)
{
    struct Case { const char* program; std::set<std::string> files; const char* path; };
    const Case cases[] = {
        {"/opt/vorn/bin/Vorn", {"/opt/vorn/bin/Vorn german manual.pdf"},
         "/opt/vorn/bin/Vorn german manual.pdf"},
        {"/opt/vorn/bin/Vorn.exe", {"/opt/vorn/bin/Vorn english manual.pdf"},
         "/opt/vorn/bin/Vorn english manual.pdf"},
        // A dot in a folder name is no extension.
        {"/opt/v.2/Vorn", {"/opt/v.2/Vorn english manual.pdf"}, "/opt/v.2/Vorn english manual.pdf"},
        {"/opt/vorn/bin/Vorn", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        // A copy, because the case is const and g_existing points to a set that is not.
        std::set<std::string> files = c.files;
        g_existing = &files;
        EXPECT_EQ(FindManualPath(c.program, "german", &Exists), c.path);
        g_existing = nullptr;
    }
}

}  // namespace

TEST(ToolbarConfiguration, TakesOffTheButtonsAtValueTwoAndReportsTheStatusLevels)
{
    CToolbarConfig configuration;
    // Value 2 is what takes a button off the toolbar, so a default of 2 would spoil the checks
    // that follow; ASSERT stops the test in that case.
    for (int32_t (CToolbarConfig::*get)(int*) const : {&CToolbarConfig::GetEnableStart, &CToolbarConfig::GetEnableExit}) {
        ASSERT_NE((configuration.*get)(nullptr), 2);   // the defaults keep every button
    }
    EXPECT_TRUE(GetRemovedToolbarButtons(configuration).empty());
    configuration.SetEnableOstrel(2);
    configuration.SetEnableDynRef(2);
    configuration.SetEnableJump(0);   // off, but still on the toolbar
    configuration.SetEnableExit(1);
    // The vectors are compared in order, so 1111 must come before 1117. Jump at 0 and Exit at 1 do
    // not appear, since neither value removes a button.
    EXPECT_EQ(GetRemovedToolbarButtons(configuration), (std::vector<int>{1111, 1117}));

    const int hidden = 64;
    // The level travels through the optional second argument and must come back under command 1115
    // alone of the two checked; 1114 shows that it does not spread to a neighbour.
    configuration.SetEnablePreTouch(1, &hidden);
    const std::map<int, int> levels = GetStatusButtonAccessLevels(configuration);
    ASSERT_EQ(levels.size(), 5u);
    EXPECT_EQ(levels.at(1115), 64);
    EXPECT_NE(levels.at(1114), 64);
}

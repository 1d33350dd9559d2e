// The plain preference pages: what each reads from its settings copy, how
// their access maps apply, what OK writes back, and how typed numbers are
// read.

#include "app/shell/PageForm.h"

#include <clocale>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_data/VornAppSettings.h"
#include "app/shell/AppShellRegistration.h"
#include "app/shell/CImageSettings.h"
#include "app/shell/CMeasureParams.h"
#include "app/shell/CPScan.h"
#include "app/shell/CPSecondButton.h"
#include "app/shell/CPropImageAdv.h"
#include "app/shell/CPropOptimization.h"
#include "app/shell/CPropPreTouchPoint.h"
#include "app/shell/CPropProbeAssistant.h"
#include "app/shell/CSoundSettings.h"
#include "app/shell/CWorkpieceParams.h"
#include "core/ZErrorHandler.h"
#include "settings/VornSettings.h"

namespace {

using PageFactory = std::function<std::unique_ptr<PageForm>(const VornSettings&)>;

// A table row can thus name a page type and leave the construction to the test body. That matters
// because the page works on its own copy: settings edited after the construction would not reach
// it.
template <class Page>
PageFactory Make()
{
    return [](const VornSettings& settings) { return std::make_unique<Page>(settings); };
}

// A control that remembers what the map did to it.
class RecordedControl : public ControlAccessMap::Control {
public:
    explicit RecordedControl(int id) : m_id(id) {}
    int Id() const override { return m_id; }
    void SetEnabled(bool on) override { enabled = on; }
    void SetShown(bool on) override { shown = on; }
    void Collapse() override {}
    bool enabled = true;
    bool shown = true;

private:
    int m_id;
};

// Applies the page's access map at its current level to one recorded control and names the
// outcome. Hidden is tested first, so a control both hidden and disabled reads hidden; one the map
// leaves alone reads enabled.
std::string StateAt(const PageForm& page, int controlId)
{
    RecordedControl control(controlId);
    page.AccessMap().Apply({&control}, page.CurrentLevel());
    return !control.shown ? "hidden" : control.enabled ? "enabled" : "greyed";
}

// Joins the entries in their order as id=text, each followed by a blank, so the expected strings
// end in a blank too. A changed order of the bindings therefore shows as a failure.
std::string Texts(const std::vector<PageFieldText>& texts)
{
    std::string joined;
    for (const PageFieldText& text : texts) joined += std::to_string(text.controlId) + "=" + text.text + " ";
    return joined;
}

// One page filled from prepared settings. The edit runs before the page is built, and members is
// the exact output of Texts, so ids, order and decimals are all part of the expectation.
struct LoadCase {
    const char* name;
    std::function<void(VornSettings&)> edit;
    PageFactory page;
    std::string members;   // the members as the window shows them
};

class PageLoadTest : public testing::TestWithParam<LoadCase> {};

TEST_P(PageLoadTest, ShowsTheSettingsCopy)
{
    VornSettings settings;
    GetParam().edit(settings);
    const auto page = GetParam().page(settings);
    EXPECT_EQ(Texts(page->MemberTexts()), GetParam().members);
}

// Control ids are not unique across pages: 1311 is the active time on the pre-touch page and the
// marker count on the optimisation page.
INSTANTIATE_TEST_SUITE_P(
    Pages, PageLoadTest,
    testing::Values(
        LoadCase{"Scan",
                 [](VornSettings& s) {
                     s.GetAerotip()->SetScanTriggerMode(2);
                     s.GetAerotip()->SetScanTimeStep_ms(250.5);
                     s.GetAerotip()->SetScanPositionStep_mm(1.25);
                 },
                 Make<CPScan>(), "1298=2 1265=250.5 1264=1.25 "},
        LoadCase{"SecondButton", [](VornSettings& s) { s.GetAerotip()->SetScanButtonMode(1); }, Make<CPSecondButton>(),
                 "1222=1 "},
        LoadCase{"Sound", [](VornSettings& s) { s.GetAerotip()->SetProbeVolume(2); }, Make<CSoundSettings>(),
                 "1267=2 "},
        LoadCase{"PreTouchZeroIsForEver",
                 [](VornSettings& s) {
                     s.GetAerotip()->SetPreTouchPointMode(true);
                     s.GetAerotip()->SetPreTouchpointDelay_ms(0);
                 },
                 Make<CPropPreTouchPoint>(), "1510=1 1311=0 "},
        LoadCase{"OptimisationPositions",
                 [](VornSettings& s) {
                     // Two of the controls show positions, not the settings: a frequency of 20 is
                     // position 2 and an averaging of 12 is position 2, while the marker count of
                     // 16 is shown as it is.
                     s.SetMeasurementFrequency(20);
                     s.SetTriggerAveraging(12);
                     s.SetOptimizeNbrMarkers(16);
                 },
                 Make<CPropOptimization>(), "1319=2 1321=2 1311=16 "},
        LoadCase{"OptimisationOddAveraging",
                 [](VornSettings& s) {
                     s.SetMeasurementFrequency(20);
                     // An averaging of 5 lands on position 1, where the case above has 12 on
                     // position 2. This case sets no marker count, and 1311 shows 12.
                     s.SetTriggerAveraging(5);
                 },
                 Make<CPropOptimization>(), "1319=2 1321=1 1311=12 "},
        LoadCase{"Measure",
                 [](VornSettings& s) {
                     s.GetAerotip()->SetAllowOrangeMeasurements(true);
                     s.SetSendInvisiblesAsOrigin(false);
                     s.SetAutoStart(true);
                 },
                 Make<CMeasureParams>(), "1282=1 1283=0 1285=1 "},
        LoadCase{"WorkpieceInMillionths",
                 [](VornSettings& s) {
                     s.GetTemperatures()->SetWorkpieceCompensation(true);
                     s.GetTemperatures()->SetWorkpieceExpansionSelection(2);
                     // The setting is a plain factor and the field counts millionths: 0.0000175 *
                     // 1000000 is 17.5, shown with two decimals as 17.50. The temperatures pass
                     // through unscaled.
                     s.GetTemperatures()->SetWorkpieceExpansionCoeff(0.0000175f);
                     s.GetTemperatures()->SetWorkpieceReferenceTemperature(20.0f);
                     s.GetTemperatures()->SetWorkpieceTemperature(22.5f);
                 },
                 Make<CWorkpieceParams>(), "1284=1 1286=2 1289=17.50 1291=20.00 1292=22.50 "},
        LoadCase{"ImageModeLimits",
                 [](VornSettings& s) {
                     ZImageModeSettings& image = *s.GetImageMode();
                     ZMarkerList markers;
                     // The page shows the amounts of ports 3 and 4, 5 and 2; the 7 of port 2 does
                     // not appear, and 1243 reads 0. A failing ASSERT_TRUE returns from this
                     // lambda only, not from the test body.
                     ASSERT_TRUE(markers.Add(2, 7));
                     ASSERT_TRUE(markers.Add(3, 5));
                     ASSERT_TRUE(markers.Add(4, 2));
                     image.SetMarkerList(markers);
                     image.SetTriggerType(2);
                     // Values outside the page's range are brought into it for display: a distance
                     // of 2500 becomes 1000.00 and a time of -1 becomes 30000, the upper bounds of
                     // their fields. The delay of 400 lies within 0 to 30000 and stays.
                     image.SetTriggerDistance_mm(2500.0);
                     image.SetDistanceTriggerDelay_ms(400);
                     image.SetTriggerTime_ms(-1);
                     image.SetAllowAveraging(true);
                 },
                 Make<CImageSettings>(), "1249=30000 1251=400 1247=1000.00 1242=0 1243=0 1244=5 1245=2 1246=1 1367=1 "},
        LoadCase{"ImageAdvanced", [](VornSettings& s) { s.GetImageMode()->SetAllowProbeInImagemode(true); },
                 Make<CPropImageAdv>(), "1315=1 "}),
    [](const auto& info) { return std::string(info.param.name); });

// The probe assistant's value lives in the application settings, not in VornSettings, so the page
// takes both objects and cannot be built through Make.
TEST(CPropProbeAssistant, ReadsAndWritesTheApplicationSettings)
{
    VornSettings settings;
    VornAppSettings app;
    app.SetProbeAssistantSetting(2);
    CPropProbeAssistant page(settings, app);
    EXPECT_EQ(Texts(page.MemberTexts()), "1318=2 ");
    page.m_probeAssistantSetting = 0;
    PreferenceWriteBack back(settings, app);
    page.StoreSettings(back);
    EXPECT_TRUE(back.changed);
    EXPECT_EQ(app.GetProbeAssistantSetting(), 0);
    // StoreSettings has already put 0 into app, so a second store finds nothing that differs and
    // reports no change.
    EXPECT_FALSE(page.StoreApp(app));
}

struct AccessCase {
    const char* name;
    std::function<void(VornSettings&)> edit;
    PageFactory page;
    int controlId;
    const char* state;
};

class PageAccessTest : public testing::TestWithParam<AccessCase> {};

TEST_P(PageAccessTest, AppliesTheLevelsOfItsSettings)
{
    VornSettings settings;
    GetParam().edit(settings);
    const auto page = GetParam().page(settings);
    EXPECT_EQ(StateAt(*page, GetParam().controlId), GetParam().state);
}

// Named objects, because the setters take the address of a level. In the cases below 33 greys a
// control and 64 hides it, while 16 leaves it usable unless something else, such as a toolbar
// switch, greys it.
const int kLevel16 = 16;
const int kLevel33 = 33;
const int kLevel64 = 64;
const int kLevel200 = 200;

INSTANTIATE_TEST_SUITE_P(
    Pages, PageAccessTest,
    testing::Values(
        AccessCase{"ScanUnitFollowsTimeStep",
                   [](VornSettings& s) { s.GetAerotip()->SetScanTimeStep_ms(100.0, &kLevel33); }, Make<CPScan>(), 1382,
                   "greyed"},
        AccessCase{"ScanHiddenAt64",
                   [](VornSettings& s) { s.GetAerotip()->SetScanTriggerMode(0, &kLevel64); }, Make<CPScan>(), 1300,
                   "hidden"},
        AccessCase{"VolumeGroupBox", [](VornSettings& s) { s.GetAerotip()->SetProbeVolume(0, &kLevel33); },
                   Make<CSoundSettings>(), 1410, "greyed"},
        AccessCase{"PreTouchButtonOffGreysLevel0",
                   [](VornSettings& s) {
                       // Level 16 greys nothing by itself in these cases, so the greyed state
                       // comes from the toolbar button being switched off.
                       s.GetAerotip()->SetPreTouchpointDelay_ms(0, &kLevel16);
                       s.GetToolbarConfiguration()->SetEnablePreTouch(0);
                   },
                   Make<CPropPreTouchPoint>(), 1520, "greyed"},
        AccessCase{"PreTouchButtonOn",
                   [](VornSettings& s) {
                       s.GetAerotip()->SetPreTouchpointDelay_ms(0, &kLevel16);
                       s.GetAerotip()->SetPreTouchPointMode(false, &kLevel200);   // its level is not used
                       s.GetToolbarConfiguration()->SetEnablePreTouch(1);
                   },
                   Make<CPropPreTouchPoint>(), 1510, "enabled"},
        AccessCase{"SpeedLabelFollowsLedCount",
                   [](VornSettings& s) {
                       // The two levels differ so that the result tells them apart: 1403 is
                       // greyed, hence it takes the marker count's 33 and not the frequency's 16.
                       s.SetMeasurementFrequency(10, &kLevel16);
                       s.SetOptimizeNbrMarkers(12, &kLevel33);
                   },
                   Make<CPropOptimization>(), 1403, "greyed"},
        AccessCase{"InvisiblesHidden", [](VornSettings& s) { s.SetSendInvisiblesAsOrigin(false, &kLevel64); },
                   Make<CMeasureParams>(), 1283, "hidden"},
        AccessCase{"WorkpieceButtonOff",
                   [](VornSettings& s) {
                       s.GetTemperatures()->SetWorkpieceCompensation(false, &kLevel16);
                       s.GetToolbarConfiguration()->SetEnableWorkPiece(0);
                   },
                   Make<CWorkpieceParams>(), 1284, "greyed"},
        AccessCase{"WorkpieceCoefficientOwnLevel",
                   [](VornSettings& s) {
                       // The selection has the greying level 33 and the coefficient 16. 1289 stays
                       // enabled, so it goes by its own level and not by that of the selection.
                       s.GetTemperatures()->SetWorkpieceExpansionSelection(0, &kLevel33);
                       s.GetTemperatures()->SetWorkpieceExpansionCoeff(1.2e-5f, &kLevel16);
                   },
                   Make<CWorkpieceParams>(), 1289, "enabled"},
        AccessCase{"ImageButtonOffLevel0",
                   [](VornSettings& s) {
                       s.GetImageMode()->SetTriggerType(0, &kLevel16);
                       s.GetToolbarConfiguration()->SetEnableImageMode(1);
                   },
                   Make<CImageSettings>(), 1248, "enabled"},
        AccessCase{"ImageButtonOffGreys",
                   [](VornSettings& s) {
                       // Same level as in the case above; the toolbar's image mode switch alone, 1
                       // there and 0 here, turns enabled into greyed.
                       s.GetImageMode()->SetTriggerType(0, &kLevel16);
                       s.GetToolbarConfiguration()->SetEnableImageMode(0);
                   },
                   Make<CImageSettings>(), 1248, "greyed"},
        AccessCase{"ImagePortsOneAndTwoGreyed", [](VornSettings&) {}, Make<CImageSettings>(), 1243, "greyed"},
        AccessCase{"ImageAdvancedGroup",
                   [](VornSettings& s) { s.GetImageMode()->SetAllowProbeInImagemode(false, &kLevel64); },
                   Make<CPropImageAdv>(), 1409, "hidden"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PageForm, WorkpieceButtonOffKeepsALevelAbove128)
{
    VornSettings settings;
    // With the toolbar button off, the control must end greyed at level 200 too, neither hidden
    // nor enabled.
    settings.GetTemperatures()->SetWorkpieceCompensation(false, &kLevel200);
    settings.GetToolbarConfiguration()->SetEnableWorkPiece(0);
    EXPECT_EQ(StateAt(CWorkpieceParams(settings), 1284), "greyed");
}

// One exchange followed by a store. typed holds just the controls the case is about, since
// bindings without a text keep their members; changed is what Store must return, and expect then
// looks at the settings themselves.
struct StoreCase {
    const char* name;
    PageFactory page;
    std::vector<PageFieldText> typed;   // what the user left in the window
    bool changed;
    std::function<void(VornSettings&)> expect;
};

class PageStoreTest : public testing::TestWithParam<StoreCase> {};

TEST_P(PageStoreTest, WritesWhatWasTyped)
{
    VornSettings settings;
    const int level = 16;
    // The level given here has to survive the store. The step of 100 equals what ScanSteps types,
    // so in that row the change comes from the other fields.
    settings.GetAerotip()->SetScanTimeStep_ms(100.0, &level);
    const auto page = GetParam().page(settings);
    std::string message;
    // Stops the case on a refusal: the members would be unchanged, and the checks that follow
    // would say nothing about the store.
    ASSERT_EQ(page->ExchangeFromTexts(GetParam().typed, message), 0) << message;
    EXPECT_EQ(page->Store(settings), GetParam().changed);
    GetParam().expect(settings);
    int stored = 0;
    settings.GetAerotip()->GetScanTimeStep_ms(&stored);
    EXPECT_EQ(stored, 16) << "access levels stay";
}

// ScanUnchanged types nothing, so no member moves and Store has to return false. In the other rows
// at least one value must differ from the settings.
INSTANTIATE_TEST_SUITE_P(
    Pages, PageStoreTest,
    testing::Values(
        StoreCase{"ScanUnchanged", Make<CPScan>(), {}, false, [](VornSettings&) {}},
        StoreCase{"ScanSteps", Make<CPScan>(), {{1298, "1"}, {1265, "100"}, {1264, " 2.50 "}}, true,
                  [](VornSettings& s) {
                      // The blanks around 2.50 are accepted, and the stored step is exactly 2.5.
                      EXPECT_EQ(s.GetAerotip()->GetScanTriggerMode(), 1);
                      EXPECT_EQ(s.GetAerotip()->GetScanTimeStep_ms(), 100.0);
                      EXPECT_EQ(s.GetAerotip()->GetScanPositionStep_mm(), 2.5);
                  }},
        StoreCase{"ButtonMode", Make<CPSecondButton>(), {{1222, "0"}}, true,
                  [](VornSettings& s) { EXPECT_EQ(s.GetAerotip()->GetScanButtonMode(), 0); }},
        StoreCase{"Volume", Make<CSoundSettings>(), {{1267, "2"}}, true,
                  [](VornSettings& s) { EXPECT_EQ(s.GetAerotip()->GetProbeVolume(), 2); }},
        StoreCase{"PreTouchDelayUnconverted", Make<CPropPreTouchPoint>(), {{1510, "1"}, {1311, "2147483647"}}, true,
                  [](VornSettings& s) {
                      // 2147483647 is the largest int and the field's upper bound. It comes back
                      // digit for digit, so the number is stored without any scaling.
                      EXPECT_TRUE(s.GetAerotip()->GetPreTouchPointMode());
                      EXPECT_EQ(s.GetAerotip()->GetPreTouchpointDelay_ms(), 2147483647);
                  }},
        StoreCase{"Measure", Make<CMeasureParams>(), {{1282, "0"}, {1283, "0"}, {1285, "0"}}, true,
                  [](VornSettings& s) {
                      EXPECT_FALSE(s.GetAerotip()->GetAllowOrangeMeasurements());
                      EXPECT_FALSE(s.GetSendInvisiblesAsOrigin());
                      EXPECT_FALSE(s.GetAutoStart());
                  }},
        StoreCase{"WorkpieceCustom", Make<CWorkpieceParams>(),
                  {{1284, "1"}, {1286, "2"}, {1289, "23"}, {1291, "20.5"}, {1292, "-4"}}, true,
                  [](VornSettings& s) {
                      // Selection 2 takes the typed coefficient: 23 millionths are stored as
                      // 2.3e-5, compared with EXPECT_FLOAT_EQ because the scaling may round. 20.5
                      // and -4 have exact float forms, so EXPECT_EQ suits them, and -4 is well
                      // above the field's minimum of -273.15.
                      const ZTemperatureSettings& t = *s.GetTemperatures();
                      EXPECT_TRUE(t.GetWorkpieceCompensation());
                      EXPECT_EQ(t.GetWorkpieceExpansionSelection(), 2);
                      EXPECT_FLOAT_EQ(t.GetWorkpieceExpansionCoeff(), 2.3e-5f);
                      EXPECT_EQ(t.GetWorkpieceReferenceTemperature(), 20.5f);
                      EXPECT_EQ(t.GetWorkpieceTemperature(), -4.0f);
                  }},
        StoreCase{"WorkpieceAluminium", Make<CWorkpieceParams>(), {{1286, "1"}, {1289, "99"}}, true,
                  [](VornSettings& s) {
                      // With selection 1 the typed 99 has no effect: it would be 9.9e-5, but the
                      // stored coefficient is 2.3e-5, which goes with the selection.
                      EXPECT_FLOAT_EQ(s.GetTemperatures()->GetWorkpieceExpansionCoeff(), 2.3e-5f);
                  }},
        StoreCase{"ImageTimeTrigger", Make<CImageSettings>(),
                  {{1246, "1"}, {1244, "3"}, {1245, "4"}, {1249, "30000"}, {1251, "0"}, {1247, "12.5"}}, true,
                  [](VornSettings& s) {
                      ZImageModeSettings& image = *s.GetImageMode();
                      // Position 1 of the control is stored as trigger type 2, the inverse of what
                      // ImageModeLimits shows.
                      EXPECT_EQ(image.GetTriggerType(), 2);
                      EXPECT_EQ(image.GetMarkerList()->GetAmount(3), 3);
                      EXPECT_EQ(image.GetMarkerList()->GetAmount(4), 4);
                      // 3 + 4 = 7, so no other port holds a marker after the store.
                      EXPECT_EQ(image.GetMarkerList()->GetTotal(), 7);
                      EXPECT_EQ(image.GetTriggerTime_ms(), 30000);
                      EXPECT_EQ(image.GetDistanceTriggerDelay_ms(), 0);
                      EXPECT_EQ(image.GetTriggerDistance_mm(), 12.5);
                  }},
        StoreCase{"OptimisationSliders", Make<CPropOptimization>(), {{1319, "3"}, {1311, "20"}}, true,
                  [](VornSettings& s) { EXPECT_EQ(s.GetOptimizeNbrMarkers(), 20); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CImageSettings, ManualTriggerSwitchesImageModeOff)
{
    VornSettings settings;
    settings.GetImageMode()->SetImageModeActive(true);
    settings.GetImageMode()->SetTriggerType(0);
    CImageSettings page(settings);
    // The page is told that image mode is on, yet the manual trigger type 0 wins and Store
    // switches the mode off in the settings.
    page.SetImageModeOn(true);
    EXPECT_TRUE(page.Store(settings));
    EXPECT_FALSE(settings.GetImageMode()->GetImageModeActive());
}

TEST(CImageSettings, DistanceAbove1000IsStoredAs1000)
{
    VornSettings settings;
    settings.GetImageMode()->SetTriggerDistance_mm(2500.0);
    // Nothing is typed here: the page limits the value by itself, so accepting the untouched page
    // already turns 2500 into 1000, and Store reports that as a change.
    EXPECT_TRUE(CImageSettings(settings).Store(settings));
    EXPECT_EQ(settings.GetImageMode()->GetTriggerDistance_mm(), 1000.0);
}

// One attempt at typing. An empty message means that the exchange must succeed; otherwise it is
// the full text the user is told, with the label as LabelName cleans it and the bounds as
// PageRangeMessage writes them.
struct TypedCase {
    const char* name;
    PageFactory page;
    std::vector<PageFieldText> typed;
    const char* message;   // empty: accepted
};

class TypedNumberTest : public testing::TestWithParam<TypedCase> {};

// A typed number reaches the settings locale-free and within range, or not
// at all: "12,5" is not 12 under a point locale, 4294967295 ms is not -1.
TEST_P(TypedNumberTest, RefusesWhatTheSettingsCannotTake)
{
    RegisterAppShellLibrary();
    VornSettings settings;
    const auto page = GetParam().page(settings);
    // Kept for comparison after a refusal. ScanTimeStepBelow100 relies on it: its mode 2 is an
    // acceptable entry, but must not be kept once 99.9 is refused.
    const std::string before = Texts(page->MemberTexts());
    std::string message;
    const int status = page->ExchangeFromTexts(GetParam().typed, message);
    if (*GetParam().message == '\0') {
        EXPECT_EQ(status, 0);
        return;
    }
    EXPECT_EQ(status, PAGEFORM_NUMBER_REFUSED);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), PAGEFORM_NUMBER_REFUSED);
    EXPECT_EQ(message, GetParam().message);
    EXPECT_EQ(Texts(page->MemberTexts()), before) << "no member changes";
}

// ImageTimeStepFirst hands over two bad values with the distance first, but the time step is
// named, because the search follows the bindings and not the typed list. 1e39 lies beyond float,
// whose largest value is about 3.4e38, and the bound of 1000 refuses it before any cast. nan lies
// in no range, so it must be refused as well.
INSTANTIATE_TEST_SUITE_P(
    Fields, TypedNumberTest,
    testing::Values(
        TypedCase{"ScanTimeStep100", Make<CPScan>(), {{1265, "100"}}, ""},
        TypedCase{"ScanTimeStepBelow100", Make<CPScan>(), {{1298, "2"}, {1265, "99.9"}},
                  "Incorrect value entered for 'Time step'\r\nEnter a value between 100 and 1e+308."},
        TypedCase{"DecimalComma", Make<CPScan>(), {{1264, "12,5"}},
                  "Incorrect value entered for 'Distance step'\r\nEnter a value between 0 and 1e+308."},
        TypedCase{"Empty", Make<CPScan>(), {{1264, ""}},
                  "Incorrect value entered for 'Distance step'\r\nEnter a value between 0 and 1e+308."},
        TypedCase{"PreTouchPastTheSetting", Make<CPropPreTouchPoint>(), {{1311, "4294967295"}},
                  "Incorrect value entered for 'PreTouch Active Time [s]'\r\nEnter a value between 0 and 2147483647."},
        TypedCase{"PreTouchNotWhole", Make<CPropPreTouchPoint>(), {{1311, "1.5"}},
                  "Incorrect value entered for 'PreTouch Active Time [s]'\r\nEnter a value between 0 and 2147483647."},
        TypedCase{"WorkpieceFloatOverflow", Make<CWorkpieceParams>(), {{1292, "1e39"}},
                  "Incorrect value entered for 'Workpiece temperature'\r\nEnter a value between -273.15 and 1000."},
        TypedCase{"ImageTimeStepFirst", Make<CImageSettings>(), {{1247, "1000.01"}, {1249, "30001"}},
                  "Incorrect value entered for 'Time step'\r\nEnter a value between 0 and 30000."},
        TypedCase{"ImagePostTrigger", Make<CImageSettings>(), {{1251, "-1"}},
                  "Incorrect value entered for 'Post trigger time'\r\nEnter a value between 0 and 30000."},
        TypedCase{"ImageDistanceNotANumber", Make<CImageSettings>(), {{1247, "nan"}},
                  "Incorrect value entered for 'Distance step'\r\nEnter a value between 0 and 1000."},
        TypedCase{"ImageLedCount", Make<CImageSettings>(), {{1244, "256"}},
                  "Incorrect value entered for 'Port 3'\r\nEnter a value between 0 and 255."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PageForm, ReadsPointNumbersUnderADecimalCommaLocale)
{
    // Copied into a string, because the buffer that setlocale returns may be overwritten by the
    // next call, and the name is needed to restore the locale.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // The locale need not be installed, so its absence skips the test. Reading and formatting both
    // run under it.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no decimal-comma locale";
    VornSettings settings;
    CPScan page(settings);
    std::string message;
    const int status = page.ExchangeFromTexts({{1264, "12.5"}}, message);
    const std::vector<PageFieldText> shown = page.MemberTexts();
    // Restored before the checks, so that tests run later get the previous locale whatever these
    // checks find.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(status, 0);
    // A reader that followed the locale would stop at the point and yield 12.
    EXPECT_EQ(page.m_scanPositionStep, 12.5);
    EXPECT_EQ(Texts(shown).find(','), std::string::npos) << Texts(shown);
}

}  // namespace

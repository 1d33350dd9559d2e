// Every leaf settings class alike: stored keys and defaults, round trips,
// copies with access levels, creation from the class id, and which missing
// keys older files may lack.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ZAnyObject.h"
#include "core/ZErrorHandler.h"
#include "settings/CToolbarConfig.h"
#include "settings/VeliqProbeSettings.h"
#include "settings/ZAutoDovanSettings.h"
#include "settings/ZDynRefSettings.h"
#include "settings/ZFileLocations.h"
#include "settings/ZImageModeSettings.h"
#include "settings/ZProbeSettings.h"
#include "settings/ZScriptSettings.h"
#include "settings/ZTemperatureSettings.h"
#include "settings/ZUserProbeSettings.h"
#include "settings/testsupport/SettingsDocuments.h"

namespace {

using settings_test::Body;
using settings_test::Read;
using settings_test::Without;
using settings_test::Write;

// One row of expectations for a settings class. The name and id must match what the object writes
// in its opening tag, and treeKey is the element it is stored under; the tests also use treeKey to
// find the row that belongs to a type.
struct SettingsClass {
    const char* name;
    short classId;
    const char* treeKey;
    int readCode;
    int writeCode;
    // The stored lines of a default object, as the settings file holds them.
    std::string defaultBody;
};

// Builds the expected text one element per line, in the order given: {"ProbeVolume", "1"} becomes
// <ProbeVolume>1</ProbeVolume>, and an empty text becomes the short form, as in <DiagnosticFile/>.
// Values go in as they are, without escaping, so they must not contain markup characters.
std::string Lines(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    std::string lines;
    for (const auto& [key, value] : entries) {
        const std::string text = value;
        lines += text.empty() ? std::string("<") + key + "/>\n" : std::string("<") + key + ">" + text + "</" + key + ">\n";
    }
    return lines;
}

// Adds the same _AL suffix that the key table gives its access levels, so {"ProbeVolume", "16"}
// becomes <ProbeVolume_AL>16</ProbeVolume_AL>. Entries name the key without the suffix.
std::string Levels(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    std::string lines;
    for (const auto& [key, level] : entries) {
        lines += std::string("<") + key + "_AL>" + level + "</" + key + "_AL>\n";
    }
    return lines;
}

// The result is compared as plain text, so the order counts as much as the values: all 35 values
// come first, then their 35 levels in the same key order, which is how the key table writes them.
std::string ProbeDefaults()
{
    std::string body = Lines({{"ActiveProbeSerialNumber", ""}, {"ProbeVolume", "1"}, {"ProbeFeedbackAngle", "25"},
                              {"AllowOrangeMeasurements", "true"}, {"AllowActiveProbeSwitching", "true"},
                              {"ScanButtonMode", "2"}, {"ScanTriggerMode", "0"}, {"ScanningButtonDelay_ms", "1500"},
                              {"ScanPositionStep_mm", "1"}, {"ScanTimeStep_ms", "1000"}, {"PreTouchPointMode", "false"},
                              {"PreTouchpointDelay_ms", "4000"}, {"ToAutoSetActiveProbe", "true"},
                              {"AlwaysReuse", "false"},
                              {"C1Tolerance_sum3x3mappingResiduGreenOrange", "107"},
                              {"C2Tolerance_sum3x3mappingResiduGreenOrange", "71.5"},
                              {"C3Tolerance_sum3x3mappingResiduGreenOrange", "3.25"},
                              {"C1Tolerance_sum3x3mappingResiduOrangeRed", "165"},
                              {"C2Tolerance_sum3x3mappingResiduOrangeRed", "110"},
                              {"C3Tolerance_sum3x3mappingResiduOrangeRed", "5"},
                              {"C1Tolerance_sum1x9mappingResiduGreenOrange", "422"},
                              {"C2Tolerance_sum1x9mappingResiduGreenOrange", "-39"},
                              {"C3Tolerance_sum1x9mappingResiduGreenOrange", "45.5"},
                              {"C1Tolerance_sum1x9mappingResiduOrangeRed", "650"},
                              {"C2Tolerance_sum1x9mappingResiduOrangeRed", "-60"},
                              {"C3Tolerance_sum1x9mappingResiduOrangeRed", "70"},
                              {"C1Tolerance_3x3TipMaxDistanceGreenOrange", "-29.2"},
                              {"C2Tolerance_3x3TipMaxDistanceGreenOrange", "156"},
                              {"C3Tolerance_3x3TipMaxDistanceGreenOrange", "-9.75"},
                              {"C1Tolerance_3x3TipMaxDistanceOrangeRed", "-45"},
                              {"C2Tolerance_3x3TipMaxDistanceOrangeRed", "240"},
                              {"C3Tolerance_3x3TipMaxDistanceOrangeRed", "-15"},
                              {"C1Tolerance_ProbeMaxTipSlipGreenRed", "-6.25"},
                              {"C2Tolerance_ProbeMaxTipSlipGreenRed", "50"},
                              {"C3Tolerance_ProbeMaxTipSlipGreenRed", "6.25"}});
    // These fourteen levels are spelled out because they vary between 16 and 32; those of the
    // tolerance limits are all 16 and are generated below.
    body += Levels({{"ActiveProbeSerialNumber", "16"}, {"ProbeVolume", "16"}, {"ProbeFeedbackAngle", "16"},
                    {"AllowOrangeMeasurements", "32"}, {"AllowActiveProbeSwitching", "32"}, {"ScanButtonMode", "32"},
                    {"ScanTriggerMode", "16"}, {"ScanningButtonDelay_ms", "16"}, {"ScanPositionStep_mm", "16"},
                    {"ScanTimeStep_ms", "16"}, {"PreTouchPointMode", "32"}, {"PreTouchpointDelay_ms", "16"},
                    {"ToAutoSetActiveProbe", "16"}, {"AlwaysReuse", "16"}});
    // Seven limits with three coefficients each give 21 level lines. The limit must be the outer
    // loop: that yields C1, C2, C3 of one limit before the next one starts, as in the value lines
    // above. With the loops swapped, the text would no longer match the stored order.
    for (const char* limit : {"sum3x3mappingResiduGreenOrange", "sum3x3mappingResiduOrangeRed",
                              "sum1x9mappingResiduGreenOrange", "sum1x9mappingResiduOrangeRed",
                              "3x3TipMaxDistanceGreenOrange", "3x3TipMaxDistanceOrangeRed", "ProbeMaxTipSlipGreenRed"}) {
        for (const char* c : {"C1", "C2", "C3"}) {
            const std::string key = std::string(c) + "Tolerance_" + limit + "_AL";
            body += "<" + key + ">16</" + key + ">\n";
        }
    }
    return body;
}

// The expectations for the ten classes, built anew on each call, so a pointer or reference into
// the result lasts only as long as the caller keeps the vector. The bodies are exact text: a
// changed default, key order, level or number format in a class has to be followed here, for
// example 1.2e-05 for the expansion coefficient.
std::vector<SettingsClass> Classes()
{
    // Some rows break the common pattern. ZUserProbeSettings reads with 92501 and writes with
    // 92500, the reverse of the other rows. EnableToolbar has a value but no level line.
    // WorkpieceCenterPoint spans four lines, so it is given as literal text between the values and
    // the levels instead of going through Lines.
    return {
        {"ZProbeSettings", 901, "Aerotip", 90100, 90101, ProbeDefaults()},
        {"VeliqProbeSettings", 922, "VeliqProbe", 92200, 92201,
         Lines({{"C1Tolerance_mappingResiduGreenOrange", "170"}, {"C2Tolerance_mappingResiduGreenOrange", "5"},
                {"C3Tolerance_mappingResiduGreenOrange", "6"}, {"C1Tolerance_mappingResiduOrangeRed", "200"},
                {"C2Tolerance_mappingResiduOrangeRed", "5"}, {"C3Tolerance_mappingResiduOrangeRed", "6"},
                {"ExternalTriggerCyclePeriod_us", "25000"}, {"InternalTriggerCyclePeriod_us", "100000"},
                {"UseInternalTriggers", "false"}, {"ProbeVolume", "1"}, {"Filtering", "false"}, {"Passband_Hz", "7"},
                {"Stopband_Hz", "10"}, {"Attenuation_dB", "50"}, {"MonitoringRetention", "0.7"},
                {"MonitoringWarningLevel", "5000"}, {"MonitoringCutoffLevel", "10000"}, {"MinimumTotalWeight", "3"},
                {"ReflectionTolerancePrimaryFactor", "4"}, {"ReflectionTolerancePrimaryDivider", "0.2"},
                {"ReflectionToleranceSecondaryFactor", "2"}, {"ReflectionToleranceSecondaryDivider", "0.2"}}) +
             Levels({{"C1Tolerance_mappingResiduGreenOrange", "16"}, {"C2Tolerance_mappingResiduGreenOrange", "16"},
                     {"C3Tolerance_mappingResiduGreenOrange", "16"}, {"C1Tolerance_mappingResiduOrangeRed", "16"},
                     {"C2Tolerance_mappingResiduOrangeRed", "16"}, {"C3Tolerance_mappingResiduOrangeRed", "16"},
                     {"ExternalTriggerCyclePeriod_us", "16"}, {"InternalTriggerCyclePeriod_us", "16"},
                     {"UseInternalTriggers", "64"}, {"ProbeVolume", "16"}, {"Filtering", "16"}, {"Passband_Hz", "16"},
                     {"Stopband_Hz", "16"}, {"Attenuation_dB", "16"}, {"MonitoringRetention", "16"},
                     {"MonitoringWarningLevel", "16"}, {"MonitoringCutoffLevel", "16"}, {"MinimumTotalWeight", "16"},
                     {"ReflectionTolerancePrimaryFactor", "16"}, {"ReflectionTolerancePrimaryDivider", "16"},
                     {"ReflectionToleranceSecondaryFactor", "16"}, {"ReflectionToleranceSecondaryDivider", "16"}})},
        {"ZUserProbeSettings", 925, "UserDefProbe", 92501, 92500,
         Lines({{"MaxResidualError", "2"}, {"PortNumber", "4"}, {"FirstLedNumber", "0"}}) +
             Levels({{"MaxResidualError", "32"}, {"PortNumber", "32"}, {"FirstLedNumber", "32"}})},
        {"ZFileLocations", 902, "FileLocations", 90200, 90201,
         Lines({{"ProtocolFile", "../script/Echo.script"}, {"ProtocolLogFile", "../data/log.log"}, {"DiagnosticFile", ""}}) +
             Levels({{"ProtocolFile", "32"}, {"ProtocolLogFile", "16"}, {"DiagnosticFile", "16"}})},
        {"ZDynRefSettings", 903, "DynamicReference", 90300, 90301,
         Lines({{"MappingCondition", "4"}, {"MaxResidu", "0.2"}, {"MaxMovement", "0.1"},
                {"AutoDynamicReferenceActive", "false"}, {"ActivePartialRef", "0"}, {"ShapeSizeLimit", "0.25"},
                {"AveragingLengthSec", "1"}, {"AveragingPctInvisiblesAllowed", "0.2"}, {"AveragingActive", "false"}}) +
             Levels({{"MappingCondition", "16"}, {"MaxResidu", "32"}, {"MaxMovement", "32"},
                     {"AutoDynamicReferenceActive", "32"}, {"ActivePartialRef", "16"}, {"ShapeSizeLimit", "16"},
                     {"AveragingLengthSec", "64"}, {"AveragingPctInvisiblesAllowed", "64"}, {"AveragingActive", "64"}})},
        {"ZImageModeSettings", 904, "ImageMode", 90400, 90401,
         Lines({{"ImageModeActive", "false"}, {"TriggerType", "0"}, {"TriggerDistance_mm", "1"},
                {"DistanceTriggerDelay_ms", "1000"}, {"TriggerTime_ms", "1000"}, {"AllowProbeInImagemode", "true"},
                {"AllowAveraging", "false"}, {"LedWarmUpTime_ms", "1500"}, {"MarkerList", ""}}) +
             Levels({{"ImageModeActive", "16"}, {"TriggerType", "16"}, {"TriggerDistance_mm", "16"},
                     {"DistanceTriggerDelay_ms", "16"}, {"TriggerTime_ms", "16"}, {"AllowProbeInImagemode", "32"},
                     {"AllowAveraging", "16"}, {"LedWarmUpTime_ms", "16"}, {"MarkerList", "16"}})},
        {"ZTemperatureSettings", 906, "Temperatures", 90600, 90601,
         Lines({{"WorkpieceCompensation", "false"}, {"WorkpieceExpansionCoeff", "1.2e-05"},
                {"WorkpieceExpansionSelection", "0"}, {"WorkpieceTemperature", "20"},
                {"WorkpieceReferenceTemperature", "20"}, {"WorkpieceEstimateFromDynRef", "false"},
                {"WorkpieceEstimateFromDynRefdT", "0.01"}, {"MaxDeltaEstimateFromDynRef", "20"},
                {"MaxProbeTemperature", "60"}, {"MinProbeTemperature", "-10"}}) +
             "<WorkpieceCenterPoint>[0;\n 0;\n -4000;\n 1]</WorkpieceCenterPoint>\n" +
             Levels({{"WorkpieceCompensation", "16"}, {"WorkpieceExpansionCoeff", "16"},
                     {"WorkpieceExpansionSelection", "16"}, {"WorkpieceTemperature", "16"},
                     {"WorkpieceReferenceTemperature", "16"}, {"WorkpieceEstimateFromDynRef", "16"},
                     {"WorkpieceEstimateFromDynRefdT", "16"}, {"MaxDeltaEstimateFromDynRef", "16"},
                     {"MaxProbeTemperature", "16"}, {"MinProbeTemperature", "16"}, {"WorkpieceCenterPoint", "16"}})},
        {"CToolbarConfig", 914, "ToolbarConfiguration", 91400, 91401,
         Lines({{"EnableStart", "1"}, {"EnableOstrel", "1"}, {"EnableDovan", "1"}, {"EnableInitMarkers", "1"},
                {"EnableJump", "1"}, {"EnablePreTouch", "0"}, {"EnableDynRef", "1"}, {"EnableWorkPiece", "1"},
                {"EnableImageMode", "1"}, {"EnableAssistant", "1"}, {"EnableSettings", "1"}, {"EnableExit", "1"},
                {"EnableToolbar", "true"}}) +
             Levels({{"EnableStart", "32"}, {"EnableOstrel", "32"}, {"EnableDovan", "32"}, {"EnableInitMarkers", "32"},
                     {"EnableJump", "32"}, {"EnablePreTouch", "32"}, {"EnableDynRef", "32"}, {"EnableWorkPiece", "32"},
                     {"EnableImageMode", "32"}, {"EnableAssistant", "32"}, {"EnableSettings", "32"},
                     {"EnableExit", "32"}})},
        {"ZScriptSettings", 918, "Script", 91800, 91801,
         Lines({{"ConnectionType", "1"}, {"CmmIsServer", "true"}, {"ConnectionPort", "2"}, {"QuenloCmdPort", "-1"},
                {"IPAddress", "127.0.0.1"}}) +
             Levels({{"ConnectionType", "32"}, {"CmmIsServer", "32"}, {"ConnectionPort", "32"}, {"QuenloCmdPort", "32"},
                     {"IPAddress", "32"}})},
        {"ZAutoDovanSettings", 13403, "AutoDovanBar", 1340300, 1340301,
         Lines({{"SerialNumber", ""}, {"FirstLedNumber", "0"}, {"PortNumber", "4"}, {"AutoZoltSelected", "false"}}) +
             Levels({{"SerialNumber", "32"}, {"FirstLedNumber", "32"}, {"PortNumber", "32"}, {"AutoZoltSelected", "32"}})},
    };
}

// Makes the object through the class id, as a caller without the concrete type would. The check is
// an EXPECT because a gtest ASSERT returns without a value and cannot stand in a function that
// returns one; a null object is therefore reported here and still handed back.
std::unique_ptr<ZAnyObject> Create(short classId)
{
    std::unique_ptr<ZAnyObject> object = ZAnyObject::CreateObject(classId);
    EXPECT_NE(object, nullptr) << classId;
    return object;
}

// Ties each class id to its class name, its opening tag and its stored defaults. The object is
// written untouched after creation, so the body shows exactly what the default constructor set up.
TEST(SettingsObjects, CreatedFromTheirIdTheyStoreTheirDefaults)
{
    for (const SettingsClass& c : Classes()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ZAnyObject> object = Create(c.classId);
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(object->GetClassName(), c.name);
        // Starts at a value that is not success, so the check below also fails if Write leaves the
        // status alone.
        int status = -1;
        const std::string document = Write(*object, c.treeKey, &status);
        EXPECT_EQ(status, 0);
        // Only the start of the tag is compared, up to the quote that closes the class id, so
        // further attributes after it do not matter.
        EXPECT_NE(document.find(std::string("<") + c.treeKey + " type=\"" + c.name + "\" classID=\"" +
                                std::to_string(c.classId) + "\""),
                  std::string::npos);
        // Comparing the whole body catches a missing key, an extra one, a different order and a
        // different number format alike.
        EXPECT_EQ(Body(document, c.treeKey), c.defaultBody);
    }
}

// Changes every value and access level of the object's stored document and
// reads it back, so that a round trip or a copy that drops a key shows.
void ChangeEverything(ZAnyObject& object, const SettingsClass& c, const std::string& document)
{
    // The body is edited line by line as text, with no knowledge of the class, which lets one
    // helper serve all of them. It counts on each element starting on its own line.
    const std::string body = Body(document, c.treeKey);
    std::string newBody;
    size_t start = 0;
    // Every line, the last one included, must end in a newline, because the result of the search
    // is used unchecked to move on. Lines and Levels build the expected bodies that way.
    while (start < body.size()) {
        const size_t end = body.find('\n', start);
        // The length takes in the newline, so a line that is kept or rebuilt from its parts brings
        // its own line end along.
        const std::string line = body.substr(start, end - start + 1);
        start = end + 1;
        if (line.find("/>") != std::string::npos) {   // an empty text gets one
            // This end is a position within the line and hides the outer one, which is a position
            // in the body. For <DiagnosticFile/> it is 15, so the key is the 14 characters after
            // the opening bracket and the new line is <DiagnosticFile>x</DiagnosticFile>.
            const size_t end = line.find("/>");
            const std::string key = line.substr(1, end - 1);
            newBody += "<" + key + ">x</" + key + ">\n";
            continue;
        }
        const size_t open = line.find('>');
        const size_t close = line.rfind("</");
        // The three conditions sort out the lines of WorkpieceCenterPoint. Its first line has an
        // opening tag but no closing one, the middle lines have neither, and in the last line the
        // only '>' belongs to the closing tag, so open lies behind close. Without the last
        // condition, the length computed below would wrap around.
        if (open == std::string::npos || close == std::string::npos || close < open) {
            newBody += line;   // the lines of a multi-line value (the centre point) stay
            continue;
        }
        // The text between the tags; levels pass through here like values, so 16 in a line ending
        // in _AL is changed as well.
        const std::string value = line.substr(open + 1, close - open - 1);
        std::string replacement;
        if (value == "true") {
            replacement = "false";
        } else if (value == "false") {
            replacement = "true";
        } else if (!value.empty() && value.find_first_not_of("-0123456789.") == std::string::npos) {
            replacement = value + "1";
        } else {
            // Other text gets a letter, so ../script/Echo.script becomes ../script/Echo.scriptx.
            replacement = value + "x";
        }
        // Both tags are kept as they were; only the text between them is exchanged.
        newBody += line.substr(0, open + 1) + replacement + line.substr(close);
    }
    // The marker list must stay a list.
    const std::string badList = "<MarkerList/>";
    if (const size_t at = newBody.find(badList); at != std::string::npos) {
        newBody.replace(at, badList.size(), "<MarkerList>(1:5, 3:2)</MarkerList>\n");
    }
    // The old body is looked up as text in the document, and the bodies here use bare newlines, so
    // carriage returns are removed first. Otherwise the search could miss, and replace would throw
    // std::out_of_range for the position npos.
    std::string plain;
    for (char ch : document) {
        if (ch != '\r') plain += ch;
    }
    plain.replace(plain.find(body), body.size(), newBody);
    // A failed ASSERT leaves only this helper, not the test that called it, so the callers carry
    // on after a failure here.
    ASSERT_EQ(Read(plain, c.treeKey, object), 0);
}

// Works through the base class alone, so it covers every row of Classes without naming a type.
// Copying needs the concrete type and is tested separately below.
TEST(SettingsObjects, RoundTripAndCopyKeepEveryValueAndLevel)
{
    for (const SettingsClass& c : Classes()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ZAnyObject> changed = Create(c.classId);
        // The document is written before the helper starts, so it still holds the defaults when
        // the same object later reads the edited text.
        ChangeEverything(*changed, c, Write(*changed, c.treeKey));
        // The reference is what the changed object writes, not the edited text itself, because the
        // two may spell a number differently: 0 was edited to 01.
        const std::string changedDocument = Write(*changed, c.treeKey);
        // Guards the comparisons that follow: if no change had reached the object, a round trip of
        // plain defaults would pass without showing anything.
        EXPECT_NE(Body(changedDocument, c.treeKey), c.defaultBody);

        std::unique_ptr<ZAnyObject> readBack = Create(c.classId);
        ASSERT_EQ(Read(changedDocument, c.treeKey, *readBack), 0);
        // The whole documents are compared, opening tag included, so the second object must match
        // in class as well as in content.
        EXPECT_EQ(Write(*readBack, c.treeKey), changedDocument);

        std::unique_ptr<ZAnyObject> copy = changed->CreateObject();
        copy->Assign(*changed);   // the root's Assign copies nothing: Copy is the way
        // The source differs from the defaults by now, so this pins down that Assign leaves a new
        // object at its defaults. Giving Assign a copying behaviour would make this line fail.
        EXPECT_EQ(Body(Write(*copy, c.treeKey), c.treeKey), c.defaultBody);
    }
}

// A template because Copy, the copy constructor and the assignment take the concrete class and
// cannot be reached through ZAnyObject. T must be default constructible, and treeKey must name its
// row in Classes.
template <class T>
void ExpectCopyKeepsLevels(const char* treeKey)
{
    T source;
    const SettingsClass* c = nullptr;
    // The vector needs a name of its own: c points into it and is used after the loop. Looping
    // directly over Classes() would destroy the rows at the end of the loop and leave c dangling.
    std::vector<SettingsClass> classes = Classes();
    for (const SettingsClass& candidate : classes) {
        // The conversion to std::string makes this a comparison of text; two const char pointers
        // would be compared by address.
        if (std::string(candidate.treeKey) == treeKey) c = &candidate;
    }
    // Stops here when no row has the given key, before c is dereferenced.
    ASSERT_NE(c, nullptr);
    ChangeEverything(source, *c, Write(source, treeKey));
    // Three ways to copy are checked on separate objects. The definitions macro sends the copy
    // constructor and the assignment through Copy after the base part, so a class whose Copy
    // forgets a member shows up in all three, while a fault in only one of them points at that
    // operation.
    T copied;
    copied.Copy(source);
    T constructed(source);
    T assigned;
    assigned = source;
    // Values and levels are compared together, since both are part of the written document; each
    // target must give the same text as the changed source.
    const std::string expected = Write(source, treeKey);
    EXPECT_EQ(Write(copied, treeKey), expected);
    EXPECT_EQ(Write(constructed, treeKey), expected);
    EXPECT_EQ(Write(assigned, treeKey), expected);
}

// The types have to be listed by hand, since a template cannot be chosen from the table at run
// time. A class added to Classes is covered by the other loop tests but needs its own line here.
TEST(SettingsObjects, CopiesCarryAccessLevels)
{
    ExpectCopyKeepsLevels<ZProbeSettings>("Aerotip");
    ExpectCopyKeepsLevels<VeliqProbeSettings>("VeliqProbe");
    ExpectCopyKeepsLevels<ZUserProbeSettings>("UserDefProbe");
    ExpectCopyKeepsLevels<ZFileLocations>("FileLocations");
    ExpectCopyKeepsLevels<ZDynRefSettings>("DynamicReference");
    ExpectCopyKeepsLevels<ZImageModeSettings>("ImageMode");
    ExpectCopyKeepsLevels<ZTemperatureSettings>("Temperatures");
    ExpectCopyKeepsLevels<CToolbarConfig>("ToolbarConfiguration");
    ExpectCopyKeepsLevels<ZScriptSettings>("Script");
    ExpectCopyKeepsLevels<ZAutoDovanSettings>("AutoDovanBar");
}

// Keys that older files lack: tolerated ones read with 0, the others fail
// the object with its read code while every other key is still read.
TEST(SettingsObjects, MissingKeysFailUnlessTolerated)
{
    // The elements named in missing are removed from a default document. The expected value is 0
    // when the class tolerates the loss of all of them, and otherwise the class's read code, not
    // the value that Read returns.
    struct Case {
        short classId;
        const char* treeKey;
        std::vector<const char*> missing;
        int expected;
    };
    // A value and its level are separate elements that share one tolerance, so the tolerated cases
    // remove both: AlwaysReuse and AlwaysReuse_AL together still read with 0. For a required key,
    // one of the two is enough to fail, as FirstLedNumber_AL alone does with 92501.
    const std::vector<Case> cases = {
        {901, "Aerotip", {"AlwaysReuse", "AlwaysReuse_AL"}, 0},
        {901, "Aerotip", {"ScanTriggerMode"}, 90100},
        {922, "VeliqProbe",
         {"MinimumTotalWeight", "ReflectionTolerancePrimaryFactor", "ReflectionTolerancePrimaryDivider",
          "ReflectionToleranceSecondaryFactor", "ReflectionToleranceSecondaryDivider", "MinimumTotalWeight_AL",
          "ReflectionTolerancePrimaryFactor_AL", "ReflectionTolerancePrimaryDivider_AL",
          "ReflectionToleranceSecondaryFactor_AL", "ReflectionToleranceSecondaryDivider_AL"},
         0},
        {922, "VeliqProbe", {"UseInternalTriggers"}, 92200},
        {925, "UserDefProbe", {"FirstLedNumber_AL"}, 92501},
        {902, "FileLocations", {"DiagnosticFile"}, 90200},
        {903, "DynamicReference",
         {"AutoDynamicReferenceActive", "ActivePartialRef", "AutoDynamicReferenceActive_AL", "ActivePartialRef_AL"}, 0},
        {903, "DynamicReference", {"ShapeSizeLimit"}, 90300},
        {904, "ImageMode", {"MarkerList_AL"}, 90400},
        {906, "Temperatures", {"WorkpieceCenterPoint_AL"}, 90600},
        {914, "ToolbarConfiguration", {"EnableToolbar"}, 91400},
        {918, "Script", {"CmmIsServer", "QuenloCmdPort", "CmmIsServer_AL", "QuenloCmdPort_AL"}, 0},
        {918, "Script", {"IPAddress"}, 91800},
        {13403, "AutoDovanBar", {"FirstLedNumber"}, 1340300},
    };
    for (const Case& c : cases) {
        // Takes the first missing key as the label, so each case must list at least one.
        SCOPED_TRACE(std::string(c.treeKey) + " without " + c.missing.front());
        std::unique_ptr<ZAnyObject> source = Create(c.classId);
        std::string document = Write(*source, c.treeKey);
        // Kept before anything is removed, as the text the target has to write at the end.
        const std::string full = document;
        // Each pass works on the result of the one before, so all listed elements are gone in the
        // end.
        for (const char* key : c.missing) document = Without(document, key);
        // A new object holds the same defaults as the source did, so a key that is missing from
        // the document and left alone still matches the full text.
        std::unique_ptr<ZAnyObject> target = Create(c.classId);
        // The archive reports a failed object read as 1100 above the object's own code.
        EXPECT_EQ(Read(document, c.treeKey, *target), c.expected == 0 ? 0 : 1100);
        if (c.expected != 0) {
            EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), 1113);   // the archive's missing element
            // The class's code is neither the one returned nor the one reported by GetErrorCode,
            // so it is searched for among the recorded errors. Without ScanTriggerMode, Read
            // returns 1100, GetErrorCode gives 1113 and 90100 has to be found as well.
            EXPECT_TRUE(GetThreadErrorHandler()->ContainsErrorCode(c.expected));
        }
        // Every key present was read, and the missing ones kept their values.
        EXPECT_EQ(Write(*target, c.treeKey), full);
    }
}

}  // namespace

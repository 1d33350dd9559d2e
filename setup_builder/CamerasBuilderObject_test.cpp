// The builder object itself: its version text, Reset, the standard devices of
// every document, the error texts and the failure convention, camera indexes.

#include "setup_builder/ZVornXmlBuilder.h"

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "core/ZErrorMap.h"
#include "core/ZVersionInfo.h"
#include "core/testsupport/StoredErrorTexts.h"
#include "core/testsupport/TempFolder.h"
#include "setup_builder/testsupport/BuilderTestAccess.h"
#include "setup_builder/testsupport/CameraSystem.h"
#include "setup_model/ZXmlDevice.h"
#include "setup_model/ZXmlElement.h"
#include "setup_model/ZXmlInitialisation.h"

namespace {

// Several tests compare with this text. FreshBuilderHoldsTheStandardDevicesOnly first asserts that
// it is not empty, so that an empty read cannot pass for a match.
std::string StandardDocument()
{
    return ReadWholeFile(VORN_TESTDATA_DIR "/cameras-standard-devices.xml");
}

// Reaches what only the builder's own operations reach.
class OpenBuilder : public ZVornXmlBuilder {
public:
    // The using declarations republish members of the base as public. That compiles only while the
    // base keeps them accessible to derived classes; making one private there breaks this class.
    OpenBuilder() : ZVornXmlBuilder(0) {}
    using ZVornXmlBuilder::Cascade;
    using ZVornXmlBuilder::Fail;
    using ZVornXmlBuilder::ParameterItem;
    using ZVornXmlBuilder::TakeAgentVersion;
    using ZVornXmlBuilder::m_definedCameras;
    using ZVornXmlBuilder::m_dynamicReferenceCameras;
    using ZVornXmlBuilder::m_jumpTransformationCameras;
    using ZVornXmlBuilder::m_temperatureCompensationCameras;
    using ZVornXmlBuilder::m_turbuLedCameras;
};

TEST(ZVornXmlBuilder, TakesTheVersionAndProductNameOfTheRunningProgram)
{
    // This build's own version block, read without the program file.
    const ZVersionInfo::VersionBlock block = ZVersionInfo::GetBuildVersionBlock();
    ASSERT_TRUE(block.fileVersion[3].has_value());
    // Joined from the block's own numbers instead of typed in, so the expectation follows the
    // version of each build.
    std::ostringstream expected;
    expected << *block.fileVersion[0] << '.' << *block.fileVersion[1] << '.' << *block.fileVersion[2] << '.'
             << *block.fileVersion[3];

    ZVornXmlBuilder builder(0);
    ZVornXmlBuilderTestAccess access(builder);
    EXPECT_EQ(access.Version(), expected.str());
    EXPECT_EQ(access.ProductName(), block.strings.at("ProductName"));
    // The agent is read from the class, not from a device, so it is state that all devices share.
    // Constructing the builder has to fill it in.
    const ZXmlAgentDescription agent = ZXmlDevice::GetAgent();
    EXPECT_EQ(agent.name, block.strings.at("ProductName"));
    EXPECT_EQ(agent.identity, 2600);
    EXPECT_EQ(agent.version, expected.str());
    EXPECT_EQ(agent.settings, "");
}

TEST(ZVornXmlBuilder, WritesZerosAndNoNameForAProgramWithoutVersion)
{
    struct Case {
        const char* name;
        ZVersionInfo::VersionBlock block;
        const char* version;
        const char* product;
    };
    ZVersionInfo::VersionBlock large;
    large.fileVersion[0] = 65535;
    large.fileVersion[1] = 0;
    large.fileVersion[2] = 12;
    large.fileVersion[3] = 7;
    large.strings["ProductName"] = "Vorn Lab";
    // The empty block has neither numbers nor strings: each missing number is written as 0 and the
    // name stays empty. The second case shows that the numbers are plain decimals and that a 0
    // between others is kept.
    const std::vector<Case> cases = {
        {"NoVersion", {}, "0.0.0.0", ""},
        {"DecimalNumbers", large, "65535.0.12.7", "Vorn Lab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenBuilder builder;
        // Constructing the builder has already taken the running program's version; this call
        // replaces it. Reset follows so that the checks also show that the replaced version
        // survives a new document.
        builder.TakeAgentVersion(ZVersionInfo("program", c.block));
        builder.Reset(0);
        ZVornXmlBuilderTestAccess access(builder);
        EXPECT_EQ(access.Version(), c.version);
        EXPECT_EQ(access.ProductName(), c.product);
        const ZXmlAgentDescription agent = ZXmlDevice::GetAgent();
        EXPECT_EQ(agent.name, c.product);
        EXPECT_EQ(agent.version, c.version);
        // Both cases expect the same text, so the document must not depend on the program's
        // version or name.
        EXPECT_EQ(access.Document(), StandardDocument());
    }
}

TEST(ZVornXmlBuilder, FreshBuilderHoldsTheStandardDevicesOnly)
{
    ZVornXmlBuilder builder(0);
    ZVornXmlBuilderTestAccess access(builder);
    const std::string expected = StandardDocument();
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(access.Document(), expected);
    // The cycle period is 0 until a camera system is defined, and Reset brings it back to 0.
    EXPECT_EQ(access.CyclePeriod(), 0u);
    EXPECT_EQ(access.TrackedAerotipSerial(), "");
    EXPECT_EQ(access.TriggeredAerotipSerial(), "");
    EXPECT_FALSE(access.ExclusiveScanningDefined());
    EXPECT_TRUE(access.DefinedCameras().empty());
}

TEST(ZVornXmlBuilder, ResetStartsAStandardDocumentAndKeepsTheRecords)
{
    OpenBuilder builder;
    TestCameraSystem cameras({"C1", "C2"});
    ASSERT_EQ(cameras.Define(builder), 0);
    // Sets that follow each other get different serials, so the checks after Reset would also
    // notice contents that moved from one set to the next.
    builder.m_dynamicReferenceCameras.insert("C1");
    builder.m_jumpTransformationCameras.insert("C2");
    builder.m_temperatureCompensationCameras.insert("C1");
    builder.m_turbuLedCameras.insert("C2");
    ZVornXmlBuilderTestAccess access(builder);
    access.SetTrackedAerotipSerial("A1");
    access.SetTriggeredAerotipSerial("A1");
    access.SetExclusiveScanningDefined(true);
    // Without this difference the comparison after Reset would prove nothing.
    ASSERT_NE(access.Document(), StandardDocument());

    builder.Reset(0);

    EXPECT_EQ(access.Document(), StandardDocument());
    EXPECT_EQ(access.CyclePeriod(), 0u);
    EXPECT_EQ(access.TrackedAerotipSerial(), "");
    EXPECT_EQ(access.TriggeredAerotipSerial(), "");
    EXPECT_FALSE(access.ExclusiveScanningDefined());
    // The serials and the LED count outlive the document they were defined in. GetCameraIndex goes
    // by these serials, so an index it returns after Reset does not mean that the new document
    // holds the camera.
    EXPECT_EQ(access.DefinedCameras(), (std::vector<std::string>{"C1", "C2"}));
    EXPECT_EQ(access.NumberOfLeds(), 8u);
    EXPECT_EQ(access.DynamicReferenceCameras(), std::set<std::string>{"C1"});
    EXPECT_EQ(access.JumpTransformationCameras(), std::set<std::string>{"C2"});
    EXPECT_EQ(access.TemperatureCompensationCameras(), std::set<std::string>{"C1"});
    EXPECT_EQ(access.TurbuLedCameras(), std::set<std::string>{"C2"});
}

// The diagnostic level of the settings reaches the new document: variables
// of the categories it selects are copied to the service's debug output.
TEST(ZVornXmlBuilder, ResetGivesTheNewDocumentItsDebugLevel)
{
    struct Case {
        const char* name;
        uint8_t constructed, reset;
        bool copied;
    };
    // The variable added below has category 0x10. Level 0x10 selects it; 0x20 has no bit in common
    // with it and level 0 selects nothing.
    const std::vector<Case> cases = {
        {"Constructed", 0x10, 0x10, true},
        {"ResetToDiagnostic", 0, 0x10, true},
        {"ResetToNone", 0x10, 0, false},
        {"OtherCategory", 0, 0x20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZVornXmlBuilder builder(c.constructed);
        // The first case skips Reset, so it tests the level given to the constructor; the others
        // test that a later Reset overrides that level in either direction.
        if (c.reset != c.constructed) builder.Reset(c.reset);
        ZVornXmlBuilderTestAccess access(builder);
        const ZXmlVariable variable("Probe Pose", "", 3, XVT_STANDARD);
        // Added only after Reset, as Reset starts a new document and the level in force is that
        // document's.
        access.Root().AddVariable(0, &variable, 0x10);
        EXPECT_EQ(access.Document().find("___DEBUG_OUTPUT___") != std::string::npos, c.copied);
    }
}

// User messages, the error-code export and peers key on these texts and on
// which codes start a tree, so every one stays byte for byte as the peers
// know it.
TEST(ZVornXmlBuilder, RegistersEveryTextAndRootFlagAsStored)
{
    EXPECT_EQ(testsupport::ExpectStoredTextsAndRootFlags(VORN_TESTDATA_DIR "/ErrorTexts.txt"), 43);
    ZErrorMap& map = ZErrorMap::GetInstance();
    // The gaps of the older numbering stay free.
    for (int code : {1230006, 1230019, 1230022, 1230038, 1230045, 1230046, 1230049}) {
        // A new error that takes one of these codes fails here.
        EXPECT_FALSE(map.IsRegistered(code)) << code;
    }
}

TEST(ZVornXmlBuilder, FailsWithTheRegisteredTextAndItsParametersInParentheses)
{
    struct Case {
        const char* name;
        int code;
        std::string parameters;
        std::string tail;   // what follows the registered text
    };
    // ParameterItem writes one name with its value in quotes, and the caller puts the commas
    // between items. Fail adds the parentheses, and leaves them out when there are no parameters.
    const std::vector<Case> cases = {
        {"NoParameters", ZVORNXMLBUILDER_DEFINEZ740SYSTEMS_INVALIDSETTINGS, "", ""},
        {"OneItem", ZVORNXMLBUILDER_TRACKAEROTIP_PROBENOTDEFINED, OpenBuilder::ParameterItem("&serial", "AT 7"),
         "(&serial=\"AT 7\")"},
        {"TwoItems", ZVORNXMLBUIDLER_DEFINEPERIVOREF_NUMBEROFPROBESDOESNOTMATCHNUMBEROFLEDS,
         OpenBuilder::ParameterItem("&numberOfModelPoints", "4") + "," +
             OpenBuilder::ParameterItem("&requiredModelPoints", "6"),
         "(&numberOfModelPoints=\"4\",&requiredModelPoints=\"6\")"},
    };
    OpenBuilder builder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fail returns the code it was given, so an operation can record the error and return in
        // one statement.
        EXPECT_EQ(builder.Fail(c.code, c.parameters), c.code);
        const ZErrorHandler& errors = *GetThreadErrorHandler();
        // The builder and the thread's handler serve all cases in turn. The count is 1 each time
        // because Fail starts a new error tree and drops the one before.
        EXPECT_EQ(errors.GetErrorCount(), 1);
        EXPECT_EQ(errors.GetErrorCode(), c.code);
        // The placeholders of the registered text stay as they are.
        EXPECT_EQ(errors.GetRootErrorText(), ZErrorMap::GetInstance().GetErrorText(c.code) + c.tail);
    }

    // An operation that gives up because of one it called adds its code on top.
    EXPECT_EQ(builder.Fail(ZVORNXMLBUILDER_DEFINEDYNREF_NOTENOUGHMODELPOINTS,
                           OpenBuilder::ParameterItem("&numberOfDynRefPoints", "2")),
              ZVORNXMLBUILDER_DEFINEDYNREF_NOTENOUGHMODELPOINTS);
    // Fail must come first, since Cascade adds to the existing tree: the cause stays at position 0
    // and the calling operation's code lands at 1. Calling Fail again instead would lose the
    // cause.
    EXPECT_EQ(builder.Cascade(ZVORNXMLBUILDER_DEFINEDYNAMICREFERENCE), ZVORNXMLBUILDER_DEFINEDYNAMICREFERENCE);
    const ZErrorHandler& errors = *GetThreadErrorHandler();
    ASSERT_EQ(errors.GetErrorCount(), 2);
    EXPECT_EQ(errors.GetErrorCodeAt(0), ZVORNXMLBUILDER_DEFINEDYNREF_NOTENOUGHMODELPOINTS);
    EXPECT_EQ(errors.GetErrorCodeAt(1), ZVORNXMLBUILDER_DEFINEDYNAMICREFERENCE);
    EXPECT_EQ(errors.GetErrorTextAt(1), "ZVornXmlBuilder() Error \n\t (ZVORNXMLBUILDER_DEFINEDYNAMICREFERENCE)");
}

TEST(ZVornXmlBuilder, GivesTheIndexOfTheFirstCameraWithExactlyThatSerial)
{
    OpenBuilder builder;
    // The repeated serial stands at 1 and 3, and the search has to stop at 1. With five entries, 5
    // means not found.
    builder.m_definedCameras = {"first", "second", "third", "second", ""};
    struct Case {
        const char* serial;
        uint32_t index;
    };
    // The misses are a longer serial, a prefix, another case and an unrelated text, so neither
    // partial nor case-blind matching passes.
    const std::vector<Case> cases = {
        {"first", 0},  {"second", 1}, {"third", 2},  {"", 4},   // an empty serial matches only an empty entry
        {"thirdX", 5}, {"thir", 5},   {"First", 5}, {"fourth", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        EXPECT_EQ(builder.GetCameraIndex(c.serial), c.index);
    }

    // Three cameras defined the usual way: one past the last for any other serial.
    ZVornXmlBuilder defined(0);
    TestCameraSystem cameras({"first", "second", "third"});
    ASSERT_EQ(cameras.Define(defined), 0);
    EXPECT_EQ(defined.GetCameraIndex("third"), 2u);
    EXPECT_EQ(defined.GetCameraIndex("first"), 0u);
    EXPECT_EQ(defined.GetCameraIndex("firs"), 3u);
    EXPECT_EQ(defined.GetCameraIndex("THIRD"), 3u);
    // Without cameras the answer for not found is 0, which is also the index of a first camera. A
    // caller has to compare the index with the number of cameras before using it.
    EXPECT_EQ(ZVornXmlBuilder(0).GetCameraIndex(""), 0u);
}

}  // namespace

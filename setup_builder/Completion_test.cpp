// Completing the document: the defaults every camera gets when the worker
// defined nothing for it, their order, the tracking of a triggered probe,
// and the written text.

#include "setup_builder/ZVornXmlBuilder.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/testsupport/TempFolder.h"
#include "math/Frame.h"
#include "math/Vector.h"
#include "settings/ZProbeSettings.h"
#include "settings/ZTemperatureSettings.h"
#include "setup_builder/testsupport/AerotipProbe.h"
#include "setup_builder/testsupport/BuilderRecords.h"
#include "setup_builder/testsupport/BuilderTestAccess.h"
#include "setup_builder/testsupport/CameraSystem.h"
#include "setup_builder/testsupport/CamerasModelCamera.h"
#include "setup_builder/testsupport/DocumentText.h"

namespace {

// The closing quote, bracket and line end belong to the head, so a search finds the element itself
// and not a Source ref that names the same id, nor an id that merely starts the same way.
std::string ConstantHead(const std::string& id)
{
    return "<Constant id=\"" + id + "\">\n";
}

// The value block of the constant with that id; empty when there is none.
std::string ConstantValue(const std::string& text, const std::string& id)
{
    // The search for "value = " starts at the head, so a constant further up cannot supply the
    // block. The result runs up to but not including </Value> and so holds both the numbers and
    // the status.
    const size_t at = text.find(ConstantHead(id));
    if (at == std::string::npos) return {};
    const size_t start = text.find("value = ", at);
    return text.substr(start, text.find("</Value>", start) - start);
}

// Reaches the probe registries and the tracked serial.
class CompletionBuilder : public ZVornXmlBuilder {
public:
    CompletionBuilder() : ZVornXmlBuilder(0) {}
    // An Aerotip probe as the probe operations record it.
    void RecordAerotip(const std::string& serial, const std::string& camera)
    {
        // Both registries are keyed by the probe's serial and are filled together. Nothing is
        // written to the document here, so the tracking test can tell the text of the tracking
        // apart from that of a probe definition.
        m_aerotipProbes[serial] = ZProbeSettings();
        m_aerotipProbeCameras[serial] = camera;
    }
};

// GetXml does the completing: the camera is defined and nothing else is asked for, yet the text
// must equal the golden file byte for byte.
TEST(ZVornXmlBuilderCompletion, CompletesOneCameraWithEveryDefault)
{
    const std::string expected = ReadWholeFile(VORN_TESTDATA_DIR "/cameras-completion-one-camera.xml");
    // Stops on empty test data, so the failure points at the golden file and not at the builder.
    ASSERT_FALSE(expected.empty());
    ZVornXmlBuilder builder(0);
    ASSERT_EQ(DefineModelCamera(builder), 0);

    EXPECT_EQ(builder.GetXml(), expected);

    ZVornXmlBuilderTestAccess access(builder);
    // Three of the four kinds of default leave the camera's serial in a record, just as a
    // definition by the worker does.
    EXPECT_EQ(access.TurbuLedCameras(), std::set<std::string>{"C0815"});
    EXPECT_EQ(access.JumpTransformationCameras(), std::set<std::string>{"C0815"});
    EXPECT_EQ(access.TemperatureCompensationCameras(), std::set<std::string>{"C0815"});
    // The default is no dynamic reference for the other operations.
    EXPECT_TRUE(access.DynamicReferenceCameras().empty());
    // The completed text stays in the builder; it is not just put together for the caller of
    // GetXml.
    EXPECT_EQ(access.Document(), expected);
}

// GetXml may be called again without harm: neither the text nor the records may grow on the second
// call.
TEST(ZVornXmlBuilderCompletion, AddsNothingTheSecondTime)
{
    ZVornXmlBuilder builder(0);
    TestCameraSystem cameras({"C1", "C2"});
    ASSERT_EQ(cameras.Define(builder), 0);
    const std::string first = builder.GetXml();
    ZVornXmlBuilderTestAccess records(builder);
    const std::string completed = DocumentAndRecords(records);

    EXPECT_EQ(builder.GetXml(), first);
    EXPECT_EQ(DocumentAndRecords(records), completed);
    // The default dynamic reference leaves no entry in DynamicReferenceCameras, so that record
    // cannot show that it is already there. Hence the extra count of its constant.
    EXPECT_EQ(CountOf(first, ConstantHead("Dynamic Reference Camera C2 Transformation")), 1u);
}

// Without cameras there is nothing to give defaults to, and without a triggered probe there is
// nothing to track, so the text is that of a freshly constructed builder.
TEST(ZVornXmlBuilderCompletion, WritesTheDocumentUnchangedWithoutCamerasOrTriggeredProbe)
{
    ZVornXmlBuilder builder(0);
    ZVornXmlBuilderTestAccess records(builder);
    const std::string before = DocumentAndRecords(records);
    EXPECT_EQ(builder.GetXml(), ReadWholeFile(VORN_TESTDATA_DIR "/cameras-standard-devices.xml"));
    EXPECT_EQ(DocumentAndRecords(records), before);
}

// Each kind is defined for one of the two cameras and left out for the other. A single GetXml
// therefore has to keep one and add one, kind by kind.
TEST(ZVornXmlBuilderCompletion, KeepsWhatTheWorkerDefinedForACamera)
{
    ZVornXmlBuilder builder(0);
    TestCameraSystem cameras({"C1", "C2"});
    ASSERT_EQ(cameras.Define(builder), 0);
    ASSERT_EQ(builder.DefineIdentityDynamicReference("C1"), 0);
    ASSERT_EQ(builder.DefineTrubuLed("C2"), 0);
    Frame jump;
    jump(0, 3) = 1.5;
    ASSERT_EQ(builder.DefineJumpTransformation("C1", jump), 0);
    ZTemperatureSettings fixed;
    fixed.SetWorkpieceCompensation(true);
    fixed.SetWorkpieceTemperature(25.0f);
    ASSERT_EQ(builder.DefineTemperatureCompensation("C2", fixed), 0);
    // Taken before GetXml, as the reference for the check that completing leaves the worker's jump
    // transformation as it was.
    const std::string defined = ZVornXmlBuilderTestAccess(builder).Document();
    ASSERT_NE(ConstantValue(defined, "Camera C1 Jump Transformation"), "");

    const std::string text = builder.GetXml();

    for (const char* id : {"Dynamic Reference Camera C1 Transformation", "Dynamic Reference Camera C2 Transformation",
                           "Camera C1 TurbuLed Magnitude", "Camera C2 TurbuLed Magnitude",
                           "Camera C1 LowPass TurbuLed Limit", "Camera C2 LowPass TurbuLed Limit",
                           "Camera C1 Jump Transformation", "Camera C2 Jump Transformation",
                           "Camera C1 Workpiece Scale Factor", "Camera C2 Workpiece Scale Factor"}) {
        // Exactly one covers both mistakes: 0 would be a default left out, 2 a default added on
        // top of what the worker defined.
        EXPECT_EQ(CountOf(text, ConstantHead(id)), 1u) << id;
    }
    EXPECT_EQ(ConstantValue(text, "Camera C1 Jump Transformation"),
              ConstantValue(defined, "Camera C1 Jump Transformation"));
    EXPECT_NE(ConstantValue(text, "Camera C1 Jump Transformation").find("1.500000000"), std::string::npos);
    // C2 has the worker's fixed 25 degrees, which gives a factor other than 1. C1 was left to the
    // default, where compensation is off and the factor is exactly 1.
    EXPECT_NE(ConstantValue(text, "Camera C2 Workpiece Scale Factor").find("value = 1.000060000;"),
              std::string::npos);
    EXPECT_NE(ConstantValue(text, "Camera C1 Workpiece Scale Factor").find("value = 1.000000000;"),
              std::string::npos);
    // The worker's identity reference keeps its status; the default is status 0.
    EXPECT_NE(ConstantValue(text, "Dynamic Reference Camera C1 Transformation").find("status = 22222;"),
              std::string::npos);
    EXPECT_NE(ConstantValue(text, "Dynamic Reference Camera C2 Transformation").find("status = 0;"),
              std::string::npos);
}

// All cameras get one kind before the next kind starts. TurbuLed writes two constants per camera,
// so the limit of C1 comes before the magnitude of C2.
TEST(ZVornXmlBuilderCompletion, AddsTheDefaultsKindByKindOverAllCameras)
{
    ZVornXmlBuilder builder(0);
    TestCameraSystem cameras({"C1", "C2"});
    ASSERT_EQ(cameras.Define(builder), 0);
    const std::string text = builder.GetXml();
    const std::vector<std::string> order = {
        "Dynamic Reference Camera C1 Transformation", "Dynamic Reference Camera C2 Transformation",
        "Camera C1 TurbuLed Magnitude",               "Camera C1 LowPass TurbuLed Limit",
        "Camera C2 TurbuLed Magnitude",               "Camera C2 LowPass TurbuLed Limit",
        "Camera C1 Jump Transformation",              "Camera C2 Jump Transformation",
        "Camera C1 Workpiece Scale Factor",           "Camera C2 Workpiece Scale Factor",
    };
    // Comparing each position with the one before it is enough to fix the whole order.
    size_t previous = 0;
    for (const std::string& id : order) {
        const size_t at = text.find(ConstantHead(id));
        ASSERT_NE(at, std::string::npos) << id;
        EXPECT_GT(at, previous) << id;
        previous = at;
    }
}

TEST(ZVornXmlBuilderCompletion, TracksATriggeredProbeThatNobodyTracksAboutTheOrigin)
{
    struct Case {
        const char* name;
        const char* tracked;
        const char* triggered;
        // Whether completing the document is expected to add the tracking itself.
        bool tracksHere;
    };
    // Tracking is added when a probe is triggered and none is tracked. If A1 is tracked already,
    // or nothing is triggered, the tracked serial stays as it was.
    const std::vector<Case> cases = {
        {"TriggeredOnly", "", "A1", true},
        {"TrackedAndTriggered", "A1", "A1", false},
        {"NothingTriggered", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CompletionBuilder builder;
        TestCameraSystem cameras({"C1"});
        ASSERT_EQ(cameras.Define(builder), 0);
        builder.RecordAerotip("A1", "C1");
        ZVornXmlBuilderTestAccess access(builder);
        // The serials are set directly, without running a probe operation, so any tracking text in
        // the document comes from the completion.
        access.SetTrackedAerotipSerial(c.tracked);
        access.SetTriggeredAerotipSerial(c.triggered);

        // The same builder given the defaults one by one, then the tracking.
        CompletionBuilder expected;
        ASSERT_EQ(cameras.Define(expected), 0);
        expected.RecordAerotip("A1", "C1");
        ZVornXmlBuilderTestAccess expectedAccess(expected);
        expectedAccess.SetTriggeredAerotipSerial(c.triggered);
        expectedAccess.SetTrackedAerotipSerial(c.tracked);
        // The calls follow the order in which the completion adds its defaults, with the tracking
        // last. The texts are compared whole, so another order would fail even with the same
        // elements.
        ASSERT_EQ(expected.DefineDefaultDynamicReference("C1"), 0);
        ASSERT_EQ(expected.DefineTrubuLed("C1"), 0);
        ASSERT_EQ(expected.DefineJumpTransformation("C1", Frame()), 0);
        ZTemperatureSettings off;
        off.SetWorkpieceCompensation(false);
        ASSERT_EQ(expected.DefineTemperatureCompensation("C1", off), 0);
        if (c.tracksHere) {
            // The origin as a homogeneous point: three zeros and a fourth component of 1.
            ASSERT_EQ(expected.TrackAerotip("A1", Vector(0.0, 0.0, 0.0, 1.0)), 0);
        }

        const std::string text = builder.GetXml();
        EXPECT_EQ(text, expectedAccess.Document());
        EXPECT_EQ(access.TrackedAerotipSerial(), c.tracksHere ? "A1" : c.tracked);
        // With A1 tracked beforehand the output is absent too, because just the serial was set and
        // TrackAerotip never ran.
        EXPECT_EQ(text.find("Aerotip Tracking Output") != std::string::npos, c.tracksHere);
    }
}

// The whole set-up of one tracked Aerotip on one camera, as the worker asks
// for it: the camera system, the probe, its tracking and the completion.
TEST(ZVornXmlBuilderCompletion, WritesTheSetUpOfOneTrackedAerotipOnOneCamera)
{
    const std::string expected = ReadWholeFile(VORN_TESTDATA_DIR "/tracking-one-camera.xml");
    ASSERT_FALSE(expected.empty());
    ZVornXmlBuilder builder(0);
    ASSERT_EQ(DefineModelCamera(builder, "C1", kAerotipPulses), 0);
    TestAerotip probe("P1", "C1");
    // The tolerances have to be set before Define, which takes the probe to the builder; the
    // golden file was written for them.
    probe.SetGoldenTolerances();
    ASSERT_EQ(probe.Define(builder), 0);
    ASSERT_EQ(builder.TrackAerotip("P1", Vector(0.0, 0.0, 0.0, 1.0)), 0);

    EXPECT_EQ(builder.GetXml(), expected);
}

}  // namespace

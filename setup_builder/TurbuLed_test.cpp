/*
 * Checks the constants that DefineTrubuLed writes for a camera and the record the builder keeps of
 * the cameras done. The expected text is built per serial, so two calls can be checked as one
 * unbroken run of eight constants. Further tests fix what the call accepts: unknown cameras, an
 * empty serial, and serials that differ only in case.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "setup_builder/ZVornXmlBuilder.h"
#include "setup_builder/testsupport/BuilderTestAccess.h"
#include "setup_builder/testsupport/CameraSystem.h"
#include "setup_model/ZXmlEngine.h"

namespace {

// The four constants of a camera as the document writes them, in order.
std::string TurbuLedConstants(const std::string& serial)
{
    std::string text;
    // The array order is the expected document order, so moving an entry changes what the tests
    // accept.
    const std::pair<const char*, const char*> constants[] = {
        {" TurbuLed Magnitude", "0.010000000"},
        {" TurbuLed Magnitude Limit", "0.100000000"},
        {" LowPass TurbuLed", "0.050000000"},
        {" LowPass TurbuLed Limit", "0.500000000"},
    };
    for (const auto& [name, value] : constants) {
        text += "<Constant id=\"Camera " + serial + name +
                "\">\n<Source ref=\"time-in\"/>\n<DataType>1D</DataType>\n<Value>\nvalue = " + value +
                ";\nquality = 0.000000000;\nstatus = 0;\n</Value>\n</Constant>\n";
    }
    return text;
}

// Counts in engine 0 and gives 0 when the root has no such engine, so it can be asked at any stage
// of a set-up.
uint32_t ConstantCount(ZVornXmlBuilderTestAccess& access)
{
    ZXmlEngine* engine = access.Root().GetEngine(0);
    return engine == nullptr ? 0 : engine->GetNumberOfConstants();
}

TEST(DefineTrubuLed, AddsTheFourConstantsOfEachCamera)
{
    ZVornXmlBuilder builder(0);
    TestCameraSystem cameras({"C1", "C2"});
    ASSERT_EQ(cameras.Define(builder), 0);
    ZVornXmlBuilderTestAccess access(builder);
    // The count is taken after the cameras are defined, so constants from that step do not matter.
    // Two cameras with four constants each then add 8.
    const uint32_t before = ConstantCount(access);

    EXPECT_EQ(builder.DefineTrubuLed("C1"), 0);
    EXPECT_EQ(builder.DefineTrubuLed("C2"), 0);

    EXPECT_EQ(ConstantCount(access), before + 8);
    // Each camera's four follow one another, in the order the probes expect.
    EXPECT_NE(access.Document().find(TurbuLedConstants("C1") + TurbuLedConstants("C2")), std::string::npos);
    EXPECT_EQ(access.TurbuLedCameras(), (std::set<std::string>{"C1", "C2"}));
}

TEST(DefineTrubuLed, TakesCamerasThatAreNotDefinedAndEmptySerials)
{
    ZVornXmlBuilder builder(0);
    ZVornXmlBuilderTestAccess access(builder);

    EXPECT_EQ(builder.DefineTrubuLed("Elsewhere"), 0);
    EXPECT_EQ(builder.DefineTrubuLed(""), 0);

    const std::string document = access.Document();
    EXPECT_NE(document.find(TurbuLedConstants("Elsewhere")), std::string::npos);
    // With an empty serial the two spaces around it meet, hence the double space in the id.
    EXPECT_NE(document.find("<Constant id=\"Camera  TurbuLed Magnitude\">"), std::string::npos);
}

// The refusal of a second definition is in the table of every refusal
// (Temperature_test.cpp); a serial that differs only in case is another camera.
TEST(DefineTrubuLed, TellsSerialsApartByCase)
{
    ZVornXmlBuilder builder(0);
    ZVornXmlBuilderTestAccess access(builder);
    ASSERT_EQ(builder.DefineTrubuLed("C1"), 0);

    EXPECT_EQ(builder.DefineTrubuLed("c1"), 0);

    EXPECT_NE(access.Document().find(TurbuLedConstants("C1") + TurbuLedConstants("c1")), std::string::npos);
}

}  // namespace

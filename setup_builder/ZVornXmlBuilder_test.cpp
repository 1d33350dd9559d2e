/*
 * Smoke test that defines a two-camera system through the builder, then checks its LED count,
 * cycle period and document text.
 */
#include "setup_builder/ZVornXmlBuilder.h"

#include <gtest/gtest.h>

#include "setup_builder/testsupport/BuilderTestAccess.h"
#include "setup_builder/testsupport/CameraSystem.h"

namespace {

TEST(ZVornXmlBuilderSmoke, DefinesTwoCameras)
{
    ZVornXmlBuilder builder(0);
    TestCameraSystem cameras({"C1", "C2"});
    ASSERT_EQ(cameras.Define(builder), 0);
    ZVornXmlBuilderTestAccess access(builder);
    EXPECT_EQ(access.NumberOfLeds(), 8u);
    EXPECT_EQ(access.CyclePeriod(), 10000u);
    const std::string document = access.Document();
    // The two searches pin the last LED input: 16 is present, 17 is not.
    EXPECT_NE(document.find("Led 16 in"), std::string::npos);
    EXPECT_EQ(document.find("Led 17 in"), std::string::npos);
}

}  // namespace

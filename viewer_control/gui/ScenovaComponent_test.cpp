#include "viewer_control/gui/ScenovaComponent.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/gui/testsupport/TestApplication.h"
#include "viewer_control/gui/ViewerGuiRegistration.h"

namespace {

struct ScenovaComponentTest : testing::Test {
    ScenovaComponentTest()
    {
        TestApplication();
        RegisterViewerControlGuiLibrary();
    }
    ScenovaComponent component;
};

TEST_F(ScenovaComponentTest, HostModesSelectZoomPanAndRotate)
{
    struct { unsigned int hostMode; int before, after; } cases[] = {
        {0, kModePan, kModeZoom}, {1, kModeZoom, kModePan}, {2, kModeZoom, kModeRotate},
        {3, kModeDolly, kModeDolly}, {7, kModeSetRotCentre, kModeSetRotCentre}, {255, kModePan, kModePan},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hostMode);
        component.GetManipulator().SetMode(c.before);
        component.SetViewportManipulationMode(c.hostMode);
        EXPECT_EQ(component.GetManipulator().GetMode(), c.after);
    }
}

TEST_F(ScenovaComponentTest, NodesAreFoundOnlyByANonEmptyName)
{
    EXPECT_FALSE(component.HideNode(""));
    EXPECT_FALSE(component.UnhideNode(""));
    EXPECT_FALSE(component.HideNode("NoSuchNode"));
}

TEST_F(ScenovaComponentTest, DecodesExactlyTheBytesPassed)
{
    // "std", group 4, no values (13 bytes), read from a longer buffer whose
    // tail would announce a channel: only the 13 bytes passed count.
    const std::vector<uint8_t> buffer = {0x05, 0x00, 0x03, 0x00, 's', 't', 'd', 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,
                                         0x02, 0xFF, 0xFF};
    EXPECT_TRUE(component.SendChannels(buffer.data(), 13).empty());
    // Cut inside the channel count: the decoder's own refusal, as text.
    const std::vector<uint8_t> refused = component.SendChannels(buffer.data(), 12);
    const std::string tree(refused.begin(), refused.end());
    EXPECT_EQ(tree.substr(0, 8), "1290107\xA7");
    EXPECT_NE(tree.find("\xA7" "1290302\xA7"), std::string::npos);
}

}  // namespace

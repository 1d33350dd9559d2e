// The registration of the reference-check and camera temperature test
// classes: every class id makes its object, every code has its text.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ZAnyObject.h"
#include "core/ZErrorMap.h"

namespace {

// Makes an object from each class id and looks up the text of each error code, for settings
// classes that are registered elsewhere. The ids matter beyond this test, because stored documents
// carry them: the colours, for example, are written with classID 852.
TEST(ReferenceCheckRegistration, EveryClassIdCreatesItsObject)
{
    const std::vector<std::pair<short, const char*>> classes = {
        {908, "ZCameraTemperatureTestSettings"}, {850, "OxdTargetPositionID"}, {851, "Oxd_Settings"},
        {852, "Oxd_ResultGUISettings"},          {13407, "Oxd_CameraInfo"},   {910, "DovanZoneTolerances"},
        {911, "DovanCompensation"},              {912, "DovanPositionID"},    {913, "DovanSettings"},
    };
    for (const auto& [id, name] : classes) {
        SCOPED_TRACE(name);
        std::unique_ptr<ZAnyObject> object = ZAnyObject::CreateObject(id);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetClassID(), id);
        EXPECT_STREQ(object->GetClassName(), name);
        // A second object is made from the first without giving the id, and it must report the
        // same class.
        EXPECT_EQ(object->CreateObject()->GetClassID(), id);
    }
}

TEST(ReferenceCheckRegistration, EveryCodeHasItsText)
{
    const ZErrorMap& map = ZErrorMap::GetInstance();
    // The camera record codes have gaps in this list, for example 1340703 and 1340705; the loop
    // below covers those.
    for (int code : {90800, 90801, 90802, 90803, 90804, 90805, 90806, 90807, 90808, 91000, 91001, 91100, 91101, 91200,
                     91201, 91300, 91301, 85000, 85001, 85100, 85101, 85102, 85103, 85200, 85201, 1340700, 1340701,
                     1340702, 1340704, 1340706, 1340708, 1340711, 1340714, 1340715, 1340716, 1340717, 1340718}) {
        SCOPED_TRACE(code);
        EXPECT_NE(map.GetErrorText(code), "Undocumented error code");
    }
    // Codes that never had a text keep reading as undocumented.
    for (int code : {1340703, 1340705, 1340707, 1340709, 1340710, 1340712, 1340713, 1340719}) {
        // Giving one of these codes a text makes this check fail, and the code then belongs in the
        // list above.
        EXPECT_EQ(map.GetErrorText(code), "Undocumented error code") << code;
    }
    EXPECT_EQ(map.GetErrorText(91300), "DovanSettings::ReadObject() Error  \n\t (DOVANSETTINGS_READOBJECT)");
    EXPECT_EQ(map.GetErrorText(85200), "Oxd_ResultGUISettings::ReadObject() Error \n\t( OXD_GUISETTIGS_READOBJECT)");
    // The map returns the text with its ${filepath} placeholder still unfilled.
    EXPECT_EQ(map.GetErrorText(90806),
              "ZCameraTemperatureTestSettings::LoadSettings() Error \n\t Failed to open the CTT settings file "
              "${filepath}.\n\t(ZCAMERATEMPERATURETESTSETTINGS_LOADSETTINGS_OPEN)");
}

}  // namespace

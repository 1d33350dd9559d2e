// The camera-system settings are known by class id (the archive and the
// network receiver create them from it) and every code they raise has its
// text, registered as root or cascaded text as the family always did.

#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/ZAnyObject.h"
#include "core/ZErrorMap.h"

namespace {

TEST(CameraSystemRegistration, EveryClassIdCreatesItsObject)
{
    struct Class {
        int id;
        const char* name;
        int parent;
    };
    const Class classes[] = {
        {89, "ZControllerInterfaceSettings", 150}, {88, "ZThingsToObserve", 10},
        {83, "ZZ740CycleSettings", 150},           {84, "ZZ740SensorSettings", 150},
        {85, "ZZ740CameraSettings", 84},           {91, "ZDataExchangeMode", 10},
        {92, "ZTimingBoardSettings", 89},
    };
    for (const Class& c : classes) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ZAnyObject> object = ZAnyObject::CreateObject(c.id);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetClassID(), c.id);
        EXPECT_STREQ(object->GetClassName(), c.name);
        EXPECT_EQ(ZAnyObject::IsKindOf(c.id, c.parent), 1);
    }
    EXPECT_EQ(ZAnyObject::IsKindOf(92, 150), 1);
    EXPECT_EQ(ZAnyObject::IsKindOf(88, 89), 0);
    // The camera settings register the sensor settings as parent: a kind, not a base.
    EXPECT_EQ(ZAnyObject::IsKindOf(85, 150), 1);
    EXPECT_EQ(ZAnyObject::IsKindOf(84, 85), 0);
}

TEST(CameraSystemRegistration, EveryCodeHasItsText)
{
    std::set<int> codes;
    for (int code = 8300; code <= 8336; ++code) {
        if (code != 8309 && code != 8322) codes.insert(code);   // MarkerActivationDelay has no key
    }
    for (int code = 8400; code <= 8417; ++code) codes.insert(code);
    for (int code = 8500; code <= 8507; ++code) codes.insert(code);
    for (int code = 8800; code <= 8807; ++code) codes.insert(code);
    codes.insert({9200, 9201});
    ZErrorMap& map = ZErrorMap::GetInstance();
    for (int code : codes) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(map.IsRegistered(code));
    }
    // The data-exchange mode never had texts of its own.
    for (int code = 9100; code <= 9107; ++code) EXPECT_EQ(map.GetErrorText(code), "Undocumented error code");

    EXPECT_EQ(map.GetErrorText(8328),
              "ZZ740CycleSettings::ReadObject(ControllerInterfaceSettings): Error \n \t Polymorf Read failed. \n \t "
              "(Z740CYCLESETTINGS_READOBJECT_CONTROLLERINTERFACESETTINGS)");
    EXPECT_EQ(map.GetErrorText(8416),
              "ZZ740SensorSettings::WriteObject(MinPeakHightSelectedWindow): Error \n \t "
              "(Z740SENSORSETTINGS_WRITEOBJECT_MINPEAKHIGHTSELECTEDWINDOW)");
    EXPECT_EQ(map.GetErrorText(9201),
              "ZTimingBoardSettings::WriteObject(): Error: \n \t (ZTIMINGBOARDSETTINGS_WRITEOBJECT)");

    std::set<int> roots;
    for (int code = map.GetFirstRootEntry(); code != ROOTERROR_MAX_REACHED; code = map.GetNextRootEntry()) {
        if (codes.count(code) != 0) roots.insert(code);
    }
    EXPECT_EQ(roots, (std::set<int>{8331, 8333, 8334, 8335, 8336}));
}

}  // namespace

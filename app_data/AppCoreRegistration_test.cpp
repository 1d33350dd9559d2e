// Every class of the library is created from its id, every error code has its
// registered text.

#include "app_data/AppCoreRegistration.h"

#include <memory>

#include <gtest/gtest.h>

#include "core/ZAnyObject.h"
#include "core/ZErrorMap.h"

namespace {

// Goes from id to object and back: the object created for 983 must itself report 983 and
// "VornAppFileLocations". Checking both catches a class registered under another's id, which a
// test for null alone would let pass.
TEST(AppCoreRegistration, CreatesEveryClassFromItsId)
{
    // Called in each test, so that either can be run by itself; a repeated call does nothing.
    RegisterAppCoreLibrary();
    for (const auto& [id, name] : {std::pair{983, "VornAppFileLocations"}, std::pair{984, "VornAppSettings"},
                                   std::pair{909, "CDynRefConfiguration"}}) {
        SCOPED_TRACE(name);
        const std::unique_ptr<ZAnyObject> object = ZAnyObject::CreateObject(id);
        // Stops the test here, since the next lines dereference the object.
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetClassID(), id);
        EXPECT_STREQ(object->GetClassName(), name);
    }
}

// The texts are spelled out again instead of taken from the table, so that a change there, even of
// one blank, fails here.
TEST(AppCoreRegistration, EveryCodeHasItsText)
{
    RegisterAppCoreLibrary();
    const auto text = [](int code) { return ZErrorMap::GetInstance().GetErrorText(code); };
    EXPECT_EQ(text(90900), "CDynRefConfiguration::ReadObject() Error. \n\t (CDYNREFCONFIGURATION_READOBJECT)");
    EXPECT_EQ(text(90901), "CDynRefConfiguration::WriteObject() Error. \n\t (CDYNREFCONFIGURATION_WRITEOBJECT)");
    EXPECT_EQ(text(98300), "VornAppFileLocations::ReadObject() Error \n\t (VORNAPPFILELOCATIONS_READOBJECT)");
    EXPECT_EQ(text(98301), "VornAppFileLocations::WriteObject() Error \n\t (VORNAPPFILELOCATIONS_WRITEOBJECT)");
    EXPECT_EQ(text(98400), "VornAppSettings::ReadObject() Error  \n\t (VORNAPPSETTINGS_READOBJECT)");
    EXPECT_EQ(text(98401), "VornAppSettings::WriteObject() Error  \n\t (VORNAPPSETTINGS_WRITEOBJECT)");
    // The ZCAMERASETUP name inside a VornAppSettings text is expected as registered.
    EXPECT_EQ(text(98402), "VornAppSettings::WriteObject() Error \n\t WriteObject only supported on ZArchiveXML "
                           "objects. \n\t (ZCAMERASETUP_WRITEOBJECT_NO_ZARCHIVEXML)");
    EXPECT_EQ(text(98403), "VornAppSettings::ReadObject() Error \n\t ReadObject only supported on ZArchiveXML "
                           "objects. \n\t (VORNAPPSETTINGS_READOBJECT_NO_ZARCHIVEXML)");
    EXPECT_EQ(text(98404), "VornAppSettings::ReadObject() Error \n\t Incorrect number of camera system settings "
                           "found. \n\t (VORNAPPSETTINGS_READOBJECT_WRONGNUMBEROFCAMERA_SETTINGS)");
}

}  // namespace

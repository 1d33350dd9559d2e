/*
 * Checks what the registration leaves behind in the global error map and the class registry: which
 * codes have a text, and which class ids can be created.
 */
#include "net/internal/ConnectionRegistration.h"

#include <memory>

#include <gtest/gtest.h>

#include "core/ZAnyObject.h"
#include "net/NetRegistration.h"
#include "net/ZMessage.h"

namespace {

// Runs both registrations while the program's globals are initialised, before a test body starts;
// the comma expression then yields true.
const bool kConnectionLayerRegistered = (RegisterNetLibrary(), RegisterConnectionLayer(), true);

TEST(ConnectionRegistration, EveryCodeHasItsText)
{
    const int codes[] = {2200,   2201,   2202,   2204,   2205,   2206,   2207,  2208,  2300,  2301,  2302,
                         2303,   2304,   142000, 142001, 142002, 142003, 142004, 142005, 142006, 93300, 93301,
                         93302,  93303,  93304,  93305,  93306,  93307,  93308, 93309, 93310, 93311, 93401,
                         93701,  93801,  93901,  94101,  94201,  94301,  94401};
    for (const int code : codes) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(ZErrorMap::GetInstance().IsRegistered(code));
    }
    // These have no text of their own.
    for (const int code : {2203, 17000, 17001, 17003, 17004, 17005, 93312}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(ZErrorMap::GetInstance().GetErrorText(code), "Undocumented error code");
    }
}

TEST(ConnectionRegistration, EveryClassIdCreatesItsMessage)
{
    for (int id = 934; id <= 944; ++id) {
        SCOPED_TRACE(id);
        const std::unique_ptr<ZAnyObject> made = ZAnyObject::CreateObject(id);
        ASSERT_NE(made, nullptr);
        // Catches an id registered for the wrong class.
        EXPECT_EQ(made->GetClassID(), id);
        // The second argument is the base: all eleven ids count as kinds of 150.
        EXPECT_EQ(ZAnyObject::IsKindOf(id, 150), 1);
    }
    EXPECT_EQ(ZAnyObject::IsKindOf(936, 152), 1);
    EXPECT_EQ(ZAnyObject::IsKindOf(935, 157), 1);
}

}  // namespace

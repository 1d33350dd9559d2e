#include "core/CoreRegistration.h"

#include <gtest/gtest.h>

#include "core/ZAnyObject.h"
#include "core/ZErrorMap.h"

namespace {

TEST(CoreRegistration, EveryClassCreatesItsObjectAndEveryCodeReadsItsText)
{
    RegisterCoreLibrary();
    RegisterCoreLibrary();
    ASSERT_GE(ZAnyObject::GetRegisteredClassCount(), 1);
    for (int position = 0; position < ZAnyObject::GetRegisteredClassCount(); ++position) {
        const ZClassInfo* info = ZAnyObject::GetRegisteredClassAt(position);
        ASSERT_NE(info, nullptr);
        SCOPED_TRACE(info->m_className);
        const auto object = ZAnyObject::CreateObject(info->m_classId);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetClassID(), info->m_classId);
        EXPECT_STREQ(object->GetClassName(), info->m_className);
        EXPECT_EQ(ZAnyObject::IsKindOf(info->m_classId, ZAnyObject::kClassId), 1);
    }

    const ZErrorMap& map = ZErrorMap::GetInstance();
    const auto entries = map.GetAllEntries();
    for (const int code : {0, 1, 2, 4, 1000, 1001, 120000, 120004}) EXPECT_TRUE(entries.contains(code)) << code;
    for (const auto& [code, text] : entries) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(map.IsRegistered(code));
        EXPECT_EQ(map.GetErrorText(code), text);
        EXPECT_NE(text, "Undocumented error code");
    }
}

}  // namespace

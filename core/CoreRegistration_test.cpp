#include "core/CoreRegistration.h"

#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/ZAnyObject.h"
#include "core/ZErrorMap.h"
#include "core/testsupport/StoredErrorTexts.h"
#include "core/testsupport/TempFolder.h"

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

// User messages, the error-code export and peers key on these texts and on
// which codes start a tree, so each stays byte for byte as the peers know it
// (double blanks and a missing blank before a parenthesis included).
TEST(CoreRegistration, RegistersEveryTextAndRootFlagAsStored)
{
    RegisterCoreLibrary();
    EXPECT_EQ(testsupport::ExpectStoredTextsAndRootFlags(VORN_TESTDATA_DIR "/ErrorTexts.txt"), 33);
}

}  // namespace

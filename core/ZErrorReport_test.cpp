/*
 * Checks that the reporting helpers return the code, fill the calling thread's error tree and
 * write a matching log record. Each test raises a root error first, which starts a new tree, so
 * errors left by earlier tests do not show in the lists compared.
 */
#include "core/ZErrorReport.h"

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "core/ZLogger.h"
#include "core/testsupport/LoggedRecords.h"

namespace {

ZLogRecord LastRecord()
{
    return NewestLoggedRecord(*ZLogger::GetInstance());
}

TEST(ZErrorReport, RootErrorTakesTheMapTextAndIsLogged)
{
    const int object = 0;
    // The call must stay on the very next line, since the record's point is the caller's source
    // line.
    const int line = __LINE__ + 1;
    EXPECT_EQ(SetRootErrorFromMap(1000, &object), 1000);
    const ZErrorHandler* handler = GetThreadErrorHandler();
    EXPECT_EQ(handler->GetErrorCodeList(), "1000");
    EXPECT_EQ(handler->GetRootErrorText(),
              "ZAnyObject::IsKindOf() Error \n\t Illegal class ID: there is no class with this ID. "
              "(ZANYOBJECT_ILLEGAL_CLASS_ID)");
    const ZLogRecord record = LastRecord();
    EXPECT_EQ(record.eventType, kLogRootError);
    EXPECT_EQ(record.code, 1000);
    EXPECT_EQ(record.classNumber, 10);
    EXPECT_EQ(record.point, line);
    // The record keeps only the low 32 bits of the object's address.
    EXPECT_EQ(record.object, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&object)));
}

TEST(ZErrorReport, CascadedErrorsStackOnTheRoot)
{
    (void)SetRootErrorFromMap(987601, nullptr, "$index=\"5\",$maxIndex=\"3\"");
    EXPECT_EQ(AddCascadedError(1001), 1001);
    const ZErrorHandler* handler = GetThreadErrorHandler();
    // The root comes first, at index 0.
    EXPECT_EQ(handler->GetErrorCodeList(), "987601:1001");
    EXPECT_EQ(handler->GetErrorTextAt(0), "Undocumented error code($index=\"5\",$maxIndex=\"3\")");
    EXPECT_EQ(handler->GetErrorTextAt(1), "ZAnyObject::Notify() Error \n\t (ZANYOBJECT_ERROR_NOTIFY)");
    const ZLogRecord record = LastRecord();
    EXPECT_EQ(record.eventType, kLogCascadeError);
    EXPECT_EQ(record.classNumber, 10);
}

}  // namespace

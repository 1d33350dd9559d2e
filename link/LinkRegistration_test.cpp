#include "link/LinkRegistration.h"

#include <gtest/gtest.h>

#include "core/ZAnyObject.h"
#include "core/ZErrorMap.h"
#include "core/testsupport/StoredErrorTexts.h"
#include "link/internal/LinkErrorTexts.h"

namespace {

TEST(LinkRegistration, EveryClassCreatesItself)
{
    RegisterLinkLibrary();
    std::vector<int> ids = {1341, 1146, 1360, 1361, 1377};
    for (int id = 1291; id <= 1308; ++id) ids.push_back(id);
    for (int id = 1364; id <= 1376; ++id) ids.push_back(id);
    for (int id = 1380; id <= 1404; ++id) ids.push_back(id);
    EXPECT_EQ(ids.size(), 5u + 18u + 13u + 25u);
    for (int id : ids) {
        SCOPED_TRACE(id);
        std::unique_ptr<ZAnyObject> made = ZAnyObject::CreateObject(id);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetClassID(), id);
        const bool isMessage = id >= 1360;
        EXPECT_EQ(ZAnyObject::IsKindOf(id, 150), isMessage ? 1 : 0);
        EXPECT_EQ(ZAnyObject::IsKindOf(id, 1146), (id == 1146 || (id >= 1291 && id <= 1308)) ? 1 : 0);
    }
    // Two requests register another parent than their C++ base.
    EXPECT_EQ(ZAnyObject::IsKindOf(1384, 151), 1);   // joinMeasurementRun: ZMessageEmpty
    EXPECT_EQ(ZAnyObject::IsKindOf(1385, 153), 1);   // controlMessage: ZMessageString
    EXPECT_EQ(ZAnyObject::IsKindOf(1384, 153), 0);
    EXPECT_EQ(ZAnyObject::IsKindOf(1385, 151), 0);
}

// Every table registers a text for each of its codes.
TEST(LinkRegistration, EveryCodeHasAText)
{
    RegisterLinkLibrary();
    const ZErrorMap& map = ZErrorMap::GetInstance();
    size_t count = 0;
    for (auto table : {CoreEventErrorTexts(), PyloConnectorErrorTexts(), DoubleConnectionConnectorErrorTexts(),
                       PyloConnectionClientErrorTexts(), PyloConnectionClientStateErrorTexts(),
                       std::span<const ErrorText>(PyloMessageErrorTexts()),
                       CycleTimingErrorTexts(), PyloConnectionErrorTexts(), SynchronousPyloConnectionErrorTexts(),
                       WorkerErrorTexts(), WorkerStateErrorTexts(), WorkerGenericStateErrorTexts(),
                       WorkerRunningErrorTexts(), WorkerRunningPartErrorTexts()}) {
        for (const ErrorText& entry : table) {
            SCOPED_TRACE(entry.code);
            EXPECT_FALSE(map.GetErrorText(entry.code).empty());
            ++count;
        }
    }
    // 18 alarms, 6 connector and description, 17 discovery, 25 client, 6 states,
    // 116 message classes and 5 discovery messages, 3 cycle timing,
    // 42 asynchronous and 40 blocking connection, 5 worker, 9 worker state,
    // 37 not-connected, idle and error states, 18 running state, 27 running parts.
    EXPECT_EQ(count, 18u + 6u + 17u + 25u + 6u + 116u + 5u + 3u + 42u + 40u + 5u + 9u + 37u + 18u + 27u);
}

// The texts and root flags that logs, error exports and remote clients
// know, typed from their documentation; the codes of our own
// (cycle timing, the missing router helper) are not among them.
TEST(LinkRegistration, EveryCodeHasItsStoredText)
{
    RegisterLinkLibrary();
    EXPECT_EQ(testsupport::ExpectStoredTextsAndRootFlags(VORN_TESTDATA_DIR "/ErrorTexts.txt"), 369);
}

}  // namespace

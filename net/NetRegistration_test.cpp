/*
 * Checks what RegisterNetLibrary leaves behind: message classes that can be created by id, and an
 * error text for each code in the tables. Each test calls the registration itself, so any of them
 * can run alone or in any order.
 */
#include "net/NetRegistration.h"

#include <gtest/gtest.h>

#include "core/ZAnyObject.h"
#include "core/ZErrorMap.h"
#include "net/ZMessage.h"
#include "net/internal/EndpointTexts.h"
#include "net/internal/NetErrorTexts.h"

namespace {

TEST(NetRegistration, EveryMessageClassCreatesItself)
{
    RegisterNetLibrary();
    const std::pair<int, const char*> classes[] = {
        {150, "ZMessage"}, {151, "ZMessageEmpty"}, {152, "ZMessageAcknowledgement"}, {153, "ZMessageString"},
        {155, "ZMessageUnsignedShort"}, {157, "ZMessageByte"}, {158, "ZMessageNBytes"}, {159, "ZMessageUnsignedLong"},
    };
    for (const auto& [id, name] : classes) {
        SCOPED_TRACE(name);
        std::unique_ptr<ZAnyObject> made = ZAnyObject::CreateObject(id);
        // The cast gives null both for an id that created nothing and for an object that is no
        // ZMessage; ASSERT stops here, before the pointer is used below.
        ASSERT_NE(dynamic_cast<ZMessage*>(made.get()), nullptr);
        EXPECT_EQ(made->GetClassID(), id);
        EXPECT_STREQ(made->GetClassName(), name);
        EXPECT_EQ(static_cast<ZMessage*>(made.get())->GetReferenceNumber(), 0);
        // 150 is ZMessage itself, so the first row also checks that a class counts as its own
        // kind.
        EXPECT_EQ(ZAnyObject::IsKindOf(id, 150), 1);
    }
    // 154 and 156 are gaps within the id range: creating them must give null, not a neighbouring
    // class.
    EXPECT_EQ(ZAnyObject::CreateObject(154), nullptr);
    EXPECT_EQ(ZAnyObject::CreateObject(156), nullptr);
}

TEST(NetRegistration, EveryCodeHasItsText)
{
    RegisterNetLibrary();
    const ZErrorMap& map = ZErrorMap::GetInstance();
    for (auto table : {SocketErrorTexts(), SocketTCPErrorTexts(), SocketUDPErrorTexts(), SocketLocalDGramErrorTexts(),
                       NetObjectErrorTexts(), CodecErrorTexts()}) {
        for (const ErrorText& entry : table) {
            SCOPED_TRACE(entry.code);
            // The map gives one text per code, so two tables that used the same code with
            // different texts would fail here.
            EXPECT_EQ(map.GetErrorText(entry.code), entry.text);
        }
    }
    for (const auto& entry : net_internal::DispatchErrorTexts()) {
        EXPECT_EQ(map.GetErrorText(entry.code), entry.text);
    }
    // Pins the table's size: adding or dropping a dispatch text means changing this number too.
    EXPECT_EQ(net_internal::DispatchErrorTexts().size(), 50u);
}

TEST(NetRegistration, TextsKeepTheirExactForms)
{
    RegisterNetLibrary();
    // Written out in full because the test above compares the map with its own source tables and
    // would not notice an edited text. Spacing counts: 4118 has one space before the line end
    // where the others have two, and 4000 has an empty message between its two spaces.
    const std::pair<int, const char*> texts[] = {
        {4031, "Socket error  \n\t Connection refused. (Z740_ECONNREFUSED)"},
        {4000, "Socket error  \n\t  (Z740_EINTR)"},
        {4100, "ZSocket::AcquireSocketLibrary() Error  \n\t Windows networking is not ready. "
               "(ZSOCKET_ACQUIRESOCKETLIBRARY_NOTREADY)"},
        {4118, "ZSocket::IsValidIpAddress() Error \n\t The IP address is not valid. (ZSOCKET_ISVALIDIPADDRESS_INVALID)"},
        {4108, "ZSocket::Close() Error  \n\t (ZSOCKET_CLOSE)"},
        {4210, "ZSocketTCP::OpenClientSocket() Error  \n\t Failed to connect before timeout. "
               "(ZSOCKETTCP_OPENCLIENTSOCKET_TIMEOUT)"},
        {4207, "ZSocketTCP::Send() Error  \n\t (ZSOCKETTCP_SEND)"},
        {4308, "ZSocketUDP::JoinMulticastGroup() Error  \n\t Gateway not found. (ZSOCKETUDP_JOINMULTICASTGROUP_GATEWAY)"},
        {4302, "ZSocketUDP::Send() Error  \n\t (ZSOCKETUDP_SEND)"},
        {4501, "ZSocketLocalDGram::Open() Error  \n\t Socket is already open. (ZSOCKETLOCALDGRAM_OPEN_ALREADYOPEN)"},
        {4503, "ZSocketLocalDGram::Send() Error  \n\t (ZSOCKETLOCALDGRAM_SEND)"},
    };
    for (const auto& [code, text] : texts) {
        SCOPED_TRACE(code);
        EXPECT_EQ(ZErrorMap::GetInstance().GetErrorText(code), text);
    }
}

}  // namespace

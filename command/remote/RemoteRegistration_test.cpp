/*
 * Checks that RegisterRemoteLibrary fills two global registries: the error texts behind ZErrorMap
 * and the class factory behind ZAnyObject. The first test compares literal texts, the second
 * creates an object for each listed message id. Each test registers for itself, so either can run
 * alone, and a run of both repeats the registration in one process.
 */
#include "command/remote/RemoteRegistration.h"

#include <gtest/gtest.h>

#include "core/ZAnyObject.h"
#include "core/ZErrorMap.h"

namespace {

// Remote clients show these texts and key on them; the ones written out
// here stay exactly so, irregular blanks included.
TEST(RemoteRegistration, KeepsTheTextsClientsKnow)
{
    RegisterRemoteLibrary();
    const struct {
        int code;
        const char* text;
    } kKnownTexts[] = {
        {156402, "ZMessageVornClient2VornServer_queueStart::ReactToEvent(): Error. \n\t "
                 "(ZMESSAGEVORNCLIENT2VORNSERVER_ACKNOWLEDGEMENT_QUEUESTART_REACTTOEVENT)"},
        {154501, "ZMessageVornServer2VornClient_resultSuccess::GenerateEvent(): Error. \n\t No connection. "
                 "(ZMESSAGEVORNSERVER2VORNCLIENT_RESULTSUCCESS_GENERATEEVENT_NOCONNECTION)"},
        {154901, "ZMessageVornServer2VornClient_cycle::GenerateEvent(): Error. \n\t No "
                 "connection.(ZMESSAGEVORNSERVER2VORNCLIENT_CYCLE_GENERATEEVENT_NOCONNECTION)"},
        {157004, "ZMessageVornClient2VornServer_subscribeToOutputChannelGroup::Decode() \n\t Invalid output channel "
                 "group number received. \n\t (ZMESSAGEVORNCLIENT2VORNSERVER_SUBSCRIBETOOUTPUTCHANNELGROUP_DECODE)"},
        {155200, "ZMessageVornClient2VornServer_sendSettings::GenerateEvent(): Error. \n\t "
                 "(ZMESSAGEVORNSERVER2VORNCLIENT_SENDSETTINGS_GENERATEEVENT)"},
        {153900, "VornTCPServerAcceptor::CheckAcceptable() Error  \n\t TCP Server did not accept new connection. "
                 "(VORNTCPSERVERACCEPTOR_CHECKACCEPTABLE)"},
    };
    for (const auto& known : kKnownTexts) {
        // The code in the trace tells which row failed, since EXPECT_EQ lets the loop go on
        // through the others.
        SCOPED_TRACE(known.code);
        EXPECT_EQ(ZErrorMap::GetInstance().GetErrorText(known.code), known.text);
    }
}

TEST(RemoteRegistration, EveryMessageIdMakesItsClass)
{
    RegisterRemoteLibrary();
    for (int id : {1542, 1543, 1544, 1545, 1546, 1549, 1550, 1551, 1552, 1553, 1554, 1562, 1563, 1564, 1565, 1566,
                   1567, 1568, 1569, 1570}) {
        SCOPED_TRACE(id);
        // The object is dereferenced below, so the null check is an ASSERT, which ends the test at
        // the first id without a class.
        const auto object = ZAnyObject::CreateObject(id);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetClassID(), id);
    }
    // These two ids lie in the gap between 1546 and 1549 and must stay without a class.
    EXPECT_EQ(ZAnyObject::CreateObject(1547), nullptr);
    EXPECT_EQ(ZAnyObject::CreateObject(1548), nullptr);
}

}  // namespace

/*
 * Checks that registration makes every protocol error code known to the error map, with a text
 * that names its constant. The expected pairs are written out by hand, so a new code is covered
 * only once it has a row here too.
 */
#include "command/protocol/ProtocolRegistration.h"

#include <gtest/gtest.h>

#include "command/protocol/ProtocolErrors.h"
#include "core/ZErrorMap.h"

namespace {

TEST(ProtocolRegistration, RegistersEveryCodeWithItsName)
{
    RegisterProtocolLibrary();
    // The brackets are part of the search text: without the closing one, SCRIPTFILE_READ would
    // also be found in the text of SCRIPTFILE_READ_OUTSIDEFOLDERS, and swapped rows could pass.
    const struct {
        int code;
        const char* name;
    } kProtocolCodes[] = {
        {AYACCCLASS_PARSE_FATAL, "(AYACCCLASS_PARSE_FATAL)"},
        {AYACCCLASS_PARSE_SYNTAX, "(AYACCCLASS_PARSE_SYNTAX)"},
        {AYACCCLASS_PARSE_LIMIT, "(AYACCCLASS_PARSE_LIMIT)"},
        {SCRIPTFILE_READ, "(SCRIPTFILE_READ)"},
        {SCRIPTFILE_READ_OUTSIDEFOLDERS, "(SCRIPTFILE_READ_OUTSIDEFOLDERS)"},
        {PROTOCOLENGINE_SCRIPT_MISSING, "(PROTOCOLENGINE_SCRIPT_MISSING)"},
        {PROTOCOLENGINE_SCRIPT_REJECTED, "(PROTOCOLENGINE_SCRIPT_REJECTED)"},
        {PROTOCOLENGINE_TCP_FAILED, "(PROTOCOLENGINE_TCP_FAILED)"},
        {PROTOCOLENGINE_SERIAL_FAILED, "(PROTOCOLENGINE_SERIAL_FAILED)"},
        {PROTOCOLTHREAD_STILL_RUNNING, "(PROTOCOLTHREAD_STILL_RUNNING)"},
        {PROTOCOLTHREAD_START, "(PROTOCOLTHREAD_START)"},
        {PROTOCOLTHREAD_STOP_TIMEOUT, "(PROTOCOLTHREAD_STOP_TIMEOUT)"},
        {CIPCONNECTION_SOCKET, "(CIPCONNECTION_SOCKET)"},
    };
    for (const auto& entry : kProtocolCodes) {
        // Adds the number of the code to a failure's output, as the loop's expectations look the
        // same for each row.
        SCOPED_TRACE(entry.code);
        EXPECT_TRUE(ZErrorMap::GetInstance().IsRegistered(entry.code));
        EXPECT_NE(ZErrorMap::GetInstance().GetErrorText(entry.code).find(entry.name), std::string::npos);
    }
}

}  // namespace

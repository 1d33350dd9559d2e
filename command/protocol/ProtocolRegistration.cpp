/*
 * Supplies the message text for each output-protocol error code and enters the table in the
 * process-wide error map. RegisterProtocolLibrary is the way in: its first call registers the app
 * core library, then this table, and later calls do nothing. A code added to ProtocolErrors.h
 * needs a row here as well, since nothing derives the texts from the constants.
 */
#include "command/protocol/ProtocolRegistration.h"

#include <span>

#include "app_data/AppCoreRegistration.h"
#include "command/protocol/ProtocolErrors.h"
#include "core/ZErrorMap.h"

namespace {

std::span<const ErrorText> ProtocolErrorTexts()
{
    // Static storage is needed because the function returns a span, which only points at the rows;
    // with a plain local array it would dangle on return.
    static constexpr ErrorText kTexts[] = {
        {AYACCCLASS_PARSE_FATAL, true, "AYaccClass::Parse() Error. \n\t The script holds an error that stops the output protocol. \n\t (AYACCCLASS_PARSE_FATAL)"},
        {AYACCCLASS_PARSE_SYNTAX, true, "AYaccClass::Parse() Error. \n\t The script holds a syntax error. \n\t (AYACCCLASS_PARSE_SYNTAX)"},
        {AYACCCLASS_PARSE_LIMIT, true, "AYaccClass::Parse() Error. \n\t The script exceeds what the parser takes. \n\t (AYACCCLASS_PARSE_LIMIT)"},
        {SCRIPTFILE_READ, false, "ReadScriptFile() Error. \n\t The script file could not be read. \n\t (SCRIPTFILE_READ)"},
        {SCRIPTFILE_READ_OUTSIDEFOLDERS, true, "ReadScriptFile() Error. \n\t The script file lies outside the program's script and data folders. \n\t (SCRIPTFILE_READ_OUTSIDEFOLDERS)"},
        {PROTOCOLENGINE_SCRIPT_MISSING, true, "ProtocolEngine::Initialise() Error. \n\t The protocol script file is missing. \n\t (PROTOCOLENGINE_SCRIPT_MISSING)"},
        {PROTOCOLENGINE_SCRIPT_REJECTED, false, "ProtocolEngine::Initialise() Error. \n\t The protocol script could not be parsed. \n\t (PROTOCOLENGINE_SCRIPT_REJECTED)"},
        {PROTOCOLENGINE_TCP_FAILED, false, "ProtocolEngine::Initialise() Error. \n\t The TCP/IP connection of the protocol could not be set up. \n\t (PROTOCOLENGINE_TCP_FAILED)"},
        {PROTOCOLENGINE_SERIAL_FAILED, true, "ProtocolEngine::Initialise() Error. \n\t The serial port of the protocol could not be set up. \n\t (PROTOCOLENGINE_SERIAL_FAILED)"},
        {PROTOCOLTHREAD_STILL_RUNNING, true, "ProtocolThreadRunner::Start() Error. \n\t The previous output-protocol thread has not ended yet. \n\t (PROTOCOLTHREAD_STILL_RUNNING)"},
        {PROTOCOLTHREAD_START, true, "ProtocolThreadRunner::Start() Error. \n\t The output-protocol thread could not be started. \n\t (PROTOCOLTHREAD_START)"},
        {PROTOCOLTHREAD_STOP_TIMEOUT, true, "ProtocolThreadRunner::Stop() Error. \n\t The output-protocol thread did not end in time. \n\t (PROTOCOLTHREAD_STOP_TIMEOUT)"},
        {CIPCONNECTION_SOCKET, true, "CIPConnection::OnError() Error. \n\t A socket error of the protocol's TCP/IP connection. \n\t (CIPCONNECTION_SOCKET)"},
    };
    // The span takes its length from the array, so a new row needs no count to be changed.
    return kTexts;
}

}  // namespace

void RegisterProtocolLibrary()
{
    // The initialiser of a local static runs once, even when several threads call at the same
    // time, so repeated calls from main() and from tests add no entries twice. The bool exists
    // only to give that initialiser something to set.
    static const bool registered = [] {
        RegisterAppCoreLibrary();
        ZErrorMap::GetInstance().AddEntries(ProtocolErrorTexts());
        return true;
    }();
    (void)registered;
}

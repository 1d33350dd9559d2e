#include "command/protocol/ProtocolRegistration.h"

#include <span>

#include "app/AppCoreRegistration.h"
#include "command/protocol/ProtocolErrors.h"
#include "core/ZErrorMap.h"

namespace {

std::span<const ErrorText> ProtocolErrorTexts()
{
    static constexpr ErrorText kTexts[] = {
        {AYACCCLASS_PARSE_FATAL, true, "AYaccClass::Parse() Error. \n\t The script holds an error that stops the output protocol. \n\t (AYACCCLASS_PARSE_FATAL)"},
        {AYACCCLASS_PARSE_SYNTAX, true, "AYaccClass::Parse() Error. \n\t The script holds a syntax error. \n\t (AYACCCLASS_PARSE_SYNTAX)"},
        {AYACCCLASS_PARSE_LIMIT, true, "AYaccClass::Parse() Error. \n\t The script exceeds what the parser takes. \n\t (AYACCCLASS_PARSE_LIMIT)"},
        {SCRIPTFILE_READ, false, "ReadScriptFile() Error. \n\t The script file could not be read. \n\t (SCRIPTFILE_READ)"},
        {SCRIPTFILE_READ_OUTSIDEFOLDERS, true, "ReadScriptFile() Error. \n\t The script file lies outside the program's script and data folders. \n\t (SCRIPTFILE_READ_OUTSIDEFOLDERS)"},
    };
    return kTexts;
}

}  // namespace

void RegisterProtocolLibrary()
{
    static const bool registered = [] {
        RegisterAppCoreLibrary();
        ZErrorMap::GetInstance().AddEntries(ProtocolErrorTexts());
        return true;
    }();
    (void)registered;
}

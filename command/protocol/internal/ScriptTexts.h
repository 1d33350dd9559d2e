#pragma once
// The texts the script objects show, as the program's string table has
// always held them (typing slips included: users and support compare them
// letter for letter), and a printf-style filler for them.

#include <string>

namespace script_texts {

// Fills a text of this table; the arguments are never read as a layout.
std::string Format(const char* layout, ...) __attribute__((format(printf, 1, 2)));
// "Unknown  variable '%1'" with the name in place of %1.
std::string UnknownVariable(const std::string& name);

inline constexpr const char* kUnknownVariable = "Unknown  variable '%1'";
inline constexpr const char* kReadSerialFailed = "Error reading serial port";
inline constexpr const char* kLexError = "Error lexing '%s' at line %d offset %d";
inline constexpr const char* kParseError = "Error parsing '%s' at line %d offset %d";
inline constexpr const char* kExpected = "\r\nExpected  ";
inline constexpr const char* kCommandDescription = "command '%s' in event '%s' \n\r";
inline constexpr const char* kChecksumLayout =
    "The checksum should be of format 'XOR(startnumber, stopnumber, formatstring)'";
inline constexpr const char* kTooFewSpecifiers = "There are not enough '%' specifiers in the formatstring.";
inline constexpr const char* kTooManySpecifiers = "There are to many '%' specifiers in the formatstring.";
inline constexpr const char* kWaitNeedsNumber = "A 'wait' command can only accept numbers.";
inline constexpr const char* kIfNeedsBoolOrNumber = "The variable '%s' after the 'if' must be of type BOOL or NUMBER.";
inline constexpr const char* kSerialWriteFailed = "Script error: failed to write to the serial port.";
inline constexpr const char* kEventDefinedTwice = "The event '%s' has already been defined";
inline constexpr const char* kTcpWriteFailed = "Script error: failed to write to TCP/IP socket.";
inline constexpr const char* kIllegalFormat =
    "Illegal format for variable '%s': requested type is '%s' but variable is of type '%s'";

// The protocol thread's own failures.
inline constexpr const char* kScriptFileMissing =
    "Protocol script file %s missing! \nVerify the Hardware Configuration settings pane.";
inline constexpr const char* kSerialOpenFailed =
    "Script initialization aborted: failed to open serial port %s.\nVerify the Hardware Configuration settings pane.";
inline constexpr const char* kSerialGetStateFailed = "GetCommState() failed with error code %d\n";
inline constexpr const char* kSerialSetStateFailed = "SetCommState() failed with error code %d\n";
inline constexpr const char* kWaitingForClient = "Vorn protocol: waiting for client to connect...\n";

// The texts of the script errors that stop the protocol from starting.
inline constexpr const char* kFatalAssignVar = "Error in AssignVar command\nThe application will terminate.";
inline constexpr const char* kFatalSetVar = "Error in SetVar Command\nThe application will terminate.";
inline constexpr const char* kFatalWait = "Error in Wait command\nThe application will terminate.";
inline constexpr const char* kFatalButtonEvent = "Error in ButtonEvent\nThe application will terminate.";
inline constexpr const char* kFatalTimeEvent = "Error in TimeEvent\nThe application will terminate.";
inline constexpr const char* kFatalLog = "Error in Log command\nThe application will terminate.";

// Refusals of layouts that the C library would take unchecked, and of
// scripts too large or too deeply nested.
inline constexpr const char* kLayoutRefused =
    "The format '%s' does not suit the variable '%s' of type '%s'.";
inline constexpr const char* kChecksumLayoutRefused =
    "The checksum format '%s' must hold exactly one integer conversion.";
inline constexpr const char* kScriptTooLarge = "The script is larger than %d bytes.";
inline constexpr const char* kScriptTooDeep = "The 'if' commands of the script are nested deeper than %d levels.";
inline constexpr const char* kTooManyLexErrors = "The script holds more than %d characters that start no word.";
inline constexpr const char* kLogOutsideFolders = "The log file '%s' lies outside the program's data and script folders.";

}  // namespace script_texts

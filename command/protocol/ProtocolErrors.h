#pragma once
// Error codes of the output protocol's script reader and parser (930).
// Texts: ProtocolRegistration.cpp. The parser's messages for the user go to
// the script's pending messages (ScriptMessages.h); these codes give the
// reason in the calling thread's error tree.

constexpr int AYACCCLASS_PARSE_FATAL = 93000;        // an action could not build its object
constexpr int AYACCCLASS_PARSE_SYNTAX = 93001;       // the first syntax error ends the parse
constexpr int AYACCCLASS_PARSE_LIMIT = 93002;        // too large, too deep, too much junk
constexpr int SCRIPTFILE_READ = 93003;               // the script file could not be read
constexpr int SCRIPTFILE_READ_OUTSIDEFOLDERS = 93004;  // not in the script or data folder

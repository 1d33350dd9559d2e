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

// The output-protocol thread and its engine (923).
constexpr int PROTOCOLENGINE_SCRIPT_MISSING = 92300;   // the script file does not exist
constexpr int PROTOCOLENGINE_SCRIPT_REJECTED = 92301;  // the parser refused the script
constexpr int PROTOCOLENGINE_TCP_FAILED = 92302;       // the TCP connection could not be set up
constexpr int PROTOCOLENGINE_SERIAL_FAILED = 92303;    // the serial port could not be set up
constexpr int PROTOCOLTHREAD_STILL_RUNNING = 92304;    // a start while the last thread has not ended
constexpr int PROTOCOLTHREAD_START = 92305;            // the thread could not be started
constexpr int PROTOCOLTHREAD_STOP_TIMEOUT = 92306;     // the thread did not end within the stop's time
constexpr int CIPCONNECTION_SOCKET = 92310;            // a socket error nobody took as a message

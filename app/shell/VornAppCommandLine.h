#pragma once
// The main program's command line:
//
//   Vorn [-nosplash] [-CTRL=tcpserver] [-d] [-i FILE.xml] [-LANG=LANGUAGE]
//        [HOST PORT QUENLOPORT | PORT]
//
// Options are whole arguments, so that "-d" inside a path is no option and a
// file name may hold blanks. What is not an option is a connection argument:
// three of them name the output protocol's host, its port and the Quenlo
// command port; a single number is the port on this machine.
//
//   VornCommandLine line = ParseVornCommandLine({argv + 1, argv + argc});
//   if (line.help) { std::fputs(kVornCommandLineHelp, stdout); return 0; }

#include <string>
#include <vector>

struct VornCommandLine {
    // Connection arguments: mode 1 none given, 2 some given (the fields hold
    // what could be read of them).
    struct Connection {
        int mode = 0;
        int quenloCommandPort = -1;
        int port = -1;
        std::string host = "127.0.0.1";
    };

    bool splash = true;              // no "-nosplash", "-d" or Quenlo port
    bool remoteControl = false;      // "-CTRL=tcpserver": the remote-control server leads
    bool exportErrorTexts = false;   // "-d"
    bool help = false;               // "--help", "-h" or "-?"
    std::string settingsFile;        // "-i": the settings tree's file; empty: the default
    bool settingsFileRefused = false;  // "-i" without a name ending in ".xml"
    std::string language;            // "-LANG=": empty when not given
    Connection connection;
    // A connection host longer than this is refused (the record keeps its
    // default host).
    static constexpr size_t kMaxHostLength = 250;
    bool hostRefused = false;
    // One line for standard error per argument that is not taken: an unknown
    // option, or a port number no port can have (then the connection
    // arguments are left out as a whole, and the program starts with the
    // connection of its settings).
    std::vector<std::string> ignored;
};

VornCommandLine ParseVornCommandLine(const std::vector<std::string>& arguments);

// What --help prints.
extern const char* const kVornCommandLineHelp;

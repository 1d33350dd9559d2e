#include "app/shell/VornAppCommandLine.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>

#include "core/LeadingNumber.h"

namespace {

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The number at the start of the text as "%d" reads it: blanks skipped, a
// sign, then digits; false when there are none.
bool LeadingInt(const std::string& text, int& value)
{
    int32_t read = 0;
    if (ReadLeadingNumber(text, INT_MIN, INT_MAX, read) == 0) return false;
    value = read;
    return true;
}

// Reads host, port and Quenlo command port as "%s %d %d" does; the fields
// it reaches are stored, the count of those is returned.
int ScanConnection(const std::vector<std::string>& words, VornCommandLine& line)
{
    if (words.empty()) return 0;
    if (words[0].size() > VornCommandLine::kMaxHostLength) {
        line.hostRefused = true;
        return 0;
    }
    line.connection.host = words[0];
    if (words.size() < 2 || !LeadingInt(words[1], line.connection.port)) return 1;
    if (words.size() < 3 || !LeadingInt(words[2], line.connection.quenloCommandPort)) return 2;
    return 3;
}

// A word of digits (a sign allowed) whose number no port can have.
bool IsPortOutOfRange(const std::string& word)
{
    size_t at = word.find_first_not_of(" \t");
    if (at == std::string::npos) return false;
    if (word[at] == '+') ++at;
    const char* first = word.data() + at;
    const char* last = word.data() + word.size();
    if (first == last || std::find_if(first, last, [](char c) { return c < '0' || c > '9'; }) != last) return false;
    long long value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    return error != std::errc() || value > 65535;
}

}  // namespace

const char* const kVornCommandLineHelp =
    "Usage: Vorn [options] [HOST PORT QUENLOPORT | PORT]\n"
    "\n"
    "The measuring program of the camera system.\n"
    "\n"
    "Options (each a whole argument):\n"
    "  -nosplash          show no splash window\n"
    "  -CTRL=tcpserver    the remote-control server leads from the start\n"
    "  -d                 export the error texts (VORNErrorCodes.lmx, ErrorMap.csv)\n"
    "  -i FILE.xml        use FILE.xml as the settings file\n"
    "  -LANG=LANGUAGE     the language of the user interface\n"
    "  --help             show this text\n"
    "\n"
    "HOST PORT QUENLOPORT set the output protocol to TCP with that host and port and\n"
    "the Quenlo command port; a single PORT sets the port on this machine.\n";

VornCommandLine ParseVornCommandLine(const std::vector<std::string>& arguments)
{
    VornCommandLine line;
    std::vector<std::string> rest;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "-nosplash") {
            line.splash = false;
        } else if (argument == "-CTRL=tcpserver") {
            line.remoteControl = true;
        } else if (argument == "-d") {
            line.exportErrorTexts = true;
        } else if (argument == "--help" || argument == "-h" || argument == "-?") {
            line.help = true;
        } else if (argument == "-i") {
            // The name follows as the next argument; without one that ends
            // in ".xml" the default file is used and the user is told.
            if (i + 1 < arguments.size() && EndsWith(arguments[i + 1], ".xml")) {
                line.settingsFile = arguments[++i];
            } else {
                line.settingsFileRefused = true;
                if (i + 1 < arguments.size() && arguments[i + 1].rfind('-', 0) != 0) ++i;
            }
        } else if (argument.rfind("-LANG=", 0) == 0) {
            line.language = argument.substr(6);
        } else if (argument.size() > 1 && argument[0] == '-') {
            // Neither a host name nor a port: no connection argument either.
            line.ignored.push_back("Vorn: unknown option \"" + argument + "\" ignored");
        } else {
            rest.push_back(argument);
        }
    }
    if (line.exportErrorTexts) line.splash = false;

    if (rest.empty()) {
        line.connection.mode = 1;
        return line;
    }
    for (const std::string& word : rest) {
        if (!IsPortOutOfRange(word)) continue;
        line.ignored.push_back("Vorn: port \"" + word +
                               "\" out of range (0 to 65535): the connection arguments are ignored");
        line.connection.mode = 1;
        return line;
    }
    line.connection.mode = 2;
    if (ScanConnection(rest, line) < 3) {
        // A single port: read from the start of the whole command line, so
        // that a number behind an option is not taken for one.
        int port = 0;
        if (!arguments.empty() && LeadingInt(arguments[0], port)) {
            line.connection.port = port;
            line.connection.quenloCommandPort = -1;
            line.connection.host = "127.0.0.1";
        }
    }
    return line;
}

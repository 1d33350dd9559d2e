// A program for the process tests: it writes its arguments, one a line, to
// "argv.txt" in its working folder, and after them "open" or "closed" for
// the descriptor named by VORN_ECHO_FD in its environment. Other modes:
//   --wait                       waits until it is killed
//   --until-term FOLDER          waits for SIGTERM, then writes "asked to end"
//                                to FOLDER/term.txt and ends with 0
//   --ignore-term FOLDER         waits, deaf to SIGTERM, until it is killed
//   --until-file FILE FOLDER     waits until FILE exists (the user answered),
//                                then writes "on its own" to FOLDER/ended.txt
//                                and ends with 0; SIGTERM ends it at once
// The modes with a folder write FOLDER/ready.txt once SIGTERM gets their
// handling.

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_echoTermSeen = 0;

void OnEchoTerm(int)
{
    g_echoTermSeen = 1;
}

void WriteEchoNote(const std::string& path, const char* text)
{
    std::ofstream(path, std::ios::binary) << text << '\n';
}

int WaitForTerm(const std::string& folder)
{
    // Blocked outside the wait, so that a SIGTERM before the wait is kept.
    sigset_t term, old;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigprocmask(SIG_BLOCK, &term, &old);
    std::signal(SIGTERM, &OnEchoTerm);
    WriteEchoNote(folder + "/ready.txt", "ready");
    while (g_echoTermSeen == 0) ::sigsuspend(&old);
    WriteEchoNote(folder + "/term.txt", "asked to end");
    return 0;
}

int WaitForFile(const std::string& file, const std::string& folder)
{
    WriteEchoNote(folder + "/ready.txt", "ready");
    while (::access(file.c_str(), F_OK) != 0) ::usleep(10000);
    WriteEchoNote(folder + "/ended.txt", "on its own");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc >= 2 ? argv[1] : "";
    if (argc == 2 && mode == "--wait") {
        for (;;) ::pause();
    }
    if (argc == 3 && mode == "--ignore-term") {
        std::signal(SIGTERM, SIG_IGN);
        WriteEchoNote(std::string(argv[2]) + "/ready.txt", "ready");
        for (;;) ::pause();
    }
    if (argc == 3 && mode == "--until-term") return WaitForTerm(argv[2]);
    if (argc == 4 && mode == "--until-file") return WaitForFile(argv[2], argv[3]);
    const char* fd = std::getenv("VORN_ECHO_FD");
    const bool open = fd != nullptr && ::fcntl(std::atoi(fd), F_GETFD) != -1;
    std::ofstream out("argv.txt", std::ios::binary);
    for (int i = 1; i < argc; ++i) out << argv[i] << '\n';
    out << (open ? "open" : "closed") << '\n';
    return 3;
}

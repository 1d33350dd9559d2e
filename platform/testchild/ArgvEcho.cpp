// A program for the process tests: it writes its arguments, one a line, to
// "argv.txt" in its working folder, and after them "open" or "closed" for
// the descriptor named by VORN_ECHO_FD in its environment. With the single
// argument "--wait" it waits until it is killed.

#include <cstdlib>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == "--wait") {
        for (;;) ::pause();
    }
    const char* fd = std::getenv("VORN_ECHO_FD");
    const bool open = fd != nullptr && ::fcntl(std::atoi(fd), F_GETFD) != -1;
    std::ofstream out("argv.txt", std::ios::binary);
    for (int i = 1; i < argc; ++i) out << argv[i] << '\n';
    out << (open ? "open" : "closed") << '\n';
    return 3;
}

#include "converters/ConverterConsole.h"

#include <iostream>
#include <ostream>
#include <thread>

#include <unistd.h>

void ConverterConsole::Line(const std::string& text)
{
    m_out << text << '\n';
    m_out.flush();
}

void ConverterConsole::Pause(std::chrono::milliseconds)
{
}

void ConverterConsole::WaitForEnter()
{
}

bool TerminalConsole::IsInteractive()
{
    return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1;
}

void TerminalConsole::Pause(std::chrono::milliseconds duration)
{
    // A message left on the screen, not a time-out: nothing depends on it.
    if (IsInteractive()) std::this_thread::sleep_for(duration);
}

void TerminalConsole::WaitForEnter()
{
    if (IsInteractive()) std::cin.get();
}

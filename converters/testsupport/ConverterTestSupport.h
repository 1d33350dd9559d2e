#pragma once
// What the converters' tests share: a console that keeps what a converter
// printed and counts its waits instead of waiting, and a runner of a built
// converter program.

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "converters/ConverterConsole.h"

class RecordingConsole : public ConverterConsole {
public:
    RecordingConsole() : ConverterConsole(m_text) {}
    void Pause(std::chrono::milliseconds duration) override { m_pauses.push_back(duration); }
    void WaitForEnter() override { ++m_enterWaits; }

    std::string Text() const { return m_text.str(); }
    const std::vector<std::chrono::milliseconds>& Pauses() const { return m_pauses; }
    int EnterWaits() const { return m_enterWaits; }

private:
    std::ostringstream m_text;
    std::vector<std::chrono::milliseconds> m_pauses;
    int m_enterWaits = 0;
};

// What one run of a program gave.
struct ProgramRun {
    int exitCode = -1;     // -1 when it could not be started
    std::string output;    // its standard output
};

// Runs the program with the arguments in the folder (its working directory),
// standard input from /dev/null, standard output into a file of the folder.
ProgramRun RunProgramIn(const std::string& folder, const std::string& program,
                        const std::vector<std::string>& arguments);

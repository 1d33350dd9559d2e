#pragma once
// Starts a companion program (the probe calibration, the reference
// verification) that the worker asked the windows for: the program path and
// its argument text, as older versions put them behind a blank on a command
// line. The text is split into arguments here (blanks separate them, double
// quotes keep blanks inside one) and the program is started directly, never
// through a shell, so no text of the worker or of a file name becomes a
// command. The program runs on its own, and is reaped when it ends;
// CompanionProcesses keeps the companions it starts, so that none outlives
// the program that started it.
//
//   CompanionProcesses companions;
//   std::string why;
//   if (companions.Launch("/opt/vorn/bin/Ostrel", "3 \"/data/probe 7.probe\"", why) != 0) ShowError(why);
//   ...
//   companions.EndAll(10000);   // at the program's end

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ChildProcess;

// The program file of a companion as the settings name it. Settings made on
// Windows name "Ostrel.exe" and "Dovan.exe", while the programs here carry no
// ending: where the stored name ends in ".exe" and no such file exists, the
// name without it. Any other name is taken as it stands.
std::string CompanionProgramPath(const std::string& stored);

// The arguments of a command-line text: separated by blanks and tabs; a pair
// of double quotes keeps what is between them in one argument (the quotes go).
std::vector<std::string> SplitArgumentText(const std::string& text);

// One argument written into an argument text so that SplitArgumentText gives
// it back whole: in double quotes when it holds a blank or a tab or is empty,
// else as it stands (a file name in a folder such as "/data/my probes"). The
// text has no way to carry a double quote inside an argument.
std::string QuoteArgument(const std::string& argument);

// The companions one program started. A calibration that ends tells its
// companion to end (the abort on its channel); one that cannot hear it (a
// stopped or hung process) must not stay behind when the program ends, as
// nothing would ever end it. One thread (the GUI thread).
class CompanionProcesses {
public:
    CompanionProcesses();
    // Companions still running are let go and run on: the owner ends them
    // with EndAll.
    ~CompanionProcesses();
    CompanionProcesses(const CompanionProcesses&) = delete;
    CompanionProcesses& operator=(const CompanionProcesses&) = delete;

    // 0 once the program runs, which is kept; else the system's error
    // number, with its text in why. Companions that have ended meanwhile are
    // forgotten.
    [[nodiscard]] int Launch(const std::string& program, const std::string& argumentText, std::string& why);
    // Waits up to limitMs in all for the companions still running to end on
    // their own, then kills those that still run and waits for their end.
    void EndAll(uint32_t limitMs);

private:
    std::vector<std::unique_ptr<ChildProcess>> m_children;
};

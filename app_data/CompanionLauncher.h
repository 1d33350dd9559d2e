#pragma once
// Starts a companion program (the probe calibration, the reference
// verification) that the worker asked the windows for: the program path and
// its argument text, which a command line puts behind it after a blank.
// The text is split into arguments here (blanks separate them, double
// quotes keep blanks inside one) and the program is started directly, never
// through a shell, so no text of the worker or of a file name becomes a
// command. The program runs on its own and is reaped as soon as it ends;
// CompanionProcesses keeps the companions it starts, so that none outlives
// the program that started it.
//
//   CompanionProcesses companions;
//   std::string why;
//   if (companions.Launch("/opt/vorn/bin/Ostrel", "3 \"/data/probe 7.probe\"", why) != 0) ShowError(why);
//   ...
//   companions.EndLatestLaunch("/opt/vorn/bin/Ostrel");   // its channel did not open in time
//   ...                                                    // at the program's end:
//   if (!companions.WaitForAll(3000)) companions.EndAll(2000);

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
// companion to end (the abort on its channel), and the companion may then
// ask its user whether to keep what it calibrated; one that cannot hear the
// abort (a stopped or hung process, or one that came up after its
// calibration gave up on it) must not stay behind when the program ends, as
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
    // Asks the companion of the latest launch to end (SIGTERM, no wait) when
    // that launch started program and the companion still runs: it missed
    // its launch, and its calibration is over. A stopped one takes it when it
    // runs again. Nothing when the latest launch failed or started another
    // program: an earlier companion of the same program may still be asking
    // its user.
    void EndLatestLaunch(const std::string& program);
    // The file names (without the folder) of the companions still running,
    // in the order they were started.
    std::vector<std::string> RunningNames();
    // Waits up to limitMs in all for the companions to end on their own;
    // true when none runs any more.
    bool WaitForAll(uint32_t limitMs);
    // Asks every companion still running to end (SIGTERM), waits up to
    // graceMs in all, then kills those that still run and waits for their
    // end. None is kept afterwards.
    void EndAll(uint32_t graceMs);
    // Gives the companions still running ownEndMs to end by themselves (one
    // the user has just closed may still be on its way out), then ends the
    // rest as EndAll does; the file names of those it had to end
    // (RunningNames), empty when none was left. Before a launch: every
    // companion speaks on the one channel, and one still running belongs to
    // a calibration that has ended (it may still be asking whether to save
    // what it calibrated, over the file the new one is to write).
    std::vector<std::string> EndRunning(uint32_t ownEndMs, uint32_t graceMs);

private:
    struct Companion {
        std::string program;
        std::unique_ptr<ChildProcess> process;
    };
    std::vector<Companion> m_children;
    // The companion of the latest launch while it is kept; null when that
    // launch failed.
    const ChildProcess* m_latest = nullptr;
};

#pragma once

// A program this process started: directly, with posix_spawn and an argument
// vector, never through a shell, so no argument text becomes a command. The
// child gets the caller's environment and none of its descriptors beyond
// standard input, output and error. Results are errno values (0 for
// success). One thread at a time.
//
// The child never takes SIGINT (it starts with it blocked): a terminal's
// Ctrl-C, which reaches the starter's whole process group, ends the starter
// alone, and the starter's own end then ends the child in order. Every other
// signal reaches the child as usual.
//
// A thread of the object's own reaps the child as soon as it ends, so that a
// finished program never stays behind as a zombie, whether or not anyone
// asks after it. A child still running when its object goes is left running
// (companion programs live on their own) and is reaped all the same.
//
//   ChildProcess child;
//   if (int err = child.Start("/opt/vorn/bin/Ostrel", {"3", "/data/probe 7.probe"})) return Report(err);
//   child.AskToEnd();                          // SIGTERM: a program that handles it ends in order
//   if (!child.WaitForEnd(5000)) child.Terminate();

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts the program (a path; no search along PATH) with the arguments
    // after its own name, in workingFolder (empty: the caller's). A child
    // this object held before is let go first, as by the destructor. EINVAL
    // for an empty program or a text holding a zero byte; otherwise the
    // system's reason (ENOENT, EACCES, ...).
    [[nodiscard]] int Start(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& workingFolder = {});
    // A child was started and not yet terminated or let go.
    bool HasProcess() const { return m_watch != nullptr; }
    // True while the child has not ended.
    bool IsRunning();
    // Waits at most timeoutMs for the child's end; true when it has ended
    // (also when it had before, or when there is none).
    bool WaitForEnd(uint32_t timeoutMs);
    // Asks the child to end (SIGTERM) without waiting; a stopped child takes
    // it as soon as it runs again. Nothing once it has ended.
    void AskToEnd();
    // Kills the child (SIGKILL), waits for its end and lets it go.
    void Terminate();
    // The child's wait status once it has ended (see waitpid), else -1.
    int GetExitStatus() const;
    // The child's process id while it is held, else 0.
    int GetProcessId() const;

private:
    // Shared with the thread that reaps the child.
    struct Watch;
    static void ReapWhenEnded(const std::shared_ptr<Watch>& watch);
    void Release();

    std::shared_ptr<Watch> m_watch;
    int m_lastStatus = -1;   // the status of a child that was terminated
};

#pragma once

// A program this process started: directly, with posix_spawn and an argument
// vector, never through a shell, so no argument text becomes a command. The
// child gets the caller's environment and none of its descriptors beyond
// standard input, output and error. Results are errno values (0 for
// success). One thread at a time.
//
// A child still running when its object goes is left running (companion
// programs live on their own) and reaped when it ends, so that no finished
// program stays behind as a zombie.
//
//   ChildProcess child;
//   if (int err = child.Start("/opt/vorn/bin/Ostrel", {"3", "/data/probe 7.probe"})) return Report(err);
//   if (!child.WaitForEnd(5000)) child.Terminate();

#include <cstdint>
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
    bool HasProcess() const { return m_pid > 0; }
    // True while the child has not ended.
    bool IsRunning();
    // Waits at most timeoutMs for the child's end; true when it has ended
    // (also when it had before, or when there is none).
    bool WaitForEnd(uint32_t timeoutMs);
    // Kills the child, waits for its end and lets it go.
    void Terminate();
    // The child's wait status once it has ended (see waitpid), else -1.
    int GetExitStatus() const { return m_ended ? m_status : -1; }

private:
    // Reaps the child when it has ended; true then.
    bool Reap(bool block);
    void Release();

    int m_pid = 0;
    bool m_ended = false;
    int m_status = 0;
};

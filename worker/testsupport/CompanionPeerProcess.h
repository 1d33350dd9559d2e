#pragma once
// The companion peer program (sim/CompanionPeer.h) in a process of its own,
// started the way the windows start a companion: posix_spawn with an
// argument vector, no shell. The peer writes its log into the test's folder;
// the test reads the whole lines written so far. The process is this
// object's own: the destructor kills and reaps it when it still runs. A
// peer that the windows' launcher started (CompanionProcesses) is only
// watched (Watch): the launcher reaps and ends it. Test thread only.

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

class CompanionPeerProcess {
public:
    // The peer logs to logPath; nothing is started yet.
    explicit CompanionPeerProcess(std::string logPath) : m_logPath(std::move(logPath)) {}
    ~CompanionPeerProcess();
    CompanionPeerProcess(const CompanionPeerProcess&) = delete;
    CompanionPeerProcess& operator=(const CompanionPeerProcess&) = delete;

    // The peer program's path in the build tree.
    static std::string ProgramPath();
    // The processes this test process started from the program file that
    // have not ended (stopped ones among them).
    static std::vector<pid_t> Children(const std::string& program);
    // Watches the peer process pid that another started, logging to the
    // object's log: IsRunning, WaitUntilStopped and the log; Start, Continue,
    // Kill and WaitForExit do nothing with it.
    void Watch(pid_t pid) { m_watched = pid; }

    // Starts the peer with its options (before) and the arguments the worker
    // asked the windows for (after); 0, or the error number of posix_spawn.
    [[nodiscard]] int Start(const std::vector<std::string>& options, const std::vector<std::string>& arguments);
    // Waits (a generous deadline) until the peer's process is stopped
    // (SIGSTOP, its --pause-after); false when it does not stop.
    [[nodiscard]] bool WaitUntilStopped();
    // Lets a stopped peer go on (SIGCONT).
    void Continue();
    // True while the peer's process runs or waits, false once it is stopped
    // (SIGSTOP) or has ended; read from its process status without reaping it.
    bool IsRunning() const;
    // Sends SIGKILL (the peer gets no chance to close its channel) and reaps it.
    void Kill();
    // Waits (a generous deadline) until the peer ended; false when it still
    // runs. exitCode is its exit status, or -1 when a signal ended it.
    [[nodiscard]] bool WaitForExit(int& exitCode);

    // The complete lines logged so far.
    std::vector<std::string> Lines() const;
    // The lines that begin with prefix.
    std::vector<std::string> LinesStartingWith(const std::string& prefix) const;

private:
    std::string m_logPath;
    pid_t m_pid = -1;
    pid_t m_watched = -1;   // a peer of another's
};

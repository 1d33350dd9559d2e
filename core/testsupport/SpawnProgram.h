#pragma once
// Starts a program for a whole-program test: the arguments as given, the
// test's environment with the given variables in place of those of the same
// name (and without the dropped ones), standard output and error appended to
// a log file; a descriptor given as passed is the program's descriptor 3.
// With ownProcessGroup the program leads a process group of its own, as a
// shell starts a command in a terminal: a signal to that group reaches the
// program and what it starts, never the test. Returns the process id, or -1.
//
//   const pid_t pid = SpawnProgram({root / "bin/Vorn", "-nosplash"},
//                                  {"QT_QPA_PLATFORM=offscreen"}, {"DISPLAY"}, root / "vorn.log");

#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <unistd.h>
#include <vector>

extern char** environ;

inline pid_t SpawnProgram(std::vector<std::string> words, std::vector<std::string> variables,
                          const std::vector<std::string>& dropped, const std::string& log, int passed = -1, bool ownProcessGroup = false)
{
    const auto nameOf = [](const std::string& variable) { return variable.substr(0, variable.find('=')); };
    std::vector<std::string> replaced = dropped;
    for (const std::string& variable : variables) replaced.push_back(nameOf(variable));
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string text = *variable;
        bool keep = true;
        for (const std::string& name : replaced) keep = keep && nameOf(text) != name;
        if (keep) variables.push_back(text);
    }
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (passed >= 0) posix_spawn_file_actions_adddup2(&actions, passed, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownProcessGroup) {
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    }
    pid_t started = -1;
    const int error = posix_spawn(&started, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? started : -1;
}

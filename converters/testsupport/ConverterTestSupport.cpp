/*
 * Runs a built converter program as a child process and collects its exit code and standard
 * output.
 */
#include "converters/testsupport/ConverterTestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "converters/ConvertersRegistration.h"
#include "core/testsupport/TempFolder.h"

extern char** environ;

namespace {
// Registers the classes and texts before any test runs.
const bool kConvertersRegistered = (RegisterConvertersLibrary(), true);
}  // namespace

ProgramRun RunProgramIn(const std::string& folder, const std::string& program,
                        const std::vector<std::string>& arguments)
{
    ProgramRun run;
    const std::string outputPath = folder + "/program-output.txt";
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of words, which must stay unchanged until the spawn;
    // the list has to end with a null pointer.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The actions run in the order added: opening the output before the folder change keeps a
    // relative folder from being applied twice. Standard error is not redirected.
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t child = 0;
    const int started = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return run;
    int status = 0;
    // A child ended by a signal also leaves exitCode at -1 and output empty.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return run;
    run.exitCode = WEXITSTATUS(status);
    run.output = ReadWholeFile(outputPath);
    return run;
}

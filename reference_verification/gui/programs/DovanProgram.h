#pragma once
// Dovan's program from its command line to its end, shared by Dovan's own
// main and by the user's walk, which runs the very same program with a
// driver beside its window.
//
//   int main(int argc, char** argv) { return RunDovanProgram(argc, argv, {}); }

#include <functional>

class DovanDialog;

// Parses the command line, shows the dialog and runs until it ends; the
// program's exit code. beside, when set, is called once with the shown
// dialog before the event loop starts.
int RunDovanProgram(int argc, char** argv, const std::function<void(DovanDialog&)>& beside);

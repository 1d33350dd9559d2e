#pragma once

// The measurement worker's side of the companion channel to Ostrel, for tests
// of Ostrel's link intake that need Vorn in a process of its own: it opens
// the channel Ostrel created and plays a script of steps, then leaves. It
// computes nothing.
//
// Steps, in order, each one whole argument:
//
//   samples:N:FLAG   N blocks of new data with the group flag FLAG (1 a
//                    point's sample, 0 a live one): three markers, the first
//                    at (k, 2, 3000) for the k-th sample of the run (from 1),
//                    the second (0, 0, 0) as for a marker not seen, the third
//                    at (-40, 0, 2990)
//   code:C           the code C (2 confirm, 1 delete, 5 abort, 6 life tick)
//   wait:C           receives until Ostrel says C
//
// Everything it does is one line of its log, written whole:
//
//   open                   the channel is open
//   said 0 0 x=3           a code it sent and the send's result (new data: the first x)
//   took 3                 a code of Ostrel
//   closed                 it leaves
//
//   vorn_worker_peer --channel Test_42_ --log /tmp/x/vorn.log samples:10:1 code:6 wait:3

#include <string>
#include <vector>

namespace vornsim {

struct WorkerSideStep {
    enum class Kind { Samples, Code, Wait };
    Kind kind = Kind::Code;
    int count = 0;   // samples
    int value = 0;   // samples: the group flag; code, wait: the code
};

struct WorkerSidePeerOptions {
    std::string channel;          // the shared objects' base name; the system's own by default
    std::string logFile;          // the lines go there (appended) instead of standard output
    int openWithinMs = 20000;     // how long it tries to open the channel
    int waitWithinMs = 20000;     // how long a wait step waits
    std::vector<WorkerSideStep> steps;
};

// The options of the command line (argument 0 excluded); each option, value
// and step is one whole argument. False, with why, for an unknown option or
// step, a missing value or a number that does not read.
[[nodiscard]] bool ParseWorkerSidePeerOptions(const std::vector<std::string>& arguments,
                                              WorkerSidePeerOptions& options, std::string& why);

// The usage text that --help prints.
std::string WorkerSidePeerUsage();

// Opens the channel and plays the steps. 0 when every step worked; 1 when
// the log or the channel cannot be opened, a send is refused or a wait runs
// out (the steps after it are not played).
[[nodiscard]] int RunWorkerSidePeer(const WorkerSidePeerOptions& options);

}  // namespace vornsim

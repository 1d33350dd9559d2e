#pragma once

// A companion program (the probe calibration Ostrel or the reference
// verification Dovan) as the measurement worker meets it over the
// shared-memory channel, for tests that need it in a process of its own: it
// creates the channel, acknowledges and records whatever the worker sends,
// can say that it is done (with a results file written first, as Dovan
// does) and quits on the worker's abort. It computes nothing.
//
// Everything it takes and does is one line of text, written whole, so that a
// test reading the log while the peer runs never sees half a line:
//
//   argument -tpc                    each argument it was started with that is no option
//   open dovan                       the channel exists
//   took 6                           a code of the worker (here the life tick)
//   took 0 points=9 x=100 mark=25 reference=0
//                                    new data: point count, first point's x, the
//                                    payload's mark (Ostrel: group flag; Dovan: first
//                                    temperature) and Dovan's reference point's x
//   results /path/Dovan_Results.xml  the results file was written
//   paused                           it stops its own process now (--pause-after)
//   continued                        it runs again (SIGCONT)
//   said 3 0                         its end code and the send's result
//   closed                           it leaves
//
// One peer per process; RunCompanionPeer blocks until it leaves.
//
//   vorn_companion_peer --companion dovan --channel Test_42_ --complete-after 20
//                       --results-file /tmp/x/data/Dovan_Results.xml --log /tmp/x/peer.log -tpc a.tpc -c 101

#include <string>
#include <vector>

namespace vornsim {

struct CompanionPeerOptions {
    std::string channel;          // the shared objects' base name; the system's own by default
    bool dovan = false;           // Dovan's payload (reference bar) instead of Ostrel's (probe)
    int completeAfter = -1;       // new-data blocks after which it says its end code; -1 never
    int endCode = 3;              // the code it says then: 3 complete, 4 Dovan's reference confirm
    std::string resultsFile;      // written whole just before the end code, when set
    std::string resultsText = "<DovanResults/>\r\n";
    std::string logFile;          // the lines go there (appended) instead of standard output
    int idleExitMs = 30000;       // leaves after this long without a word from the worker
    // New-data blocks after the worker's first life tick (so that the tick
    // never meets the stop) after which it stops its own process (SIGSTOP),
    // once, as job control or a debugger stops a program; it goes on when it
    // is continued (SIGCONT). -1 never.
    int pauseAfter = -1;
    std::vector<std::string> passed;   // the arguments that are no option, in order
};

// The options of the command line (argument 0 excluded). Each option and its
// value are whole arguments; an argument that does not begin with "--" is
// passed through (the worker's "-tpc FILE -c SERIAL"). False, with why, for
// an unknown option, a missing value or a number that does not read.
[[nodiscard]] bool ParseCompanionPeerOptions(const std::vector<std::string>& arguments, CompanionPeerOptions& options,
                                             std::string& why);

// The usage text that --help prints.
std::string CompanionPeerUsage();

// Creates the channel and serves it until the worker aborts, the end code 3
// was said or the worker stays silent for idleExitMs. 0 after an abort or a
// complete, 1 when the channel or the log cannot be made, 2 after the
// silence.
[[nodiscard]] int RunCompanionPeer(const CompanionPeerOptions& options);

}  // namespace vornsim

#pragma once
// The two files a verification leaves behind when the user confirms it: the
// results file (an XML archive of unnamed values that Vorn takes into the
// camera-calibration folder afterwards) and, when the settings ask for it,
// the positions log, a text file that every run appends to.
//
// Results file, in order: date and time ("%d/%m/%Y %H:%M", TEXT), the
// compensation's name (TEXT), three temperatures (DOUBLE), the number of
// positions (INT), then per position its name (TEXT), measured length,
// initial deviation, current deviation and tolerance (DOUBLE, mm).
//
// Positions log: a header line when the file is new, one line
// "YYYYMMDD HH:MM:SS,<compensation>,,;" per run and one line per position
// "<name>,<length>,<initial>,<current>;" with numbers "%.3f".
//
// Plain functions; any thread; errors go to the calling thread's handler.

#include <ctime>
#include <string>

#include "reference/DovanResults.h"

// Where the program keeps them, relative to its folder.
inline constexpr const char* kDovanResultsFile = "../data/Dovan_Results.xml";
inline constexpr const char* kDovanPositionsLogFile = "../data/DovanPositions.log";
// The compensation's name in both files when none applies.
inline constexpr const char* kUndefinedCompensationName = "Undefined";

// Replaces the results file whole (temporary file, then rename): a failure
// keeps an older file and returns false.
[[nodiscard]] bool WriteResultsFile(const std::string& path, const std::string& compensationName,
                                    const DovanResultList& records, const double temperatures[3],
                                    const std::tm& localTime);

// Appends one run to the log; false when the file cannot be opened for
// appending (nothing written) or is not a regular file (1904), or the system
// refuses the write (1907 with its reason), raised in the calling thread.
[[nodiscard]] bool WritePositionsLog(const std::string& path, const std::string& compensationName,
                                     const DovanResultList& records, const std::tm& localTime);

// The local time now.
std::tm LocalTimeNow();

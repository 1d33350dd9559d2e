#pragma once
// Dovan's settings file ("../settings/Dovan_settings.xml" beside the program
// unless the command line names another): read at start, made with the
// default compensations and positions when it does not exist, and written
// back when the program ends.
//
// One thread at a time; errors go to the calling thread's error handler.

#include <string>

class DovanSettings;

// The two compensations ("Z-compensation" from Z checked by D1,
// "Full Compensation" from Z, D1..D4, Y and X) and the seven bar positions of
// a new settings file; the other settings keep their values.
void SetDefaultDovanLists(DovanSettings& settings);

// Reads the settings. A missing file is created with the default lists. A
// file that opens but does not read is first copied to "<path>.bak" (so
// that nothing the user had is lost) and then rewritten with the settings
// as they stand. False when the file cannot be opened for another reason,
// or cannot be rewritten or backed up.
[[nodiscard]] bool LoadDovanSettings(const std::string& path, DovanSettings& settings);
// Replaces the file whole; false (the old file kept) on failure. When the
// settings were read from a file whose list entries were not all read, the
// settings are written into that file instead, so that the entries not read
// stay in it unchanged (false, the file untouched, when it no longer reads).
[[nodiscard]] bool SaveDovanSettings(const std::string& path, DovanSettings& settings);

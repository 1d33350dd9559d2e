#pragma once
// What the probe pages share when they look through the probe-calibration
// folder: its probe files, and the list boxes' case-insensitive prefix match
// (which the language list uses too).

#include <string>
#include <vector>

// The regular "*.probe" files of the folder in name order, the extension in
// any case (older installations wrote ".PROBE"); none for a missing folder.
std::vector<std::string> ProbeFilesIn(const std::string& folder);

// True when text begins with start, letters compared without case.
bool StartsWithNoCase(const std::string& text, const std::string& start);

#pragma once
// The two lines of the toolbar window's About box, from the program's own
// version: "<product> v<major>.<minor> <special build>" and
// "Build n° : <major>.<minor>.<build>.<revision>". Texts are bytes in the
// program's code page (Windows-1252: the degree-like sign is one byte 0xB0);
// the dialog converts them. A program without version shows zeros and empty
// names.

#include <string>

class ZVersionInfo;

std::string FormatAboutNameLine(const ZVersionInfo& version);
std::string FormatAboutBuildLine(const ZVersionInfo& version);

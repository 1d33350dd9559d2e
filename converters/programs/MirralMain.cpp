// Mirral: converts old probe tip databases and calibration files into probe
// files. See Mirral.h.

#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "converters/ConverterConsole.h"
#include "converters/ConvertersRegistration.h"
#include "converters/Mirral.h"
#include "core/ZFileHandler.h"

int main(int argc, char** argv)
{
    RegisterConvertersLibrary();
    TerminalConsole console(std::cout);
    const std::time_t now = std::time(nullptr);
    std::tm localNow{};
    localtime_r(&now, &localNow);
    return RunMirral(std::vector<std::string>(argv + 1, argv + argc), console, MakeAbsolutePath("../data/"), localNow);
}

// Fendrix: converts dynamic-reference files of the oldest kind. See Fendrix.h.

#include <iostream>
#include <string>
#include <vector>

#include "converters/ConverterConsole.h"
#include "converters/ConvertersRegistration.h"
#include "converters/Fendrix.h"
#include "core/ZFileHandler.h"

int main(int argc, char** argv)
{
    RegisterConvertersLibrary();
    TerminalConsole console(std::cout);
    return RunFendrix(std::vector<std::string>(argv + 1, argv + argc), console, MakeAbsolutePath("../data/dynRef"));
}

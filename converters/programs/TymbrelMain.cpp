// Tymbrel: converts a settings file of an older version. See Tymbrel.h.

#include <iostream>
#include <string>
#include <vector>

#include "converters/ConverterConsole.h"
#include "converters/ConvertersRegistration.h"
#include "converters/Tymbrel.h"

int main(int argc, char** argv)
{
    RegisterConvertersLibrary();
    TerminalConsole console(std::cout);
    return RunTymbrel(std::vector<std::string>(argv + 1, argv + argc), console);
}

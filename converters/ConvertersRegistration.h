#pragma once
// Registration of the converters' error texts and of the libraries they
// link. The converter programs call it at the top of main(), the test binary
// before its tests (see core/ZErrorMap.h).
//
// The converters record every refusal in the calling thread's error tree
// under these codes, beside the line they print for the user.

#include <cstdint>

enum : int32_t {
    CONVERTER_COMMANDLINE = 1610100,          // an unknown option or a wrong number of arguments
    CONVERTER_OUTPUT_IS_INPUT = 1610101,      // the output would replace the input
    CONVERTER_OPEN_INPUT = 1610102,           // the input is missing or cannot be read
    CONVERTER_WRITE_OUTPUT = 1610103,         // an output file could not be stored
    CONVERTER_INPUT_REFUSED = 1610104,        // the input's content is not what the converter takes
    CONVERTER_LINE_TOO_LONG = 1610105,        // a line longer than the old format allowed
    CONVERTER_RECORD_INCOMPLETE = 1610106,    // a record cut off before its last section
    CONVERTER_BAD_VALUE = 1610107,            // a number that cannot be read
    CONVERTER_BAD_FILE_NAME = 1610108,        // an output name built from the input is no file name
    CONVERTER_NO_FOLDER = 1610109,            // a folder named on the command line does not exist
};

void RegisterConvertersLibrary();

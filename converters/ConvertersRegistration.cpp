/*
 * Puts a readable message behind each converter error code. The table goes as one span into the
 * shared error map, after the application core library has been registered. Code that raises an
 * error from the map passes just the code, so registration belongs before the first such error.
 */
#include "converters/ConvertersRegistration.h"

#include <span>

#include "app_data/AppCoreRegistration.h"
#include "core/ZErrorMap.h"

namespace {

std::span<const ErrorText> ConverterErrorTexts()
{
    // The returned span only points at this array, so the array needs static storage; with an
    // automatic one the caller would read dead memory.
    static constexpr ErrorText kTexts[] = {
        {CONVERTER_COMMANDLINE, true, "Converter Error \n\t Invalid command line \n\t (CONVERTER_COMMANDLINE)"},
        {CONVERTER_OUTPUT_IS_INPUT, true,
         "Converter Error \n\t The output would replace the input \n\t (CONVERTER_OUTPUT_IS_INPUT)"},
        {CONVERTER_OPEN_INPUT, false, "Converter Error \n\t Failed to read the input \n\t (CONVERTER_OPEN_INPUT)"},
        {CONVERTER_WRITE_OUTPUT, false,
         "Converter Error \n\t Failed to write the output \n\t (CONVERTER_WRITE_OUTPUT)"},
        {CONVERTER_INPUT_REFUSED, true,
         "Converter Error \n\t The input holds no convertible content \n\t (CONVERTER_INPUT_REFUSED)"},
        {CONVERTER_LINE_TOO_LONG, true,
         "Converter Error \n\t A line of the input is too long \n\t (CONVERTER_LINE_TOO_LONG)"},
        {CONVERTER_RECORD_INCOMPLETE, true,
         "Converter Error \n\t The input ends inside a record \n\t (CONVERTER_RECORD_INCOMPLETE)"},
        {CONVERTER_BAD_VALUE, true,
         "Converter Error \n\t A value of the input cannot be read \n\t (CONVERTER_BAD_VALUE)"},
        {CONVERTER_BAD_FILE_NAME, true,
         "Converter Error \n\t The output file name is not valid \n\t (CONVERTER_BAD_FILE_NAME)"},
        {CONVERTER_NO_FOLDER, true, "Converter Error \n\t The folder does not exist \n\t (CONVERTER_NO_FOLDER)"},
    };
    return kTexts;
}

}  // namespace

void RegisterConvertersLibrary()
{
    // Initialising a local static runs the lambda once, even when several threads call; later
    // calls find it set and add no entry twice.
    static const bool registered = [] {
        RegisterAppCoreLibrary();
        ZErrorMap::GetInstance().AddEntries(ConverterErrorTexts());
        return true;
    }();
    (void)registered;
}

/*
 * Writes and reads a file name as a quoted string in parentheses, both directions using the same
 * form.
 */
#include "probe_calibration/internal/IndirectionText.h"

#include <istream>
#include <ostream>

#include "math/InputLiteral.h"
#include "probe_calibration/TObject.h"

void WriteIndirection(std::ostream& stream, const std::string& fileName)
{
    stream << "(";
    WriteQuotedString(stream, fileName) << ")" << '\n';
}

bool ReadIndirection(std::istream& stream, std::string& fileName, int maxLength)
{
    stream >> InputLiteral('(');
    std::string read;
    // A missing ")" after a good name still returns false, but fileName has been replaced by then.
    if (ReadQuotedString(stream, read, maxLength + 1)) fileName = read;
    stream >> InputLiteral(')');
    return !stream.fail();
}

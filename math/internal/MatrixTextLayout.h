#pragma once
// The text layout that double and integer matrices share: "[", the rows with
// their elements separated by the separator, the rows by ";", a line end and
// one space, then "]". A matrix whose rows would not fit a 78-character line
// but whose columns would is written column by column and closed with "]'",
// which the readers take back as a transposition. The stream's field width
// applies to every element and is 0 afterwards.

#include <ios>
#include <ostream>

// writeElement(value) puts one element on the stream, whose field width is
// already set for it.
template <typename Matrix, typename WriteElement>
void PrintMatrixLines(std::ostream& stream, const Matrix& matrix, const char* separator, WriteElement writeElement)
{
    constexpr int kPrintLineWidth = 78;
    const std::streamsize width = stream.width();
    stream.width(0);
    const int rows = matrix.GetRows();
    const int columns = matrix.GetColumns();
    const std::streamsize perElement = width + 1;
    const bool transposed = columns * perElement >= kPrintLineWidth && rows * perElement < kPrintLineWidth;
    // A text line lists a row, or in the transposed form a column.
    const int lines = transposed ? columns : rows;
    const int perLine = transposed ? rows : columns;
    stream << '[';
    if (lines > 0 && perLine > 0) {
        for (int line = 0; line < lines; ++line) {
            if (line > 0) stream << ' ';
            for (int k = 0; k < perLine; ++k) {
                if (k > 0) stream << separator;
                stream.width(width);
                writeElement(transposed ? matrix(k, line) : matrix(line, k));
            }
            if (line + 1 < lines) stream << ";\n";
        }
    }
    stream << (transposed ? "]'" : "]");
    stream.width(0);
}

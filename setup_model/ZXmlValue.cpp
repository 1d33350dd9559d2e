/*
 * Writes a value as a "value = ...;" assignment followed by its quality and status. The derived
 * constructors flatten a vector or pose into a plain list of numbers, and AppendXml picks the
 * layout from the value type and the length of that list.
 */
#include "setup_model/ZXmlValue.h"

#include "math/Frame.h"
#include "math/Vector.h"
#include "setup_model/internal/XmlText.h"

namespace {

// Element (row, column) of a matrix, or 0 where the matrix is smaller.
double ElementOr0(const FltMatrix& matrix, int row, int column)
{
    // The size test comes first, so matrix(row, column) is not read outside the matrix.
    return row < matrix.GetRows() && column < matrix.GetColumns() ? matrix(row, column) : 0.0;
}

void AppendNumber(std::string& out, double value)
{
    setup_text::AppendFixed(out, value, 9);
}

}  // namespace

// A vector of three elements 1, 2, 3 is stored as 1, 2, 3, 0: the missing fourth coordinate
// becomes 0, not 1.
ZXmlValue3D::ZXmlValue3D(const Vector& vector, double quality, int32_t status)
    : ZXmlValue(2,
                {ElementOr0(vector, 0, 0), ElementOr0(vector, 1, 0), ElementOr0(vector, 2, 0),
                 ElementOr0(vector, 3, 0)},
                quality, status)
{
}

namespace {

std::vector<double> RowByRow(const Frame& pose)
{
    std::vector<double> numbers;
    numbers.reserve(16);
    for (int row = 0; row < 4; ++row) {
        // Yields 16 numbers whatever the matrix size, as AppendXml requires; element (1, 2) lands
        // at index 6.
        for (int column = 0; column < 4; ++column) numbers.push_back(ElementOr0(pose, row, column));
    }
    return numbers;
}

}  // namespace

ZXmlValue6D::ZXmlValue6D(const Frame& pose, double quality, int32_t status)
    : ZXmlValue(3, RowByRow(pose), quality, status)
{
}

void ZXmlValue::AppendXml(std::string& out) const
{
    out += "<Value>\n";
    // Guards the fixed indices below. If type and count disagree, the element is written with an
    // empty line as content.
    const bool known = (m_valueType == 1 && m_numbers.size() == 1) || (m_valueType == 2 && m_numbers.size() == 4) ||
                       (m_valueType == 3 && m_numbers.size() == 16);
    if (known) {
        out += "value = ";
        if (m_valueType == 1) {
            AppendNumber(out, m_numbers[0]);
            out += ';';
        } else if (m_valueType == 2) {
            out += '[';
            for (size_t i = 0; i < 4; ++i) {
                AppendNumber(out, m_numbers[i]);
                out += i < 3 ? ";" : "];";
            }
        } else {
            out += '[';
            for (size_t i = 0; i < 16; ++i) {
                AppendNumber(out, m_numbers[i]);
                if (i == 15) {
                    out += "];";
                } else {
                    // Commas separate columns and semicolons end rows, so indices 3, 7 and 11 get
                    // a semicolon.
                    out += i % 4 == 3 ? ';' : ',';
                }
            }
        }
        out += "\nquality = ";
        AppendNumber(out, m_quality);
        out += ";\nstatus = ";
        setup_text::AppendInt(out, m_status);
        out += ';';
    }
    out += "\n</Value>\n";
}

#pragma once
// Test helpers: matrices written row by row in the test's source.

#include <initializer_list>

#include "math/FltMatrix.h"

// rows x columns from the elements listed row by row.
inline FltMatrix MatrixFromRows(int rows, int columns, std::initializer_list<double> rowByRow)
{
    FltMatrix m(rows, columns);
    const double* value = rowByRow.begin();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) m(r, c) = *value++;
    }
    return m;
}

// A column array of the listed elements.
inline FltArray ArrayOf(std::initializer_list<double> elements)
{
    FltArray a(static_cast<int>(elements.size()));
    int k = 0;
    for (double value : elements) a[k++] = value;
    return a;
}

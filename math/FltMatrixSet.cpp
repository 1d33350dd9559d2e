/*
 * Builds sets of matrices and copies data into their elements. The public constructors all lead to
 * the one that takes an element maker: it fills m_matrices with empty elements of the right type,
 * and only then are they shaped. SetMatrix and DistributeColumns compare dimensions before they
 * write to an element, because both leave its shape as it is.
 */
#include "math/FltMatrixSet.h"

#include <iostream>

namespace {

std::unique_ptr<FltMatrix> MakeMatrix()
{
    return std::make_unique<FltMatrix>();
}

std::unique_ptr<FltMatrix> MakeArray()
{
    // GetArray casts to FltArray without a check, so the object behind the base pointer has to be
    // a real FltArray.
    return std::make_unique<FltArray>();
}

}  // namespace

FltMatrixSet::FltMatrixSet(int count) : FltMatrixSet(count, MakeMatrix) {}

FltMatrixSet::FltMatrixSet(int count, int rows, int columns) : FltMatrixSet(count, MakeMatrix)
{
    for (int k = 0; k < count; ++k) GetMatrix(k).SetSize(rows, columns);
}

FltMatrixSet::FltMatrixSet(int count, ElementMaker makeElement) : m_matrices(count, makeElement) {}

FltMatrixSet::FltMatrixSet(std::istream& stream) : FltMatrixSet(0)
{
    // The stream state tells the caller.
    static_cast<void>(Read(stream));
}

bool FltMatrixSet::SetMatrix(const FltMatrix& A, int elemIndex)
{
    if (elemIndex < 0 || elemIndex >= GetCount()) {
        std::cerr << "elemIndex=" << elemIndex << std::endl;
        std::cerr << "Error FltMatrixSet::SetMatrix(const FltMatrix& A, LONGI int elemIndex) : "
                     "illegal argument elemIndex"
                  << std::endl;
        return false;
    }
    FltMatrix& target = GetMatrix(elemIndex);
    // Assignment would give the target A's dimensions, so a mismatch has to be refused first.
    if (A.GetRows() != target.GetRows() || A.GetColumns() != target.GetColumns()) {
        std::cerr << "Error FltMatrixSet::SetMatrix(const FltMatrix& A, LONGI int elemIndex) : "
                     "illegal size for argument A"
                  << std::endl;
        return false;
    }
    target = A;
    return true;
}

bool FltMatrixSet::DistributeColumns(const FltMatrix& source, int column)
{
    if (source.GetColumns() != GetCount()) return false;
    for (int i = 0; i < GetCount(); ++i) {
        FltMatrix& target = GetMatrix(i);
        // column is checked only inside the loop, so an empty set and a source without columns
        // give true for any column.
        if (target.GetRows() != source.GetRows() || column < 0 || column >= target.GetColumns()) return false;
        for (int r = 0; r < source.GetRows(); ++r) target(r, column) = source(r, i);
    }
    return true;
}

FltArraySet::FltArraySet(int count) : FltMatrixSet(count, MakeArray) {}

FltArraySet::FltArraySet(int count, int size) : FltArraySet(count)
{
    for (int k = 0; k < count; ++k) GetArray(k).SetSize(size);
}

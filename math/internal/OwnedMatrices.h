#pragma once
// The storage of the counted matrix sets: owned matrices of one element type,
// made by the set's element maker so that a set of arrays holds real arrays,
// also after a copy or a read.

#include <memory>
#include <ostream>
#include <vector>

template <typename Matrix>
class OwnedMatrices {
public:
    using Maker = std::unique_ptr<Matrix> (*)();

    OwnedMatrices(int count, Maker make) : m_make(make) { Resize(count); }
    OwnedMatrices(const OwnedMatrices& other) : m_make(other.m_make) { CopyValues(other); }
    // Keeps this set's element type and takes the other's values.
    OwnedMatrices& operator=(const OwnedMatrices& other)
    {
        if (this != &other) CopyValues(other);
        return *this;
    }

    int Count() const { return static_cast<int>(m_matrices.size()); }
    Matrix& At(int index) { return *m_matrices[static_cast<size_t>(index)]; }
    const Matrix& At(int index) const { return *m_matrices[static_cast<size_t>(index)]; }
    std::unique_ptr<Matrix> Make() const { return m_make(); }
    void Resize(int count)
    {
        m_matrices.clear();
        for (int k = 0; k < count; ++k) m_matrices.push_back(m_make());
    }
    // Takes over matrices read elsewhere, without copying them.
    void Take(std::vector<std::unique_ptr<Matrix>>& matrices) { m_matrices.swap(matrices); }

    // "[" then the matrices separated by ";", a line end and one space, then
    // "]"; the stream's field width applies to every matrix. flushLines
    // flushes the stream at each line end.
    void Print(std::ostream& stream, bool flushLines) const
    {
        const std::streamsize width = stream.width();
        stream.width(0);
        stream << '[';
        for (int k = 0; k < Count(); ++k) {
            if (k > 0) {
                stream << ";\n";
                if (flushLines) stream.flush();
                stream << ' ';
            }
            stream.width(width);
            At(k).Print(stream);
        }
        stream << ']';
    }

private:
    void CopyValues(const OwnedMatrices& other)
    {
        m_matrices.clear();
        for (const auto& matrix : other.m_matrices) {
            m_matrices.push_back(m_make());
            *m_matrices.back() = *matrix;
        }
    }

    Maker m_make;
    std::vector<std::unique_ptr<Matrix>> m_matrices;
};

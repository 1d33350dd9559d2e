#pragma once
// The one reader of the matrix text form "[a, b; c, d]" (and "[...]'" for the transpose) and
// of the set form "[[...]; [...]]", shared by the double and the integer matrices so that
// both fail alike. The element type stays with the caller: the reader hands it the stream at
// each element and counts what the caller kept.
//
// Failure rules, the same for both matrix types:
// - White space and comments (the library skip hook) may stand between any two items.
// - After an element the next character is taken: "," continues the row, ";" ends it, "]"
//   ends the matrix; anything else, or the end of input, sets failbit. The character is
//   consumed, so the reader needs no seekable stream.
// - Every row after the first must have exactly as many elements as the first.
// - A text longer than the caller's caps sets failbit before the element that would pass
//   them is read: work and memory grow with the text, never with a number in it.
// - After a complete matrix a "'" marks the transpose; reaching the end of input there is
//   no error and leaves the stream good.
// What a failed read leaves in the matrix (the complete rows, or nothing) is the caller's.
//
// Not thread-safe beyond the stream: one thread per stream.

#include <cstddef>
#include <istream>
#include <memory>
#include <vector>

#include "math/InputLiteral.h"

namespace matrixtext {

// Marks a reader's failure the way the matrix reader does: failbit, and badbit when the
// stream has no buffer to read from.
inline void SetReadFailure(std::istream& stream)
{
    stream.setstate(stream.rdbuf() ? std::ios::failbit : std::ios::failbit | std::ios::badbit);
}

// How much a text may hold; each cap is checked before more is read.
struct Limits {
    size_t maxFirstRow;                    // elements of the first row
    size_t (*maxElements)(int columns);    // elements in all, once the column count is known
    bool quoteAfterEmpty;                  // whether "[]" may be followed by the transpose mark
};

struct Shape {
    int rows = 0;             // complete text rows kept
    int columns = 0;          // elements of the first text row
    bool failed = false;      // the stream state says where
    bool transposed = false;  // "'" followed: the text rows are the matrix's columns
};

// Consumes a transpose mark after a complete matrix; the end of input is no error there.
inline void ReadTransposeMark(std::istream& stream, Shape& shape)
{
    LibrarySkipHook(stream);
    if (stream.eof()) {
        stream.clear();
    } else if (stream.good() && stream.peek() == '\'') {
        stream.get();
        shape.transposed = true;
    }
}

// readElement(stream) extracts one element, keeps it and returns true, or returns false
// with the stream failed. On a failure in the first row the shape holds no rows; later,
// the complete rows read before it. A stream gone bad (lost buffer) keeps no rows.
template <typename ReadElement>
Shape Read(std::istream& stream, const Limits& limits, ReadElement readElement)
{
    Shape shape;
    stream >> InputLiteral('[');
    LibrarySkipHook(stream);
    if (stream.good() && stream.peek() == ']') {
        stream.get();
        if (limits.quoteAfterEmpty) ReadTransposeMark(stream, shape);
        return shape;
    }

    size_t count = 0;
    // One element and the separator after it: ',', ';' or ']', or -1 on failure.
    auto element = [&]() {
        LibrarySkipHook(stream);
        if (!readElement(stream) || !stream.good()) {
            stream.setstate(std::ios_base::failbit);
            return -1;
        }
        ++count;
        LibrarySkipHook(stream);
        const int c = stream.get();
        if (c == ',' || c == ';' || c == ']') return c;
        stream.setstate(std::ios_base::failbit);
        return -1;
    };
    auto fail = [&]() {
        stream.setstate(std::ios_base::failbit);
        shape.failed = true;
    };

    bool closed = false;
    for (;;) {
        if (count == limits.maxFirstRow) {
            fail();
            break;
        }
        const int separator = element();
        if (separator < 0) {
            shape.failed = true;
            break;
        }
        ++shape.columns;
        if (separator != ',') {
            shape.rows = 1;
            closed = separator == ']';
            break;
        }
    }
    if (shape.failed) {
        shape.rows = 0;
        return shape;
    }

    const size_t maxElements = limits.maxElements(shape.columns);
    while (!closed) {
        if (count + static_cast<size_t>(shape.columns) > maxElements) {
            fail();
            break;
        }
        for (int c = 0; c < shape.columns; ++c) {
            const int separator = element();
            const bool last = c + 1 == shape.columns;
            if (separator < 0 || (!last && separator != ',') || (last && separator == ',')) {
                fail();
                break;
            }
            if (last) {
                ++shape.rows;
                closed = separator == ']';
            }
        }
        if (shape.failed) break;
    }

    if (stream.bad()) {
        shape.failed = true;
        shape.rows = 0;
        return shape;
    }
    if (!shape.failed) ReadTransposeMark(stream, shape);
    return shape;
}

// How the two set types part ways after a matrix that is followed by neither ";" nor "]".
enum class BadSeparator {
    ReadOn,   // remember it, clear the stream and read the next item as a matrix
    Fail,     // set failbit: the set is not read
};

struct SetResult {
    bool separatorError = false;   // a matrix was followed by something else than ";" or "]"
    bool tooMany = false;          // more than maxMatrices; failbit is set
};

// "[" matrices separated by ";" "]". make() gives an empty matrix of the set's element type;
// read collects what was read, in order, also when the stream fails. The set is the caller's
// to fill or leave empty.
template <typename Matrix, typename Make>
SetResult ReadSet(std::istream& stream, size_t maxMatrices, BadSeparator rule, Make make,
                  std::vector<std::unique_ptr<Matrix>>& read)
{
    SetResult result;
    stream >> InputLiteral('[');
    if (stream.good() && NextIsNot(stream, InputLiteral(']'))) {
        for (;;) {
            if (read.size() == maxMatrices) {
                stream.setstate(std::ios_base::failbit);
                result.tooMany = true;
                return result;
            }
            SkipWhiteSpaceAndComments(stream);
            read.push_back(make());
            stream >> *read.back();
            if (!stream.good()) break;
            if (NextIs(stream, InputLiteral(';'))) {
                stream >> InputLiteral(';');
                continue;
            }
            if (NextIs(stream, InputLiteral(']'))) break;
            result.separatorError = true;
            if (rule == BadSeparator::Fail) {
                stream.setstate(std::ios_base::failbit);
                break;
            }
            stream.clear();
        }
    }
    stream >> InputLiteral(']');
    return result;
}

}  // namespace matrixtext

// Matrix texts ("[1, 2;\n 3, 4]"), matrix sets, integer matrices in text and
// raw form, and one binary matrix record: each reader runs on every input.
//
// Checks: what a reader accepts, written out again (17 digits for doubles),
// reads back to the same dimensions and elements (and the same record name).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iomanip>
#include <sstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "math/FltMatrix.h"
#include "math/FltMatrixSet.h"
#include "math/IntMatrix.h"

namespace {

using fuzzsupport::SameMatrix;

// Without std::fixed the precision counts significant digits, and 17 of them identify any IEEE
// double, so the reread elements can be held to the original ones; the stream's default of 6 would
// turn 0.1234567 into 0.123457.
std::string Printed(const FltMatrix& matrix)
{
    std::ostringstream out;
    out << std::setprecision(17);
    matrix.Print(out);
    return out.str();
}

void CheckFltMatrix(const std::string& text)
{
    std::istringstream in(text);
    FltMatrix matrix;
    // Refusing a text is a normal outcome; only an accepted one has to survive the round trip.
    if (!matrix.Read(in)) return;
    std::istringstream again(Printed(matrix));
    FltMatrix reread;
    FUZZ_CHECK(reread.Read(again));
    FUZZ_CHECK(SameMatrix(matrix, reread));
}

void CheckFltMatrixSet(const std::string& text)
{
    std::istringstream in(text);
    FltMatrixSet set;
    if (!set.Read(in)) return;
    std::ostringstream out;
    out << std::setprecision(17);
    set.Print(out);
    std::istringstream again(out.str());
    FltMatrixSet reread;
    FUZZ_CHECK(reread.Read(again));
    // The counts are compared first, so that each index of the loop below exists in both sets.
    FUZZ_CHECK(reread.GetCount() == set.GetCount());
    for (int i = 0; i < set.GetCount(); ++i) FUZZ_CHECK(SameMatrix(set.GetMatrix(i), reread.GetMatrix(i)));
}

void CheckIntMatrix(const std::string& text)
{
    std::istringstream in(text);
    IntMatrix matrix;
    if (matrix.Read(in)) {
        std::ostringstream out;
        matrix.Print(out);
        std::istringstream again(out.str());
        IntMatrix reread;
        FUZZ_CHECK(reread.Read(again));
        FUZZ_CHECK(SameMatrix(matrix, reread));
    }
    // The raw reader gets a stream of its own, because the text reader has already moved through
    // the first one, and it runs whether or not the text was accepted.
    std::istringstream raw(text);
    IntMatrix dumped;
    if (dumped.ReadRaw(raw)) {
        std::ostringstream out;
        FUZZ_CHECK(dumped.WriteRaw(out));
        std::istringstream again(out.str());
        IntMatrix reread;
        FUZZ_CHECK(reread.ReadRaw(again));
        FUZZ_CHECK(SameMatrix(dumped, reread));
    }
}

void CheckBinaryRecord(const std::string& bytes)
{
    if (bytes.empty()) return;  // fmemopen refuses an empty buffer
    // The cast only satisfies fmemopen's signature: mode "rb" never writes to the string's bytes.
    std::FILE* in = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    FUZZ_CHECK(in != nullptr);
    FltMatrix matrix;
    std::string name;
    // The result is kept so that the stream is closed on both paths; a long fuzzing run would
    // otherwise use up memory with each refused input.
    const bool read = matrix.ReadBinaryRecord(in, name);
    std::fclose(in);
    if (read) {
        char* written = nullptr;
        size_t writtenSize = 0;
        std::FILE* out = open_memstream(&written, &writtenSize);
        FUZZ_CHECK(out != nullptr);
        FUZZ_CHECK(matrix.WriteBinaryRecord(out, name.c_str()));
        // Closing flushes the stream and settles written and writtenSize, so it has to come before
        // the buffer is opened for reading. The buffer stays the caller's to free, once the stream
        // reading from it is closed.
        std::fclose(out);
        std::FILE* again = fmemopen(written, writtenSize, "rb");
        FUZZ_CHECK(again != nullptr);
        FltMatrix reread;
        std::string rereadName;
        FUZZ_CHECK(reread.ReadBinaryRecord(again, rereadName));
        std::fclose(again);
        FUZZ_CHECK(SameMatrix(matrix, reread));
        // A name read as the bytes a, b, 0, c is therefore expected back as "ab".
        FUZZ_CHECK(std::string(name.c_str()) == rereadName);   // the writer stops at a zero byte
        std::free(written);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The explicit size keeps zero bytes in the text, which the binary record reader must see.
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckFltMatrix(text);
    CheckFltMatrixSet(text);
    CheckIntMatrix(text);
    CheckBinaryRecord(text);
    return 0;
}

/*
 * Writes values through ZArchiveM into a string stream, compares the text with a stored file, and
 * reads such text back through named reads. One archive holds both an input and an output stream,
 * selected separately, so a test can write first and then read from the very stream it wrote to.
 * Further cases check that a read which hits the end of the text does not spoil the next one, and
 * that unsupported kinds of value answer with code 1.
 */
#include "archive/ZArchiveM.h"

#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "archive/testsupport/ArchiveTestObjects.h"
#include "core/ZAnyObject.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/ThreadErrors.h"
#include "math/FltMatrix.h"

namespace {

TEST(ZArchiveM, WritesTheStatementFormsThroughTheInterface)
{
    std::ostringstream out;
    ZArchiveM archive;
    // Calls through the base reference resolve to the overloads ZArchive declares, as they do for
    // callers that know only the interface.
    ZArchive& base = archive;
    base.SelectOutputStream(&out);
    const int32_t vector[] = {1, 2, 3};
    const int32_t matrix[] = {1, 2, 3, 4};
    const std::string names[] = {"a", "abc"};
    ASSERT_EQ(base.WriteObject("n", int32_t{12}), 0);
    ASSERT_EQ(base.WriteObject("m", int8_t{-3}), 0);
    ASSERT_EQ(base.WriteObject("k", 7L), 0);
    ASSERT_EQ(base.WriteObject("d", 2.5), 0);
    ASSERT_EQ(base.WriteObject("f", 0.1f), 0);
    ASSERT_EQ(base.WriteObject("t", "abc"), 0);
    ASSERT_EQ(base.WriteArray("v", vector, 3), 0);
    // The arguments are the column count and the number of elements: 2 and 4 give two rows of two.
    ASSERT_EQ(base.WriteMatrix("mat", matrix, 2, 4), 0);
    ASSERT_EQ(base.WriteArray("names", names, 2), 0);
    EXPECT_EQ(out.str(), ReadWholeFile(VORN_TESTDATA_DIR "/statements.m"));
}

TEST(ZArchiveM, ReadsWhatItWroteThroughTheInterface)
{
    std::stringstream stream;
    ZArchiveM archive;
    archive.SelectOutputStream(&stream);
    const long longs[] = {-5, 6};
    const unsigned char bytes[] = {0, 255, 7, 8};
    FltMatrix frame(2, 3);
    frame(1, 2) = -1.5;
    ASSERT_EQ(archive.WriteArray("longs", longs, 2), 0);
    ASSERT_EQ(archive.WriteMatrix("bytes", bytes, 2, 4), 0);
    ASSERT_EQ(archive.WriteObject("frame", frame), 0);
    ASSERT_EQ(archive.WriteObject("u", uint16_t{65535}), 0);
    archive.SelectInputStream(&stream);

    long readLongs[2] = {};
    ASSERT_EQ(archive.ReadFixedArray("longs", readLongs, 2), 0);
    EXPECT_EQ(readLongs[0], -5);
    EXPECT_EQ(readLongs[1], 6);
    unsigned char readBytes[4] = {};
    ASSERT_EQ(archive.ReadMatrix("bytes", readBytes, 2, 4), 0);
    EXPECT_EQ(readBytes[1], 255);
    EXPECT_EQ(readBytes[3], 8);
    FltMatrix readFrame;
    ASSERT_EQ(archive.ReadObject("frame", &readFrame), 0);
    EXPECT_EQ(readFrame, frame);
    uint16_t u = 0;
    ASSERT_EQ(archive.ReadObject("u", &u), 0);
    EXPECT_EQ(u, 65535);
}

TEST(ZArchiveM, NamedReadsSearchAfterAReadThatRanIntoTheEnd)
{
    // Each way of running into the end of the text hands the stream back in good
    // order, and the named read after it searches from the top as on a fresh one.
    const auto readMatrix = [](ZArchiveM& a) {
        FltMatrix m;
        return a.ReadObject("m", &m);
    };
    // Returns the status that ended the walk, so even a walk over complete text ends non-zero,
    // after its last matrix.
    const auto walk = [](ZArchiveM& a) {
        FltMatrix m;
        std::string name;
        int status = a.ReadFirstFltMatrix(m, name);
        while (status == 0) status = a.ReadNextFltMatrix(m, name);
        return status;
    };
    struct Case {
        const char* name;
        const char* text;
        int (*runIntoTheEnd)(ZArchiveM&);
    };
    const Case cases[] = {
        {"matrix without its closing line", "n = 12;\nm = [ 1 2\n3 4 ]", readMatrix},
        {"walk into a matrix without its closing line", "n = 12;\nm = [ 1 2\n3 4 ]", walk},
        {"walk past the last statement", "n = 12;\nm = [ 1 2\n3 4 ];\n", walk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream stream(c.text);
        ZArchiveM archive;
        archive.SelectInputStream(&stream);
        EXPECT_NE(c.runIntoTheEnd(archive), 0);
        // good() is false while eofbit or failbit is set, and either would make the next
        // extraction fail.
        EXPECT_TRUE(stream.good());
        // n stands before m in each text, so finding it shows that the search went back to the
        // top.
        int32_t n = 0;
        EXPECT_EQ(archive.ReadObject("n", &n), 0);
        EXPECT_EQ(n, 12);
    }
}

TEST(ZArchiveM, AnswersWhatItDoesNotSupport)
{
    std::stringstream stream("x = 1;\n");
    ZArchiveM archive;
    archive.SelectInputStream(&stream);
    archive.SelectOutputStream(&stream);
    // The second archive is a temporary; equal addresses show that the name belongs to no single
    // instance.
    EXPECT_EQ(&archive.GetArchiveType(), &ZArchiveM().GetArchiveType());
    EXPECT_EQ(archive.GetArchiveType(), "M");

    std::unique_ptr<double[]> values;
    int size = 0;
    const std::string texts[] = {"a"};
    bool flag = false;
    EXPECT_EQ(archive.WriteObject("b", true), 1);
    EXPECT_EQ(RootCode(), 1);
    EXPECT_EQ(archive.ReadObject("x", &flag), 1);
    EXPECT_EQ(archive.ReadArray("x", values, size), 1);
    EXPECT_EQ(archive.WriteMatrix("t", texts, 1, 1), 1);
    std::string readTexts[1];
    EXPECT_EQ(archive.ReadFixedArray("t", readTexts, 1), 1);
    std::unique_ptr<ZAnyObject> object;
    EXPECT_EQ(archive.ReadObject("o", object), 1);
    // Zero objects succeed even with a null array, while the single object before it is refused.
    EXPECT_EQ(archive.ReadObject("o", static_cast<ZAnyObject**>(nullptr), 0), 0);

    // The text holds one statement, so only the first extraction has a value to check.
    int32_t first = 0;
    int32_t second = 0;
    ZArchive& chained = archive >> first >> second;
    EXPECT_EQ(&chained, &archive);
    EXPECT_EQ(first, 1);
}

}  // namespace

// The dynamic-reference files: their keys in stored order, the keys older
// files lack, the marker-count limit of the setters and the initial points.

#include "app_data/CDynRefConfiguration.h"

#include <functional>
#include <locale>
#include <vector>

#include <gtest/gtest.h>

#include "app_data/testsupport/AppDocuments.h"
#include "archive/ZArchiveXML.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/ScratchFolder.h"
#include "core/testsupport/TempFolder.h"

namespace {

using app_test::ReadRoot;
using app_test::WithoutLine;
using app_test::WriteRoot;

// Three points (1234.5678, 2, 3), (4, 5.5, 6), (7, 8, 9.123456789): six
// significant digits, one column per point.
const std::string kStoredFile =
    "<ZArchiveXML version=\"2.0\">\n"
    "<ReadOnly>true</ReadOnly>\n"
    "<PerivoReference>false</PerivoReference>\n"
    "<DynRef1Description>Table</DynRef1Description>\n"
    "<DynRef2Description>Arm &amp; wrist</DynRef2Description>\n"
    "<DynRef3Description>Ref3</DynRef3Description>\n"
    "<DynRef2Activated>true</DynRef2Activated>\n"
    "<DynRef3Activated>false</DynRef3Activated>\n"
    "<NumberOfMarkersDynRef1>4</NumberOfMarkersDynRef1>\n"
    "<NumberOfMarkersDynRef2>5</NumberOfMarkersDynRef2>\n"
    "<NumberOfMarkersDynRef3>0</NumberOfMarkersDynRef3>\n"
    "<FirstMarkerDynRef1>1</FirstMarkerDynRef1>\n"
    "<FirstMarkerDynRef2>-7</FirstMarkerDynRef2>\n"
    "<FirstMarkerDynRef3>0</FirstMarkerDynRef3>\n"
    "<InitialDynRef>[1234.57, 4, 7;\n 2, 5.5, 8;\n 3, 6, 9.12346;\n 1, 1, 1]</InitialDynRef>\n"
    "</ZArchiveXML>\n";

// Point i is (1 + 3i, 2 + 3i, 3 + 3i), so the third of them is (7, 8, 9). The fourth row, w, keeps
// the 1.0 it was built with.
VectorArray Points(int count)
{
    VectorArray points(count, 1.0);
    for (int i = 0; i < count; ++i) {
        points(0, i) = 1 + 3 * i;
        points(1, i) = 2 + 3 * i;
        points(2, i) = 3 + 3 * i;
    }
    return points;
}

// The configuration that kStoredFile describes. What is not set here, such as "Ref3" or the third
// group's count of 0, comes from the defaults in the key table, so changing a default changes the
// expected file too.
CDynRefConfiguration Stored()
{
    CDynRefConfiguration configuration;
    configuration.SetReadOnly(true);
    configuration.SetDynRef1Description("Table");
    configuration.SetDynRef2Description("Arm & wrist");
    configuration.SetDynRef2Activated(true);
    configuration.SetNumberOfMarkersDynRef1(4);
    configuration.SetNumberOfMarkersDynRef2(5);
    // A negative number shows that first markers are stored unchecked.
    configuration.SetFirstMarkerDynRef2(-7);
    VectorArray points = Points(3);
    // Has more digits than the file keeps, so the rounding to 1234.57 becomes visible.
    points(0, 0) = 1234.5678;
    points(1, 1) = 5.5;
    points(2, 2) = 9.123456789;
    configuration.SetInitialDynRef(points);
    return configuration;
}

// Writes, reads and writes again. The second text equals the first, so the rounded points do not
// drift further with each round.
TEST(CDynRefConfiguration, WritesEveryKeyInStoredOrder)
{
    CDynRefConfiguration configuration = Stored();
    // Starts at a value other than 0, so that the check below shows it was really set.
    int status = -1;
    EXPECT_EQ(WriteRoot(configuration, &status), kStoredFile);
    EXPECT_EQ(status, 0);

    CDynRefConfiguration read;
    ASSERT_EQ(ReadRoot(kStoredFile, read), 0);
    EXPECT_EQ(read.GetFirstMarkerDynRef2(), -7);
    EXPECT_EQ(WriteRoot(read), kStoredFile);
}

// A desktop set to decimal commas and digit grouping.
struct CommaNumbers : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The character with value 3 asks for groups of three digits: a stream using this locale would
    // print 1234.57 as 1.234,57.
    std::string do_grouping() const override { return "\3"; }
};

TEST(CDynRefConfiguration, FileIsTheSameUnderADecimalCommaLocale)
{
    // The locale takes ownership of the facet, hence no delete. The global locale holds for the
    // whole process, so the results are only collected until it is restored; an ASSERT in between
    // would return early and leave the commas to later tests.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaNumbers));
    CDynRefConfiguration configuration = Stored();
    const std::string written = WriteRoot(configuration);
    CDynRefConfiguration read;
    const int status = ReadRoot(kStoredFile, read);
    const VectorArray points = read.GetInitialDynRef();
    std::locale::global(previous);
    EXPECT_EQ(written, kStoredFile);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(points(0, 0), 1234.57);
}

TEST(CDynRefConfiguration, StoresAFileWholeAndReadsItBack)
{
    TempFolder folder;
    const std::string path = folder / "bench.dat";
    CDynRefConfiguration configuration = Stored();
    {
        // The block ends the writing archive before the same path is opened for reading.
        ZArchiveXML archive(path);
        ASSERT_EQ(archive.OpenNew(), 0);
        ASSERT_EQ(configuration.WriteObject(archive), 0);
        ASSERT_EQ(archive.Close(), 0);
    }
    ZArchiveXML archive(path);
    ASSERT_EQ(archive.Open(true), 0);
    CDynRefConfiguration read;
    ASSERT_EQ(read.ReadObject(archive), 0);
    EXPECT_EQ(WriteRoot(read), kStoredFile);
}

// A complete old file is followed by a store that fails at the end; the old bytes must still be
// there and readable.
TEST(CDynRefConfiguration, FailedStoreLeavesTheOldFile)
{
    TempFolder folder;
    const std::string path = folder / "bench.dat";
    CDynRefConfiguration old;
    {
        ZArchiveXML archive(path);
        ASSERT_EQ(archive.OpenNew(), 0);
        ASSERT_EQ(old.WriteObject(archive), 0);
        ASSERT_EQ(archive.Close(), 0);
    }
    const std::string before = ReadWholeFile(path);
    {
        CDynRefConfiguration changed = Stored();
        ZArchiveXML archive(path);
        ASSERT_EQ(archive.OpenNew(), 0);
        ASSERT_EQ(changed.WriteObject(archive), 0);
        // The document is far longer than 64 bytes. Opening and writing have succeeded by now, so
        // the failure shows only in Close(), whose result callers must check. Declared after the
        // archive, the limit is destroyed before it.
        FileSizeLimit limit(64);   // the disk fills up while the file is stored
        EXPECT_NE(archive.Close(), 0);
    }
    // Compares the bytes, as operator== below skips the first markers and the coordinates.
    EXPECT_EQ(ReadWholeFile(path), before);
    ZArchiveXML archive(path);
    ASSERT_EQ(archive.Open(true), 0);
    CDynRefConfiguration read;
    EXPECT_EQ(read.ReadObject(archive), 0);
    EXPECT_TRUE(read == old);
}

TEST(CDynRefConfiguration, OlderFilesLackTheWalkAroundFlagAndThePoints)
{
    std::string older = WithoutLine(kStoredFile, "PerivoReference");
    // The matrix text spans four lines, so the cut runs from its opening tag to the end of the
    // root instead of removing one line.
    older.erase(older.find("<InitialDynRef>"), older.find("</ZArchiveXML>") - older.find("<InitialDynRef>"));
    CDynRefConfiguration read;
    EXPECT_EQ(ReadRoot(older, read), 0);
    EXPECT_FALSE(read.IsPerivoReference());
    EXPECT_FALSE(read.HasInitialDynRef());
    EXPECT_EQ(read.GetDynRef1Description(), "Table");
}

TEST(CDynRefConfiguration, MissingRequiredKeyFailsButTheOthersAreTaken)
{
    CDynRefConfiguration read;
    EXPECT_EQ(ReadRoot(WithoutLine(kStoredFile, "DynRef3Description"), read), CDYNREFCONFIGURATION_READOBJECT);
    // The caller gets the class's own code, while the thread's error handler gives the archive's
    // 1113.
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), 1113);
    // The default stays, as the key could not be read.
    EXPECT_EQ(read.GetDynRef3Description(), "Ref3");
    EXPECT_EQ(read.GetDynRef2Description(), "Arm & wrist");
    EXPECT_EQ(read.GetFirstMarkerDynRef3(), 0);
    // InitialDynRef is the last key and its flag starts as false, so this proves that reading went
    // on to the end after the failure.
    EXPECT_TRUE(read.HasInitialDynRef());
}

TEST(CDynRefConfiguration, MarkerCountsAreLimitedOnlyBySetters)
{
    std::string file = kStoredFile;
    // 26 is the length of the searched text; the new text is just as long.
    file.replace(file.find("<NumberOfMarkersDynRef2>5<"), 26, "<NumberOfMarkersDynRef2>0<");
    CDynRefConfiguration read;
    ASSERT_EQ(ReadRoot(file, read), 0);
    // The 0 from the file stands; the limit of 3 belongs to the setters.
    EXPECT_EQ(read.GetNumberOfMarkersDynRef2(), 0);

    struct Case {
        int32_t given, stored;
    };
    // Covers both sides of the limit: 2 is raised to 3, and 3 itself is kept.
    for (const Case c : {Case{0, 3}, Case{-5, 3}, Case{2, 3}, Case{3, 3}, Case{7, 7}}) {
        SCOPED_TRACE(c.given);
        read.SetNumberOfMarkersDynRef2(c.given);
        EXPECT_EQ(read.GetNumberOfMarkersDynRef2(), c.stored);
    }
}

TEST(CDynRefConfiguration, KeepsThreeOrMoreInitialPoints)
{
    CDynRefConfiguration configuration;
    // One point short of the minimum, so the setter clears instead of storing.
    configuration.SetInitialDynRef(Points(2));
    EXPECT_FALSE(configuration.HasInitialDynRef());
    // The count is 1, neither the 2 given nor 0. The next line needs that column to exist.
    ASSERT_EQ(configuration.GetInitialDynRef().GetCount(), 1);
    EXPECT_EQ(configuration.GetInitialDynRef()(3, 0), 1.0);

    configuration.SetInitialDynRef(Points(3));
    EXPECT_TRUE(configuration.HasInitialDynRef());
    EXPECT_EQ(configuration.GetInitialDynRef().GetCount(), 3);
    // Row 2 is z, and the third point's z is 3 + 3 * 2 = 9.
    EXPECT_EQ(configuration.GetInitialDynRef()(2, 2), 9.0);

    configuration.ClearInitialDynRef();
    EXPECT_FALSE(configuration.HasInitialDynRef());
    EXPECT_EQ(configuration.GetInitialDynRef().GetCount(), 1);
}

TEST(CDynRefConfiguration, WithoutPointsWritesAnEmptyText)
{
    CDynRefConfiguration configuration;
    const std::string file = WriteRoot(configuration);
    // An empty text is written as a self-closing element; on failure the whole document is
    // printed.
    EXPECT_NE(file.find("<InitialDynRef/>"), std::string::npos) << file;
    CDynRefConfiguration read;
    EXPECT_EQ(ReadRoot(file, read), 0);
    EXPECT_FALSE(read.HasInitialDynRef());
}

TEST(CDynRefConfiguration, PointsKeepSixSignificantDigits)
{
    CDynRefConfiguration configuration;
    VectorArray points = Points(5);
    points(0, 0) = 1234.5678;
    configuration.SetInitialDynRef(points);
    CDynRefConfiguration read;
    ASSERT_EQ(ReadRoot(WriteRoot(configuration), read), 0);
    EXPECT_TRUE(read.HasInitialDynRef());
    const VectorArray back = read.GetInitialDynRef();
    // The size is asserted first, since the checks below index up to row 3 and column 4.
    ASSERT_EQ(back.GetRows(), 4);
    ASSERT_EQ(back.GetColumns(), 5);
    EXPECT_EQ(back(0, 0), 1234.57);
    // The last point's z: 3 + 3 * 4 = 15.
    EXPECT_EQ(back(2, 4), 15.0);
    EXPECT_EQ(back(3, 4), 1.0);
}

TEST(CDynRefConfiguration, PointsThatAreNoMatrixLeaveTheOldOnes)
{
    std::string file = kStoredFile;
    const size_t begin = file.find("<InitialDynRef>");
    file.replace(begin, file.find("</ZArchiveXML>") - begin, "<InitialDynRef>[1, 2;; x</InitialDynRef>\n");
    CDynRefConfiguration read;
    // Four points, unlike the three in kStoredFile, so that the old ones can be told by their
    // count.
    read.SetInitialDynRef(Points(4));
    // Still 0, because the key table marks InitialDynRef as Tolerance::Ignored.
    EXPECT_EQ(ReadRoot(file, read), 0);
    EXPECT_TRUE(read.HasInitialDynRef());
    EXPECT_EQ(read.GetInitialDynRef().GetCount(), 4);
}

TEST(CDynRefConfiguration, FailedWriteStillWritesTheOtherKeys)
{
    CDynRefConfiguration configuration;
    // The length is given because a plain literal would end at the null character and leave just
    // "a".
    configuration.SetDynRef2Description(std::string("a\0b", 3));   // the document cannot hold it
    int status = 0;
    const std::string file = WriteRoot(configuration, &status);
    EXPECT_EQ(status, CDYNREFCONFIGURATION_WRITEOBJECT);
    // This key comes after the failing description in file order, so finding it shows that writing
    // went on.
    EXPECT_NE(file.find("<FirstMarkerDynRef3>0</FirstMarkerDynRef3>"), std::string::npos);
}

TEST(CDynRefConfiguration, ComparesFlagsDescriptionsAndCountsOnly)
{
    const CDynRefConfiguration stored = Stored();
    CDynRefConfiguration other = Stored();
    // The first marker was -7 and the points set next have other coordinates, yet both objects
    // have points, so they count as equal.
    other.SetFirstMarkerDynRef2(12);
    VectorArray points = Points(3);
    other.SetInitialDynRef(points);
    EXPECT_TRUE(stored == other);

    // Each change alters one compared item from its value in Stored(); the last one alters only
    // whether there are points.
    const std::vector<std::function<void(CDynRefConfiguration&)>> changes = {
        [](auto& c) { c.SetReadOnly(false); },
        [](auto& c) { c.SetPerivoReference(true); },
        [](auto& c) { c.SetDynRef1Description("Tabl"); },
        [](auto& c) { c.SetDynRef3Activated(true); },
        [](auto& c) { c.SetNumberOfMarkersDynRef3(9); },
        [](auto& c) { c.ClearInitialDynRef(); },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        // Starts afresh each round; otherwise an earlier change would hide a later one that
        // operator== overlooks.
        CDynRefConfiguration changed = Stored();
        changes[i](changed);
        EXPECT_TRUE(stored != changed);
    }
}

}  // namespace

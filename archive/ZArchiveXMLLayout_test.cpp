// The layout of stored settings files: every save of a file the archive wrote, or of one
// a user edited by hand, comes out the same as the save before, so that files do not grow
// or drift with every run of the program.

#include "archive/ZArchiveXML.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "core/testsupport/TempFolder.h"

namespace {

// Opens the file for writing, writes one value and stores it; the stored bytes.
std::string LoadAndSave(const std::string& path)
{
    ZArchiveXML archive(path);
    EXPECT_EQ(archive.Open(false), 0);
    EXPECT_EQ(archive.WriteObject("Saved", int32_t{1}), 0);
    EXPECT_EQ(archive.Close(), 0);
    return ReadWholeFile(path);
}

struct LayoutCase {
    const char* name;
    std::string file;
    const char* value;    // a value the file holds, read back unchanged after the saves
    std::string expected; // what that value reads as
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

class ZArchiveXMLLayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(ZArchiveXMLLayoutTest, SecondSaveGivesTheBytesOfTheFirst)
{
    TempFolder folder;
    const std::string path = folder / "settings.xml";
    WriteWholeFile(path, GetParam().file);
    const std::string first = LoadAndSave(path);
    const std::string second = LoadAndSave(path);
    EXPECT_EQ(second, first);

    ZArchiveXML reader(path);
    ASSERT_EQ(reader.Open(true), 0);
    std::string value;
    ASSERT_EQ(reader.ReadObject(GetParam().value, &value), 0);
    EXPECT_EQ(value, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    HandEdited, ZArchiveXMLLayoutTest,
    testing::Values(
        LayoutCase{"IndentedWithLineFeeds",
                   "<ZArchiveXML version=\"2.0\">\n  <Probe>\n    <Name>P 1</Name>\n  </Probe>\n"
                   "  <Saved>0</Saved>\n  <Name>P 2</Name>\n</ZArchiveXML>\n",
                   "Name", "P 2"},
        LayoutCase{"TabsAndBlankLines",
                   "<ZArchiveXML version=\"2.0\">\r\n\r\n\t<A>\r\n\r\n\t\t<B>2</B>\r\n\t</A>\r\n\r\n"
                   "\t<C> 3 </C>\r\n</ZArchiveXML>",
                   "C", " 3 "},
        LayoutCase{"Comments",
                   "<?xml version=\"1.0\"?>\n<!-- saved by hand -->\n<ZArchiveXML version=\"2.0\">\n"
                   "  <!-- the trigger -->\n  <Averaging>6<!-- was 4 --></Averaging>\n</ZArchiveXML>\n",
                   "Averaging", "6"},
        LayoutCase{"TextBetweenElements",
                   "<ZArchiveXML version=\"2.0\">\r\n<a>\r\n<b>1</b>\r\nx\r\n</a>\r\n<Name>N</Name>\r\n</ZArchiveXML>\r\n",
                   "Name", "N"},
        LayoutCase{"IndentedTextBetweenElements",
                   "<ZArchiveXML version=\"2.0\">\n  <Name>N</Name>\n  a note\n  on two lines\n"
                   "  <Next>2</Next>\n  last words\n</ZArchiveXML>\n",
                   "Name", "N"},
        LayoutCase{"TextBeforeTheFirstElement", "<ZArchiveXML version=\"2.0\">lead<Name>N</Name>tail</ZArchiveXML>",
                   "Name", "N"},
        // The text of an element that also holds elements reads back as it was, with its
        // own line ends, not the layout's.
        LayoutCase{"TextAfterTheLastChildWithoutLineEnd",
                   "<ZArchiveXML version=\"2.0\">\r\n<a>\r\nt\r\n<b>1</b>\r\nx</a>\r\n</ZArchiveXML>\r\n", "a",
                   "\r\nt\r\n\r\nx"},
        LayoutCase{"TextBesideAChildWithoutLineEnds",
                   "<ZArchiveXML version=\"2.0\"><a>t<b>1</b>x</a></ZArchiveXML>", "a", "tx"},
        LayoutCase{"TextBesideAChildWithLineFeeds",
                   "<ZArchiveXML version=\"2.0\">\n<a>\n t<b>1</b>\r\n\r\nx\n</a>\n</ZArchiveXML>\n", "a",
                   "\n t\r\n\r\nx\n"},
        LayoutCase{"TextBesideACommentAndCdata",
                   "<ZArchiveXML version=\"2.0\"><a>t<!-- c -->u<![CDATA[v]]>w<b/>x\r\n</a></ZArchiveXML>", "a",
                   "tuvwx\r\n"},
        LayoutCase{"CdataBetweenElements",
                   "<ZArchiveXML version=\"2.0\">\n<Name>N</Name>\n<![CDATA[ raw <text> ]]>\n</ZArchiveXML>\n",
                   "Name", "N"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file in the archive's own layout is stored byte for byte as it was, text between
// elements included: no save adds a blank line on either side.
TEST(ZArchiveXMLLayout, KeepsItsOwnLayoutWithTextBetweenElements)
{
    TempFolder folder;
    const std::string path = folder / "settings.xml";
    const std::string file = "<ZArchiveXML version=\"2.0\">\r\n<a>\r\n<b>1</b>\r\nx\r\n</a>\r\n"
                             "<!-- note -->\r\n<c>6<!-- was 4 --></c>\r\n<Saved>1</Saved>\r\n</ZArchiveXML>\r\n";
    WriteWholeFile(path, file);
    EXPECT_EQ(LoadAndSave(path), file);
}

}  // namespace

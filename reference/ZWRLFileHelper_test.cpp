/*
 * Checks the template store through real files in a temporary folder. Two helpers build binary
 * images byte by byte, independently of the store's own writer, so the layout is tested against a
 * second description of it. A table of whole and damaged images drives the load test; the separate
 * tests cover extensions, archives, appending and export.
 */
#include "reference/ZWRLFileHelper.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/ZArchiveXML.h"
#include "core/AtomicFileWriter.h"
#include "core/testsupport/TempFolder.h"

namespace {

// A binary template entry as the file holds it: size, 32-byte name, the text bytes.
std::string TemplateEntry(uint32_t size, const std::string& name, const std::string& textBytes)
{
    // The size is not checked against textBytes, so a case can state a size that its bytes do not
    // fill.
    std::string entry;
    for (int i = 0; i < 4; ++i) entry += static_cast<char>(size >> (8 * i));
    std::string nameField = name;
    nameField.resize(32, '\0');
    return entry + nameField + textBytes;
}

// The 271 bytes before the entries.
std::string TemplateHead(int major, int minor, int count)
{
    // The braces make a string of exactly three bytes, zeros included; 3 + 13 + 255 gives the 271.
    std::string head{static_cast<char>(major), static_cast<char>(minor), static_cast<char>(count)};
    head.append(13, '\0');
    std::string header = "#VRML V2.0 utf8\n";
    header.resize(255, '\0');
    return head + header;
}

// A length of 6 takes the five letters and the literal's own zero.
const std::string kCamera = TemplateEntry(6, "Cam", std::string("Shape", 6));
// Six letters, two written zeros and the literal's own make 9, so this entry has padding beyond
// its terminating zero.
const std::string kVolume = TemplateEntry(9, "Vol", std::string("Box {}\0\0", 9));

// For a load that must fail, nodes is empty: the test then also proves that nothing was kept.
struct TemplateLoadCase {
    const char* name;
    std::string bytes;
    bool result;
    std::vector<std::pair<std::string, std::string>> nodes;  // name, text
};

class TemplateLoadTest : public testing::TestWithParam<TemplateLoadCase> {};

// Compares the full list of names and texts in order, not just the result, so entries left over
// from a damaged file would show.
TEST_P(TemplateLoadTest, LoadsOnlyWholeFiles)
{
    const TemplateLoadCase& c = GetParam();
    TempFolder folder;
    WriteWholeFile(folder / "t.zwrl", c.bytes);
    ZWRLFileHelper store;
    EXPECT_EQ(store.Load(folder / "t.zwrl"), c.result);
    std::vector<std::pair<std::string, std::string>> nodes;
    for (const ZWRLNode& node : store.GetNodes()) nodes.emplace_back(node.name, node.text);
    EXPECT_EQ(nodes, c.nodes);
}

// An entry of kCamera takes 4 + 32 + 6 = 42 bytes. Cutting it to 40 leaves four of its six text
// bytes, and cutting it to 10 ends inside the name; either way the two good entries before it must
// vanish too. HeadCut has 200 bytes where 271 are needed. NameFillsItsField expects 31 of 32
// letters, since the last byte of the field is kept for the zero.
INSTANTIATE_TEST_SUITE_P(
    Files, TemplateLoadTest,
    testing::Values(
        TemplateLoadCase{"TwoNodes", TemplateHead(1, 0, 2) + kCamera + kVolume, true, {{"Cam", "Shape"}, {"Vol", "Box {}"}}},
        TemplateLoadCase{"OlderMinorVersion", TemplateHead(0, 5, 1) + kCamera, true, {{"Cam", "Shape"}}},
        TemplateLoadCase{"MajorVersion2", TemplateHead(2, 0, 1) + kCamera, false, {}},
        TemplateLoadCase{"MinorVersion128", TemplateHead(1, 128, 1) + kCamera, false, {}},
        TemplateLoadCase{"NoNodes", TemplateHead(1, 0, 0), false, {}},
        TemplateLoadCase{"HeadCut", TemplateHead(1, 0, 1).substr(0, 200), false, {}},
        TemplateLoadCase{"CutInThirdEntry", TemplateHead(1, 0, 3) + kCamera + kVolume + kCamera.substr(0, 40), false, {}},
        TemplateLoadCase{"CutInThirdName", TemplateHead(1, 0, 3) + kCamera + kVolume + kCamera.substr(0, 10), false, {}},
        // A damaged size is checked against the bytes left before anything is taken.
        TemplateLoadCase{"SizePastEnd", TemplateHead(1, 0, 1) + TemplateEntry(0xFFFFFFF0u, "Cam", "Shape"), false, {}},
        // A text without its zero ends with its entry; the next entry still reads.
        TemplateLoadCase{"TextWithoutZero", TemplateHead(1, 0, 2) + TemplateEntry(5, "A", "ABCDE") + kCamera, true,
                         {{"A", "ABCDE"}, {"Cam", "Shape"}}},
        TemplateLoadCase{"NameFillsItsField", TemplateHead(1, 0, 1) + TemplateEntry(2, std::string(32, 'n'), std::string("x", 2)), true,
                         {{std::string(31, 'n'), "x"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZWRLFileHelper, ChoosesTheFormByExtensionInAnyCase)
{
    TempFolder folder;
    // Every file gets the same valid image, so a refusal can come only from the extension.
    const std::string bytes = TemplateHead(1, 0, 1) + kCamera;
    struct { const char* file; bool result; } cases[] = {
        {"a.ZWRL", true}, {"b.Zwrl", true}, {"c.wrl", false}, {"noextension", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        WriteWholeFile(folder / c.file, bytes);
        ZWRLFileHelper store;
        EXPECT_EQ(store.Load(folder / c.file), c.result);
        EXPECT_EQ(store.HasNode("Cam"), c.result);
    }
}

TEST(ZWRLFileHelper, LoadsNeitherDirectoryNorMissingFile)
{
    TempFolder folder;
    // The folder's name ends in .zwrl so that it gets past the choice of form and the read itself
    // has to fail.
    ASSERT_EQ(::mkdir((folder / "d.zwrl").c_str(), 0700), 0);
    ZWRLFileHelper store;
    EXPECT_FALSE(store.Load(folder / "d.zwrl"));
    EXPECT_FALSE(store.Load(folder / "missing.zwrl"));
}

TEST(ZWRLFileHelper, WritesTheBinaryLayout)
{
    TempFolder folder;
    WriteWholeFile(folder / "in.zwrl", TemplateHead(1, 0, 2) + kCamera + kVolume);
    ZWRLFileHelper store;
    ASSERT_TRUE(store.Load(folder / "in.zwrl"));
    ASSERT_TRUE(store.Save(folder / "out.zwrl"));
    // Equality to the byte holds only because a node keeps its stated size: the volume's text has
    // six bytes but its entry must again take nine.
    EXPECT_EQ(ReadWholeFile(folder / "out.zwrl"), TemplateHead(1, 0, 2) + kCamera + kVolume);
}

TEST(ZWRLFileHelper, ReadsArchiveNodesUpToTheLastSemicolon)
{
    TempFolder folder;
    {
        ZArchiveXML archive(folder / "t.xml");
        ASSERT_EQ(archive.OpenNew(), 0);
        // B is listed without a text, and C has a text but no closing semicolon, so just A may
        // arrive.
        const std::string contents = "A;B;C";
        const std::string textA = "Transform {}";
        const std::string textC = "Group {}";
        ASSERT_EQ(archive.WriteArray("contents", &contents, 1), 0);
        ASSERT_EQ(archive.WriteArray("A", &textA, 1), 0);
        ASSERT_EQ(archive.WriteArray("C", &textC, 1), 0);
        ASSERT_EQ(archive.Close(), 0);
    }
    // The block above has closed and destroyed the writing archive before the store opens the same
    // path.
    ZWRLFileHelper store;
    EXPECT_TRUE(store.Load(folder / "t.xml"));
    ASSERT_EQ(store.GetNodes().size(), 1u);
    EXPECT_EQ(store.GetNodes()[0].name, "A");
    // "Transform {}" has 12 bytes, and the archive loader adds 3.
    EXPECT_EQ(store.GetNodes()[0].size, 15u);
    EXPECT_FALSE(store.HasNode("C"));
}

TEST(ZWRLFileHelper, ArchiveFormsReadBackWhatTheyWrite)
{
    TempFolder folder;
    WriteWholeFile(folder / "in.zwrl", TemplateHead(1, 0, 2) + kCamera + kVolume);
    ZWRLFileHelper store;
    ASSERT_TRUE(store.Load(folder / "in.zwrl"));
    // One store is saved in both forms, and a fresh one reads each file back, so no node can be
    // left over from the first load.
    for (const char* file : {"t.xml", "t.lmx"}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(store.Save(folder / file));
        ZWRLFileHelper back;
        ASSERT_TRUE(back.Load(folder / file));
        std::string definitions;
        EXPECT_TRUE(back.AppendDefinitions(definitions, true));
        EXPECT_EQ(definitions, "#Definition of Cam node\nShape\n#Definition of Vol node\nBox {}\n");
    }
    // The round trip alone would also pass with plain text in both files; this shows that the .lmx
    // form does not hold the text readably.
    EXPECT_EQ(ReadWholeFile(folder / "t.lmx").find("Shape"), std::string::npos);
}

TEST(ZWRLFileHelper, EmptyStoreWritesNoArchiveAndAppendsNothing)
{
    TempFolder folder;
    ZWRLFileHelper store;
    EXPECT_FALSE(store.Save(folder / "t.xml"));
    // The refusal must come before the archive is created, so not even an empty file may appear.
    EXPECT_FALSE(RegularFileExists(folder / "t.xml"));
    std::string output = "kept";
    // Clearing is asked for, yet the text must survive because there are no nodes to append.
    EXPECT_FALSE(store.AppendDefinitions(output, true));
    EXPECT_FALSE(store.AppendNodeTexts(output, true));
    EXPECT_EQ(output, "kept");
}

TEST(ZWRLFileHelper, AppendsAfterTextAlreadyThere)
{
    TempFolder folder;
    // The second entry has an empty name, which leaves two spaces in its definition line below.
    WriteWholeFile(folder / "in.zwrl", TemplateHead(1, 0, 2) + kCamera + TemplateEntry(2, "", std::string("x", 2)));
    ZWRLFileHelper store;
    ASSERT_TRUE(store.Load(folder / "in.zwrl"));
    std::string output = "pre\n";
    EXPECT_TRUE(store.AppendDefinitions(output, false));
    EXPECT_EQ(output, "pre\n#Definition of Cam node\nShape\n#Definition of  node\nx\n");
    EXPECT_TRUE(store.AppendNodeTexts(output, true));
    // This call clears the earlier text, then joins header and texts with no separator between
    // them.
    EXPECT_EQ(output, "#VRML V2.0 utf8\nShapex");
    // A node without a name is there, but an empty name is never looked up.
    EXPECT_FALSE(store.HasNode(""));
}

TEST(ZWRLFileHelper, AddsAndExportsNodes)
{
    TempFolder folder;
    WriteWholeFile(folder / "led.wrl", "Sphere { radius 2 }");
    ZWRLFileHelper store;
    // A failed add must leave no node: the checks below expect the first node to be the LED.
    EXPECT_FALSE(store.AddNodeFromFile(folder / "missing.wrl", "Led"));
    ASSERT_TRUE(store.AddNodeFromFile(folder / "led.wrl", "Led"));
    // With an empty name the path becomes the node's name; adding the same file twice is allowed.
    ASSERT_TRUE(store.AddNodeFromFile(folder / "led.wrl", ""));
    EXPECT_TRUE(store.HasNode(folder / "led.wrl"));
    // 19 bytes of text and one for the zero.
    EXPECT_EQ(store.GetNodes()[0].size, 20u);
    ASSERT_TRUE(store.ExportVRML(folder / "out.wrl"));
    // The names are not exported, only the texts, each with a line feed.
    EXPECT_EQ(ReadWholeFile(folder / "out.wrl"), "#VRML V2.0 utf8\nSphere { radius 2 }\nSphere { radius 2 }\n");
    EXPECT_FALSE(store.ExportVRML(""));
}

}  // namespace

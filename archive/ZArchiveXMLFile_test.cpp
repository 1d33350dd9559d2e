#include "archive/ZArchiveXML.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "archive/BlowfishCipher.h"
#include "archive/testsupport/ArchiveTestObjects.h"
#include "archive/testsupport/WritableArchive.h"
#include "core/RegularFile.h"
#include "core/ZErrorHandler.h"
#include "core/ZErrorMap.h"
#include "core/testsupport/LoadedFileCap.h"
#include "core/testsupport/ThreadErrors.h"

namespace {

std::string RootText() { return GetThreadErrorHandler()->GetRootErrorText(); }

// Writes one INT through a new archive on the path and stores it.
int StoreValue(const std::string& path, int32_t value, bool encipher, const std::string& key = {})
{
    ZArchiveXML archive(path, 0, encipher, key);
    if (int status = archive.Open(false)) return status;
    if (int status = archive.WriteObject("Value", value)) return status;
    return archive.Close();
}

TEST(ZArchiveXMLFile, CreatesAMissingFileWhenWritable)
{
    TempFolder folder;
    ZArchiveXML archive(folder / "new.xml");
    ASSERT_EQ(archive.Open(false), 0);
    EXPECT_EQ(ReadWholeFile(folder / "new.xml"), kEmptyDocument);

    ZArchiveXML reader(folder / "missing.xml");
    EXPECT_EQ(reader.Open(true), ZARCHIVEXML_OPEN_NOFILEFORREADING);
    EXPECT_NE(RootText().find(folder / "missing.xml"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder / "missing.xml"));

    ZArchiveXML unnamed("");
    EXPECT_EQ(unnamed.Open(false), ZARCHIVEXML_OPEN_NOFILENAME);
    EXPECT_EQ(unnamed.OpenNew(), ZARCHIVEXML_OPEN_NOFILENAME);
}

// A never-opened archive, and one whose read-only Open failed, have no
// document: array and matrix writes are refused as every other write is, and
// Close stores nothing.
TEST(ZArchiveXMLFile, RefusesArraysAndMatricesWithoutADocument)
{
    TempFolder folder;
    const std::string path = folder / "missing.xml";
    for (const bool opened : {false, true}) {
        SCOPED_TRACE(opened ? "failed read-only Open" : "never opened");
        ZArchiveXML archive(path);
        if (opened) {
            ASSERT_EQ(archive.Open(true), ZARCHIVEXML_OPEN_NOFILEFORREADING);
        }
        const int32_t values[] = {1, 2, 3, 4};
        EXPECT_EQ(archive.WriteArray("A", values, 4), ZARCHIVEXML_WRITEARRAY);
        EXPECT_EQ(ErrorCodeList(), "1115:1116");
        EXPECT_EQ(archive.WriteMatrix("M", values, 2, 4), ZARCHIVEXML_WRITEMATRIX);
        EXPECT_EQ(ErrorCodeList(), "1115:1118:1118");
        const std::string texts[] = {"a"};
        EXPECT_EQ(archive.WriteArray("", texts, 1), ZARCHIVEXML_WRITEARRAY);
        EXPECT_EQ(ErrorCodeList(), "1115:1116");
        EXPECT_EQ(archive.Close(), 0);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

TEST(ZArchiveXMLFile, UpdatesAStoredFileAndKeepsWhatIsNotWritten)
{
    TempFolder folder;
    const std::string path = folder / "s.xml";
    WriteWholeFile(path, "<ZArchiveXML version=\"2.0\">\n  <Kept>1</Kept>\n  <Value>0</Value>\n</ZArchiveXML>\n");
    ASSERT_EQ(StoreValue(path, 5, false), 0);
    EXPECT_EQ(ReadWholeFile(path), "<ZArchiveXML version=\"2.0\">\r\n<Kept>1</Kept>\r\n<Value>5</Value>\r\n</ZArchiveXML>\r\n");

    // Starting from an empty document drops the rest.
    ZArchiveXML whole(path);
    ASSERT_EQ(whole.OpenNew(), 0);
    ASSERT_EQ(whole.WriteObject("Value", int32_t{6}), 0);
    ASSERT_EQ(whole.Close(), 0);
    EXPECT_EQ(ReadWholeFile(path), "<ZArchiveXML version=\"2.0\">\r\n<Value>6</Value>\r\n</ZArchiveXML>\r\n");
}

TEST(ZArchiveXMLFile, StoresEncipheredFilesAsOneLineOfHexDigits)
{
    TempFolder folder;
    const std::string path = folder / "e.xml";
    ASSERT_EQ(StoreValue(path, 42, true), 0);
    const std::string stored = ReadWholeFile(path);
    EXPECT_EQ(stored.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(stored.size() % 16, 0u);

    // The default key is the 85-character setting; an archive given that key reads the file.
    ASSERT_EQ(ZArchive::DefaultKey().size(), 85u);
    EXPECT_EQ(ZArchive::DefaultKey().find('\0'), std::string::npos);
    std::string text = stored;
    ASSERT_TRUE(BlowfishCipher(ZArchive::DefaultKey()).Decrypt(text, kBlowfishModeEcb));
    EXPECT_EQ(text, "<ZArchiveXML version=\"2.0\">\r\n<Value>42</Value>\r\n</ZArchiveXML>\r\n");

    ZArchiveXML reader(path, 0, true, ZArchive::DefaultKey());
    ASSERT_EQ(reader.Open(true), 0);
    int32_t value = 0;
    ASSERT_EQ(reader.ReadObject("Value", &value), 0);
    EXPECT_EQ(value, 42);
}

TEST(ZArchiveXMLFile, RefusesFilesItCannotReadAndNeverReplacesThem)
{
    TempFolder folder;
    const std::string plain = folder / "plain.xml";
    const std::string enciphered = folder / "enciphered.xml";
    ASSERT_EQ(StoreValue(plain, 1, false), 0);
    ASSERT_EQ(StoreValue(enciphered, 2, true), 0);
    const std::string encipheredBytes = ReadWholeFile(enciphered);

    const std::string truncated = folder / "truncated.xml";
    WriteWholeFile(truncated, encipheredBytes.substr(0, encipheredBytes.size() - 16));
    const std::string cutMidBlock = folder / "cut.xml";
    WriteWholeFile(cutMidBlock, encipheredBytes.substr(0, encipheredBytes.size() - 6));
    const std::string empty = folder / "empty.xml";
    WriteWholeFile(empty, "");
    const std::string damaged = folder / "damaged.xml";
    WriteWholeFile(damaged, "<ZArchiveXML version=\"2.0\">\r\n<Value>1</Val");

    const struct {
        const char* name;
        std::string path;
        bool encipher;
        std::string key;
    } cases[] = {
        {"EncipheredArchiveOnPlainFile", plain, true, ""},
        {"PlainArchiveOnEncipheredFile", enciphered, false, ""},
        {"WrongKey", enciphered, true, "another key"},
        {"TruncatedEnciphered", truncated, true, ""},
        {"CutMidBlock", cutMidBlock, true, ""},
        {"EmptyEnciphered", empty, true, ""},
        {"EmptyPlain", empty, false, ""},
        {"Damaged", damaged, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = ReadWholeFile(c.path);
        ZArchiveXML archive(c.path, 0, c.encipher, c.key);
        EXPECT_EQ(archive.Open(false), ZARCHIVEXML_OPEN);
        EXPECT_EQ(ErrorCodeList(), "1126:1121");
        EXPECT_NE(RootText().find("The XML document in the file"), std::string::npos);
        EXPECT_EQ(archive.GetContents(), "");
        // Storing the empty document now would destroy the file.
        (void)archive.WriteObject("Value", int32_t{9});
        EXPECT_EQ(archive.Close(), ZARCHIVEXML_CLOSE);
        EXPECT_EQ(ErrorCodeList(), "1134:1120");
        EXPECT_EQ(ReadWholeFile(c.path), before);
    }
}

TEST(ZArchiveXMLFile, KeepsTheOldFileWhenStoringFails)
{
    TempFolder folder;
    // A file in a folder that went away after opening.
    const std::string sub = folder / "sub";
    std::filesystem::create_directory(sub);
    ZArchiveXML gone(sub + "/s.xml");
    ASSERT_EQ(gone.Open(false), 0);
    std::filesystem::remove_all(sub);
    EXPECT_EQ(gone.Close(), ZARCHIVEXML_CLOSE);
    EXPECT_EQ(ErrorCodeList(), "1134:1120");
    // The save failure carries its registered text alone, without the path.
    EXPECT_EQ(RootText(), ZErrorMap::GetInstance().GetErrorText(ZARCHIVEXML_CLOSE_SAVE_FAILED));
}

// What stands under the archive's name and cannot be read as a settings file is
// refused and left as it is: a name the system would cut at a zero byte, a
// FIFO (reading it would block, storing would replace it by a file), a
// dangling link, a folder, and a file beyond the loaders' size cap.
TEST(ZArchiveXMLFile, RefusesWhatIsNoRegularFileOfASaneSize)
{
    TempFolder folder;
    const std::string kept = "<ZArchiveXML version=\"2.0\">\r\n<Value>1</Value>\r\n</ZArchiveXML>\r\n";
    WriteWholeFile(folder / "keep", kept);
    WriteWholeFile(folder / "large.xml", "<ZArchiveXML version=\"2.0\">" + std::string(2000, ' ') + "</ZArchiveXML>");
    ASSERT_EQ(::mkfifo((folder / "fifo.xml").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("gone.xml", (folder / "dangling.xml").c_str()), 0);
    ASSERT_TRUE(std::filesystem::create_directory(folder / "folder.xml"));
    const LoadedFileCap cap(1000, LoadedFileKind::kSettings);
    const struct {
        const char* name;
        std::string file;
        std::string codes;
    } cases[] = {
        {"ZeroByte", std::string("keep\0evil.xml", 13), "1903:1121"},
        {"Fifo", "fifo.xml", "1904:1121"},
        {"DanglingLink", "dangling.xml", "1904:1121"},
        {"Folder", "folder.xml", "1904:1121"},
        {"TooLarge", "large.xml", "1905:1121"},
    };
    const auto snapshot = [&folder] {
        std::string listing;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
            listing += entry.path().filename().string() + "=" + std::to_string(int(entry.symlink_status().type()));
            if (entry.symlink_status().type() == std::filesystem::file_type::regular) {
                listing += ':';  // appended apart: GCC 12's -Wrestrict false alarm
                listing += ReadWholeFile(entry.path().string());
            }
            listing += ";";
        }
        return listing;
    };
    const std::string before = snapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool readOnly : {true, false}) {
            ZArchiveXML archive(folder / c.file);
            EXPECT_EQ(archive.Open(readOnly), ZARCHIVEXML_OPEN);
            EXPECT_EQ(ErrorCodeList(), c.codes);
            (void)archive.WriteObject("Value", int32_t{9});
            EXPECT_EQ(archive.Close(), readOnly ? 0 : ZARCHIVEXML_CLOSE);
        }
        EXPECT_EQ(snapshot(), before);
    }
    ZArchiveXML fresh(folder / std::string("keep\0new.xml", 12));
    EXPECT_EQ(fresh.OpenNew(), ZARCHIVEXML_OPEN);
    EXPECT_EQ(ErrorCodeList(), "1903:1121");
    EXPECT_EQ(fresh.Close(), ZARCHIVEXML_CLOSE);
    EXPECT_EQ(snapshot(), before);
}

// A settings archive grows a tree of many times its bytes: a file of empty
// elements just above the settings files' cap is refused before it is parsed,
// whatever the cap of documents read as text, and the archive keeps its file.
TEST(ZArchiveXMLFile, RefusesASettingsFileAboveItsOwnCap)
{
    ASSERT_LT(GetMaxLoadedFileBytes(LoadedFileKind::kSettings), GetMaxLoadedFileBytes(LoadedFileKind::kDocument));
    TempFolder folder;
    const std::string path = folder / "large.xml";
    const std::string head = "<ZArchiveXML version=\"2.0\">";
    const std::string tail = "</ZArchiveXML>";
    std::string text = head;
    while (text.size() + tail.size() <= kDefaultMaxSettingsFileBytes) text += "<a/>";
    text += tail;
    WriteWholeFile(path, text);
    for (const bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only" : "writable");
        ZArchiveXML archive(path);
        EXPECT_EQ(archive.Open(readOnly), ZARCHIVEXML_OPEN);
        EXPECT_EQ(ErrorCodeList(), "1905:1121");
        EXPECT_EQ(archive.Close(), readOnly ? 0 : ZARCHIVEXML_CLOSE);
    }
    EXPECT_EQ(ReadWholeFile(path), text);
    // The same bytes as a document of text are under that kind's cap.
    std::string bytes;
    EXPECT_EQ(ReadRegularFile(path, bytes), 0);
}

// A document that grew past the settings cap is refused at the store: the
// next start would refuse the file and fall back to the defaults. The good
// file stays, plain or enciphered (whose hex text doubles the bytes).
TEST(ZArchiveXMLFile, RefusesToStoreADocumentAboveTheSettingsCap)
{
    TempFolder folder;
    for (const bool encipher : {false, true}) {
        SCOPED_TRACE(encipher ? "enciphered" : "plain");
        const std::string path = folder / (encipher ? "e.xml" : "p.xml");
        ASSERT_EQ(StoreValue(path, 7, encipher), 0);
        const std::string good = ReadWholeFile(path);
        const uint64_t cap = good.size() + 200;
        LoadedFileCap settingsCap(cap, LoadedFileKind::kSettings);
        ZArchiveXML archive(path, 0, encipher);
        ASSERT_EQ(archive.Open(false), 0);
        ASSERT_EQ(archive.WriteObject("Text", std::string(200, 'x')), 0);
        EXPECT_EQ(archive.Close(), ZARCHIVEXML_CLOSE);
        EXPECT_EQ(ErrorCodeList(), "1151:1120");
        EXPECT_NE(RootText().find("$maxBytes=\"" + std::to_string(cap) + "\""), std::string::npos);
        EXPECT_EQ(ReadWholeFile(path), good);

        // A file exactly at the cap is stored, and opens again.
        LoadedFileCap exact(good.size(), LoadedFileKind::kSettings);
        ZArchiveXML same(path, 0, encipher);
        ASSERT_EQ(same.Open(false), 0);
        ASSERT_EQ(same.WriteObject("Value", 8), 0);
        ASSERT_EQ(same.Close(), 0);
        EXPECT_EQ(ReadWholeFile(path).size(), good.size());
        ZArchiveXML again(path, 0, encipher);
        EXPECT_EQ(again.Open(true), 0);
    }
}

TEST(ZArchiveXMLFile, LeavesTheFileAloneWhenReadOnly)
{
    TempFolder folder;
    const std::string path = folder / "r.xml";
    ASSERT_EQ(StoreValue(path, 3, false), 0);
    const std::string before = ReadWholeFile(path);
    ZArchiveXML archive(path);
    ASSERT_EQ(archive.Open(true), 0);
    EXPECT_EQ(archive.WriteObject("Value", int32_t{4}), ZARCHIVEXML_WRITEOBJECT_READONLY_ARCHIVE);
    EXPECT_EQ(archive.Close(), 0);
    EXPECT_EQ(ReadWholeFile(path), before);

    // Close twice stores twice; the archive stays writable.
    ZArchiveXML writer(path);
    ASSERT_EQ(writer.Open(false), 0);
    ASSERT_EQ(writer.Close(), 0);
    ASSERT_EQ(writer.WriteObject("Value", int32_t{8}), 0);
    ASSERT_EQ(writer.Close(), 0);
    EXPECT_NE(ReadWholeFile(path).find("<Value>8</Value>"), std::string::npos);
}

TEST(ZArchiveXMLFile, ExchangesContentsAsText)
{
    ZArchiveXML archive("");
    ASSERT_EQ(archive.SetContents("", false), 0);
    ASSERT_EQ(archive.WriteObject("A", int32_t{1}), 0);
    EXPECT_EQ(archive.GetContents(), "<ZArchiveXML version=\"2.0\">\r\n<A>1</A>\r\n</ZArchiveXML>\r\n");
    EXPECT_EQ(archive.SetContents("<a><b></a>", false), ZARCHIVEXML_SETCONTENTS_MALFORMEDXML);

    TempFolder folder;
    const std::string path = folder / "kept.xml";
    ASSERT_EQ(StoreValue(path, 1, false), 0);
    const std::string before = ReadWholeFile(path);
    ZArchiveXML file(path);
    ASSERT_EQ(file.Open(false), 0);
    EXPECT_EQ(file.SetContents("<a><b></a>", false), ZARCHIVEXML_SETCONTENTS_MALFORMEDXML);
    EXPECT_EQ(file.Close(), ZARCHIVEXML_CLOSE);
    EXPECT_EQ(ReadWholeFile(path), before);

    // A document under another root reads like any other; unnamed values consumed before
    // a new document stay consumed.
    ZArchiveXML reader("");
    ASSERT_EQ(reader.SetContents("<Other><INT ref=\"2\">5</INT></Other>", true), 0);
    int32_t value = 0;
    ASSERT_EQ(reader.ReadObject("", &value), 0);
    EXPECT_EQ(value, 5);
    ASSERT_EQ(reader.SetContents("<Other><INT ref=\"1\">6</INT><INT ref=\"3\">7</INT></Other>", true), 0);
    ASSERT_EQ(reader.ReadObject("", &value), 0);
    EXPECT_EQ(value, 7);
}

TEST(ZArchiveXMLFile, RegistersATextForEveryErrorCode)
{
    const ZErrorMap& map = ZErrorMap::GetInstance();
    for (int code = ZARCHIVEXML_READOBJECT_ANYOBJECT; code <= ZARCHIVEXML_WRITEOBJECT_ZEROCHARACTER; ++code) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(map.IsRegistered(code));
    }
    EXPECT_EQ(map.GetErrorText(ZARCHIVEXML_READFIXEDARRAY_SIZEMISMATCH),
              "ZArchiveXML::ReadFixedArray(string settingName, T *value, int size) Error  \n\t Could not find object in "
              "archive \n \t (ZARCHIVEXML_READFIXEDARRAY_SIZEMISMATCH)");
    EXPECT_EQ(map.GetErrorText(ZARCHIVEXML_WRITESIMPLECONTAINER),
              "ZArchiveXML::WriteContainer() Error. (ZARCHIVEXML_WRITESIMPLECONTAINER)");
    EXPECT_EQ(map.GetErrorText(ZARCHIVEXML_XMLPARSER),
              "ZArchiveXML::Open() Error  \n\t The XML document in the file  ${filepath} is not well-formed. \n\t "
              "Offending text: ${xmlError} \n\t (ZARCHIVEXML_XMLPARSER)");
}

}  // namespace

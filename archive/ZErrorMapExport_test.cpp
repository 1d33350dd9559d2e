/*
 * Exports small error maps to a temporary folder and compares the result with a stored XML
 * document. Each test builds a map whose constructor fills it, sends it through WriteXml, and
 * reads the file back through a helper that removes the Blowfish layer, so the comparisons are
 * made on plain XML.
 */
#include "archive/ZErrorMapExport.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "archive/BlowfishCipher.h"
#include "archive/ZArchiveXML.h"
#include "archive/testsupport/ArchiveTestObjects.h"
#include "core/ZErrorMap.h"

namespace {

std::string Deciphered(const std::string& path)
{
    std::string text = ReadWholeFile(path);
    EXPECT_TRUE(BlowfishCipher(ZArchive::DefaultKey()).Decrypt(text, kBlowfishModeEcb)) << "not enciphered";
    return text;
}

// A map of its own with the codes 0, 1 and 2, the last with markup and a line break.
struct MapOfThreeCodes : ZErrorMap {
    MapOfThreeCodes()
    {
        // Added as 2, 0, 1, so the ascending order in the file has to come from the export and not
        // from the insertion.
        AddEntry(2, "a < b & c \n\t (X)", false);
        AddEntry(0, "No Error (Z740_SUCCESS)", true);
        AddEntry(1, "Not (yet) Implemented (Z740_NOT_IMPLEMENTED)", true);
    }
};

TEST(ZErrorMapExport, WritesEveryCodeAsKeyAndDataInCodeOrder)
{
    TempFolder folder;
    ASSERT_EQ(MapOfThreeCodes().WriteXml(folder / "VORNErrorCodes.lmx"), 0);
    EXPECT_EQ(Deciphered(folder / "VORNErrorCodes.lmx"), ReadWholeFile(VORN_TESTDATA_DIR "/ErrorCodes.xml"));
}

TEST(ZErrorMapExport, ReplacesAnEarlierExportInPlace)
{
    TempFolder folder;
    const std::string path = folder / "VORNErrorCodes.lmx";
    {
        ZArchiveXML earlier(path, 0, true);
        ASSERT_EQ(earlier.SetContents("<ZArchiveXML version=\"2.0\"><Before>1</Before><errorCodes><key0>9</key0>"
                                      "<data0>old</data0></errorCodes><After>2</After></ZArchiveXML>",
                                      false),
                  0);
        ASSERT_EQ(earlier.Close(), 0);
    }
    ASSERT_EQ(MapOfThreeCodes().WriteXml(path), 0);
    // Reuses the stored document's errorCodes element, cut off before the closing root tag. The
    // old key 9 has to vanish while the neighbours Before and After keep their places around the
    // new element.
    const std::string expected = ReadWholeFile(VORN_TESTDATA_DIR "/ErrorCodes.xml");
    const std::string body = expected.substr(expected.find("<errorCodes>"));
    EXPECT_EQ(Deciphered(path), "<ZArchiveXML version=\"2.0\">\r\n<Before>1</Before>\r\n" +
                                    body.substr(0, body.find("</ZArchiveXML>")) + "<After>2</After>\r\n</ZArchiveXML>\r\n");
}

TEST(ZErrorMapExport, ReportsAFileItCannotWrite)
{
    TempFolder folder;
    EXPECT_NE(MapOfThreeCodes().WriteXml(folder / "missing/VORNErrorCodes.lmx"), 0);
    // The failed export must not create the missing folder either.
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

}  // namespace

// Probe files: the enciphered document and its plain text, whole-file
// stores, the list reader's faults, bounds of the index look-ups and the
// typed iteration.

#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "archive/ZArchiveM.h"
#include "archive/ZArchiveXML.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/ScratchFolder.h"
#include "core/testsupport/TempFolder.h"
#include "settings/ZUnifiedProbeModelArchive.h"

namespace {

// The plain text of a probe file of one Aerotip tip, as the probe calibration
// program stores it: CR LF line ends, matrices as matrix text with six
// significant digits and a bare line feed between rows.
std::string AerotipProbeFile()
{
    return ReadWholeFile(std::string(VORN_TESTDATA_DIR) + "/AerotipProbe.xml");
}

// Every field but the number keeps its default, so tests that use several tips tell them apart by
// GetTipNumber alone.
ZUnifiedAerotipModel Tip(int number)
{
    ZUnifiedAerotipModel tip;
    tip.SetTipNumber(number);
    return tip;
}

// The stored form of this probe must equal AerotipProbe.xml byte for byte, so a value changed here
// has to be changed in that file too. Several tests below also use it as their sample of a valid
// probe.
ZUnifiedProbeModelArchive AerotipProbe()
{
    ZUnifiedProbeModelArchive probe;
    probe.SetVersion("1.0");
    probe.SetProbeName("Aerotip 12345");
    probe.SetProbeSerialNumber("12345");
    ZUnifiedAerotipModel tip = Tip(3);
    tip.SetTipRadius(1.5);
    tip.GetCalibrationRecord().SetAgent("Calibrator 2.1");
    tip.GetCalibrationRecord().SetDate("2026-12-01");
    tip.GetCalibrationRecord().SetTime("10:20:30");
    VectorArray leds(2, 1.0);
    // The first index is the coordinate and the second the marker. This value has more digits than
    // matrix text keeps, so it is stored as 123.457 and the golden comparison covers the rounding
    // as well.
    leds(0, 0) = 123.4567891;
    leds(2, 0) = -5.5;
    leds(0, 1) = 1.0;
    leds(1, 1) = 2.0;
    leds(2, 1) = 3.0;
    tip.SetMarkers(leds);
    // AddProbeModel takes a copy, so the tip must be complete before this call; a later change to
    // it would not reach the probe.
    probe.AddProbeModel(tip);
    return probe;
}

// The deciphered document of a probe file.
std::string PlainText(const std::string& path)
{
    ZArchiveXML archive(path, 0, true);
    // EXPECT, not ASSERT, because an ASSERT macro returns without a value and so does not compile
    // in a function that returns a string. After a failed open the test is marked as failed but
    // runs on.
    EXPECT_EQ(archive.Open(true), 0);
    return archive.GetContents();
}

// Stores a hand-made document enciphered, as a probe file.
void WriteEnciphered(const std::string& path, const std::string& text)
{
    ZArchiveXML archive(path, 0, true);
    // A failing ASSERT leaves only this helper, not the test that called it. The test is marked as
    // failed and goes on with whatever file is at the path.
    ASSERT_EQ(archive.OpenNew(), 0);
    ASSERT_EQ(archive.SetContents(text, false), 0);
    ASSERT_EQ(archive.Close(), 0);
}

TEST(ZUnifiedProbeModelArchive, StoresTheGoldenDocumentEnciphered)
{
    TempFolder folder;
    const std::string path = folder / "12345.probe";
    ZUnifiedProbeModelArchive probe = AerotipProbe();
    ASSERT_EQ(probe.WriteToFile(path), 0);

    const std::string stored = ReadWholeFile(path);
    ASSERT_FALSE(stored.empty());
    // The search gives npos only when every character is an upper-case hex digit, so markup,
    // spaces and line breaks are ruled out. An empty string would give npos as well, hence the
    // check for emptiness before it.
    EXPECT_EQ(stored.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(PlainText(path), AerotipProbeFile());

    ZUnifiedProbeModelArchive read;
    ASSERT_EQ(read.ReadFromFile(path), 0);
    EXPECT_EQ(read.GetVersion(), "1.0");
    EXPECT_EQ(read.GetProbeName(), "Aerotip 12345");
    EXPECT_EQ(read.GetProbeSerialNumber(), "12345");
    ASSERT_EQ(read.GetNumberOfProbeModels(), 1);
    // The cast gives null if the list reader built a model of another kind, and the assertion
    // after it then ends the test before the pointer is used.
    const auto* tip = dynamic_cast<ZUnifiedAerotipModel*>(read.GetProbeModel(0));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->GetTipNumber(), 3);
    EXPECT_EQ(tip->GetTipRadius(), 1.5);
    EXPECT_EQ(tip->GetCalibrationRecord().GetTime(), "10:20:30");
    // 123.4567891 comes back as 123.457, since the file holds six significant digits; a comparison
    // with the value first set would fail.
    EXPECT_DOUBLE_EQ(tip->GetMarkers()(0, 0), 123.457);
}

// Reads the golden text without WriteToFile having produced it. A mistake made in the same way by
// writer and reader would cancel out in a round trip, but shows up here.
TEST(ZUnifiedProbeModelArchive, ReadsTheHandWrittenDocument)
{
    TempFolder folder;
    const std::string path = folder / "12345.probe";
    WriteEnciphered(path, AerotipProbeFile());
    ZUnifiedProbeModelArchive read;
    ASSERT_EQ(read.ReadFromFile(path), 0);
    ASSERT_EQ(read.GetNumberOfProbeModels(), 1);
    EXPECT_EQ(read.GetProbeModel(0)->GetMarkers()(2, 0), -5.5);
}

TEST(ZUnifiedProbeModelArchive, KeepsModelKindsAndOrder)
{
    TempFolder folder;
    ZUnifiedProbeModelArchive probe;
    probe.AddProbeModel(Tip(1));
    ZUnifiedVeliqProbeModel veliq;
    veliq.SetAlgorithm(2);
    probe.AddProbeModel(veliq);
    ASSERT_EQ(probe.WriteToFile(folder / "p.probe"), 0);
    const std::string plain = PlainText(folder / "p.probe");
    // The element name carries the position in the list and the attributes carry the kind, so both
    // order and kind can be checked in the plain text before the reader is involved.
    EXPECT_NE(plain.find("<value0 type=\"ZUnifiedAerotipModel\" classID=\"12502\">"), std::string::npos);
    EXPECT_NE(plain.find("<value1 type=\"ZUnifiedVeliqProbeModel\" classID=\"12503\">"), std::string::npos);
    ZUnifiedProbeModelArchive read;
    ASSERT_EQ(read.ReadFromFile(folder / "p.probe"), 0);
    ASSERT_EQ(read.GetNumberOfProbeModels(), 2);
    EXPECT_EQ(read.GetProbeModel(0)->GetClassID(), 12502);
    EXPECT_EQ(dynamic_cast<ZUnifiedVeliqProbeModel*>(read.GetProbeModel(1))->GetAlgorithm(), 2);
}

TEST(ZUnifiedProbeModelArchive, EmptyArchiveHasAnEmptyModelList)
{
    TempFolder folder;
    ZUnifiedProbeModelArchive probe;
    ASSERT_EQ(probe.WriteToFile(folder / "e.probe"), 0);
    EXPECT_NE(PlainText(folder / "e.probe").find("<ProbeModels/>"), std::string::npos);
    ZUnifiedProbeModelArchive read;
    // The list holds one model before the read, so a count of 0 afterwards proves that reading
    // replaces the old list instead of adding to it.
    read.AddProbeModel(Tip(1));
    ASSERT_EQ(read.ReadFromFile(folder / "e.probe"), 0);
    EXPECT_EQ(read.GetNumberOfProbeModels(), 0);
}

// A store writes the whole document anew. Updating the old document in place
// would keep every element this version does not write (left by another
// program or an earlier release).
TEST(ZUnifiedProbeModelArchive, StoreReplacesTheWholeDocument)
{
    TempFolder folder;
    const std::string path = folder / "12345.probe";
    std::string stray = AerotipProbeFile();
    ASSERT_FALSE(stray.empty());
    // One stray element goes inside the probe object and one behind it, just before the end of the
    // root, so leftovers at both levels are covered. If the golden text lacked one of these tags,
    // find would give npos and insert would throw.
    stray.insert(stray.find("<ProbeModels>"), "<Obsolete>old</Obsolete>\r\n");
    stray.insert(stray.find("</ZArchiveXML>"), "<Leftover>x</Leftover>\r\n");
    WriteEnciphered(path, stray);
    ZUnifiedProbeModelArchive probe = AerotipProbe();
    ASSERT_EQ(probe.WriteToFile(path), 0);
    EXPECT_EQ(PlainText(path), AerotipProbeFile());
}

// A store to an existing path opens the old file first, and must fail if that does not work. Each
// case puts other bytes at the path, tries the store, then checks the error codes and that the
// bytes are unchanged.
TEST(ZUnifiedProbeModelArchive, StoreNeverReplacesAFileItCannotRead)
{
    TempFolder folder;
    const std::string path = folder / "12345.probe";
    ZUnifiedProbeModelArchive probe = AerotipProbe();
    ASSERT_EQ(probe.WriteToFile(path), 0);
    const std::string enciphered = ReadWholeFile(path);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Changed in place, not through replace(): GCC 12's -Wrestrict false alarm.
    std::string oneDigitChanged = enciphered;
    // A '0' becomes '1' and any other digit becomes '0', so the text surely differs yet still
    // consists of hex digits. The refusal therefore cannot come from a character outside the
    // alphabet.
    oneDigitChanged[10] = enciphered[10] == '0' ? '1' : '0';
    // The last case shows that a file of length zero is not treated like a missing one: the store
    // that created this path succeeded, while a store over an empty file must fail.
    const Case cases[] = {
        {"plain words", "not a probe file"},
        {"plain document, not enciphered", AerotipProbeFile()},
        {"enciphered, cut in half", enciphered.substr(0, enciphered.size() / 2)},
        {"enciphered, one digit changed", oneDigitChanged},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteWholeFile(path, c.bytes);
        EXPECT_EQ(probe.WriteToFile(path), ZUNIFIEDPROBEMODELARCHIVE_WRITETOFILE);
        const ZErrorHandler& errors = *GetThreadErrorHandler();
        // Errors pile up from the cause outwards, so the last entry is the code of WriteToFile
        // itself and the failed open is found somewhere below it.
        EXPECT_EQ(errors.GetErrorCodeAt(errors.GetErrorCount() - 1), ZUNIFIEDPROBEMODELARCHIVE_WRITETOFILE);
        EXPECT_TRUE(errors.ContainsErrorCode(ZARCHIVEXML_OPEN));
        EXPECT_EQ(ReadWholeFile(path), c.bytes);
    }
}

TEST(ZUnifiedProbeModelArchive, RemovedModelDoesNotLingerInTheFile)
{
    TempFolder folder;
    const std::string path = folder / "p.probe";
    ZUnifiedProbeModelArchive probe;
    probe.AddProbeModel(Tip(1));
    probe.AddProbeModel(Tip(2));
    ASSERT_EQ(probe.WriteToFile(path), 0);

    ZUnifiedProbeModelArchive update;
    ASSERT_EQ(update.ReadFromFile(path), 0);
    update.RemoveProbeModel(1);
    ASSERT_EQ(update.WriteToFile(path), 0);

    // The remaining model is at index 0 and is stored as value0, so the name value1 must not occur
    // anywhere in the text.
    EXPECT_EQ(PlainText(path).find("value1"), std::string::npos);
    ZUnifiedProbeModelArchive read;
    ASSERT_EQ(read.ReadFromFile(path), 0);
    EXPECT_EQ(read.GetNumberOfProbeModels(), 1);
}

TEST(ZUnifiedProbeModelArchive, FailedStoreLeavesTheOldFile)
{
    TempFolder folder;
    const std::string path = folder / "p.probe";
    ZUnifiedProbeModelArchive small;
    ASSERT_EQ(small.WriteToFile(path), 0);
    // These bytes are the reference: they come from an archive without models, so the file is much
    // shorter than the one attempted next.
    const std::string old = ReadWholeFile(path);

    ZUnifiedProbeModelArchive large;
    for (int i = 0; i < 20; ++i) large.AddProbeModel(Tip(i));
    int status = 0;
    {
        // Twenty models need far more than the 100 spare bytes, so the store breaks off part way.
        // The inner block confines the limit to this one store, which is why status is declared
        // outside it.
        FileSizeLimit limit(old.size() + 100);
        status = large.WriteToFile(path);
    }
    EXPECT_EQ(status, ZUNIFIEDPROBEMODELARCHIVE_WRITETOFILE);
    // Equality holds only if the old file is left alone until the new content is complete;
    // truncating it first would lose it here.
    EXPECT_EQ(ReadWholeFile(path), old);
}

TEST(ZUnifiedProbeModelArchive, ReadsEntriesUpToTheFirstGap)
{
    TempFolder folder;
    const std::string entry = "<CalibrationRecord type=\"ZCalibrationRecord\" classID=\"12500\">"
                              "<Agent/><Date/><Time/></CalibrationRecord><Markers>[]</Markers>"
                              "<TipNumber>1</TipNumber><TipRadius>1</TipRadius>";
    // The entries are value0, value1 and value3. The reader counts up from 0, finds no value2 and
    // stops, so it returns two models and value3 is ignored without an error. The text has no line
    // breaks, so the read does not depend on them.
    const std::string document =
        "<ZArchiveXML version=\"2.0\"><ProbeArchive type=\"ZUnifiedProbeModelArchive\" classID=\"12506\">"
        "<Version>7.3</Version><ProbeName>p</ProbeName><ProbeSerialNumber>s</ProbeSerialNumber><ProbeModels>"
        "<value0 type=\"ZUnifiedAerotipModel\" classID=\"12502\">" + entry + "</value0>"
        "<value1 type=\"ZUnifiedAerotipModel\" classID=\"12502\">" + entry + "</value1>"
        "<value3 type=\"ZUnifiedAerotipModel\" classID=\"12502\">" + entry + "</value3>"
        "</ProbeModels></ProbeArchive></ZArchiveXML>";
    WriteEnciphered(folder / "p.probe", document);
    ZUnifiedProbeModelArchive read;
    ASSERT_EQ(read.ReadFromFile(folder / "p.probe"), 0);
    EXPECT_EQ(read.GetNumberOfProbeModels(), 2);
    // The version is handed back as stored; an unfamiliar one such as 7.3 does not make the read
    // fail.
    EXPECT_EQ(read.GetVersion(), "7.3");
}

TEST(ZUnifiedProbeModelArchive, ReportsFilesItCannotUse)
{
    TempFolder folder;
    ZUnifiedProbeModelArchive probe = AerotipProbe();
    ASSERT_EQ(probe.WriteToFile(folder / "good.probe"), 0);
    const std::string good = PlainText(folder / "good.probe");
    // Each call edits a fresh copy of the good document and changes the first match only. If the
    // searched text is absent, replace throws, so a case cannot silently test an unchanged
    // document.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    struct Case {
        const char* name;
        std::string document;   // empty: no file
        bool enciphered;
    };
    const Case cases[] = {
        {"missing file", "", true},
        {"plain text", good, false},
        {"archive of another class", replaced("classID=\"12506\"", "classID=\"901\""), true},
        {"model of an unknown class", replaced("classID=\"12502\"", "classID=\"14999\""), true},
        {"model class that is no model", replaced("classID=\"12502\"", "classID=\"901\""), true},
        {"without ProbeName", replaced("<ProbeName>Aerotip 12345</ProbeName>\r\n", ""), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / "bad.probe";
        // All cases share one path, so the file of the previous case has to go first. In the first
        // case there is nothing to remove, and that result is ignored.
        std::remove(path.c_str());
        if (!c.document.empty() && c.enciphered) WriteEnciphered(path, c.document);
        if (!c.document.empty() && !c.enciphered) WriteWholeFile(path, c.document);
        ZUnifiedProbeModelArchive read;
        read.AddProbeModel(Tip(1));
        // Whatever the cause, the caller gets the same code, which is also the last one in the
        // error list.
        EXPECT_EQ(read.ReadFromFile(path), ZUNIFIEDPROBEMODELARCHIVE_READFROMFILE);
        EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeAt(GetThreadErrorHandler()->GetErrorCount() - 1),
                  ZUNIFIEDPROBEMODELARCHIVE_READFROMFILE);
    }
    ZUnifiedProbeModelArchive read;
    read.AddProbeModel(Tip(1));
    EXPECT_EQ(read.ReadFromFile(""), ZUNIFIEDPROBEMODELARCHIVE_READFROMFILE_NOFILESPECIFIED);
    // An empty path is refused with a code of its own before the list is touched, so the model
    // added above is still there.
    EXPECT_EQ(read.GetNumberOfProbeModels(), 1);
    EXPECT_EQ(read.WriteToFile(""), ZUNIFIEDPROBEMODELARCHIVE_WRITETOFILE_NOFILESPECIFIED);
    // This archive is never opened, so the expected codes can only come if its type is judged
    // before it is used.
    ZArchiveM matrixText;
    EXPECT_EQ(read.ReadObject(matrixText), ZUNIFIEDPROBEMODELARCHIVE_READOBJECT_INVALID_ARCHIVE_TYPE);
    EXPECT_EQ(read.WriteObject(matrixText), ZUNIFIEDPROBEMODELARCHIVE_WRITEOBJECT_INVALID_ARCHIVE_TYPE);
}

TEST(ZUnifiedProbeModelArchive, IndexLookUpsStayInsideTheList)
{
    ZUnifiedProbeModelArchive probe;
    probe.AddProbeModel(Tip(1));
    probe.AddProbeModel(Tip(2));
    EXPECT_EQ(probe.GetProbeModel(2), nullptr);
    EXPECT_EQ(probe.GetProbeModel(-1), nullptr);
    // INT_MIN is also the position of an iterator that has moved back past its first model, so the
    // look-up has to accept it and answer null.
    EXPECT_EQ(probe.GetProbeModel(INT_MIN), nullptr);
    probe.RemoveProbeModel(2);
    probe.RemoveProbeModel(-1);
    EXPECT_EQ(probe.GetNumberOfProbeModels(), 2);
    // The models behind a removed one move down: tip 2 was at index 1 and is at index 0
    // afterwards.
    probe.RemoveProbeModel(0);
    ASSERT_EQ(probe.GetNumberOfProbeModels(), 1);
    EXPECT_EQ(dynamic_cast<ZUnifiedAerotipModel*>(probe.GetProbeModel(0))->GetTipNumber(), 2);
}

TEST(ZUnifiedProbeModelArchive, HoldsCopiesOfWhatItIsGiven)
{
    ZUnifiedAerotipModel tip = Tip(1);
    ZUnifiedProbeModelArchive probe;
    probe.AddProbeModel(tip);
    tip.SetTipNumber(9);
    ZUnifiedProbeModelArchive copy(probe);
    dynamic_cast<ZUnifiedAerotipModel*>(probe.GetProbeModel(0))->SetTipNumber(5);
    // The 1 proves two copies at once: 9 would mean that the archive refers to the caller's tip, 5
    // that the copied archive shares its models with the first.
    EXPECT_EQ(dynamic_cast<ZUnifiedAerotipModel*>(copy.GetProbeModel(0))->GetTipNumber(), 1);
    EXPECT_NE(copy.GetProbeModel(0), probe.GetProbeModel(0));
}

TEST(ZUnifiedProbeModelArchive, IteratorVisitsTheModelsOfOneKind)
{
    ZUnifiedProbeModelArchive probe;
    probe.AddProbeModel(Tip(1));
    probe.AddProbeModel(ZUnifiedVeliqProbeModel());
    probe.AddProbeModel(Tip(2));
    using Tips = ZUnifiedProbeModelArchiveIterator<ZUnifiedAerotipModel>;
    Tips tips(probe);
    std::vector<int> visited;
    // The tips are at 0 and 2 with a scanner model between them, so the loop starts at 0, Next
    // skips 1 and goes to 2, and the following Next reaches kEnd.
    for (tips.m_position = probe.FindFirstModel<ZUnifiedAerotipModel>(); tips.m_position != Tips::kEnd; tips.Next()) {
        visited.push_back(tips.Current()->GetTipNumber());
    }
    EXPECT_EQ(visited, (std::vector<int>{1, 2}));
    // Both ends are resting places. Next at the end stays there, and Previous from the end finds
    // the last tip at 2, then 0, then INT_MIN. From INT_MIN, Next starts over at 0.
    tips.Next();
    EXPECT_EQ(tips.m_position, Tips::kEnd);
    tips.Previous();
    EXPECT_EQ(tips.m_position, 2);
    tips.Previous();
    EXPECT_EQ(tips.m_position, 0);
    tips.Previous();
    EXPECT_EQ(tips.m_position, INT_MIN);
    EXPECT_EQ(tips.Current(), nullptr);
    tips.Next();
    EXPECT_EQ(tips.m_position, 0);

    // When no model of the kind exists the search gives INT_MAX, and an iterator placed there
    // answers null instead of reaching into the list.
    EXPECT_EQ(probe.FindFirstModel<ZUnifiedEzqModel>(), INT_MAX);
    ZUnifiedProbeModelArchiveIterator<ZUnifiedEzqModel> bars(probe);
    bars.m_position = probe.FindFirstModel<ZUnifiedEzqModel>();
    EXPECT_EQ(bars.Current(), nullptr);
    // A position on a model of another kind gives null.
    ZUnifiedProbeModelArchiveIterator<ZUnifiedVeliqProbeModel> scanners(probe);
    scanners.m_position = 0;
    EXPECT_EQ(scanners.Current(), nullptr);
}

}  // namespace

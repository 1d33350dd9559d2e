/*
 * Exercises the probe library's text format, largely through a table of stored texts that drives
 * three of the tests: objects are written and compared byte for byte, read back through their
 * family's prototype, and read from shortened copies. The other tests feed the readers comments,
 * wrong keywords, oversized or self-naming input and files, and check what the reference holds
 * afterwards and which errors were raised. Tests that read under a LibraryCapture take the
 * reported words from its Report, while RootCode and ErrorCodeSequence give the error codes.
 */
#include "probe_calibration/TObject.h"

#include <clocale>
#include <locale>
#include <sstream>

#include <gtest/gtest.h>

#include "core/testsupport/TempFolder.h"
#include "core/testsupport/ThreadErrors.h"
#include "probe_calibration/ProbeCalibrationErrors.h"
#include "probe_calibration/TInputDevice.h"
#include "probe_calibration/TN3DDevice.h"
#include "probe_calibration/TTrigger.h"
#include "probe_calibration/testsupport/LibraryCapture.h"

namespace {

std::string Written(const TObject& object)
{
    std::ostringstream text;
    object.Write(text);
    return text.str();
}

// The texts each class writes, as its users have always stored them.
struct GoldenCase {
    const char* name;
    // A plain function pointer: the lambdas in the table convert to it because they capture
    // nothing. Each call makes a new object, so one test cannot pass changed state on to the next.
    std::unique_ptr<TObject> (*make)();
    const char* text;
};

// The escape \xE0 ends before H because H is no hexadecimal digit; a key letter from A to F in
// that place would be swallowed by the escape. The RepeatingTrigger entry passes a base that dies
// when the lambda returns, which works because the constructor clones it.
const GoldenCase kGoldenTexts[] = {
    {"PlainTrigger", [] { return std::unique_ptr<TObject>(new TTrigger(1, "")); }, "NONE"},
    {"ConstantTrigger", [] { return std::unique_ptr<TObject>(new TConstantTrigger(1)); }, "CONSTANTTRIGGER(ActiveHigh=1)\n"},
    {"PeriodicTrigger", [] { return std::unique_ptr<TObject>(new TPeriodicTrigger(2.5, 1)); },
     "PERIODICTRIGGER(\nPeriod=2.5\nActiveHigh=1)\n"},
    {"KeyTrigger", [] { return std::unique_ptr<TObject>(new TKeyTrigger("ab\xE0H", 0)); },
     "KEYTRIGGER(\nKeys=\"ab\xE0H\"\nActiveHigh=0)\n"},
    {"RepeatingTrigger",
     [] {
         const TConstantTrigger base(1);
         return std::unique_ptr<TObject>(new TRepeatingTrigger(3, &base));
     },
     "REPEATINGTRIGGER(\nRepeat=3\nBasetrigger=CONSTANTTRIGGER(ActiveHigh=1)\n)\n"},
    {"PlainDevice", [] { return std::unique_ptr<TObject>(new TInputDevice(3)); }, "NONE"},
    {"FileDevice", [] { return std::unique_ptr<TObject>(new TFileInputDevice("data.txt", 3)); },
     "FILEINPUTDEVICE(\nDataFilename =\"data.txt\")\n"},
    {"RandomDevice", [] { return std::unique_ptr<TObject>(new TRandomInputDevice(6)); }, "RANDOMINPUTDEVICE\nNumChan =6\n"},
    {"ClockDevice", [] { return std::unique_ptr<TObject>(new TPCClockInputDevice()); }, "PCCLOCKINPUTDEVICE"},
    {"MarkerDevice", [] { return std::unique_ptr<TObject>(new TN3DDevice(9)); }, "N3DDEVICE"},
};

TEST(TObject, WritesTheGoldenTexts)
{
    for (const GoldenCase& c : kGoldenTexts) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Written(*c.make()), c.text);
    }
}

// Read back as any member of its family, each text gives an object of the same
// class that writes the same text.
TEST(TObject, GoldenTextsReadBackIntoTheirClass)
{
    LibraryCapture capture;
    for (const GoldenCase& c : kGoldenTexts) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<TObject> original = c.make();
        std::istringstream text(c.text);
        std::unique_ptr<TObject> read;
        // GetFamilyPrototype is null for a plain TObject, and the table makes none, so the result
        // can be dereferenced. Although the static type is TObject here, the family is found
        // through the virtual class record of the prototype.
        const TObject& family = *original->GetFamilyPrototype();
        ASSERT_EQ(ReadObject(text, family, read, 1), 1) << capture.Report();
        EXPECT_TRUE(read->IsSameClass(*original));
        EXPECT_EQ(Written(*read), c.text);
    }
}

TEST(TObject, ReadsAnyMemberOfTheFamily)
{
    LibraryCapture capture;
    // The layout differs on purpose from the written one: blanks stand before and after the
    // bracket and before the number. ActiveHigh is 0 because the prototype holds 1, so a member
    // that was skipped would show.
    std::istringstream text("CONSTANTTRIGGER ( ActiveHigh= 0 )");
    std::unique_ptr<TTrigger> trigger;
    ASSERT_EQ(ReadObject(text, TTrigger::Prototype(), trigger, 1), 1);
    EXPECT_TRUE(trigger->IsSameClass(TConstantTrigger::Prototype()));
    EXPECT_EQ(trigger->GetActiveHigh(), 0);
}

TEST(TObject, SkipsCommentsBetweenTokens)
{
    LibraryCapture capture;
    std::istringstream text("// a probe's trigger\n PERIODICTRIGGER /* every */ ( Period= // two\n 2 ActiveHigh=/*x*/5 )");
    std::unique_ptr<TTrigger> trigger;
    ASSERT_EQ(ReadObject(text, TTrigger::Prototype(), trigger, 1), 1) << capture.Report();
    const auto& periodic = static_cast<const TPeriodicTrigger&>(*trigger);
    EXPECT_EQ(periodic.GetPeriod(), 2.0);
    // The text says 5. ReadActiveHigh stores any nonzero number as 1, since the level is later
    // compared with a signal of 0 or 1.
    EXPECT_EQ(periodic.GetActiveHigh(), 1);
}

struct RefusalCase {
    const char* name;
    const char* text;
    int anyOfFamily;
    const char* report;
};

TEST(TObject, ReportsTheKeywordItExpected)
{
    const RefusalCase kCases[] = {
        {"OtherFamily", "PROBE(", 1, "NONE or classid of descendent expected\n"},
        {"OtherClass", "CONSTANTTRIGGER(ActiveHigh=1)", 0, "TRIGGER expected"},
        {"LongIdentifier", "ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJX", 1,
         "Identifier exceeds 79 characters\n"},
    };
    for (const RefusalCase& c : kCases) {
        SCOPED_TRACE(c.name);
        LibraryCapture capture;
        std::istringstream text(c.text);
        std::unique_ptr<TTrigger> trigger;
        // Without anyOfFamily the keyword must be the prototype's own, so the OtherClass case
        // needs a prototype whose keyword is TRIGGER; that is TIndirectedTrigger. Both branches
        // are seen as TTrigger, which lets ReadObject deduce the same type from the prototype and
        // the reference.
        const TTrigger& prototype = c.anyOfFamily ? TTrigger::Prototype() : TIndirectedTrigger::Prototype();
        EXPECT_EQ(ReadObject(text, prototype, trigger, c.anyOfFamily), 0);
        EXPECT_TRUE(text.fail());
        EXPECT_EQ(capture.Report(), c.report);
        EXPECT_EQ(RootCode(), PROBELIB_READOBJECT);
    }
}

// A failed read leaves a placeholder of the expected class in an empty
// reference, never a plain TObject its owner would use as a trigger.
TEST(TObject, FailedReadLeavesAPlaceholderOfTheExpectedClass)
{
    LibraryCapture capture;
    std::istringstream text("UNKNOWN");
    std::unique_ptr<TTrigger> trigger;
    EXPECT_EQ(ReadObject(text, TTrigger::Prototype(), trigger, 1), 0);
    ASSERT_NE(trigger, nullptr);
    EXPECT_TRUE(trigger->IsSameClass(TTrigger::Prototype()));
    // The placeholder is a copy of the TTrigger prototype with an active level of 1, and the
    // signal of a plain trigger is 0, so an owner that polls it after a failed read is not
    // triggered.
    EXPECT_EQ(trigger->IsOn(), 0);
}

// A text that breaks off in the members keeps the object the reference held.
TEST(TObject, EveryTruncatedTextKeepsTheOldObject)
{
    for (const GoldenCase& c : kGoldenTexts) {
        const std::string full = c.text;
        // The longest cut lacks the last two characters. Taking off just the final newline would
        // leave a complete object, which reads successfully: in "CONSTANTTRIGGER(ActiveHigh=1)\n"
        // the bracket has to go as well.
        for (size_t length = 0; length + 1 < full.size(); ++length) {
            const std::string cut = full.substr(0, length);
            // Cuts that end within or right after the keyword are left out, as this test is about
            // members. The texts that consist of a keyword alone, such as "PCCLOCKINPUTDEVICE",
            // therefore add no cuts.
            if (cut.find('(') == std::string::npos && cut.find('\n') == std::string::npos) continue;
            SCOPED_TRACE(std::string(c.name) + " cut to \"" + cut + "\"");
            LibraryCapture capture;
            std::istringstream text(cut);
            const std::unique_ptr<TObject> made = c.make();
            // The held object may be of another family than the one being read, because the
            // reference is to a TObject. Comparing addresses shows that the very same object
            // stayed, not an equal copy.
            std::unique_ptr<TObject> held = std::make_unique<TTrigger>(0, "held");
            const TObject* before = held.get();
            EXPECT_EQ(ReadObject(text, *made->GetFamilyPrototype(), held, 1), 0);
            EXPECT_EQ(held.get(), before);
            EXPECT_NE(RootCode(), 0);
        }
    }
}

TEST(TObject, RefusesHostileTexts)
{
    // 10000 levels against a limit of kMaxObjectNesting, 32. The text never closes a bracket, so
    // the expected code also shows that the depth was refused before the end of the input was
    // reached.
    const std::string deep = [] {
        std::string text;
        for (int i = 0; i < 10000; ++i) text += "REPEATINGTRIGGER(Repeat=1 Basetrigger=";
        return text;
    }();
    // The expected code is the specific cause where there is one, otherwise the general
    // PROBELIB_READOBJECT. 2000000000 still fits a 32-bit int, so it is read as a number and
    // refused as a channel count; 99999999999999999999 does not fit and already fails as a number.
    // The unclosed comment swallows the rest of its text, closing bracket included.
    const struct {
        const char* name;
        std::string text;
        int code;
    } kCases[] = {
        {"NestedTooDeep", deep, PROBELIB_READOBJECT_TOODEEP},
        {"HugeChannelCount", "RANDOMINPUTDEVICE NumChan = 2000000000", PROBELIB_TOOMANYCHANNELS},
        {"NegativeChannelCount", "RANDOMINPUTDEVICE NumChan = -3", PROBELIB_TOOMANYCHANNELS},
        {"OverlongNumber", "RANDOMINPUTDEVICE NumChan = 99999999999999999999", PROBELIB_READOBJECT},
        {"OverlongString", "FILEINPUTDEVICE(DataFilename=\"" + std::string(100, 'x') + "\")", PROBELIB_READOBJECT},
        {"UnclosedString", "KEYTRIGGER(Keys=\"abc", PROBELIB_READOBJECT},
        {"UnclosedComment", "CONSTANTTRIGGER(/* ActiveHigh=1)", PROBELIB_READOBJECT},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        LibraryCapture capture;
        std::istringstream text(c.text);
        std::unique_ptr<TObject> read;
        // RANDOMINPUTDEVICE and REPEATINGTRIGGER share their first letter, so the second one
        // decides the family; the next statement adds FILEINPUTDEVICE to the devices. The casts
        // give both branches the common type TObject, without which two unrelated classes could
        // not meet in one conditional.
        const TObject& family = c.text[0] == 'R' && c.text[1] == 'A' ? static_cast<const TObject&>(TInputDevice::Prototype())
                                                                     : TTrigger::Prototype();
        const TObject& prototype = c.text[0] == 'F' ? static_cast<const TObject&>(TInputDevice::Prototype()) : family;
        EXPECT_EQ(ReadObject(text, prototype, read, 1), 0);
        EXPECT_EQ(RootCode(), c.code);
    }
}

TEST(TObject, CountsTheDescendantsOfEachClass)
{
    EXPECT_EQ(TInputDevice::Prototype().GetDescendantCount(), 5);
    EXPECT_EQ(TTrigger::Prototype().GetDescendantCount(), 5);
    EXPECT_EQ(TConstantTrigger::Prototype().GetDescendantCount(), 0);
    // Indexes run from 0 to 4 for five descendants, so 5 is the first one past the end.
    EXPECT_EQ(TInputDevice::Prototype().GetDescendant(5), nullptr);
    const TObject* first = TInputDevice::Prototype().GetDescendant(0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsDerivedFrom(TInputDevice::Prototype()));
    EXPECT_FALSE(TTrigger::Prototype().IsDerivedFrom(TTrigger::Prototype()));
    EXPECT_TRUE(TTrigger::Prototype().IsKindOf(TTrigger::Prototype()));
}

TEST(TObject, StoresAndReadsAFile)
{
    TempFolder folder;
    LibraryCapture capture;
    const TPeriodicTrigger trigger(0.25, 0);
    ASSERT_EQ(trigger.WriteToFile(folder / "trigger.txt", 0), 1);
    EXPECT_EQ(ReadWholeFile(folder / "trigger.txt"), "PERIODICTRIGGER(\nPeriod=0.25\nActiveHigh=0)\n");

    std::string name = folder / "trigger.txt";
    std::unique_ptr<TTrigger> read;
    ASSERT_EQ(ReadObjectFromFile(name, TTrigger::Prototype(), read, 1, std::string(), nullptr), 1);
    // 0.25 has an exact binary form and a short decimal one, so the value survives the text
    // unchanged and can be compared for equality.
    EXPECT_EQ(static_cast<const TPeriodicTrigger&>(*read).GetPeriod(), 0.25);
}

TEST(TObject, FailedFileReadReportsAgainstTheOuterStream)
{
    TempFolder folder;
    LibraryCapture capture;
    WriteWholeFile(folder / "bad.txt", "CONSTANTTRIGGER(\nActiveHigh=x)\n");
    std::string name = folder / "bad.txt";
    std::istringstream outer("rest");
    std::unique_ptr<TTrigger> read;
    EXPECT_EQ(ReadObjectFromFile(name, TTrigger::Prototype(), read, 1, std::string(), &outer), 0);
    EXPECT_TRUE(outer.fail());
    // "ActiveHigh=" fills columns 1 to 11 of the second line, so the refused x stands in column 12
    // and the caret follows eleven blanks. "While reading" appears because an outer stream was
    // given and was still good.
    EXPECT_EQ(capture.Report(), " in " + name + " at Ln 2,Col 12\nActiveHigh=x)\n           ^\nWhile reading \n");
    // The object's own failure is raised first, the failure of the file around it second.
    EXPECT_EQ(ErrorCodeSequence(), (std::vector<int>{PROBELIB_READOBJECT, PROBELIB_READOBJECTFROMFILE}));
}

// A file that names itself would be read for ever.
TEST(TObject, RefusesAFileThatNamesItself)
{
    TempFolder folder;
    LibraryCapture capture;
    const std::string path = folder / "self.txt";
    // TRIGGER reads its target from the file it names, so each level opens the same file again.
    // Files count towards the nesting depth like members do, and that ends the chain.
    WriteWholeFile(path, "TRIGGER(\"" + path + "\")\n");
    std::string name = path;
    std::unique_ptr<TTrigger> read;
    EXPECT_EQ(ReadObjectFromFile(name, TTrigger::Prototype(), read, 1, std::string(), nullptr), 0);
    EXPECT_EQ(RootCode(), PROBELIB_READOBJECT_TOODEEP);
}

TEST(TObject, WritesNumbersWithoutTheLocale)
{
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string oldLocale = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.utf8") == nullptr) GTEST_SKIP() << "no decimal-comma locale installed";
    // Both locales are switched: C formatting functions follow the C locale, while new streams
    // take the global C++ one. A number written under either could come out with a decimal comma,
    // as 1234,5.
    const std::locale oldGlobal = std::locale::global(std::locale("de_DE.utf8"));
    const std::string text = Written(TPeriodicTrigger(1234.5, 1));
    std::istringstream stream(text);
    std::unique_ptr<TTrigger> read;
    const int status = ReadObject(stream, TTrigger::Prototype(), read, 1);
    // The locales are restored before the first check, so a failing ASSERT cannot leave the
    // process in the other locale. The C locale comes last because setting a named global C++
    // locale changes it too.
    std::locale::global(oldGlobal);
    std::setlocale(LC_ALL, oldLocale.c_str());
    EXPECT_EQ(text, "PERIODICTRIGGER(\nPeriod=1234.5\nActiveHigh=1)\n");
    ASSERT_EQ(status, 1);
    EXPECT_EQ(static_cast<const TPeriodicTrigger&>(*read).GetPeriod(), 1234.5);
}

}  // namespace

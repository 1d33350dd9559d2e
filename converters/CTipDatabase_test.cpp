/*
 * Feeds whole database texts to LoadText and checks the values read, the returned code and how
 * many records stay. The texts come from OldTipRecord; the damaged ones are built from its good
 * record by Replaced, which changes one place, or by TextUpTo, which cuts it off. One test reads a
 * record's fields, one repeats the reading under another global locale, and a table runs the
 * remaining texts through a single test body.
 */
#include "converters/CTipDatabase.h"

#include <locale>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "converters/ConvertersRegistration.h"
#include "converters/testsupport/OldProbeFiles.h"
#include "core/testsupport/ThreadErrors.h"

namespace {

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    // Only the first occurrence is replaced. A text that is not found is reported, since the case
    // would otherwise run on an unchanged record and test nothing.
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

const std::string kRecord = OldTipRecord{}.Text();

TEST(CTipDatabase, ReadsEveryValueOfARecord)
{
    CTipDatabase database;
    ASSERT_EQ(database.LoadText(kRecord), 0) << database.GetProblem();
    ASSERT_EQ(database.GetCount(), 1);
    const CTipStruct& record = *database.GetAt(0);
    EXPECT_EQ(record.m_tipNumber, 1);
    EXPECT_EQ(record.m_calibrated, "14:05 21/03/2004");
    EXPECT_EQ(record.m_name, "Probe A");
    EXPECT_EQ(record.m_configuration, "standard");
    ASSERT_EQ(record.m_positions.GetCount(), 3);
    // The row comes first, then the column: this is the first coordinate of the third point.
    EXPECT_EQ(record.m_positions(0, 2), 20.0);
    EXPECT_EQ(record.m_positions(1, 2), 5.0);
    EXPECT_EQ(record.m_conditions[2], 0.3f);
    EXPECT_EQ(record.m_serialNumber, 1234);
    EXPECT_EQ(record.m_temperature, 21.5f);
    EXPECT_EQ(record.m_diameter, 3.0f);
    EXPECT_EQ(record.m_lambdas[0], 1.5f);
    EXPECT_EQ(record.m_lambdas[8], 9.5f);
    EXPECT_EQ(database.GetAt(1), nullptr);
    EXPECT_EQ(database.GetAt(-1), nullptr);
}

// A desktop set to decimal commas and digit grouping.
struct TipDatabaseCommaNumbers : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST(CTipDatabase, ReadsNumbersTheSameUnderADecimalCommaLocale)
{
    OldTipRecord record;
    record.diameter = "3.25";
    record.positions = "[0.5, 1000.25; 0, 0; 0, 0; 1, 1]";
    // A stream takes the global locale when it is constructed, so the change has to come before
    // LoadText builds its reader. Under this locale "1000.25" would have its point taken as a
    // grouping mark. The locale object owns the facet made with new and deletes it.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new TipDatabaseCommaNumbers));
    CTipDatabase database;
    const int status = database.LoadText(record.Text());
    // Restored before the first ASSERT, which leaves the test on failure and would pass the comma
    // locale on to later tests.
    std::locale::global(previous);

    ASSERT_EQ(status, 0) << database.GetProblem();
    ASSERT_EQ(database.GetCount(), 1);
    // 3.25, 0.5 and 1000.25 are exact in binary, so comparing for equality is sound.
    EXPECT_EQ(database.GetAt(0)->m_diameter, 3.25f);
    EXPECT_EQ(database.GetAt(0)->m_positions(0, 0), 0.5);
    EXPECT_EQ(database.GetAt(0)->m_positions(0, 1), 1000.25);
}

struct TipDatabaseCase {
    const char* name;
    std::string text;
    int records;   // the complete records before a failure
    int code;      // 0, or the failure's code
};

// Names the case in a failure report instead of dumping its bytes.
void PrintTo(const TipDatabaseCase& tipCase, std::ostream* out)
{
    *out << tipCase.name;
}

class TipDatabaseText : public testing::TestWithParam<TipDatabaseCase> {};

TEST_P(TipDatabaseText, KeepsTheWholeRecordsBeforeAFailure)
{
    CTipDatabase database;
    const int status = database.LoadText(GetParam().text);
    EXPECT_EQ(status, GetParam().code) << database.GetProblem();
    EXPECT_EQ(database.GetCount(), GetParam().records);
    if (GetParam().code != 0) {
        // The status returned must also be the root of the thread's error tree, not just the
        // return value.
        EXPECT_EQ(RootCode(), GetParam().code);
        EXPECT_NE(database.GetProblem().find("line "), std::string::npos) << database.GetProblem();
    }
}

// LineFeedsOnly changes one line end, so its text mixes both kinds. BlankInsideTheBrackets expects
// no record and no error: "[ TIP NR]" is no header, the search runs to the end of the text, and
// that is a clean end. In ConditionMissing the header [SERIAL NR] is taken for the third number
// and refused. SecondOfThreeDamaged keeps one record although the third is whole, because reading
// does not resume after a failure. SerialTooLarge lies beyond the 2147483647 that an int32_t can
// hold.
INSTANTIATE_TEST_SUITE_P(
    Texts, TipDatabaseText,
    testing::Values(
        TipDatabaseCase{"Empty", "", 0, 0},
        TipDatabaseCase{"ThreeRecords", kRecord + kRecord + kRecord, 3, 0},
        TipDatabaseCase{"TextBetweenRecordsSkipped", kRecord + "some notes\r\n" + kRecord, 2, 0},
        TipDatabaseCase{"LineFeedsOnly", Replaced(kRecord, "[NAME]\r\n", "[NAME]\n"), 1, 0},
        TipDatabaseCase{"LowerCaseHeaders",
                        Replaced(Replaced(kRecord, "[TIP NR]", "[tip nr]"), "[LAMBDAS]", "[Lambdas]"), 1, 0},
        TipDatabaseCase{"TextAroundTheBrackets", Replaced(kRecord, "[NAME]", "--[NAME]--"), 1, 0},
        TipDatabaseCase{"BlankInsideTheBrackets", Replaced(kRecord, "[TIP NR]", "[ TIP NR]"), 0, 0},
        TipDatabaseCase{"LongestLine", Replaced(kRecord, "Probe A", std::string(1999, 'n')), 1, 0},
        TipDatabaseCase{"LineTooLong", Replaced(kRecord, "Probe A", std::string(2000, 'n')), 0,
                        CONVERTER_LINE_TOO_LONG},
        TipDatabaseCase{"LastRecordWithoutLambdas", kRecord + OldTipRecord{}.TextUpTo("[LAMBDAS]"), 1,
                        CONVERTER_RECORD_INCOMPLETE},
        TipDatabaseCase{"CutInsideLambdas", OldTipRecord{}.TextUpTo("5.5"), 0, CONVERTER_RECORD_INCOMPLETE},
        TipDatabaseCase{"SecondOfThreeDamaged", kRecord + Replaced(kRecord, "1234", "abc") + kRecord, 1,
                        CONVERTER_BAD_VALUE},
        TipDatabaseCase{"PositionsNoPointList",
                        Replaced(kRecord, OldTipRecord{}.positions, "[0, 10, 20; 0, 0, 5; 1, 1, 1]"), 0,
                        CONVERTER_INPUT_REFUSED},
        TipDatabaseCase{"PositionsCut", OldTipRecord{}.TextUpTo(" 0, 0, 0;"), 0, CONVERTER_INPUT_REFUSED},
        TipDatabaseCase{"SerialNotANumber", Replaced(kRecord, "1234", "abc"), 0, CONVERTER_BAD_VALUE},
        TipDatabaseCase{"SerialTooLarge", Replaced(kRecord, "1234", "99999999999"), 0, CONVERTER_BAD_VALUE},
        TipDatabaseCase{"SerialPlusMinus", Replaced(kRecord, "1234", "+-1234"), 0, CONVERTER_BAD_VALUE},
        TipDatabaseCase{"SerialMinusMinus", Replaced(kRecord, "1234", "--1234"), 0, CONVERTER_BAD_VALUE},
        TipDatabaseCase{"ConditionPlusMinus", Replaced(kRecord, "0.3\r\n", "+-0.3\r\n"), 0, CONVERTER_BAD_VALUE},
        TipDatabaseCase{"ConditionPlusPlus", Replaced(kRecord, "0.3\r\n", "++0.3\r\n"), 0, CONVERTER_BAD_VALUE},
        TipDatabaseCase{"ConditionMissing", Replaced(kRecord, "0.3\r\n", ""), 0, CONVERTER_BAD_VALUE},
        // FLT_MAX as "%.9g" writes it, and the shortest text that rounds to it, are
        // numbers; past FLT_MAX plus half a unit in the last place is none.
        TipDatabaseCase{"ConditionFltMaxNineDigits", Replaced(kRecord, "0.3\r\n", "3.40282347e38\r\n"), 1, 0},
        TipDatabaseCase{"ConditionFltMaxShortest", Replaced(kRecord, "0.3\r\n", "-3.4028235e38\r\n"), 1, 0},
        TipDatabaseCase{"ConditionPastFltMax", Replaced(kRecord, "0.3\r\n", "3.4028236e38\r\n"), 0,
                        CONVERTER_BAD_VALUE}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

/*
 * Checks typed script variables and the unescaping of string literals. Most tests put a message
 * recorder in place first, then work on variables directly, so they can also tell whether an
 * accessor reported a type mismatch. Copying and unescaping run as tables of named cases, while
 * ownership, binding and retyping have a test each. The bound variables point at locals of the
 * test, which lets it look at the storage behind the variable's back.
 */
#include "command/protocol/CVarClass.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command/protocol/testsupport/ScriptRecorders.h"

namespace {

TEST(CVarClass, OwnedValuesStartAtTheirTypesDefault)
{
    ScriptMessageRecorder recorder;
    CVarClass number("n", kVarNumber);
    CVarClass text("s", kVarString);
    CVarClass vector("v", kVarVector);
    CVarClass boolean("b", kVarBoolean);
    EXPECT_EQ(number.GetNumber(), 0.0);
    EXPECT_EQ(text.GetString(), "");
    EXPECT_EQ(vector.GetVector(), CVector(0, 0, 0));
    EXPECT_EQ(boolean.GetBoolean(), 1);
    // Accessors of the matching type must stay silent, so a single entry here would mean that a
    // correct read was taken for a mismatch.
    EXPECT_TRUE(recorder.Messages().empty());
}

TEST(CVarClass, MismatchedAccessorReportsAndLeavesTheVariable)
{
    ScriptMessageRecorder recorder;
    CVarClass number("speed", kVarNumber);
    number.GetNumber() = 4.5;
    // The reference leads to the variable's fallback text and not to its number. Writing
    // "scribbled" through it must therefore leave 4.5 in place, and the next mismatch must wipe it
    // again.
    std::string& text = number.GetString();
    EXPECT_EQ(text, "");
    text = "scribbled";
    EXPECT_EQ(number.GetNumber(), 4.5);
    EXPECT_EQ(number.GetType(), kVarNumber);
    // Exactly one message: the String request reported, the Number reads around it did not.
    ASSERT_EQ(recorder.Messages().size(), 1u);
    EXPECT_EQ(recorder.Messages()[0],
              "Illegal format for variable 'speed': requested type is 'String' but variable is of type 'Number'");
    // A second mismatch starts again from the default.
    EXPECT_EQ(number.GetString(), "");
}

// One pair of types; the name becomes the suffix of the generated test, and copies tells whether
// the source's value or the target's own default is expected afterwards.
struct CopyCase {
    const char* name;
    CVarType targetType;
    CVarType sourceType;
    bool copies;
};

class CVarClassCopyTest : public testing::TestWithParam<CopyCase> {};

TEST_P(CVarClassCopyTest, CopiesOnlyBetweenEqualTypes)
{
    ScriptMessageRecorder recorder;
    CVarClass target("t", GetParam().targetType);
    CVarClass source("s", GetParam().sourceType);
    // The source values differ from the defaults (2.5 against 0.0, 7 against 1), otherwise a copy
    // that did nothing would pass unnoticed.
    switch (GetParam().sourceType) {
    case kVarNumber: source.GetNumber() = 2.5; break;
    case kVarString: source.GetString() = "ab"; break;
    case kVarVector: source.GetVector() = CVector(1, 2, 3); break;
    case kVarBoolean: source.GetBoolean() = 7; break;
    }
    target.CopyValue(source);
    switch (GetParam().targetType) {
    case kVarNumber: EXPECT_EQ(target.GetNumber(), GetParam().copies ? 2.5 : 0.0); break;
    case kVarString: EXPECT_EQ(target.GetString(), GetParam().copies ? "ab" : ""); break;
    case kVarVector: EXPECT_EQ(target.GetVector(), GetParam().copies ? CVector(1, 2, 3) : CVector()); break;
    case kVarBoolean: EXPECT_EQ(target.GetBoolean(), GetParam().copies ? 7 : 1); break;
    }
    // A copy between different types has to be silent too, so CopyValue must compare the types
    // before it uses a checking accessor.
    EXPECT_TRUE(recorder.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Types, CVarClassCopyTest,
                         testing::Values(CopyCase{"NumberToNumber", kVarNumber, kVarNumber, true},
                                         CopyCase{"StringToString", kVarString, kVarString, true},
                                         CopyCase{"VectorToVector", kVarVector, kVarVector, true},
                                         CopyCase{"BooleanToBoolean", kVarBoolean, kVarBoolean, true},
                                         CopyCase{"VectorToNumber", kVarNumber, kVarVector, false},
                                         CopyCase{"StringToNumber", kVarNumber, kVarString, false},
                                         CopyCase{"NumberToBoolean", kVarBoolean, kVarNumber, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CVarClass, PredefinedNameIsRegisteredOnce)
{
    ScriptVariableTable table;
    double first = 1.0;
    double second = 2.0;
    EXPECT_TRUE(RegisterPredefinedNumber(table, "ScaleFactor", &first));
    // The refused call must not rebind the name: the write of 3.0 below reaches first, while
    // second keeps 2.0.
    EXPECT_FALSE(RegisterPredefinedNumber(table, "ScaleFactor", &second));
    CVarClass* variable = table.Find("#ScaleFactor");
    ASSERT_NE(variable, nullptr);
    EXPECT_FALSE(variable->OwnsValue());
    variable->GetNumber() = 3.0;
    EXPECT_EQ(first, 3.0);
    EXPECT_EQ(second, 2.0);
    // The "#" is part of the key, so the bare name finds nothing.
    EXPECT_EQ(table.Find("ScaleFactor"), nullptr);
}

TEST(CVarClass, ReleasingABoundVariableLeavesTheStorage)
{
    ScriptMessageRecorder recorder;
    std::string log = "../data/log.log";
    {
        // The inner scope destroys the variable before the last check of log, which covers the
        // destructor as well as ReleaseValue and Retype.
        CVarClass variable("#Log", &log);
        variable.ReleaseValue();
        EXPECT_EQ(variable.GetString(), "../data/log.log");
        // A bound String asked to become a Number keeps both its type and its binding.
        variable.Retype(kVarNumber);
        EXPECT_EQ(variable.GetType(), kVarString);
    }
    EXPECT_EQ(log, "../data/log.log");
    EXPECT_TRUE(recorder.Messages().empty());
}

TEST(CVarClass, RetypingGivesAFreshDefault)
{
    ScriptMessageRecorder recorder;
    CVarClass variable("x", kVarNumber);
    // A value other than the default shows that Retype starts afresh and does not carry 9.0 over.
    variable.GetNumber() = 9.0;
    variable.Retype(kVarVector);
    EXPECT_EQ(variable.GetType(), kVarVector);
    EXPECT_EQ(variable.GetVector(), CVector());
    EXPECT_TRUE(recorder.Messages().empty());
}

// The texts are C++ literals, so "a\\tb" is the four characters a, backslash, t, b and "a\tb" is
// three, with a real tab.
struct UnescapeCase {
    const char* name;
    std::string in;
    std::string out;
};

class UnescapeStringTest : public testing::TestWithParam<UnescapeCase> {};

TEST_P(UnescapeStringTest, ReplacesEscapesInOrder)
{
    std::string text = GetParam().in;
    UnescapeString(text);
    EXPECT_EQ(text, GetParam().out);
}

// LineFeedBeforeBackslashPair depends on the order of the passes: in backslash, backslash, n the
// line feed pass takes the second backslash with the n, and the one left over is no longer a run
// to fold. Folding first would give the same result only by another route, so keep the expected
// texts when changing the passes.
INSTANTIATE_TEST_SUITE_P(
    Texts, UnescapeStringTest,
    testing::Values(UnescapeCase{"Tab", "a\\tb", "a\tb"},
                    UnescapeCase{"TwoBackslashesFoldToOne", "c:\\\\data", "c:\\data"},
                    UnescapeCase{"UnknownEscapeStays", "\\q", "\\q"},
                    UnescapeCase{"EveryLetter", "\\a\\b\\f\\n\\r\\t\\v", "\a\b\f\n\r\t\v"},
                    UnescapeCase{"LineFeedBeforeBackslashPair", "\\\\n", "\\\n"},
                    UnescapeCase{"RunOfFourFoldsToOne", "x\\\\\\\\y", "x\\y"},
                    UnescapeCase{"LineEnd", "X=%f\\r\\n", "X=%f\r\n"},
                    UnescapeCase{"TrailingBackslashStays", "end\\", "end\\"},
                    UnescapeCase{"HighBytesKept", "\xA7\\n\xFE", "\xA7\n\xFE"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

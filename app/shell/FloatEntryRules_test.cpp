/*
 * Drives the entry field's rules with plain values and no window. A helper feeds a string of keys
 * one by one into a field state, and the first test compares the text and selection it ends with
 * against a table. The second test reformats whole texts while a locale with a decimal comma is
 * requested, then restores the old one.
 */
#include "app/shell/FloatEntryRules.h"

#include <clocale>
#include <string>

#include <gtest/gtest.h>

#include "core/Status.h"

namespace {

// The state is carried from key to key, so each key meets the text and caret the previous one
// left.
FloatEntryState Type(const std::string& keys, unsigned decimals, FloatEntryState state = {})
{
    for (char key : keys) BestEffort(ApplyFloatEntryKey(key, decimals, state));   // ignored keys show in the result
    return state;
}

TEST(FloatEntryRules, FiltersTypedKeys)
{
    // The field before the keys, in plain values: GCC 12 at -O3 reads the
    // copies of a table's strings as possibly uninitialised.
    struct Start {
        const char* text;
        int selectionStart;
        int selectionEnd;
    };
    struct Case {
        const char* name;
        Start before;
        std::string keys;
        unsigned decimals;
        FloatEntryState after;
    };
    // In StaleSelectionClamped both ends (9 and 7) come down to the text length 3, so the 5 is
    // appended and the caret lands on 4. In SelectedDecimalReplaced the 4 is accepted although two
    // decimals are there, because it replaces the selected 3.
    const Case cases[] = {
        {"ThirdDecimalIgnored", {"", 0, 0}, "1.234", 2, {"1.23", 4, 4}},
        {"SelectedDecimalReplaced", {"1.23", 3, 4}, "4", 2, {"1.24", 4, 4}},
        {"DigitBeforePointAlwaysAccepted", {"1.23", 0, 0}, "9", 2, {"91.23", 1, 1}},
        {"SecondPointIgnored", {"1.2", 3, 3}, ".", 2, {"1.2", 3, 3}},
        {"NoPointWithoutDecimals", {"12", 2, 2}, ".5", 0, {"125", 3, 3}},
        {"LettersIgnored", {"1", 1, 1}, "a,e ", 2, {"1", 1, 1}},
        {"MinusInFront", {"12.50", 5, 5}, "-", 2, {"-12.50", 6, 6}},
        {"SecondMinusIgnored", {"-12.50", 6, 6}, "-", 2, {"-12.50", 6, 6}},
        {"PlusTakesSignAway", {"-12.50", 6, 6}, "+", 2, {"12.50", 5, 5}},
        {"PlusWithoutSignIgnored", {"12.50", 2, 2}, "+", 2, {"12.50", 2, 2}},
        {"PlusAtStartKeepsSelectionAtZero", {"-1", 0, 1}, "+", 2, {"1", 0, 0}},
        {"BackspaceDeletesBeforeCaret", {"1.23", 4, 4}, "\b", 2, {"1.2", 3, 3}},
        {"BackspaceDeletesSelection", {"1.23", 1, 4}, "\b", 2, {"1", 1, 1}},
        {"BackspaceAtStartIgnored", {"1.23", 0, 0}, "\b", 2, {"1.23", 0, 0}},
        {"StaleSelectionClamped", {"1.2", 9, 7}, "5", 2, {"1.25", 4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Type(c.keys, c.decimals, {c.before.text, c.before.selectionStart, c.before.selectionEnd}), c.after);
    }
}

TEST(FloatEntryRules, ReformatsWithTheFieldsDecimals)
{
    struct Case { const char* text; unsigned decimals; const char* shown; };
    const Case cases[] = {
        {"12.5", 2, "12.50"}, {"abc", 2, "0.00"}, {"", 3, "0.000"},  {"1.2345", 3, "1.234"},
        {"1.2355", 2, "1.24"}, {" +7x", 2, "7.00"}, {"-3", 2, "-3.00"}, {"5", 0, "5"},
        {"1e3", 1, "1000.0"}, {"+-3", 2, "0.00"}, {"--3", 2, "0.00"}, {"++3", 1, "0.0"},
        {"-+3", 1, "0.0"},
    };
    // The text never depends on the user's locale.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // Where this locale is not installed, setlocale changes nothing and the cases run in the
    // previous one.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReformatFloatEntryText(c.text, c.decimals), c.shown);
    }
    // EXPECT_EQ does not end the test, so a failed case still reaches this restore.
    std::setlocale(LC_NUMERIC, previous.c_str());
}

}  // namespace

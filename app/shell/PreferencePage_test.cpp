/*
 * Exercises the number readers, the range message, the feature access level, the write-back and
 * the page's private copy of the settings. The reader test runs under a locale with a decimal
 * comma and restores the previous one at its end. Its tables start the target at a value inside
 * the range, so a refused text that still wrote something would show.
 */
#include "app/shell/PreferencePage.h"

#include <clocale>
#include <string>

#include <gtest/gtest.h>

#include "app_data/VornAppSettings.h"

namespace {

TEST(PreferencePage, FeatureLevelFollowsTheToolbarButton)
{
    struct Case {
        int level;
        int32_t enable;
        int expected;
    };
    // A flag of 2 counts as on just like 1, because only 0 raises the level. Level 200 lies above
    // 128 and stays in both states.
    const Case cases[] = {
        {0, 0, 128}, {32, 0, 128}, {128, 0, 128}, {200, 0, 200},
        {0, 1, 0},   {64, 2, 64},  {200, 1, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " enable " + std::to_string(c.enable));
        EXPECT_EQ(FeatureAccessLevel(c.level, c.enable), c.expected);
    }
}

TEST(PreferencePage, RangeMessageNamesTheFieldAndItsBounds)
{
    EXPECT_EQ(PreferenceRangeMessage("Maximum displacement", 0, 10),
              "Incorrect value entered for 'Maximum displacement'\r\nEnter a value between 0 and 10.");
}

struct TypedNumberCase {
    const char* text;
    bool taken;
    double value;
};

// Typed numbers reach the settings only as whole, locale-free numbers within
// their range, whatever the user's locale says of commas.
TEST(PreferencePage, ReadsTypedNumbersWithoutLocaleAndWithinRange)
{
    // The name is copied into a string because a later setlocale call may overwrite the buffer the
    // pointer refers to.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // Both bounds belong to the range: " 10 " and "0" are taken, "10.5" and "-0.1" are not.
    // Refused rows expect 7.0, the value set before the call.
    const TypedNumberCase decimals[] = {
        {"2.5", true, 2.5},   {" 10 ", true, 10.0}, {"0", true, 0.0},      {"+3.25", true, 3.25},
        {"2,5", false, 7.0},  {"10.5", false, 7.0}, {"-0.1", false, 7.0},  {"", false, 7.0},
        {"1e1", true, 10.0},  {"inf", false, 7.0},  {"nan", false, 7.0},   {"3 mm", false, 7.0},
        {"+-0", false, 7.0},  {"++1", false, 7.0},  {"--0", false, 7.0},
    };
    for (const TypedNumberCase& c : decimals) {
        SCOPED_TRACE(c.text);
        double value = 7.0;
        EXPECT_EQ(ReadDecimalField(c.text, 0, 10, value), c.taken);
        EXPECT_EQ(value, c.value);
    }
    // The range here is 1 to 8, so "0" and "9" fall just outside it, while the text of twenty
    // nines must be refused rather than wrapped into range.
    const TypedNumberCase integers[] = {
        {"8", true, 8},     {"1", true, 1},      {"0", false, 5},    {"9", false, 5},
        {"3.0", false, 5},  {"1,000", false, 5}, {"x", false, 5},    {"99999999999999999999", false, 5},
        {" 2", true, 2},    {"-", false, 5},     {"+2", true, 2},    {"+-2", false, 5},
        {"++2", false, 5},  {"-+2", false, 5},
    };
    for (const TypedNumberCase& c : integers) {
        SCOPED_TRACE(c.text);
        int value = 5;
        EXPECT_EQ(ReadIntegerField(c.text, 1, 8, value), c.taken);
        EXPECT_EQ(value, static_cast<int>(c.value));
    }
    // Where negative numbers are allowed, two signs are still none.
    for (const char* twoSigns : {"+-2", "--2", "-+2"}) {
        SCOPED_TRACE(twoSigns);
        int value = 5;
        EXPECT_FALSE(ReadIntegerField(twoSigns, -8, 8, value));
        EXPECT_EQ(value, 5);
    }
    EXPECT_EQ(DecimalFieldText(2.5, 2), "2.50");
    // The locale belongs to the whole process, so later tests would otherwise run with the German
    // one.
    std::setlocale(LC_NUMERIC, previous.c_str());
}

TEST(PreferencePage, WriteBackCountsOnlyDifferences)
{
    VornSettings settings;
    VornAppSettings appSettings;
    PreferenceWriteBack back(settings, appSettings);
    const int32_t stored = settings.GetMeasurementFrequency();
    // The setter adds 1 so that a needless call would change the setting and fail the check below,
    // even if the changed flag stayed false.
    back.Store(stored, stored, [&](int32_t v) { settings.SetMeasurementFrequency(v + 1); });
    EXPECT_FALSE(back.changed);
    EXPECT_EQ(settings.GetMeasurementFrequency(), stored);
    back.Store(stored, stored + 2, [&](int32_t v) { settings.SetMeasurementFrequency(v); });
    EXPECT_TRUE(back.changed);
    EXPECT_EQ(settings.GetMeasurementFrequency(), stored + 2);
}

class CopyingPage : public PreferencePage {
public:
    using PreferencePage::PreferencePage;
    // The base class declares this pure virtual, so an override is needed before a page can be
    // created.
    void StoreSettings(PreferenceWriteBack&) override {}
};

TEST(PreferencePage, WorksOnItsOwnCopy)
{
    VornSettings settings;
    settings.SetMeasurementFrequency(40);
    CopyingPage page(settings);
    // The edit goes through the page's copy; the 40 set before construction must survive in the
    // original tree.
    page.SettingsCopy().SetMeasurementFrequency(10);
    EXPECT_EQ(settings.GetMeasurementFrequency(), 40);
}

}  // namespace

/*
 * Checks the camera text in both directions: the exact characters written, the texts accepted and
 * refused, and that a refusal leaves the caller's output as it was. Outputs start with a marker
 * value, such as "kept" or 9, so an unwanted write shows.
 */
#include "viewer_control/CameraText.h"

#include <array>
#include <clocale>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(CameraText, WritesThreeDecimalsSeparatedByBlanks)
{
    // 0.0005 is stored slightly above its decimal value and so rounds up to 0.001, while -0.0004
    // rounds to zero and keeps its sign.
    struct { const char* name; std::vector<double> numbers; const char* text; } cases[] = {
        {"Position", {1.5, 0.0, -0.25025}, "1.500 0.000 -0.250"},
        {"Orientation", {0.0, 1.0, 0.0, 3.14159}, "0.000 1.000 0.000 3.142"},
        {"Small", {0.0005, -0.0004}, "0.001 -0.000"},
        {"Large", {123456789012.0}, "123456789012.000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = "old";
        EXPECT_TRUE(FormatCameraNumbers(c.numbers, text));
        EXPECT_EQ(text, c.text);
    }
}

TEST(CameraText, RefusesNumbersThatDoNotFit)
{
    for (const double number : {1e40, -1e40, std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(number);
        std::string text = "kept";
        // The 0.0 in front is formatted successfully first, so this also proves that a partly
        // built text is not handed out.
        EXPECT_FALSE(FormatCameraNumbers(std::array{0.0, number}, text));
        EXPECT_EQ(text, "kept");
    }
}

TEST(CameraText, ReadsWhatOlderHostsWrote)
{
    // In TooFew three numbers are read before the fourth is missing, yet all four entries must
    // still be 9.
    struct { const char* name; const char* text; size_t count; bool ok; std::vector<double> numbers; } cases[] = {
        {"Three", "1 2 3", 3, true, {1, 2, 3}},
        {"Defaults", "0.0 1.0 0.0 0.0", 4, true, {0, 1, 0, 0}},
        {"BlanksAndSigns", "  +1.5\t-2e3  4 trailing", 3, true, {1.5, -2000, 4}},
        {"TooFew", "1 2 3", 4, false, {9, 9, 9, 9}},
        {"NotANumber", "x", 1, false, {9}},
        {"Empty", "", 1, false, {9}},
        {"PlusMinus", "1 +-2", 2, false, {9, 9}},
        {"MinusMinus", "--1", 1, false, {9}},
        {"PlusPlus", "++1", 1, false, {9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> numbers(c.count, 9.0);
        EXPECT_EQ(ParseCameraNumbers(c.text, numbers), c.ok);
        EXPECT_EQ(numbers, c.numbers);
    }
}

TEST(CameraText, IgnoresADecimalCommaLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string that previous points to.
    const std::string saved = previous != nullptr ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no decimal-comma locale";
    std::string text;
    EXPECT_TRUE(FormatCameraNumbers(std::array{1.5}, text));
    double number = 0;
    EXPECT_TRUE(ParseCameraNumbers("2.25", {&number, 1}));
    // Put back before the results are compared, so that later tests in this process do not run
    // with the decimal comma.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(text, "1.500");
    EXPECT_EQ(number, 2.25);
}

}  // namespace

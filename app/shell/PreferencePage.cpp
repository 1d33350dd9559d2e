/*
 * Reads typed text into range-checked numbers, formats numbers for display and raises access
 * levels for switched-off features. Both readers trim the text first, parse into a local variable
 * and write the caller's value as the last step, so a refusal at any check leaves it untouched.
 * The page itself copies the settings at construction and collects control levels in its map.
 */
#include "app/shell/PreferencePage.h"

#include <cmath>
#include <cstdint>

#include "core/LeadingNumber.h"
#include "core/NumberText.h"

namespace {

std::string_view TrimPreferenceField(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

int FeatureAccessLevel(int level, int32_t enableFlag)
{
    // Only 0 counts as switched off: with flag 0, level 32 becomes 128 while 200 stays 200.
    return enableFlag == 0 && level <= kFeatureDisabledLevel ? kFeatureDisabledLevel : level;
}

std::string PreferenceRangeMessage(std::string_view label, int low, int high)
{
    return "Incorrect value entered for '" + std::string(label) + "'\r\nEnter a value between " +
           std::to_string(low) + " and " + std::to_string(high) + ".";
}

bool ReadIntegerField(std::string_view text, int low, int high, int& value)
{
    // A user may type a sign of either kind, but only one.
    int64_t read = 0;
    if (!ReadWholeNumber(TrimPreferenceField(text), read)) return false;
    // The comparison runs in 64 bits, so the later cast to int cannot lose digits.
    if (read < low || read > high) return false;
    value = static_cast<int>(read);
    return true;
}

bool ReadDecimalField(std::string_view text, double low, double high, double& value)
{
    text = TrimPreferenceField(text);
    if (text.empty()) return false;
    // Only what a user types for a decimal number: digits, one point, a sign
    // in front and an exponent (values of older files shown as such).
    for (char c : text) {
        if ((c < '0' || c > '9') && c != '.' && c != '-' && c != 'e' && c != 'E' && c != '+') return false;
    }
    double read = 0.0;
    // A NaN would pass the range check below, since both comparisons with it are false.
    if (!ReadWholeNumber(text, read) || !std::isfinite(read)) return false;
    if (read < low || read > high) return false;
    value = read;
    return true;
}

std::string DecimalFieldText(double value, unsigned decimals)
{
    return FixedText(value, static_cast<int>(decimals));
}

PreferencePage::PreferencePage(const VornSettings& settings)
{
    m_settings.Copy(settings);
}

PreferencePage::~PreferencePage() = default;

void PreferencePage::SetLevel(int level, std::initializer_list<int> controls)
{
    for (int control : controls) m_access.Set(control, level);
}

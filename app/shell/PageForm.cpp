/*
 * Moves values between a preference page's members and the texts of its window, guided by the
 * page's own Items and Bindings lists. On the way out, MemberTexts formats each bound member with
 * the decimals of its item. On the way in, ExchangeFromTexts looks up the text for each binding,
 * lets ReadPageNumber check number fields against their bounds, and writes the members once no
 * field has been refused. Bindings hold raw pointers to the members, so they must not outlive the
 * page.
 */
#include "app/shell/PageForm.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "app/shell/internal/AppShellErrorTexts.h"
#include "core/NumberText.h"
#include "core/ZErrorReport.h"

namespace {

// Numbers in C form whatever the locale: fixed decimals, or the shortest
// form of 15 digits for kAnyDecimals.
std::string NumberText(double value, int decimals)
{
    if (decimals != kAnyDecimals) return FixedText(value, decimals);
    char buffer[32];   // 15 significant digits, a sign, a point and an exponent
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string();
}

// The field's label as the range message names it: without the colon that
// some labels end with, and without the '&' of a keyboard shortcut.
std::string LabelName(const PageItem& field)
{
    std::string label;
    for (const char* c = field.text; *c != '\0'; ++c) {
        if (*c != ':' && *c != '&') label += *c;
    }
    while (!label.empty() && label.back() == ' ') label.pop_back();
    return label;
}

// True when a bound can be cast to int without loss. 30000 passes; -273.15 has a fraction, 1e308
// is past INT32_MAX, and NaN fails the first comparison.
bool IsIntBound(double bound)
{
    return bound == std::floor(bound) && bound >= INT32_MIN && bound <= INT32_MAX;
}

}  // namespace

double ReadPageMember(const PageMember& member)
{
    return std::visit([](auto* value) { return static_cast<double>(*value); }, member);
}

std::string PageMemberText(const PageMember& member, const PageItem* item)
{
    // A control that is no number field, or has no item at all, gets the whole-number form.
    const int decimals = item != nullptr && item->kind == PageItemKind::kNumber ? item->decimals : kWholeNumber;
    return NumberText(ReadPageMember(member), decimals);
}

std::string PageRangeMessage(const std::string& label, double minimum, double maximum)
{
    // One bound that is not an int puts both in the general form: 1e308 then reads 1e+308, and 100
    // beside it still reads 100.
    if (IsIntBound(minimum) && IsIntBound(maximum)) {
        return PreferenceRangeMessage(label, static_cast<int>(minimum), static_cast<int>(maximum));
    }
    return "Incorrect value entered for '" + label + "'\r\nEnter a value between " +
           NumberText(minimum, kAnyDecimals) + " and " + NumberText(maximum, kAnyDecimals) + ".";
}

int ReadPageNumber(const std::string& text, const PageItem& field, double& value, std::string& message)
{
    bool read = false;
    if (field.decimals == kWholeNumber) {
        int number = 0;
        // A whole-number field whose bounds do not fit int refuses every text, since the casts are
        // not reached.
        read = IsIntBound(field.minimum) && IsIntBound(field.maximum) &&
               ReadIntegerField(text, static_cast<int>(field.minimum), static_cast<int>(field.maximum), number);
        if (read) value = number;
    } else {
        read = ReadDecimalField(text, field.minimum, field.maximum, value);
    }
    if (read) return 0;
    message = PageRangeMessage(LabelName(field), field.minimum, field.maximum);
    return SetRootErrorFromMap(PAGEFORM_NUMBER_REFUSED, nullptr,
                               ErrorParameter("$text", text) + "," + ErrorParameter("$field", LabelName(field)));
}

void PageForm::StoreSettings(PreferenceWriteBack& back)
{
    if (Store(back.settings)) back.changed = true;
}

const PageItem* PageForm::FindItem(int controlId) const
{
    const auto items = Items();
    const auto found =
        std::find_if(items.begin(), items.end(), [controlId](const PageItem& item) { return item.id == controlId; });
    // Points into the page's item array, not into the local span, so it stays usable after the
    // return.
    return found == items.end() ? nullptr : &*found;
}

std::vector<PageFieldText> PageForm::MemberTexts()
{
    std::vector<PageFieldText> texts;
    for (const PageBinding& binding : Bindings()) {
        texts.push_back({binding.controlId, PageMemberText(binding.member, FindItem(binding.controlId))});
    }
    return texts;
}

int PageForm::ExchangeFromTexts(const std::vector<PageFieldText>& texts, std::string& message)
{
    struct Pending {
        PageMember member;
        double value;
    };
    std::vector<Pending> pending;
    // In the bindings' order: a page checks its fields in that order and
    // names the first one refused.
    for (const PageBinding& binding : Bindings()) {
        const auto typed = std::find_if(texts.begin(), texts.end(),
                                        [&](const PageFieldText& t) { return t.controlId == binding.controlId; });
        // A binding without a text keeps its member as it is; with two texts for one id the first
        // counts.
        if (typed == texts.end()) continue;
        const PageItem* item = FindItem(binding.controlId);
        double value = 0.0;
        if (item != nullptr && item->kind == PageItemKind::kNumber) {
            // Nothing has been assigned yet, so returning here drops the values read so far and
            // leaves the members alone.
            if (int status = ReadPageNumber(typed->text, *item, value, message)) return status;
        } else if (std::from_chars(typed->text.data(), typed->text.data() + typed->text.size(), value).ec !=
                   std::errc()) {
            value = 0.0;   // check boxes, radio groups and sliders: the window hands over small whole numbers
        }
        pending.push_back({binding.member, value});
    }
    for (const Pending& entry : pending) {
        // The cast to the member's own type drops a fraction for int and uint32_t. Number fields
        // have passed their bounds by now, so 1e39 typed against a maximum of 1000 does not get
        // here.
        std::visit([&](auto* member) { *member = static_cast<std::remove_pointer_t<decltype(member)>>(entry.value); },
                   entry.member);
    }
    return 0;
}

std::span<const ErrorText> PageFormErrorTexts()
{
    // Static because the returned span still refers to the table after the call.
    static constexpr ErrorText kTexts[] = {
        {PAGEFORM_NUMBER_REFUSED, true,
         "ReadPageNumber() Error. \n\t The text ${text} typed for ${field} is no number within the field's "
         "bounds. (PAGEFORM_NUMBER_REFUSED)"},
    };
    return kTexts;
}

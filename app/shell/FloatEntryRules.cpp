#include "app/shell/FloatEntryRules.h"

#include <algorithm>

#include "core/LeadingNumber.h"
#include "core/NumberText.h"

namespace {

// Clamps the selection into the text and orders it, so that a stale
// selection from the field never indexes outside the text.
void NormaliseSelection(FloatEntryState& state)
{
    const int size = static_cast<int>(state.text.size());
    state.selectionStart = std::clamp(state.selectionStart, 0, size);
    state.selectionEnd = std::clamp(state.selectionEnd, 0, size);
    if (state.selectionStart > state.selectionEnd) std::swap(state.selectionStart, state.selectionEnd);
}

void ReplaceSelection(FloatEntryState& state, const std::string& with)
{
    // Put together anew rather than replaced in place: GCC 12's optimiser
    // misreads an in-place replace as overlapping copies.
    std::string text;
    text.reserve(state.text.size() + with.size());
    text.append(state.text, 0, static_cast<size_t>(state.selectionStart));
    text.append(with);
    text.append(state.text, static_cast<size_t>(state.selectionEnd), std::string::npos);
    state.text = std::move(text);
    state.selectionStart += static_cast<int>(with.size());
    state.selectionEnd = state.selectionStart;
}

}  // namespace

bool ApplyFloatEntryKey(char key, unsigned decimals, FloatEntryState& state)
{
    FloatEntryState next = state;
    NormaliseSelection(next);
    const size_t point = next.text.find('.');
    if (key == kFloatEntryBackspace) {
        if (next.selectionStart == next.selectionEnd) {
            if (next.selectionStart == 0) return false;
            --next.selectionStart;
        }
        ReplaceSelection(next, {});
    } else if (key == '.') {
        if (point != std::string::npos || decimals == 0) return false;
        ReplaceSelection(next, ".");
    } else if (key >= '0' && key <= '9') {
        if (point != std::string::npos && static_cast<size_t>(next.selectionStart) > point) {
            const size_t after = next.text.size() - point - 1;
            const bool replacing = next.selectionStart != next.selectionEnd;
            if (after >= decimals && !replacing) return false;
        }
        ReplaceSelection(next, std::string(1, key));
    } else if (key == '-') {
        if (next.text.find('-') != std::string::npos) return false;
        next.text.insert(0, 1, '-');
        ++next.selectionStart;
        ++next.selectionEnd;
    } else if (key == '+') {
        if (next.text.find('-') == std::string::npos) return false;
        next.text.erase(0, 1);
        next.selectionStart = std::max(0, next.selectionStart - 1);
        next.selectionEnd = std::max(0, next.selectionEnd - 1);
    } else {
        return false;
    }
    state = std::move(next);
    return true;
}

std::string ReformatFloatEntryText(const std::string& text, unsigned decimals)
{
    // Like the C library's conversion: leading blanks and one sign are
    // skipped ("+-1" holds no number); whatever follows the leading number is ignored.
    double value = 0.0;
    bool outOfRange = false;
    if (ReadLeadingNumber(text, value, &outOfRange) == 0 || outOfRange) value = 0.0;
    return FixedText(value, static_cast<int>(std::min(decimals, 20u)));
}

#pragma once
// The key rules of the float entry field: an edit field for a decimal number
// with a fixed number of decimals, which the preference pages use for
// distances, lengths and temperatures. The Qt field hands every typed
// character here with its text and selection and shows what comes back; it
// reformats its text when it loses the focus.
//
//   FloatEntryState state{"12.50", 5, 5};
//   ApplyFloatEntryKey('-', 2, state);        // "-12.50", caret one further right
//   ReformatFloatEntryText("abc", 2);         // "0.00"
//
// No window code; any thread.

#include <string>

inline constexpr char kFloatEntryBackspace = '\b';

struct FloatEntryState {
    std::string text;
    int selectionStart = 0;   // caret when start equals end
    int selectionEnd = 0;
    bool operator==(const FloatEntryState&) const = default;
};

// Applies one typed character: backspace and accepted digits and points
// edit as any field does (replacing the selection); '-' puts a sign in front
// and '+' takes it away, moving the selection with the text. Returns false,
// leaving the state as it was, for a character the field ignores.
[[nodiscard]] bool ApplyFloatEntryKey(char key, unsigned decimals, FloatEntryState& state);

// The text as a number with exactly that many decimals, read as the leading
// decimal number of the text (0 when there is none), independent of the
// locale.
std::string ReformatFloatEntryText(const std::string& text, unsigned decimals);

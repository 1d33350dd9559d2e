// Scene text of the viewer, word by word. Input: the text; its bytes in turn
// also choose what is read at each step.
//
// Checks: a word is never longer than its limit, never empty, holds no
// separator and lies inside the text; the cursor never moves back, and moves
// forward except for a boolean's word handed back and a list field with no
// value; a block's end lies after its start and inside the text; a list in
// brackets is there only when the cursor is not lost, and colours lie within
// 0 to 1.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "viewer_control/VRMLTokenizer.h"

namespace {

bool InRange(const VRML::Float3& colour)
{
    for (const float c : colour) {
        if (!(c >= 0.0f && c <= 1.0f)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    VRML::Cursor cursor(text);
    const std::string_view whole = cursor.text;
    for (size_t step = 0; step < 4096 && !cursor.IsLost(); ++step) {
        const size_t before = cursor.pos;
        const uint8_t choice = step < size ? data[step] : 0;
        switch (choice % 8) {
        case 0: {
            std::string_view word;
            const size_t limit = choice % 3 == 0 ? VRML::kNumberWordLimit : VRML::kBodyWordLimit;
            if (VRML::ReadWord(cursor, limit, word)) {
                FUZZ_CHECK(!word.empty() && word.size() <= limit);
                FUZZ_CHECK(word.data() >= whole.data() && word.data() + word.size() <= whole.data() + whole.size());
                FUZZ_CHECK(word.find_first_of(" \t\n\v\f\r,;[]{}#") == std::string_view::npos);
            }
            break;
        }
        case 1: {
            const size_t end = VRML::FindBlockEnd(whole, cursor.pos, '{', '}');
            FUZZ_CHECK(end == VRML::kLost || (end > cursor.pos && end <= whole.size()));
            const size_t list = VRML::FindBlockEnd(whole, cursor.pos, '[', ']');
            FUZZ_CHECK(list == VRML::kLost || (list > cursor.pos && list <= whole.size()));
            std::string_view word;
            if (VRML::ReadWord(cursor, VRML::kTopWordLimit, word)) FUZZ_CHECK(word.size() <= VRML::kTopWordLimit);
            break;
        }
        case 2: VRML::ReadSFBool(cursor, (choice & 0x80) != 0); break;
        case 3: VRML::ReadSFFloat(cursor, 1.0f); break;
        case 4: VRML::ReadSFRotation(cursor); break;
        case 5:
            if (const auto colour = VRML::ReadSFColor(cursor)) FUZZ_CHECK(InRange(colour->value));
            break;
        case 6:
            if (const auto colours = VRML::ReadMFColor(cursor)) {
                for (const VRML::Float3& colour : colours->values) FUZZ_CHECK(InRange(colour));
            }
            break;
        default: {
            // A value without brackets may run to the end of the text.
            const auto inBrackets = [&whole](size_t from) {
                const size_t at = VRML::SkipBlanks(whole, from);
                return at != VRML::kLost && whole[at] == '[';
            };
            bool bracketed = inBrackets(cursor.pos);
            if (VRML::ReadMFInt32(cursor)) FUZZ_CHECK(!cursor.IsLost() || !bracketed);
            bracketed = inBrackets(cursor.pos);
            if (VRML::ReadMFVec3f(cursor)) FUZZ_CHECK(!cursor.IsLost() || !bracketed);
            break;
        }
        }
        // Only a boolean that is no boolean hands its word back, and a list
        // field with no value leaves the cursor at what follows.
        const bool mayStay = choice % 8 == 2 || choice % 8 >= 6;
        FUZZ_CHECK(cursor.IsLost() || cursor.pos > before || (mayStay && cursor.pos >= before));
    }
    return 0;
}

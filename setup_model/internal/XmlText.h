#pragma once
// The pieces every set-up writer appends: escaped texts and locale-free
// numbers in the layouts the controller service reads.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace setup_text {

// Element content: &, < and > become entity references; everything else,
// bytes above 0x7F included, is copied as it is.
void AppendText(std::string& out, std::string_view text);
// Attribute values (written between quotation marks): also the quotation mark.
void AppendAttribute(std::string& out, std::string_view text);
// Element content that the service hands on to a peer byte for byte: as
// AppendText, with every carriage return and line feed written as a character
// reference, so that neither the root's removal of carriage returns nor a
// reader's line-end handling changes the message.
void AppendPeerText(std::string& out, std::string_view text);
// "<tag id=\"id\">" and a line feed: the opening of most elements.
void AppendOpeningWithId(std::string& out, std::string_view tag, std::string_view id);
// A non-empty label as "<Label>", line feed, the text, line feed, "</Label>"
// and a line feed; nothing for an empty one.
void AppendLabelBlock(std::string& out, std::string_view label);
// "%d" of a 32-bit value. The controller service reads every whole number
// of a set-up as signed 32 bits, so an unsigned setting of 2^31 and more is
// written as the negative number it stands for there (4294967295 as "-1").
void AppendInt(std::string& out, int32_t value);
// "%f" (or "%.<digits>f"): as long as the value needs, never cut.
void AppendFixed(std::string& out, double value, int digits = 6);
// "%g": six significant digits, as a standard stream writes a double.
void AppendGeneral(std::string& out, double value);
// "%<width>g": the "%g" text right-aligned with blanks in a field of width
// characters; a longer text is written whole.
void AppendGeneral(std::string& out, double value, size_t width);
// The word a device or constant writes for a value type: "1D", "3D", "6D",
// with timeWord also "time" for 4; the empty text for any other code.
const char* DataTypeWord(int64_t valueType, bool timeWord);

}  // namespace setup_text

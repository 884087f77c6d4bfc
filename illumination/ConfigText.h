#pragma once
// Text helpers of the aircraft.cfg lookup. aircraft.cfg is read as bytes; nothing is converted or
// folded to one case.
#include <string>

namespace illumination {

// Removes every space, line feed, carriage return and tab at both ends.
void trim(std::string& text);
void trim(std::u16string& text);

// Cuts the text at its first "//"; a text without "//" stays as it is.
void cutComment(std::string& text);
void cutComment(std::u16string& text);

// One wide character per byte, no code page: 8-bit names and folders become wide paths this way.
std::u16string widenBytes(const std::string& text);

} // namespace illumination

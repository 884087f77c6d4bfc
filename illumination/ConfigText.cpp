/*
 * Trims blanks, cuts comments and widens bytes, with one template behind each pair of overloads so
 * that narrow and wide text follow the same rules.
 */
#include "illumination/ConfigText.h"

namespace illumination {
namespace {

template <typename Text> void trimBothEnds(Text& text) {
    using Char = typename Text::value_type;
    // The final zero ends the list for the search and is not itself counted as a blank.
    static constexpr Char blanks[] = {Char(' '), Char('\n'), Char('\r'), Char('\t'), Char(0)};
    const auto last = text.find_last_not_of(blanks);
    if (last == Text::npos) {
        text.clear();
        return;
    }
    text.erase(last + 1);
    // All-blank text has already returned above, so this search does find a character.
    text.erase(0, text.find_first_not_of(blanks));
}

template <typename Text> void cutAtComment(Text& text) {
    using Char = typename Text::value_type;
    static constexpr Char marker[] = {Char('/'), Char('/'), Char(0)};
    const auto at = text.find(marker);
    if (at != Text::npos) {
        text.erase(at);
    }
}

} // namespace

void trim(std::string& text) { trimBothEnds(text); }
void trim(std::u16string& text) { trimBothEnds(text); }
void cutComment(std::string& text) { cutAtComment(text); }
void cutComment(std::u16string& text) { cutAtComment(text); }

std::u16string widenBytes(const std::string& text) {
    std::u16string wide;
    wide.reserve(text.size());
    for (char byte : text) {
        // Going through unsigned char keeps byte 0xE9 as 0x00E9; a signed char would widen to
        // 0xFFE9.
        wide += static_cast<char16_t>(static_cast<unsigned char>(byte));
    }
    return wide;
}

} // namespace illumination

/*
 * Holds one radio's channel texts, converts between them and their file, and steps their digits in
 * place for the knobs. Loading picks a line or word reader by the file's layout, and both end in
 * validate(), so after a load each channel is empty or a valid text. Direct stores skip that
 * check, which is why the edits test the length themselves. An edit finds its slot, fills it if
 * empty, otherwise moves the digits; passing an end empties the slot and leaves the wrapped text
 * in lastEdited_, which one object's channels share and the next fill takes up.
 */
#include "avionics/radios/ComChannels.h"

#include "avionics/core/StateFile.h"

#include <algorithm>
#include <array>

namespace avionics {
namespace {

// Character positions in a channel text "ABC.DEF".
constexpr size_t MHZ_TENS = 1;
constexpr size_t MHZ_UNITS = 2;
constexpr size_t POINT = 3;
constexpr size_t KHZ_HUNDREDS = 4;
constexpr size_t KHZ_TENS = 5;
constexpr size_t KHZ_UNITS = 6;

// Both limits are inclusive. fillEmpty and editMhz spell the same band out as text ("118", "136",
// and "117" and "137" just outside), so a change here must be made there too.
constexpr int32_t LOWEST_MHZ = 118;
constexpr int32_t HIGHEST_MHZ = 136;

bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// The whitespace of the C library's word extraction in the "C" locale.
bool isSpace(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// channel() returns a reference, so an out-of-range number needs an empty string that outlives the
// call.
const std::string& emptyText() {
    static const std::string empty;
    return empty;
}

} // namespace

bool ComChannels::isValidText(std::string_view text) noexcept {
    if (text.size() != TEXT_LENGTH || text[POINT] != '.') {
        return false;
    }
    for (size_t i = 0; i < TEXT_LENGTH; ++i) {
        if (i != POINT && !isDigit(text[i])) {
            return false;
        }
    }
    if (text[KHZ_UNITS] != '0' && text[KHZ_UNITS] != '5') {
        return false;
    }
    // All characters are known to be digits by now, so the sum is a true number: "136.975" gives
    // 136 and passes, "137.000" gives 137 and fails.
    const int32_t mhz = (text[0] - '0') * 100 + (text[MHZ_TENS] - '0') * 10 + (text[MHZ_UNITS] - '0');
    return mhz >= LOWEST_MHZ && mhz <= HIGHEST_MHZ;
}

int32_t ComChannels::toBcd16(std::string_view text) noexcept {
    // The last position read is KHZ_TENS, so six characters are enough. Shorter texts, an empty
    // channel among them, give 0.
    if (text.size() <= KHZ_TENS) {
        return 0;
    }
    auto nibble = [&](size_t position) {
        return static_cast<int32_t>(static_cast<unsigned char>(text[position]) % 16u);
    };
    // The leading MHz digit and the last kHz digit are dropped: "121.500" gives 2, 1, 5, 0, which
    // is 0x2150.
    return nibble(MHZ_TENS) * 4096 + nibble(MHZ_UNITS) * 256 + nibble(KHZ_HUNDREDS) * 16 + nibble(KHZ_TENS);
}

std::string* ComChannels::slot(int32_t number) noexcept {
    if (number < 1 || number > COUNT) {
        return nullptr;
    }
    return &channels_[static_cast<size_t>(number - 1)];
}

const std::string& ComChannels::channel(int32_t number) const noexcept {
    if (number < 1 || number > COUNT) {
        return emptyText();
    }
    return channels_[static_cast<size_t>(number - 1)];
}

void ComChannels::setChannel(int32_t number, std::string_view text) {
    if (std::string* target = slot(number)) {
        target->assign(text);
    }
}

void ComChannels::clearAll() noexcept {
    for (std::string& text : channels_) {
        text.clear();
    }
}

int32_t ComChannels::nextStored(int32_t current) const noexcept {
    for (int32_t number = current + 1; number <= COUNT; ++number) {
        if (!isEmpty(number)) {
            return number;
        }
    }
    // The wrapped search stops short of `current`, so it is returned only when nothing else is
    // stored. With 3 and 30 stored, 30 leads to 3.
    for (int32_t number = 1; number < current; ++number) {
        if (!isEmpty(number)) {
            return number;
        }
    }
    return current;
}

int32_t ComChannels::previousStored(int32_t current) const noexcept {
    for (int32_t number = current - 1; number >= 1; --number) {
        if (!isEmpty(number)) {
            return number;
        }
    }
    for (int32_t number = COUNT; number > current; --number) {
        if (!isEmpty(number)) {
            return number;
        }
    }
    return current;
}

void ComChannels::loadWords(std::string_view fileText) {
    size_t position = 0;
    for (std::string& text : channels_) {
        while (position < fileText.size() && isSpace(fileText[position])) {
            ++position;
        }
        // Leaving here keeps the old text of this and the later channels; validate() still checks
        // them.
        if (position == fileText.size()) {
            break;
        }
        const size_t begin = position;
        while (position < fileText.size() && !isSpace(fileText[position])) {
            ++position;
        }
        // A word longer than a channel text can never be valid; keeping one character more than a
        // channel text is enough for validation to reject it, whatever the file holds.
        text.assign(fileText.substr(begin, std::min(position - begin, TEXT_LENGTH + 1)));
    }
    validate();
}

// Blank lines count here, so 32 bare line ends are a saved set of empty channels. Read as words,
// each gap would shift the later channels down.
bool ComChannels::isSavedLayout(std::string_view fileText) noexcept {
    return !fileText.empty() && fileText.back() == '\n' &&
           std::count(fileText.begin(), fileText.end(), '\n') == COUNT;
}

void ComChannels::loadText(std::string_view fileText) {
    if (isSavedLayout(fileText)) {
        loadLines(fileText);
    } else {
        loadWords(fileText);
    }
}

void ComChannels::loadLines(std::string_view fileText) {
    size_t lineStart = 0;
    for (std::string& text : channels_) {
        // Relies on loadText having checked the layout: with exactly 32 line ends, each of the 32
        // searches finds one.
        const size_t lineEnd = fileText.find('\n', lineStart);
        std::string_view line = fileText.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        while (!line.empty() && isSpace(line.front())) {
            line.remove_prefix(1);
        }
        while (!line.empty() && isSpace(line.back())) {
            line.remove_suffix(1);
        }
        text.assign(line.substr(0, TEXT_LENGTH + 1));
    }
    validate();
}

void ComChannels::validate() noexcept {
    for (std::string& text : channels_) {
        if (!isValidText(text)) {
            text.clear();
        }
    }
}

std::string ComChannels::fileText() const {
    std::string text;
    text.reserve(COUNT * (TEXT_LENGTH + 1));
    for (const std::string& channelText : channels_) {
        text += channelText;
        text += '\n';
    }
    return text;
}

void ComChannels::load(const std::u16string& path) {
    std::string text;
    if (StateFile::readText(path, text)) {
        loadText(text);
    }
}

bool ComChannels::save(const std::u16string& path) const {
    // A channel is saved in a frame, which allocates nothing: the text is put together on the stack
    // (stored channels are TEXT_LENGTH characters; anything longer takes the allocating way).
    std::array<char, COUNT*(TEXT_LENGTH + 1)> text{};
    size_t used = 0;
    for (const std::string& channelText : channels_) {
        // Tested before copying, so the buffer cannot overrun. 32 full channels need 32 * 8 = 256
        // characters, exactly its size; setChannel can store longer texts.
        if (used + channelText.size() + 1 > text.size()) {
            return StateFile::writeText(path, fileText());
        }
        std::copy(channelText.begin(), channelText.end(), text.begin() + static_cast<std::ptrdiff_t>(used));
        used += channelText.size();
        text[used++] = '\n';
    }
    return StateFile::writeText(path, std::string_view(text.data(), used));
}

bool ComChannels::fillEmpty(std::string& text, bool up) {
    if (!text.empty()) {
        return false;
    }
    if (!lastEdited_.empty()) {
        // The remembered text may come from another channel, and is used whichever way the knob
        // turns.
        text = lastEdited_;
    } else {
        text = up ? "118.000" : "136.000";
    }
    return true;
}

// Callers put the digits in range first, so the text remembered is the one past the wrap, not the
// one before it.
void ComChannels::wrapToEmpty(std::string& text) {
    lastEdited_ = text;
    text.clear();
}

void ComChannels::editKhz(int32_t number, bool up, bool pulled) {
    std::string* target = slot(number);
    // The null test must come first, as fillEmpty is handed the dereferenced slot.
    if (target == nullptr || fillEmpty(*target, up)) {
        return;
    }
    std::string& text = *target;
    // setChannel accepts any length, and the digit positions below need all seven characters.
    if (text.size() != TEXT_LENGTH) {
        return;
    }
    char& hundreds = text[KHZ_HUNDREDS];
    char& tens = text[KHZ_TENS];
    char& units = text[KHZ_UNITS];
    if (up) {
        if (pulled) {
            tens = static_cast<char>(tens + 5);
        } else {
            // 25 kHz is two tens and a five, with a carry when the units already hold 5: .000,
            // .025, .050, .075, then .100 through the carry below.
            tens = static_cast<char>(tens + 2);
            if (units == '0') {
                units = '5';
            } else {
                units = '0';
                tens = static_cast<char>(tens + 1);
            }
        }
        if (tens > '9') {
            tens = static_cast<char>(tens - 10);
            hundreds = static_cast<char>(hundreds + 1);
            // The MHz part is left alone: "118.975" turned up remembers "118.000" and empties the
            // channel.
            if (hundreds > '9') {
                hundreds = '0';
                wrapToEmpty(text);
            }
        }
        return;
    }
    if (pulled) {
        tens = static_cast<char>(tens - 5);
    } else {
        tens = static_cast<char>(tens - 2);
        if (units == '0') {
            units = '5';
            // Borrows for the five: .100 goes to tens -3, which becomes 7 with one hundred less,
            // giving .075.
            tens = static_cast<char>(tens - 1);
        } else {
            units = '0';
        }
    }
    if (tens < '0') {
        tens = static_cast<char>(tens + 10);
        hundreds = static_cast<char>(hundreds - 1);
        if (hundreds < '0') {
            hundreds = '9';
            wrapToEmpty(text);
        }
    }
}

void ComChannels::editMhz(int32_t number, bool up) {
    std::string* target = slot(number);
    if (target == nullptr || fillEmpty(*target, up)) {
        return;
    }
    std::string& text = *target;
    if (text.size() != TEXT_LENGTH) {
        return;
    }
    char& tens = text[MHZ_TENS];
    char& units = text[MHZ_UNITS];
    if (up) {
        units = static_cast<char>(units + 1);
        // Tested after the step, so "136.500" becomes "137.500" here and "118.500" is remembered;
        // the kHz digits survive. Otherwise 129 carries to 130.
        if (text.starts_with("137")) {
            text.replace(0, 3, "118");
            wrapToEmpty(text);
        } else if (units > '9') {
            units = '0';
            tens = static_cast<char>(tens + 1);
        }
        return;
    }
    units = static_cast<char>(units - 1);
    // The mirror case: "118.500" steps to "117.500" and "136.500" is remembered, while 120 borrows
    // to 119.
    if (text.starts_with("117")) {
        text.replace(0, 3, "136");
        wrapToEmpty(text);
    } else if (units < '0') {
        units = '9';
        tens = static_cast<char>(tens - 1);
    }
}

} // namespace avionics

#pragma once
// The 32 stored channels of one COM radio and the editing rules of its Program mode. A channel is
// either empty or a frequency text of exactly seven characters, three MHz digits, ".", three kHz
// digits ("121.500"). The channels live in memory for the life of the module and in one text file per
// radio, one channel a line.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace avionics {

class ComChannels {
public:
    static constexpr int32_t COUNT = 32;
    static constexpr size_t TEXT_LENGTH = 7;

    // True for a text the radio can store: seven characters, digits around a "." at position 3, the
    // last digit 0 or 5, and a MHz part of 118 to 136.
    static bool isValidText(std::string_view text) noexcept;
    // The Frequency BCD16 value of a channel text: MHz tens and units, then the first two kHz digits,
    // one nibble each (each character's code mod 16), so "118.275" gives 0x1827.
    static int32_t toBcd16(std::string_view text) noexcept;

    // Channel `number` (1..32). Numbers outside that range read as an empty channel.
    const std::string& channel(int32_t number) const noexcept;
    bool isEmpty(int32_t number) const noexcept { return channel(number).empty(); }
    // Stores `text` as channel `number` as given (no validation); nothing outside 1..32.
    void setChannel(int32_t number, std::string_view text);
    void clearAll() noexcept;

    // The first stored channel after `current` (wrapping past 32 to 1), or `current` when there is no
    // other stored channel.
    int32_t nextStored(int32_t current) const noexcept;
    // The first stored channel before `current` (wrapping past 1 to 32), or `current`.
    int32_t previousStored(int32_t current) const noexcept;

    // Fills the channels from a channel file's text (line ends as LF) and validates them. A file in
    // the layout this radio writes, exactly 32 lines each with its line end, is read line by line:
    // line i is channel i, a blank line an empty channel, so a saved file reads back as it was saved.
    // Any other text is read as words (loadWords).
    void loadText(std::string_view fileText);
    // Fills the channels from the whitespace-separated words of a channel file, in order, one word a
    // channel (blank lines hold no word); channels beyond the last word keep what they held, words
    // after the 32nd are ignored. Then every channel that is not a valid text is emptied.
    void loadWords(std::string_view fileText);
    // True for the layout fileText() gives: 32 lines, each ending in "\n".
    static bool isSavedLayout(std::string_view fileText) noexcept;
    // Empties every channel whose text is not valid.
    void validate() noexcept;
    // The file's contents: each of the 32 channels followed by "\n" (written as CR LF by the file layer).
    std::string fileText() const;

    // Reads the channel file at `path` (a missing or unreadable file changes nothing) with loadText.
    void load(const std::u16string& path);
    // Writes the channel file; false when it could not be written (the channels stay in memory).
    bool save(const std::u16string& path) const;

    // Program-mode edits of channel `number`. An empty channel first takes the text of the last
    // channel an edit emptied, or "118.000" turned up and "136.000" turned down, and nothing else
    // happens on that step. The kHz part moves in 25 kHz steps (50 kHz pulled) and the MHz part over
    // 118-136; going past either end empties the channel and remembers its text in lastEdited.
    void editKhz(int32_t number, bool up, bool pulled);
    void editMhz(int32_t number, bool up);

    // The text the last wrapping edit emptied; empty until then.
    const std::string& lastEdited() const noexcept { return lastEdited_; }

private:
    std::string* slot(int32_t number) noexcept;
    void loadLines(std::string_view fileText);
    // Fills an empty channel before an edit; true when it was empty (the step is then used up).
    bool fillEmpty(std::string& text, bool up);
    void wrapToEmpty(std::string& text);

    std::array<std::string, COUNT> channels_;
    std::string lastEdited_;
};

} // namespace avionics

/*
 * Checks how ComChannels accepts, packs, loads, saves, searches and steps its 32 stored
 * frequencies, numbered from 1. A channel holds text such as 121.500, and an empty string means an
 * empty channel. Loaded text takes one of two paths: in the 32-line saved layout the line number
 * is the channel number, while in other text the words fill the channels in order. Stepping a
 * channel adds one more piece of state, the text read back with lastEdited, which a wrapping step
 * sets and the next step puts into the channel. The tests share no ComChannels object, so they can
 * run in any order.
 */
#include "avionics/radios/ComChannels.h"
#include "platform/Platform.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using avionics::ComChannels;

// load and save take UTF-16 paths, so the test home's path goes through platform::fromUtf8 first.
std::u16string widePath(const std::filesystem::path& path) { return platform::fromUtf8(path.string()); }

// ---- validation ----

struct ValidityCase {
    const char* text;
    bool valid;
};

class ChannelTextValidity : public ::testing::TestWithParam<ValidityCase> {};

// A valid text has exactly seven characters, three digits, a dot and three digits, from 118.000 to
// 136.995, with a last digit of 0 or 5.
TEST_P(ChannelTextValidity, OnlyBandFrequenciesOnA5kHzRasterAreStored) {
    EXPECT_EQ(ComChannels::isValidText(GetParam().text), GetParam().valid) << GetParam().text;
}

// The edges are tested from both sides: 136.995 passes and 137.000 fails, 118.000 passes and
// 117.975 fails. 121.510 passes because the raster is 5 kHz, not 25. Texts such as 130.ab5,
// +21.500 and 12 .500 have the right length and the dot in the right place, so only a check of
// each digit turns them down.
INSTANTIATE_TEST_SUITE_P(Words, ChannelTextValidity,
                         ::testing::Values(ValidityCase{"121.500", true}, ValidityCase{"118.000", true},
                                           ValidityCase{"136.975", true}, ValidityCase{"121.510", true},
                                           ValidityCase{"136.995", true}, ValidityCase{"137.000", false},
                                           ValidityCase{"117.975", false}, ValidityCase{"121.51", false},
                                           ValidityCase{"121.513", false}, ValidityCase{"121,500", false},
                                           ValidityCase{"1215000", false}, ValidityCase{"121.5000", false},
                                           ValidityCase{"", false}, ValidityCase{"130.ab5", false},
                                           ValidityCase{"1e2.000", false}, ValidityCase{"+21.500", false},
                                           ValidityCase{"12 .500", false}, ValidityCase{"099.000", false}));

TEST(ChannelTextValidity, EmbeddedZeroByteIsNotAFrequency) {
    // The explicit length of 7 keeps the zero byte and the 0 after it in the view; built from the
    // bare pointer it would end after 121.5. The literal is split in two because \0 followed
    // directly by 0 would be read as one octal escape.
    EXPECT_FALSE(ComChannels::isValidText(std::string_view("121.5\0"
                                                           "0",
                                                           7)));
}

// The leading 1 and the last kHz digit are left out, and the four digits between them take one
// nibble each: 118.275 gives 1, 8, 2, 7, so 0x1827.
TEST(ChannelBcd, NibblesOfMhzTensUnitsAndFirstTwoKhzDigits) {
    EXPECT_EQ(ComChannels::toBcd16("118.275"), 0x1827);
    EXPECT_EQ(ComChannels::toBcd16("121.500"), 0x2150);
    EXPECT_EQ(ComChannels::toBcd16("136.975"), 0x3697);
    EXPECT_EQ(ComChannels::toBcd16("118.000"), 0x1800);
}

// ---- the file's words ----

std::vector<std::string> all(const ComChannels& channels) {
    // Index 0 of the result is channel 1. Empty channels stay in the list as empty strings, so two
    // lists compare position by position.
    std::vector<std::string> texts;
    for (int32_t n = 1; n <= ComChannels::COUNT; ++n) {
        texts.push_back(channels.channel(n));
    }
    return texts;
}

// Outside the saved layout a blank line takes no place: 122.800 is on the third line but is the
// second word, so it lands in channel 2.
TEST(ChannelWords, BlankLinesAndLeadingSpacesAreSkipped) {
    ComChannels channels;
    channels.loadWords("121.500\n\n   122.800\n");
    EXPECT_EQ(channels.channel(1), "121.500");
    EXPECT_EQ(channels.channel(2), "122.800");
    for (int32_t n = 3; n <= ComChannels::COUNT; ++n) {
        EXPECT_TRUE(channels.isEmpty(n)) << n;
    }
}

// A rejected word still uses up its number. If it were skipped, 121.510 would move from channel 4
// to channel 1.
TEST(ChannelWords, InvalidWordsLeaveTheirChannelEmptyAndKeepTheirPlace) {
    ComChannels channels;
    channels.loadWords("137.000 121.51 121.513 121.510 garbage 118.000");
    EXPECT_TRUE(channels.isEmpty(1));
    EXPECT_TRUE(channels.isEmpty(2));
    EXPECT_TRUE(channels.isEmpty(3));
    EXPECT_EQ(channels.channel(4), "121.510");
    EXPECT_TRUE(channels.isEmpty(5));
    EXPECT_EQ(channels.channel(6), "118.000");
}

// The text has 34 words for 32 channels. The last two must neither wrap round to channel 1 nor
// overwrite channel 32.
TEST(ChannelWords, WordsAfterTheThirtySecondAreIgnored) {
    std::string text;
    for (int i = 0; i < 32; ++i) {
        text += "119.000\r\n";
    }
    text += "120.000\r\n121.000\r\n";
    ComChannels channels;
    channels.loadWords(text);
    for (const std::string& channel : all(channels)) {
        EXPECT_EQ(channel, "119.000");
    }
}

// The middle word is 1,048,576 characters long. Were it cut into pieces, the pieces would take up
// further channels and 122.800 would not be in channel 3. The last word shows that an overlong
// text is not shortened to its valid start, 121.500.
TEST(ChannelWords, AnOverlongWordIsOneInvalidChannel) {
    const std::string longWord(1 << 20, '1');
    ComChannels channels;
    channels.loadWords("121.500 " + longWord + " 122.800 121.5001");
    EXPECT_EQ(channels.channel(1), "121.500");
    EXPECT_TRUE(channels.isEmpty(2));
    EXPECT_EQ(channels.channel(3), "122.800");
    EXPECT_TRUE(channels.isEmpty(4));
}

TEST(ChannelWords, BinaryGarbageGivesEmptyChannels) {
    std::string garbage;
    for (int i = 0; i < 4096; ++i) {
        // As 37 is odd, the low byte runs through all 256 values before it repeats, so the text
        // holds each byte value 16 times, zero bytes and white space included.
        garbage.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
    }
    ComChannels channels;
    channels.loadWords(garbage);
    for (const std::string& channel : all(channels)) {
        EXPECT_TRUE(channel.empty() || ComChannels::isValidText(channel)) << channel;
    }
}

// Loading words touches only the channels it has a word for, so a shorter text does not clear the
// rest.
TEST(ChannelWords, FewerWordsOnAReloadLeaveTheLaterChannelsAsTheyWere) {
    ComChannels channels;
    channels.loadWords("121.500 122.800 123.450");
    channels.loadWords("130.000");
    EXPECT_EQ(channels.channel(1), "130.000");
    EXPECT_EQ(channels.channel(2), "122.800");
    EXPECT_EQ(channels.channel(3), "123.450");
}

// An invalid word differs from a missing one: it empties its channel, while channel 2, which gets
// no word, keeps its text.
TEST(ChannelWords, AnInvalidWordOnAReloadEmptiesItsChannel) {
    ComChannels channels;
    channels.loadWords("121.500 122.800");
    channels.loadWords("999.999");
    EXPECT_TRUE(channels.isEmpty(1));
    EXPECT_EQ(channels.channel(2), "122.800");
}

// ---- the file ----

TEST(ChannelFile, SavedWithCrLfAfterEveryLineAndReadBackIdentically) {
    TestHome home;
    ComChannels channels;
    channels.setChannel(1, "121.500");
    channels.setChannel(3, "118.275");
    channels.setChannel(32, "136.975");
    const std::u16string path = widePath(home.comFile(1));
    ASSERT_TRUE(channels.save(path));

    // Channel 2 is empty and gives the bare line end in the middle. The loop adds the 28 empty
    // lines of channels 4 to 31, and channel 32 completes the 32 lines.
    std::string expected = "121.500\r\n\r\n118.275\r\n";
    for (int i = 4; i < 32; ++i) {
        expected += "\r\n";
    }
    expected += "136.975\r\n";
    const std::string written = TestHome::read(home.comFile(1));
    EXPECT_EQ(written, expected);

    // Empty channels keep their lines, so every channel comes back at its number, and saving what
    // was read writes the same bytes.
    ComChannels reread;
    reread.load(path);
    EXPECT_EQ(all(reread), all(channels));
    ASSERT_TRUE(reread.save(path));
    EXPECT_EQ(TestHome::read(home.comFile(1)), written);
}

// fileText writes a line for each empty channel too, so the text has the saved layout and its
// empty lines clear channels 1 and 3. Read as words, 122.800 would go to channel 1 and the other
// two would keep their old texts.
TEST(ChannelFile, ASavedFileReplacesEveryChannelOnAReload) {
    ComChannels saved;
    saved.setChannel(2, "122.800");
    ComChannels channels;
    channels.loadWords("121.500 121.600 121.700");
    channels.loadText(saved.fileText());
    EXPECT_EQ(all(channels), all(saved));
}

TEST(ChannelFile, OnlyThe32LineLayoutIsReadLineByLine) {
    std::string lines31;
    std::string lines33;
    for (int i = 0; i < 31; ++i) {
        lines31 += i == 4 ? "121.500\n" : "\n";
        lines33 += i == 4 ? "121.500\n" : "\n";
    }
    lines33 += "\n\n";
    EXPECT_FALSE(ComChannels::isSavedLayout(lines31));
    EXPECT_TRUE(ComChannels::isSavedLayout(lines31 + "\n"));
    EXPECT_FALSE(ComChannels::isSavedLayout(lines33));
    EXPECT_FALSE(ComChannels::isSavedLayout(lines31 + "\n121.500"));

    ComChannels words;
    words.loadText(lines31);
    EXPECT_EQ(words.channel(1), "121.500");
    ComChannels moreWords;
    moreWords.loadText(lines33);
    EXPECT_EQ(moreWords.channel(1), "121.500");
    ComChannels positional;
    positional.loadText(lines31 + "\n");
    EXPECT_TRUE(positional.isEmpty(1));
    EXPECT_EQ(positional.channel(5), "121.500");
}

TEST(ChannelFile, LinesOfTheSavedLayoutAreTrimmedAndValidated) {
    std::string text = "  121.500\t\n121.500 122.800\n137.000\n" + std::string(100000, '1') + "\n";
    // Four lines are already there; 28 more line ends make the 32 that have the text read by
    // lines. Read by words, the second line would fill two channels instead of being one invalid
    // text.
    for (int i = 4; i < 32; ++i) {
        text += "\n";
    }
    ComChannels channels;
    channels.loadText(text);
    EXPECT_EQ(channels.channel(1), "121.500");
    EXPECT_TRUE(channels.isEmpty(2));
    EXPECT_TRUE(channels.isEmpty(3));
    EXPECT_TRUE(channels.isEmpty(4));
}

TEST(ChannelFile, AHugeFileGivesTheChannelsAtItsStart) {
    TestHome home;
    std::string huge = "121.500 122.800\r\n";
    // Spaces pad the text to 32 MiB, and a third valid word is put just before the end. Channel 3
    // would take it if the whole file were read, so its old value shows that reading stops
    // earlier.
    huge.resize(32u << 20, ' ');
    huge.replace(huge.size() - 8, 7, "123.450"); // far beyond what a channel file can hold
    {
        std::ofstream out(home.comFile(1), std::ios::binary);
        out << huge;
    }
    ComChannels channels;
    channels.setChannel(3, "136.975");
    channels.load(widePath(home.comFile(1)));
    EXPECT_EQ(channels.channel(1), "121.500");
    EXPECT_EQ(channels.channel(2), "122.800");
    EXPECT_EQ(channels.channel(3), "136.975") << "no third word within the bound";

    // Reading this device to its end would never return. Channel 1 is filled first so that zero
    // bytes taken for an invalid word would show up as an emptied channel.
    ComChannels endless;
    endless.setChannel(1, "121.500");
    endless.load(u"/dev/zero");
    EXPECT_EQ(endless.channel(1), "121.500") << "a device that never ends is no file: nothing changes";
}

TEST(ChannelFile, MissingFileChangesNothing) {
    TestHome home;
    ComChannels channels;
    channels.setChannel(5, "121.500");
    channels.load(widePath(home.comFile(2)));
    EXPECT_EQ(channels.channel(5), "121.500");
}

// The test home is made without its folder. save must report the failure by returning false, must
// not create the folder, and must leave the channels in memory as they were.
TEST(ChannelFile, SavingIntoAMissingFolderFailsAndCreatesNothing) {
    TestHome home(false);
    ComChannels channels;
    channels.setChannel(1, "121.500");
    EXPECT_FALSE(channels.save(widePath(home.comFile(1))));
    EXPECT_FALSE(std::filesystem::exists(home.folder()));
    EXPECT_EQ(channels.channel(1), "121.500");
}

// ---- search ----

struct SearchCase {
    std::vector<int32_t> stored;
    int32_t current;
    int32_t next;
    int32_t previous;
};

class ChannelSearch : public ::testing::TestWithParam<SearchCase> {};

// The search starts beside the current channel and comes back to it only after going all the way
// round, so with nothing else stored the answer is the current channel itself, stored or not.
TEST_P(ChannelSearch, FindsTheNearestStoredChannelInEachDirectionWrapping) {
    ComChannels channels;
    for (int32_t n : GetParam().stored) {
        channels.setChannel(n, "121.500");
    }
    EXPECT_EQ(channels.nextStored(GetParam().current), GetParam().next);
    EXPECT_EQ(channels.previousStored(GetParam().current), GetParam().previous);
}

// From 32 with 2, 10 and 31 stored, next goes on past the end to 2, while previous finds 31 at
// once. From 5 with 3 and 7 stored, the empty current channel is just a starting point: 7 is next
// and 3 previous.
INSTANTIATE_TEST_SUITE_P(Slots, ChannelSearch,
                         ::testing::Values(SearchCase{{3, 7}, 7, 3, 3}, SearchCase{{3, 7}, 3, 7, 7},
                                           SearchCase{{3, 7}, 5, 7, 3}, SearchCase{{}, 9, 9, 9},
                                           SearchCase{{9}, 9, 9, 9}, SearchCase{{1, 32}, 32, 1, 1},
                                           SearchCase{{1, 32}, 1, 32, 32}, SearchCase{{2, 10, 31}, 1, 2, 31},
                                           SearchCase{{2, 10, 31}, 32, 2, 31},
                                           SearchCase{{2, 10, 31}, 10, 31, 2}));

// ---- Program-mode edits ----

enum class Edit { KhzUp, KhzDown, KhzUpPulled, KhzDownPulled, MhzUp, MhzDown };

struct EditCase {
    const char* start;
    Edit edit;
    const char* result;     // "" = the channel was made empty
    const char* lastEdited; // the remembered text after the step
};

// Every edit goes to channel 1. The first flag of editKhz is the direction, true for up, and the
// second is the pulled knob; editMhz has the direction only.
void apply(ComChannels& channels, Edit edit) {
    switch (edit) {
    case Edit::KhzUp:
        channels.editKhz(1, true, false);
        break;
    case Edit::KhzDown:
        channels.editKhz(1, false, false);
        break;
    case Edit::KhzUpPulled:
        channels.editKhz(1, true, true);
        break;
    case Edit::KhzDownPulled:
        channels.editKhz(1, false, true);
        break;
    case Edit::MhzUp:
        channels.editMhz(1, true);
        break;
    case Edit::MhzDown:
        channels.editMhz(1, false);
        break;
    }
}

class ChannelEdit : public ::testing::TestWithParam<EditCase> {};

// A step past either end does not show the wrapped frequency at once: the channel becomes empty
// and lastEdited holds the wrapped text. After a step without a wrap, lastEdited is still empty
// here.
TEST_P(ChannelEdit, StepsAndWrapsThroughAnEmptyChannel) {
    ComChannels channels;
    channels.setChannel(1, GetParam().start);
    apply(channels, GetParam().edit);
    EXPECT_EQ(channels.channel(1), GetParam().result);
    EXPECT_EQ(channels.lastEdited(), GetParam().lastEdited);
}

// The kHz and MHz parts wrap separately, with no carry. 124.990 up makes 990 + 25 = 1015, which
// wraps to 015, so 124.015 is remembered and not 125.015. 118.025 pulled down makes 25 - 50 = -25,
// which wraps to 975. 136.500 one MHz up wraps to 118 and keeps its .500. With nothing remembered,
// an empty channel starts at 118.000 going up and at 136.000 going down.
INSTANTIATE_TEST_SUITE_P(
    Rules, ChannelEdit,
    ::testing::Values(
        // 25 kHz steps, the last digit alternating 0 and 5
        EditCase{"118.000", Edit::KhzUp, "118.025", ""}, EditCase{"118.025", Edit::KhzUp, "118.050", ""},
        EditCase{"118.075", Edit::KhzUp, "118.100", ""}, EditCase{"118.950", Edit::KhzUp, "118.975", ""},
        EditCase{"118.975", Edit::KhzUp, "", "118.000"}, EditCase{"124.990", Edit::KhzUp, "", "124.015"},
        EditCase{"118.050", Edit::KhzDown, "118.025", ""}, EditCase{"118.025", Edit::KhzDown, "118.000", ""},
        EditCase{"118.100", Edit::KhzDown, "118.075", ""}, EditCase{"118.000", Edit::KhzDown, "", "118.975"},
        // 50 kHz steps pulled, keeping the last digit
        EditCase{"118.000", Edit::KhzUpPulled, "118.050", ""},
        EditCase{"118.025", Edit::KhzUpPulled, "118.075", ""},
        EditCase{"118.950", Edit::KhzUpPulled, "", "118.000"},
        EditCase{"118.975", Edit::KhzUpPulled, "", "118.025"},
        EditCase{"118.050", Edit::KhzDownPulled, "118.000", ""},
        EditCase{"118.000", Edit::KhzDownPulled, "", "118.950"},
        EditCase{"118.025", Edit::KhzDownPulled, "", "118.975"},
        // MHz over 118-136
        EditCase{"118.275", Edit::MhzUp, "119.275", ""}, EditCase{"129.000", Edit::MhzUp, "130.000", ""},
        EditCase{"136.500", Edit::MhzUp, "", "118.500"}, EditCase{"130.250", Edit::MhzDown, "129.250", ""},
        EditCase{"120.000", Edit::MhzDown, "119.000", ""}, EditCase{"118.000", Edit::MhzDown, "", "136.000"},
        // an empty channel with nothing remembered
        EditCase{"", Edit::KhzUp, "118.000", ""}, EditCase{"", Edit::KhzDown, "136.000", ""},
        EditCase{"", Edit::KhzUpPulled, "118.000", ""}, EditCase{"", Edit::MhzUp, "118.000", ""},
        EditCase{"", Edit::MhzDown, "136.000", ""}));

// The step out of the empty channel ignores its own direction and size. A step down is therefore
// no undo: 118.975 up and then down gives 118.000, not 118.975.
TEST(ChannelEdit, TheStepAfterAWrapRestoresTheRememberedTextWhicheverWay) {
    for (Edit next : {Edit::KhzUp, Edit::KhzDown, Edit::MhzUp, Edit::MhzDown}) {
        ComChannels channels;
        channels.setChannel(1, "118.975");
        channels.editKhz(1, true, false);
        ASSERT_TRUE(channels.isEmpty(1));
        apply(channels, next);
        EXPECT_EQ(channels.channel(1), "118.000");
    }
    ComChannels channels;
    channels.setChannel(1, "136.500");
    channels.editMhz(1, true);
    ASSERT_TRUE(channels.isEmpty(1));
    channels.editMhz(1, false);
    EXPECT_EQ(channels.channel(1), "118.500");
}

// Forty steps of 25 kHz make 1000 kHz, so the fortieth, from 121.975, is the wrap. Coming back to
// 121.000 would take one step more, because the empty channel is a stop of its own.
TEST(ChannelEdit, AFullTurnOfTheKhzPartVisitsEveryRasterStepOnce) {
    ComChannels channels;
    channels.setChannel(1, "121.000");
    std::vector<std::string> seen;
    for (int i = 0; i < 40; ++i) {
        channels.editKhz(1, true, false);
        seen.push_back(channels.channel(1));
    }
    // 121.025 ... 121.975 (39 steps), then the empty channel.
    for (int i = 0; i < 39; ++i) {
        // Eight bytes hold the seven characters and the terminating zero. The zero padding matters
        // for the first step, where 25 must give 121.025.
        char expected[8];
        std::snprintf(expected, sizeof expected, "121.%03d", (i + 1) * 25);
        EXPECT_EQ(seen[static_cast<size_t>(i)], expected);
    }
    EXPECT_EQ(seen[39], "");
    EXPECT_EQ(channels.lastEdited(), "121.000");
}

// Numbers outside 1 to 32 are ignored by the edits and read as empty, so 0 and 33 must not reach a
// neighbouring channel. Only channel 1 changes, from empty to 118.000.
TEST(ChannelEdit, OtherChannelsAndOutOfRangeNumbersAreUntouched) {
    ComChannels channels;
    channels.setChannel(2, "121.500");
    channels.editKhz(1, true, false);
    channels.editMhz(0, true);
    channels.editMhz(33, true);
    EXPECT_EQ(channels.channel(1), "118.000");
    EXPECT_EQ(channels.channel(2), "121.500");
    EXPECT_TRUE(channels.isEmpty(0));
    EXPECT_TRUE(channels.isEmpty(33));
}

} // namespace

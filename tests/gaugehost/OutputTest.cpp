// What the host writes for the user: the event log's JSON and the staged aircraft folder, which must
// never lead a write into a real aircraft's files.
#include "tests/support/ScratchFolder.h"
#include "tools/gaugehost/outputs/EventLog.h"
#include "tools/gaugehost/outputs/PngFile.h"
#include "tools/gaugehost/outputs/Sandbox.h"
#include "tools/gaugehost/outputs/ScreenshotWriter.h"
#include "tools/gaugehost/outputs/SyntheticAircraft.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string_view>

namespace gaugehost {
namespace {

namespace fs = std::filesystem;

// Creates the folder under the shared scratch folder and returns its path. Files already there are
// not removed, so each test passes a name of its own to keep its files apart.
fs::path freshFolder(const char* name) {
    fs::path folder = testing_host::scratchFolder() / name;
    fs::create_directories(folder);
    return folder;
}

// Three records go through a real file and are parsed back line by line. A raw newline left inside
// a text would split its record in two, and the parser would throw on the half line.
TEST(EventLogOutput, EveryRecordIsOneLineOfValidJson) {
    const fs::path folder = freshFolder("log");
    EventLog log;
    ASSERT_TRUE(log.open((folder / "events.jsonl").string()));
    // The clock is set before the first record because the stamp is read back from it below. 1.25
    // is exact both in binary and in three decimals, so the plain equality check on "t" holds.
    log.setClock(1.25, 37);
    // The texts go in as UTF-16 and must come out as UTF-8: U+00E9 becomes the bytes C3 A9 and
    // U+20AC becomes E2 82 AC. The backslash before the t is a character of its own and must not
    // turn into a tab.
    log.record("message_box")
        .field("caption", u"ERROR")
        .field("text", u"Loading bitmap C:\\t\u00e9xture \"x\"\n\u20ac");
    log.record("named_write")
        .field("name", "A\tB\x01")
        .field("value", std::numeric_limits<double>::quiet_NaN());
    // The braces pick the exact integer type of each field: -1 has to stay signed in the JSON and
    // not appear as 4294967295.
    log.record("key_event").field("id", uint32_t{65715}).field("value", int32_t{-1}).field("masked", true);
    log.close();

    std::ifstream in(folder / "events.jsonl");
    std::vector<nlohmann::json> records;
    for (std::string line; std::getline(in, line);) {
        records.push_back(nlohmann::json::parse(line));
    }
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0]["t"], 1.25);
    EXPECT_EQ(records[0]["frame"], 37);
    EXPECT_EQ(records[0]["text"], "Loading bitmap C:\\t\xc3\xa9xture \"x\"\n\xe2\x82\xac");
    EXPECT_EQ(records[1]["name"], "A\tB\x01");
    EXPECT_TRUE(records[1]["value"].is_null()) << "JSON has no NaN";
    EXPECT_EQ(records[2]["id"], 65715);
    EXPECT_EQ(records[2]["value"], -1);
    EXPECT_EQ(records[2]["masked"], true);
}

// The log's numbers read as printf wrote them ("%.3f" for the time, "%.10g" for values), and its
// texts are escaped where JSON needs it and copied as they are elsewhere.
TEST(EventLogOutput, NumbersAndTextsAreWrittenAsBefore) {
    // Values picked for the edges of formatting: negative zero, a subnormal, exponents on both
    // sides, and decimals near a rounding boundary. 9999999999.5, for one, rounds up to eleven
    // digits at ten significant ones, so "%.10g" switches to "1e+10".
    const double values[] = {0.0,     -0.0,     1.0 / 3.0, 0.1 + 0.2, 1e-300,      -2.5e-7, 123456789012.0,
                             1e21,    12.34567, 0.0005,    0.0015,    1.0005,      -1.0005, 86399.9995,
                             -1e-310, 4.2e15,   108.5,     1e10,      9999999999.5};
    for (const double value : values) {
        // The longest text is 1e21 with three decimals, 26 characters, so nothing is cut short.
        char printed[64];
        std::snprintf(printed, sizeof printed, "%.10g", value);
        std::string general;
        EventLog::appendNumber(general, value, std::chars_format::general, 10);
        EXPECT_EQ(general, printed) << value;
        std::snprintf(printed, sizeof printed, "%.3f", value);
        std::string fixed;
        EventLog::appendNumber(fixed, value, std::chars_format::fixed, 3);
        EXPECT_EQ(fixed, printed) << value;
    }
    std::string integer;
    // The smallest int64_t has no positive counterpart in its type, so a conversion that simply
    // negated it first would overflow.
    EventLog::appendInteger(integer, std::numeric_limits<int64_t>::min());
    EXPECT_EQ(integer, std::to_string(std::numeric_limits<int64_t>::min()));

    struct Case {
        std::string_view text;
        const char* json;
    };
    // The case with control characters gives its length, 4, because it holds a zero byte: built
    // from the bare literal, the view would end before the z. Bytes of 0x80 and above are expected
    // unchanged, as the euro sign shows.
    const Case cases[] = {{"", "\"\""},
                          {"plain text", "\"plain text\""},
                          {"\"quoted\"", "\"\\\"quoted\\\"\""},
                          {"a\\b", "\"a\\\\b\""},
                          {"tab\there\n", "\"tab\\there\\n\""},
                          {std::string_view("\x01\x1f\0z", 4), "\"\\u0001\\u001f\\u0000z\""},
                          {"\xe2\x82\xac\r", "\"\xe2\x82\xac\\r\""}};
    for (const Case& c : cases) {
        // Starting from "x" shows that the text is appended and what the string already held is
        // kept.
        std::string out = "x";
        EventLog::appendJsonString(out, c.text);
        EXPECT_EQ(out, std::string("x") + c.json) << c.json;
    }
}

// Reads the file as raw lines without their newline, so two logs can be compared byte for byte. A
// file that can't be opened gives an empty list, which the size checks in the caller then catch.
std::vector<std::string> lines(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> result;
    for (std::string line; std::getline(in, line);) {
        result.push_back(line);
    }
    return result;
}

// A named-variable write is kept as its values and made into JSON on the log's thread: its line is
// the one a record with the same fields makes, and it keeps its place among the other records,
// over more records than one block holds and across a flush.
TEST(EventLogOutput, NamedWritesReadAsRecordsWithTheSameFields) {
    const fs::path folder = freshFolder("named");
    struct Case {
        std::string_view name;
        double value;
        double old;
        const char* source;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The cases repeat a name with a new value, need escaping in a name, leave a name empty and
    // use NaN and infinity, both of which have to become null.
    const Case cases[] = {{"AileronPosition", -5.25, 0.0, "module"},
                          {"AileronPosition", 1.0 / 3.0, -5.25, "module"},
                          {"Quote\"d\tname", 1e21, 1.0 / 3.0, "cockpit"},
                          {"", nan, std::numeric_limits<double>::infinity(), "module"},
                          {"HsiHeading", -0.0, nan, "module"}};
    // Both logs get the same clock, marks and values. They differ only in the call used for the
    // named writes, so any difference between the files comes from that path.
    EventLog named;
    EventLog recorded;
    ASSERT_TRUE(named.open((folder / "named.jsonl").string()));
    ASSERT_TRUE(recorded.open((folder / "recorded.jsonl").string()));
    const int rounds = 3000; // some 700 KB of records: several blocks
    for (int round = 0; round < rounds; ++round) {
        for (EventLog* log : {&named, &recorded}) {
            log->setClock(round / 30.0, round);
            // An ordinary record opens each round, so a named write that overtook it or fell
            // behind would show up as a line out of place. With the five cases this makes six
            // lines a round.
            log->record("frame_mark").field("round", int32_t{round});
        }
        for (const Case& c : cases) {
            named.namedWrite(c.name, c.value + round, c.old, c.source);
            recorded.record("named_write")
                .field("name", c.name)
                .field("value", c.value + round)
                .field("old", c.old)
                .field("source", c.source);
        }
        // The count is taken while the log is still open and before more is written: at round 1500
        // it has to be 1501 * 6 = 9006 lines.
        if (round == rounds / 2) {
            named.flush();
            EXPECT_EQ(lines(folder / "named.jsonl").size(), static_cast<size_t>(round + 1) * 6)
                << "everything logged is in the file after a flush";
        }
    }
    EXPECT_EQ(named.recordCount(), recorded.recordCount());
    named.close();
    recorded.close();
    const std::vector<std::string> got = lines(folder / "named.jsonl");
    const std::vector<std::string> want = lines(folder / "recorded.jsonl");
    ASSERT_EQ(got.size(), static_cast<size_t>(rounds) * 6);
    ASSERT_EQ(got.size(), want.size());
    // An assertion rather than an expectation, so that one shifted line doesn't report thousands
    // of mismatches after it.
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i], want[i]) << "line " << i + 1;
    }
    EXPECT_EQ(got[1], "{\"t\":0.000,\"frame\":0,\"kind\":\"named_write\",\"name\":\"AileronPosition\","
                      "\"value\":-5.25,\"old\":0,\"source\":\"module\"}");
    EXPECT_NE(got[4].find("\"value\":null,\"old\":null"), std::string::npos) << got[4];
}

// The pixels come back as they were, premultiplied ARGB, whatever their alpha, through cairo's reader.
TEST(ScreenshotFiles, APngFileReadsBackAsTheSurfaceWasWritten) {
    const fs::path folder = freshFolder("png");
    const int width = 5;
    const int height = 3;
    const int stride = 8 * 4; // rows padded, as a surface's may be
    // Each row has room for 8 pixels and uses 5. The rest keeps the filler 0xDEADBEEF, which would
    // turn up in the picture if the writer took rows as packed and ignored the stride.
    std::vector<uint32_t> pixels(static_cast<size_t>(stride / 4) * height, 0xDEADBEEFu);
    const uint32_t row[width] = {0xFF336699u, 0x80402010u, 0x00000000u, 0x01010101u, 0xFFFFFFFFu};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels[static_cast<size_t>(y * stride / 4 + x)] = row[x];
        }
    }
    std::string error;
    const fs::path path = folder / "p.png";
    ASSERT_TRUE(PngFile::write(path.string(), pixels.data(), width, height, stride, error)) << error;
    // Cairo returns a surface object even when reading fails, so its status is checked before its
    // size and data are used.
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_image_surface_get_width(png), width);
    ASSERT_EQ(cairo_image_surface_get_height(png), height);
    const unsigned char* data = cairo_image_surface_get_data(png);
    for (int y = 0; y < height; ++y) {
        // The rows are stepped by cairo's own stride, which need not be the 32 bytes of the buffer
        // written above.
        const auto* back = reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(png));
        for (int x = 0; x < width; ++x) {
            for (int shift : {24, 16, 8, 0}) {
                const int want = static_cast<int>((row[x] >> shift) & 0xFFu);
                const int have = static_cast<int>((back[x] >> shift) & 0xFFu);
                // PNG stores colours without premultiplication, so partly covered pixels are
                // divided by alpha and multiplied back. 0x40 at alpha 0x80 gives 127.5, which has
                // to be rounded, hence the tolerance of one step per channel.
                EXPECT_LE(std::abs(want - have), 1) << "pixel " << x << "," << y << " bits " << shift;
            }
        }
    }
    cairo_surface_destroy(png);
    // The parent folder doesn't exist, so the write must fail and name the path in the error.
    EXPECT_FALSE(
        PngFile::write((folder / "missing" / "p.png").string(), pixels.data(), width, height, stride, error));
    EXPECT_NE(error.find("missing/p.png"), std::string::npos) << error;
}

TEST(ScreenshotFiles, TheWriterWritesEveryFileOffTheLoopAndNamesAFailure) {
    const fs::path folder = freshFolder("writer");
    std::vector<uint32_t> pixels(64 * 16);
    {
        ScreenshotWriter writer(3);
        for (int i = 0; i < 100; ++i) {
            // One buffer is refilled for every picture while earlier ones may still be waiting.
            // The number goes into the low byte, blue, where 0 to 99 fits, so each file can be
            // told apart later.
            std::fill(pixels.begin(), pixels.end(), 0xFF000000u | static_cast<uint32_t>(i));
            writer.write((folder / ("s" + std::to_string(i) + ".png")).string(), pixels.data(), 64, 16,
                         64 * 4, "run.toml:" + std::to_string(i));
        }
        // An empty result means that no write failed. The writer is used again afterwards, so
        // finishing must not end its use, and the next failure comes back with the label given to
        // that write.
        EXPECT_EQ(writer.finish(), "");
        writer.write((folder / "nowhere" / "x.png").string(), pixels.data(), 64, 16, 64 * 4, "run.toml:7");
        EXPECT_NE(writer.finish().find("run.toml:7: cannot create"), std::string::npos);
    }
    for (int i = 0; i < 100; ++i) {
        // Each file holds the pixels of the moment it was handed over, not a later frame's.
        cairo_surface_t* png =
            cairo_image_surface_create_from_png((folder / ("s" + std::to_string(i) + ".png")).c_str());
        ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS) << i;
        EXPECT_EQ(reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(png))[0] & 0xFFu,
                  static_cast<uint32_t>(i));
        cairo_surface_destroy(png);
    }
}

TEST(AircraftStaging, AGivenFolderIsLinkedAndNeverWrittenThrough) {
    const fs::path root = freshFolder("staging");
    const fs::path aircraft = root / "MyAircraft";
    fs::create_directories(aircraft / "texture");
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // staging looks at it.
    std::ofstream(aircraft / "aircraft.cfg") << "[fltsim.0]\ntitle=Mine\n";
    std::ofstream(aircraft / "texture" / "tovi_c1_l.bmp") << "not really a bitmap";
    const fs::path module = root / "Tovi_Illumination.so";
    std::ofstream(module) << "module bytes";
    const std::string out = (root / "out").string();

    std::string error;
    auto staged = Sandbox::stageIllumination(out, module.string(), aircraft.string(), "Mine", error);
    ASSERT_TRUE(staged) << error;
    EXPECT_EQ(*staged, (fs::path(out) / "aircraft/panel.gaugehost/Tovi_Illumination.so").string());
    EXPECT_TRUE(fs::is_symlink(fs::path(out) / "aircraft/texture"));
    EXPECT_TRUE(fs::is_symlink(fs::path(out) / "aircraft/aircraft.cfg"));
    // The check follows links: from panel.gaugehost one step up is the staged aircraft folder,
    // whose aircraft.cfg must lead to a file that exists.
    EXPECT_TRUE(fs::exists(fs::path(*staged).parent_path() / ".." / "aircraft.cfg"))
        << "the module's ..\\aircraft.cfg";

    // A later synthetic run drops the links before it writes its own files.
    staged = Sandbox::stageIllumination(out, module.string(), "synthetic", "Mine", error);
    ASSERT_TRUE(staged) << error;
    // Had the texture link stayed, the synthetic bitmaps would have landed in the given aircraft's
    // own folder. The checks below look there for a changed size, an added file and an altered
    // configuration.
    EXPECT_FALSE(fs::is_symlink(fs::path(out) / "aircraft/texture"));
    EXPECT_EQ(fs::file_size(aircraft / "texture" / "tovi_c1_l.bmp"), 19u) << "the real texture is untouched";
    EXPECT_EQ(std::distance(fs::directory_iterator(aircraft / "texture"), fs::directory_iterator()), 1);
    std::ifstream cfg(aircraft / "aircraft.cfg");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(cfg)), std::istreambuf_iterator<char>()),
              "[fltsim.0]\ntitle=Mine\n");
    for (const std::string& name : SyntheticAircraft::textureNames()) {
        // A 54-byte header and 1024 x 1024 pixels of three bytes, 3145782 bytes in all. A row is
        // 3072 bytes, already a multiple of four, so the format adds no padding.
        EXPECT_EQ(fs::file_size(fs::path(out) / "aircraft/texture" / name), 54u + 1024u * 1024u * 3u) << name;
    }

    EXPECT_FALSE(
        Sandbox::stageIllumination(out, module.string(), (root / "missing").string(), "Mine", error));
    EXPECT_NE(error.find("aircraft folder not found"), std::string::npos) << error;
}

TEST(AircraftStaging, SyntheticTexturesAreBottomUpTwentyFourBitBitmaps) {
    const std::vector<unsigned char> file = SyntheticAircraft::texture(1);
    ASSERT_EQ(file.size(), 54u + 3u * 1024u * 1024u);
    // Joins bytes with the lowest first, as the bitmap header stores its numbers: 36 00 00 00 in
    // hex at offset 10 reads as 54.
    auto le = [&](size_t at, int bytes) {
        uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            value |= static_cast<uint32_t>(file[at + static_cast<size_t>(i)]) << (8 * i);
        }
        return value;
    };
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(le(10, 4), 54u) << "pixel data offset";
    EXPECT_EQ(le(18, 4), 1024u);
    EXPECT_EQ(le(22, 4), 1024u) << "positive height: bottom-up";
    EXPECT_EQ(le(28, 2), 24u);
    EXPECT_EQ(le(30, 4), 0u) << "uncompressed";
    EXPECT_NE(SyntheticAircraft::texture(2), file) << "each texture has its own glows";
}

} // namespace
} // namespace gaugehost

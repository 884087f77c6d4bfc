// The flight trace (rows, interval, CSV) and the report page: well formed, self-contained, the
// pictures embedded in time order, the plots drawn from the trace with the events marked.
#include "MarkupChecker.h"

#include "tests/support/ScratchFolder.h"
#include "tools/gaugehost/report/Base64.h"
#include "tools/gaugehost/report/FlightReport.h"
#include "tools/gaugehost/report/SvgPlot.h"
#include "tools/gaugehost/report/Thumbnail.h"
#include "tools/gaugehost/world/FlightTrace.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace gaugehost::world {
namespace {

namespace fs = std::filesystem;
using testing::markupProblem;

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++n;
    }
    return n;
}

class TempFolder : public ::testing::Test {
protected:
    void SetUp() override { folder = testing_host::scratchFolder(); }
    fs::path folder;
};

TEST(Base64Test, EncodesTheStandardVectors) {
    const std::pair<std::string, std::string> cases[] = {{"", ""},
                                                         {"f", "Zg=="},
                                                         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},
                                                         {"foob", "Zm9vYg=="},
                                                         {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"}};
    for (const auto& [plain, encoded] : cases) {
        const std::vector<uint8_t> bytes(plain.begin(), plain.end());
        EXPECT_EQ(Base64::encode(bytes), encoded) << plain;
    }
    const std::vector<uint8_t> high{0xFF, 0xFE, 0x00};
    EXPECT_EQ(Base64::encode(high), "//4A");
}

using FlightTraceTest = TempFolder;

TEST_F(FlightTraceTest, StreamsRowsToCsvAndKeepsThemForTheReport) {
    FlightTrace trace({"altitude", "heading"});
    trace.reserveRows(8);
    std::string error;
    const fs::path csv = folder / "trace.csv";
    ASSERT_TRUE(trace.openCsv(csv.string(), error)) << error;
    const double first[] = {3000.0, 90.5};
    const double second[] = {3001.25, NAN};
    trace.addRow(0.0, first);
    trace.addRow(0.5, second);
    trace.addRow(1.0, std::span<const double>(first, 1)); // a short row: the rest is missing
    trace.closeCsv();
    EXPECT_EQ(readText(csv), "time,altitude,heading\n0,3000,90.5\n0.5,3001.25,nan\n1,3000,nan\n");
    ASSERT_EQ(trace.rowCount(), 3u);
    EXPECT_EQ(trace.column("heading"), 1);
    EXPECT_EQ(trace.column("nothing"), -1);
    EXPECT_DOUBLE_EQ(trace.value(1, 0), 3001.25);
    EXPECT_EQ(trace.series(0), (std::vector<double>{3000.0, 3001.25, 3000.0}));
}

TEST_F(FlightTraceTest, CsvOpenedLateStillGetsEveryRow) {
    FlightTrace trace({"x"});
    const double value[] = {1.5};
    trace.addRow(0.0, value);
    std::string error;
    ASSERT_TRUE(trace.openCsv((folder / "late.csv").string(), error));
    trace.addRow(0.1, value);
    trace.closeCsv();
    EXPECT_EQ(readText(folder / "late.csv"), "time,x\n0,1.5\n0.1,1.5\n");
}

// Rows reach the file in blocks: across many of them, and with rows taken before the file opened,
// every row is there once and in order.
TEST_F(FlightTraceTest, LongRunsKeepEveryRowInOrder) {
    FlightTrace trace({"row", "half"});
    trace.setDecimals({0, 1});
    std::string expected = "time,row,half\n";
    const auto add = [&](int row) {
        const double values[] = {static_cast<double>(row), row / 2.0};
        trace.addRow(row, values);
        expected += std::to_string(row) + "," + std::to_string(row) + "," + std::to_string(row / 2) +
                    (row % 2 != 0 ? ".5" : "") + "\n";
    };
    for (int row = 0; row < 10; ++row) {
        add(row);
    }
    std::string error;
    ASSERT_TRUE(trace.openCsv((folder / "long.csv").string(), error)) << error;
    for (int row = 10; row < 5000; ++row) {
        add(row);
    }
    EXPECT_TRUE(trace.closeCsv());
    EXPECT_EQ(readText(folder / "long.csv"), expected);
}

TEST_F(FlightTraceTest, UnwritableCsvIsAnError) {
    FlightTrace trace({"x"});
    std::string error;
    EXPECT_FALSE(trace.openCsv((folder / "no such folder" / "trace.csv").string(), error));
    EXPECT_NE(error.find("no such folder"), std::string::npos) << error;
    if (fs::exists("/dev/full")) { // the disk fills: the trace is not whole, and the close says so
        ASSERT_TRUE(trace.openCsv("/dev/full", error)) << error;
        const double value[] = {1.0};
        trace.addRow(0.0, value);
        EXPECT_FALSE(trace.closeCsv());
    }
}

TEST(FlightTraceIntervalTest, RowsAreDueOncePerInterval) {
    FlightTrace trace({"x"});
    trace.setInterval(0.5);
    const double value[] = {0.0};
    int rows = 0;
    for (int frame = 0; frame < 90; ++frame) { // 3 s at 30 frames per second
        const double t = frame / 30.0;
        if (trace.due(t)) {
            trace.addRow(t, value);
            ++rows;
        }
    }
    EXPECT_EQ(rows, 6);
    EXPECT_NEAR(trace.times()[1], 0.5, 1e-9);
    trace.setInterval(0.0);
    EXPECT_TRUE(trace.due(trace.times().back()));
}

TEST(SvgPlotTest, NiceStepsAreOneTwoOrFiveTimesAPowerOfTen) {
    const std::pair<double, double> cases[] = {
        {10.0, 2.0}, {360.0, 50.0}, {1.0, 0.2}, {7.3, 1.0}, {4000.0, 1000.0}};
    for (const auto& [range, step] : cases) {
        EXPECT_DOUBLE_EQ(SvgPlot::niceStep(range, 5), step) << range;
    }
    EXPECT_DOUBLE_EQ(SvgPlot::niceStep(0.0, 5), 1.0);
    EXPECT_DOUBLE_EQ(SvgPlot::niceStep(NAN, 5), 1.0);
}

TEST(SvgPlotTest, LongSeriesAreThinnedButKeepASingleFrameSpike) {
    SvgPlot plot("Vertical speed", "fpm");
    SvgPlot::Line line{"vs", "#000", {}, {}};
    for (int i = 0; i < 100000; ++i) {
        line.times.push_back(i / 30.0);
        line.values.push_back(i == 54321 ? 1000.0 : 0.0);
    }
    plot.addLine(line);
    plot.setValueRange(-1000.0, 1000.0);
    const std::string svg = plot.render(960, 220);
    EXPECT_EQ(markupProblem(svg), "");
    // About four points per pixel column of the 880-pixel plot area, not one per sample.
    EXPECT_LT(count(svg, ","), 4000u);
    // The spike reaches the top of the area (y = 28) once.
    EXPECT_NE(svg.find(",28.0 "), std::string::npos);
}

// Whatever a scenario writes into a plotted variable, the plot is drawn, small and with finite
// coordinates (a named variable set to 1e308 then -1e308 once made the axis loop forever).
TEST(SvgPlotTest, AnyFiniteOrInfiniteValueGivesABoundedPlot) {
    const double huge = std::numeric_limits<double>::max();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::vector<double>> cases = {
        {1e308, -1e308},     {huge, -huge, 0.0}, {inf, -inf, 5.0}, {inf, -inf},    {NAN, NAN},
        {1e17, 1e17 + 16.0}, {-1e300, 1e-320},   {4.9e-324, 0.0},  {1e308, 1e308},
    };
    for (const std::vector<double>& values : cases) {
        SvgPlot plot("Stress", "");
        SvgPlot::Line line{"v", "#000", {}, values};
        for (size_t i = 0; i < values.size(); ++i) {
            line.times.push_back(static_cast<double>(i));
        }
        plot.addLine(line);
        const std::string svg = plot.render(600, 200);
        EXPECT_EQ(markupProblem(svg), "") << values[0];
        EXPECT_LT(svg.size(), 20000u) << values[0];
        EXPECT_LE(count(svg, "class=\"grid\""), 80u) << values[0];
        for (const char* bad : {"inf", "nan", "INF", "NAN"}) {
            EXPECT_EQ(svg.find(bad), std::string::npos) << bad << " in the plot of " << values[0];
        }
    }
}

TEST(SvgPlotTest, HeadingLinesBreakAtTheWrapAndMissingValuesLeaveGaps) {
    SvgPlot plot("Heading", "degrees");
    plot.addLine({"hdg", "#000", {0, 1, 2, 3, 4, 5}, {357, 359, 1, 3, NAN, 5}, false, 180.0});
    plot.setValueRange(0.0, 360.0);
    const std::string svg = plot.render(400, 200);
    EXPECT_EQ(markupProblem(svg), "");
    EXPECT_EQ(count(svg, "<polyline"), 3u); // 357-359 | 1-3 | 5
}

TEST(SvgPlotTest, MarkersCarryEscapedLabelsAndStayInsideTheTimeRange) {
    SvgPlot plot("Bank", "degrees");
    plot.addLine({"bank", "#000", {0, 10}, {0, 5}});
    plot.addMarker({5.0, "press: <ALT> & \"ARM\"", "#f00", ""});
    plot.addMarker({7.0, "mode: autopilot engaged", "#f80", "autopilot <engaged>"});
    plot.addMarker({50.0, "after the end", "#f00", "after the end"});
    const std::string svg = plot.render(400, 200);
    EXPECT_EQ(markupProblem(svg), "");
    EXPECT_NE(svg.find("press: &lt;ALT&gt; &amp; &quot;ARM&quot;"), std::string::npos);
    EXPECT_EQ(svg.find("after the end"), std::string::npos);
    // Only markers with a shown text are named on the plot.
    EXPECT_EQ(count(svg, "<text class=\"mark\""), 1u);
    EXPECT_NE(svg.find(">autopilot &lt;engaged&gt;</text>"), std::string::npos);
}

class FlightReportTest : public TempFolder {
protected:
    FlightReportTest() : trace({"heading_gyro", "heading_bug", "bank", "nav1_gs_error"}) {}
    void fillTrace() {
        for (int i = 0; i <= 300; ++i) {
            const double t = i / 10.0;
            const double row[] = {std::fmod(350.0 + t * 2.0, 360.0), 30.0, t < 15 ? 15.0 : 0.0, 0.0};
            trace.addRow(t, row);
        }
    }
    fs::path picture(const char* name, std::vector<uint8_t> bytes) {
        fs::path path = folder / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    FlightTrace trace;
};

TEST_F(FlightReportTest, PageIsWellFormedSelfContainedAndPicturesFollowThePlotsInTimeOrder) {
    fillTrace();
    FlightReport report(trace);
    report.setTitle("default <scenario>");
    for (const ReportPlot& plot : FlightReport::standardPlots()) {
        report.addPlot(plot);
    }
    const fs::path late = picture("late.png", {0x89, 'P', 'N', 'G', 1, 2, 3});
    const fs::path early = picture("early.png", {0x89, 'P', 'N', 'G', 9, 9});
    report.addScreenshot({20.0, late.string(), "avionics", "after-the-turn"});
    report.addScreenshot({2.0, early.string(), "avionics", "engaged"});
    report.addScreenshot({2.0, late.string(), "lightmap", "engaged"});
    report.addScreenshot({25.0, (folder / "gone.png").string(), "avionics", "lost"});
    // A second screenshot entry at the same moment.
    report.addScreenshot(
        {20.0, picture("second.png", {0x89, 'P', 'N', 'G', 7}).string(), "c1", "also-at-20"});
    report.addEvent({3.0, ReportEvent::Kind::Press, "ApHdgButton"});
    report.addEvent({1.0, ReportEvent::Kind::Mode, "autopilot engaged"});
    report.addFact("frames", "301");

    const fs::path page = folder / "report.html";
    std::string error;
    ASSERT_TRUE(report.write(page.string(), error)) << error;
    const std::string html = readText(page);
    EXPECT_EQ(markupProblem(html), "");
    EXPECT_NE(html.find("<title>default &lt;scenario&gt;</title>"), std::string::npos);

    // Self-contained: nothing is fetched from elsewhere; links stay on the page or open a picture
    // of the output folder at full size.
    EXPECT_EQ(html.find("src=\"http"), std::string::npos);
    EXPECT_EQ(html.find("href=\"http"), std::string::npos);
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_NE(html.find("<a href=\"early.png\" title=\"full size\">"), std::string::npos);

    const size_t earlyAt =
        html.find("data:image/png;base64," + Base64::encode(std::vector<uint8_t>{0x89, 'P', 'N', 'G', 9, 9}));
    const size_t lateAt = html.find("data:image/png;base64," +
                                    Base64::encode(std::vector<uint8_t>{0x89, 'P', 'N', 'G', 1, 2, 3}));
    ASSERT_NE(earlyAt, std::string::npos);
    ASSERT_NE(lateAt, std::string::npos);
    EXPECT_LT(earlyAt, lateAt);
    EXPECT_NE(html.find("picture missing"), std::string::npos);
    // Each distinct picture once: the same bytes at 20 s point back at 2 s.
    EXPECT_EQ(count(html, Base64::encode(std::vector<uint8_t>{0x89, 'P', 'N', 'G', 1, 2, 3})), 1u);
    EXPECT_NE(html.find("unchanged: avionics since <a href=\"#picture-2\">2.00 s</a>"), std::string::npos);
    // One heading per screenshot entry, its pictures under it, each with an id of its own: the
    // moment's first is where links to the moment go.
    EXPECT_EQ(count(html, "<h3 id=\"shots-"), 4u);
    EXPECT_NE(html.find("<h3 id=\"shots-20.00-2\">20.00 s - also-at-20</h3>"), std::string::npos);
    const size_t engaged = html.find("<h3 id=\"shots-2.00\">2.00 s - engaged</h3>");
    ASSERT_NE(engaged, std::string::npos);
    EXPECT_LT(engaged, html.find("<figcaption>lightmap</figcaption>"));
    EXPECT_LT(html.find("<figcaption>lightmap</figcaption>"),
              html.find("<h3 id=\"shots-20.00\">20.00 s - after-the-turn</h3>"));
    EXPECT_GT(earlyAt, html.find("<svg")); // the plots before the pictures

    // The plots whose columns the trace has; the glideslope plot is optional and all zero here.
    EXPECT_NE(html.find(">Heading <tspan"), std::string::npos);
    EXPECT_NE(html.find(">Bank <tspan"), std::string::npos);
    EXPECT_EQ(html.find(">Glideslope <tspan"), std::string::npos);
    EXPECT_EQ(html.find(">Servos <tspan"), std::string::npos); // no such columns in this trace
    // Each drawn plot marks both events; the events table lists them in time order.
    EXPECT_EQ(count(html, "<title>1.00 s: mode: autopilot engaged</title>"), 2u);
    EXPECT_LT(html.find("<td>1.00</td>"), html.find("<td>3.00</td>"));
}

// The first screen tells whether the run passed, and where to look when it did not.
TEST_F(FlightReportTest, TheVerdictComesFirstAndLinksEachFailureToItsMoment) {
    fillTrace();
    FlightReport report(trace);
    report.addPlot(FlightReport::standardPlots().front());
    report.addScreenshot({10.0, picture("at10.png", {0x89, 'P', 'N', 'G', 4}).string(), "avionics", "turn"});
    report.addScreenshot({20.0, picture("at20.png", {0x89, 'P', 'N', 'G', 5}).string(), "avionics", "later"});
    report.addFact("frames", "301");
    ReportVerdict verdict;
    verdict.outcome = ReportVerdict::Outcome::Failed;
    verdict.passed = 3;
    verdict.failures.push_back({"run.toml:12", 12.0, "\"Hdg\" left 30 <± 2>"});
    verdict.warnings.push_back("run.toml:4: no module reads \"Knobb\"");
    report.setVerdict(verdict);
    const std::string html = report.render();
    EXPECT_EQ(markupProblem(html), "");
    const size_t verdictAt =
        html.find("<div class=\"verdict failed\" id=\"verdict\">FAILED: 1 of 4 expectations failed");
    ASSERT_NE(verdictAt, std::string::npos) << html.substr(0, 2000);
    EXPECT_LT(verdictAt, html.find("<table class=\"facts\">"));
    EXPECT_LT(html.find("<table class=\"facts\">"), html.find("<svg"));
    const size_t failure =
        html.find("<span class=\"where\">run.toml:12</span> at 12.00 s: &quot;Hdg&quot; left 30 &lt;± 2&gt;");
    ASSERT_NE(failure, std::string::npos);
    // The screenshot of that moment is the last one taken before it.
    EXPECT_NE(html.find("<a href=\"#plots\">plots</a>, <a href=\"#shots-10.00\">screenshots</a>", failure),
              std::string::npos);
    EXPECT_NE(html.find("<h2 id=\"plots\">"), std::string::npos);
    EXPECT_NE(html.find("warning: run.toml:4: no module reads &quot;Knobb&quot;"), std::string::npos);
    // The moment is marked across every plot.
    EXPECT_NE(html.find("<title>12.00 s: failed: run.toml:12: "), std::string::npos);

    report.setVerdict({ReportVerdict::Outcome::Passed, 4, {}, {}, {}});
    EXPECT_NE(
        report.render().find("<div class=\"verdict passed\" id=\"verdict\">PASSED: 4 expectations held"),
        std::string::npos);
    // A run without expectations checked nothing: not a green "PASSED".
    report.setVerdict({ReportVerdict::Outcome::Passed, 0, {}, {}, {}});
    EXPECT_NE(
        report.render().find(
            "<div class=\"verdict none\" id=\"verdict\">NO EXPECTATIONS: the run checked nothing</div>"),
        std::string::npos);
    // Pictures not judged are said to be so, not counted as held.
    report.setVerdict({ReportVerdict::Outcome::Passed, 4, {}, {}, {}, 2});
    EXPECT_NE(report.render().find("PASSED: 4 expectations held; 2 reference pictures not judged "
                                   "(--skip-references)</div>"),
              std::string::npos);
}

// Markers never cover each other: one row of ticks per kind, ticks close in time are one tick.
TEST(SvgPlotTest, MarkersOfEachKindHaveTheirOwnLaneAndCloseOnesMerge) {
    SvgPlot plot("Bank", "degrees");
    plot.addLine({"bank", "#000", {0, 100}, {0, 5}});
    plot.setLanes({{"press", "#a00"}, {"event", "#0a0"}});
    plot.addMarker({50.0, "press ALT", "#a00", "", 0});
    plot.addMarker({50.0, "AP_ALT_HOLD", "#0a0", "", 1});
    plot.addMarker({50.05, "AP_ALT_HOLD again", "#0a0", "", 1});
    plot.addMarker({90.0, "press HDG", "#a00", "", 0});
    const std::string svg = plot.render(600, 200);
    EXPECT_EQ(markupProblem(svg), "");
    EXPECT_EQ(count(svg, "<rect class=\"tickmark\""), 3u) << svg;
    EXPECT_NE(svg.find("<title>50.00 s: AP_ALT_HOLD\n50.05 s: AP_ALT_HOLD again</title>"), std::string::npos);
    // The two ticks at 50 s are in rows of their own.
    const size_t press = svg.find("<rect class=\"tickmark\" fill=\"#a00\"");
    const size_t event = svg.find("<rect class=\"tickmark\" fill=\"#0a0\"");
    ASSERT_NE(press, std::string::npos);
    ASSERT_NE(event, std::string::npos);
    const auto yOf = [&](size_t at) { return svg.substr(svg.find(" y=\"", at), 12); };
    EXPECT_NE(yOf(press), yOf(event));
    EXPECT_EQ(count(svg, "class=\"marker\""), 0u) << "no line across the plot for a lane's marker";
}

// What never changed is not plotted: a flat series, a radio left alone.
TEST_F(FlightReportTest, FlatAndNeverSetSeriesAreLeftOut) {
    FlightTrace flat({"heading_gyro", "heading_bug", "bank", "nav1_frequency", "nav1_radial"});
    for (int i = 0; i <= 100; ++i) {
        const double row[] = {90.0, 0.0, i < 50 ? 0.0 : 10.0, 110.5, 180.0 + i * 0.1};
        flat.addRow(i / 10.0, row);
    }
    FlightReport report(flat);
    for (const ReportPlot& plot : FlightReport::standardPlots()) {
        report.addPlot(plot);
    }
    const std::string html = report.render();
    EXPECT_EQ(html.find(">Heading <tspan"), std::string::npos) << "the heading never changed";
    EXPECT_NE(html.find(">Bank <tspan"), std::string::npos);
    EXPECT_EQ(html.find(">Active frequencies <tspan"), std::string::npos) << "the radio was left alone";
    EXPECT_NE(html.find(">NAV 1 radial <tspan"), std::string::npos);
    EXPECT_NE(html.find("<h3>Radios</h3>"), std::string::npos);
}

// A large picture goes on the page as a small copy (the page stays a few megabytes with every
// distinct screenshot on it); a small one as it is; bytes that are no PNG are refused.
TEST(ThumbnailTest, ALargePictureBecomesASmallOneOfTheSameShape) {
    const int width = 1024;
    const int height = 512;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    uint32_t seed = 12345;
    for (uint32_t& p : pixels) {
        seed = seed * 1103515245u + 12345u; // noise, so that the PNG is large
        p = 0xFF000000u | (seed >> 8);
    }
    const fs::path path = testing_host::scratchFolder() / "thumbnail.png";
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_ARGB32, width, height, width * 4);
    ASSERT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(path);
    ASSERT_GT(png.size(), 100000u);
    const auto small = Thumbnail::png(png, 320, 240);
    ASSERT_TRUE(small);
    EXPECT_LT(small->size(), png.size() / 4);
    // 1024 x 512 into 320 x 240 keeps its shape: 320 x 160 (the PNG header's width and height).
    ASSERT_GT(small->size(), 24u);
    const auto be32 = [&](size_t at) {
        return (uint32_t{(*small)[at]} << 24) | (uint32_t{(*small)[at + 1]} << 16) |
               (uint32_t{(*small)[at + 2]} << 8) | uint32_t{(*small)[at + 3]};
    };
    EXPECT_EQ(be32(16), 320u);
    EXPECT_EQ(be32(20), 160u);
    EXPECT_FALSE(Thumbnail::png({0x89, 'P', 'N', 'G', 1, 2, 3}, 320, 240));
}

TEST_F(FlightReportTest, AScreenshotThatDiffersIsShownBesideItsReference) {
    FlightReport report(trace);
    report.addComparison({"run.toml:30", "\"c1\" at \"dimmed\"",
                          picture("ref.png", {0x89, 'P', 'N', 'G', 7}).string(),
                          picture("now.png", {0x89, 'P', 'N', 'G', 8}).string(),
                          picture("diff.png", {0x89, 'P', 'N', 'G', 9}).string()});
    report.addFact("frames", "1");
    const std::string html = report.render();
    EXPECT_EQ(markupProblem(html), "");
    const size_t section = html.find("<h2 id=\"differences\">");
    ASSERT_NE(section, std::string::npos);
    EXPECT_LT(section, html.find("<table class=\"facts\">"));
    const size_t reference = html.find("<figcaption>reference</figcaption>", section);
    const size_t actual = html.find("<figcaption>this run</figcaption>", section);
    const size_t difference = html.find("<figcaption>difference (red)</figcaption>", section);
    ASSERT_NE(reference, std::string::npos);
    ASSERT_NE(actual, std::string::npos);
    ASSERT_NE(difference, std::string::npos);
    EXPECT_LT(reference, actual);
    EXPECT_LT(actual, difference);
}

TEST_F(FlightReportTest, EmptyTraceStillGivesAPage) {
    FlightReport report(trace);
    report.addPlot(FlightReport::standardPlots().front());
    const std::string html = report.render();
    EXPECT_EQ(markupProblem(html), "");
    EXPECT_NE(html.find("No trace was recorded"), std::string::npos);
}

TEST_F(FlightReportTest, UnwritablePageIsAnError) {
    FlightReport report(trace);
    std::string error;
    EXPECT_FALSE(report.write((folder / "missing" / "report.html").string(), error));
    EXPECT_FALSE(error.empty());
}

TEST(MarkupCheckerTest, FindsTheFaultsItIsThereFor) {
    EXPECT_EQ(markupProblem("<a><b/></a>"), "");
    EXPECT_NE(markupProblem("<a><b></a>"), "");
    EXPECT_NE(markupProblem("<a x=1></a>"), "");
    EXPECT_NE(markupProblem("<a>1 < 2</a>"), "");
    EXPECT_NE(markupProblem("<a>R&D</a>"), "");
    EXPECT_NE(markupProblem("<a>"), "");
}

} // namespace
} // namespace gaugehost::world

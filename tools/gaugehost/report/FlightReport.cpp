/*
 * Builds one HTML page about a run and saves it: `write` calls `render`, which lets each section
 * append its part to a single string in page order. The sections read the object's members and
 * change none of them. They are tied together by ids: the failures in the verdict link to the
 * plots and, through `screenshotAnchorNear`, to the headings that `renderScreenshots` writes, so
 * both sides have to form an id the same way. Pictures are embedded as Base64 text, the large ones
 * as small copies where one can be made.
 */
#include "tools/gaugehost/report/FlightReport.h"

#include "tools/gaugehost/report/Base64.h"
#include "tools/gaugehost/report/SvgPlot.h"

#include "tools/gaugehost/report/Thumbnail.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

namespace gaugehost::world {
namespace {

constexpr int plotWidth = 960;
constexpr int plotHeight = 220;

// The render methods write these class names into the page, so a renamed class has to change in
// both places.
const char* const styleSheet = R"(<style>
body { font-family: sans-serif; margin: 16px; background: #fafafa; color: #222; }
h1 { font-size: 20px; margin: 0 0 8px; }
h2 { font-size: 16px; margin: 20px 0 8px; }
.verdict { font-size: 18px; font-weight: bold; padding: 8px 12px; margin: 8px 0; border-radius: 4px; }
.verdict.passed { background: #dff3df; color: #155d15; border: 1px solid #7c7; }
.verdict.none { background: #eee; color: #444; border: 1px solid #aaa; }
.verdict.failed, .verdict.error { background: #fbe0e0; color: #8a1111; border: 1px solid #d77; }
ul.failures, ul.warnings { font-size: 13px; margin: 4px 0 8px; }
ul.failures li { margin: 3px 0; }
ul.warnings { color: #7a5a00; }
.where { font-family: monospace; }
.shots { display: flex; flex-wrap: wrap; gap: 12px; }
figure { margin: 0; background: #fff; border: 1px solid #ccc; padding: 6px; }
figure img { display: block; max-width: 320px; max-height: 240px; width: auto; height: auto; background: #000; }
p.same { color: #666; font-size: 12px; margin: 4px 0 10px; }
h3 { font-size: 13px; margin: 12px 0 6px; }
figcaption { font-size: 12px; margin-top: 4px; }
.missing { color: #a00; font-size: 12px; }
svg.plot { display: block; background: #fff; border: 1px solid #ccc; margin-bottom: 10px; }
svg .area { fill: #fff; stroke: #888; }
svg .grid { stroke: #e4e4e4; }
svg .tick, svg .legend { font-size: 11px; fill: #444; }
svg .title { font-size: 13px; font-weight: bold; fill: #222; }
svg .unit { font-weight: normal; fill: #666; }
svg .line { fill: none; stroke-width: 1.5; }
svg .marker { stroke-width: 1; stroke-opacity: 0.6; stroke-dasharray: 2 3; }
svg .mark { font-size: 9px; }
svg .lane { font-size: 8px; fill: #666; }
svg .failure { stroke: #d00; stroke-width: 1.5; }
table { border-collapse: collapse; font-size: 12px; background: #fff; }
td, th { border: 1px solid #ddd; padding: 2px 8px; text-align: left; }
.kind { display: inline-block; width: 10px; height: 10px; margin-right: 4px; }
.keys span { margin-right: 14px; font-size: 12px; }
p.keys { font-size: 12px; color: #555; margin: 4px 0 8px; }
</style>
)";

// Besides visible times this makes the `shots-` ids and the links to them (0.5 gives "0.50"), so a
// change of format must reach both.
std::string seconds(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

// Pictures up to this size go on the page as they are; larger ones as a small copy.
constexpr size_t largestEmbedded = 48 * 1024;
// The same limits as max-width and max-height of `figure img` in the style sheet, so a small copy
// is made no larger than the page shows it.
constexpr int thumbnailWidth = 320;
constexpr int thumbnailHeight = 240;

std::string fileName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A picture for the page; larger files than this are not screenshots of a gauge.
constexpr std::streamoff largestPicture = 64 << 20;

// Opens at the end of the file to learn its size before allocating. False when the file cannot be
// opened, is over the limit or reads short. An empty file counts as read, so callers test for
// empty bytes themselves. After a refusal by size `bytes` still holds its former contents; look at
// the result first.
bool readFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    if (size < 0 || size > largestPicture) {
        return false;
    }
    bytes.resize(static_cast<size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    return static_cast<bool>(in);
}

} // namespace

const char* FlightReport::kindName(ReportEvent::Kind kind) noexcept {
    switch (kind) {
    case ReportEvent::Kind::Press:
        return "press";
    case ReportEvent::Kind::Mode:
        return "mode";
    case ReportEvent::Kind::Sound:
        return "sound";
    case ReportEvent::Kind::Event:
        return "event";
    case ReportEvent::Kind::Note:
        return "note";
    }
    // Reached only by a value outside the enumerators; without a default case the compiler can
    // warn when a new kind is not handled above.
    return "note";
}

// The key, the lanes, the markers and the events table all take their colour from here, which
// keeps them matching.
const char* FlightReport::kindColour(ReportEvent::Kind kind) noexcept {
    switch (kind) {
    case ReportEvent::Kind::Press:
        return "#8c6d31";
    case ReportEvent::Kind::Mode:
        return "#ff7f0e";
    case ReportEvent::Kind::Sound:
        return "#9467bd";
    case ReportEvent::Kind::Event:
        return "#9a9a9a";
    case ReportEvent::Kind::Note:
        return "#17becf";
    }
    return "#17becf";
}

// Plots of one group stand together because `renderPlots` writes a heading whenever the group
// changes; a plot placed out of its group would repeat headings. The first text of each line is
// the trace column it is looked up by, and a column the trace lacks simply gives no line.
std::vector<ReportPlot> FlightReport::standardPlots() {
    return {
        {"Heading",
         "degrees",
         {{"heading_gyro", "gyro heading", "#1f77b4"}, {"heading_bug", "heading bug", "#d62728", true}},
         true,
         false,
         "Flight"},
        {"Altitude",
         "feet",
         {{"altitude_indicated", "indicated (autopilot altimeter)", "#1f77b4"},
          {"selected_altitude", "selected", "#d62728", true}},
         false,
         false,
         "Flight"},
        {"Vertical speed",
         "feet per minute",
         {{"vertical_speed", "vertical speed", "#1f77b4"}, {"vs_target", "target", "#d62728", true}},
         false,
         false,
         "Flight"},
        {"Bank", "degrees, right wing down positive", {{"bank", "bank", "#1f77b4"}}, false, false, "Flight"},
        {"Course deviation",
         "needle units, +-127 full scale, positive: fly right",
         {{"nav1_cdi", "NAV 1 CDI", "#1f77b4"}, {"hsi_cdi", "HSI CDI", "#2ca02c", true}},
         false,
         false,
         "Flight"},
        {"Glideslope",
         "degrees, positive: above the path",
         {{"nav1_gs_error", "NAV 1 glideslope error", "#1f77b4"}},
         false,
         true,
         "Flight"},
        {"Servos",
         "servo units",
         {{"aileron_position", "AileronPosition", "#1f77b4"},
          {"elevator_position", "ElevatorPosition", "#d62728"}},
         false,
         false,
         "Flight"},
        {"Elevator trim",
         "position, +1 full nose up",
         {{"elevator_trim", "trim", "#1f77b4"}},
         false,
         false,
         "Flight"},
        {"Active frequencies",
         "MHz",
         {{"com1_active", "COM 1", "#1f77b4"},
          {"com2_active", "COM 2", "#aec7e8"},
          {"nav1_frequency", "NAV 1", "#d62728"},
          {"nav2_frequency", "NAV 2", "#ff9896"}},
         false,
         false,
         "Radios"},
        {"NAV 1 radial",
         "degrees from the station",
         {{"nav1_radial", "radial", "#1f77b4"}, {"nav1_obs", "OBS (host's NAV OBS:1)", "#d62728", true}},
         true,
         false,
         "Radios"},
        {"NAV 1 to/from",
         "0 no signal, 1 TO, 2 FROM",
         {{"nav1_tofrom", "NAV TOFROM:1", "#1f77b4"}},
         false,
         false,
         "Radios"},
        {"DME distance", "nautical miles", {{"nav1_dme", "NAV DME:1", "#1f77b4"}}, false, true, "Radios"},
        {"DME speed", "knots", {{"nav1_dme_speed", "NAV DMESPEED:1", "#1f77b4"}}, false, true, "Radios"},
        {"ADF bearing pointer",
         "degrees clockwise from the nose",
         {{"adf_pointer_bearing", "pointer", "#1f77b4"},
          {"adf1_station_bearing", "station (ADF 1)", "#d62728", true}},
         true,
         false,
         "Radios"},
    };
}

bool FlightReport::lineHasData(const ReportPlot& plot, const ReportPlot::Line& line) const {
    const int column = trace_.column(line.column);
    if (column < 0) {
        return false;
    }
    for (size_t row = 0; row < trace_.rowCount(); ++row) {
        const double v = trace_.value(row, static_cast<size_t>(column));
        // Values that are not finite count as missing. In an optional plot zero does too, so a
        // column holding nothing but 0 has no data there, while in other plots it has.
        if (std::isfinite(v) && (!plot.optional || v != 0.0)) {
            return true;
        }
    }
    return false;
}

// Compares each finite value exactly with the first one: 5, NaN, 5 is flat, 5, 5.1 is not. A
// column without finite values is flat as well. The column must exist, so callers rule out a
// negative index first.
bool FlightReport::lineIsFlat(int column) const {
    bool seen = false;
    double first = 0.0;
    for (size_t row = 0; row < trace_.rowCount(); ++row) {
        const double v = trace_.value(row, static_cast<size_t>(column));
        if (!std::isfinite(v)) {
            continue;
        }
        if (!seen) {
            seen = true;
            first = v;
        } else if (v != first) {
            return false;
        }
    }
    return true;
}

// Lets `renderPlot` tell a target that was never set (all zero) from one set once and held. True
// also when no value is finite.
bool FlightReport::lineIsZero(int column) const {
    for (size_t row = 0; row < trace_.rowCount(); ++row) {
        const double v = trace_.value(row, static_cast<size_t>(column));
        if (std::isfinite(v) && v != 0.0) {
            return false;
        }
    }
    return true;
}

bool FlightReport::plotHasData(const ReportPlot& plot) const {
    // A plot is worth showing when one of its lines changes; a line that never changes (a radio
    // left alone, a bug never turned) says nothing on its own.
    for (const ReportPlot::Line& line : plot.lines) {
        const int column = trace_.column(line.column);
        // Stricter than the choice of lines in `renderPlot`: a constant dashed target may be drawn
        // beside a moving line, but cannot bring up a plot by itself. The index is checked first
        // because `lineIsFlat` needs a valid one.
        if (column >= 0 && lineHasData(plot, line) && !lineIsFlat(column)) {
            return true;
        }
    }
    return false;
}

std::string FlightReport::render() const {
    std::string out;
    out.reserve(1 << 20);
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n<title>";
    out += SvgPlot::escape(title_);
    out += "</title>\n";
    out += styleSheet;
    out += "</head>\n<body>\n<h1>" + SvgPlot::escape(title_) + "</h1>\n";
    renderVerdict(out);
    renderComparisons(out);
    renderFacts(out);
    renderPlots(out);
    renderScreenshots(out);
    renderEvents(out);
    out += "</body>\n</html>\n";
    return out;
}

std::string FlightReport::screenshotAnchorNear(double at) const {
    // The moment's own pictures, or the last ones taken before it, or the first after it.
    const ReportScreenshot* best = nullptr;
    // The pictures need not be sorted. With pictures at 1, 2 and 5 seconds, a failure at 3 gets
    // "shots-2.00" and one at 0.5 gets "shots-1.00".
    for (const ReportScreenshot& shot : screenshots_) {
        // The small slack lets a picture of the same moment count as taken by then even if the two
        // times differ by rounding.
        const bool before = shot.seconds <= at + 1e-9;
        if (best == nullptr) {
            best = &shot;
            continue;
        }
        const bool bestBefore = best->seconds <= at + 1e-9;
        // A picture taken by the moment beats one taken after it; among the former the latest
        // wins, among the latter the earliest.
        if ((before && (!bestBefore || shot.seconds > best->seconds)) ||
            (!before && !bestBefore && shot.seconds < best->seconds)) {
            best = &shot;
        }
    }
    return best == nullptr ? std::string() : "shots-" + seconds(best->seconds);
}

void FlightReport::renderVerdict(std::string& out) const {
    const ReportVerdict& v = verdict_;
    // A run that checked nothing has not passed anything: it is not shown green.
    const bool nothingChecked = v.outcome == ReportVerdict::Outcome::Passed && v.passed == 0;
    // Used as a class name next to "verdict", so each word needs its rule in the style sheet.
    const char* kind = nothingChecked                                ? "none"
                       : v.outcome == ReportVerdict::Outcome::Passed ? "passed"
                       : v.outcome == ReportVerdict::Outcome::Failed ? "failed"
                                                                     : "error";
    out += "<div class=\"verdict ";
    out += kind;
    out += "\" id=\"verdict\">";
    if (nothingChecked) {
        out += "NO EXPECTATIONS: the run checked nothing";
    } else if (v.outcome == ReportVerdict::Outcome::Passed) {
        out += "PASSED: " + std::to_string(v.passed) + " expectation" + (v.passed == 1 ? "" : "s") + " held";
    } else if (v.outcome == ReportVerdict::Outcome::Failed) {
        // The total is the sum of both counts: 8 passed and 2 failures read "2 of 10".
        out += "FAILED: " + std::to_string(v.failures.size()) + " of " +
               std::to_string(v.passed + static_cast<int>(v.failures.size())) + " expectations failed";
    } else {
        out += "ERROR: the run stopped";
    }
    // Added to whichever outcome stands above, so a passed run also tells how many pictures were
    // left unjudged.
    if (v.skipped > 0) {
        out += "; " + std::to_string(v.skipped) + " reference picture" + (v.skipped == 1 ? "" : "s") +
               " not judged (--skip-references)";
    }
    out += "</div>\n";
    if (!v.error.empty()) {
        out += "<ul class=\"failures\"><li>" + SvgPlot::escape(v.error) + "</li></ul>\n";
    }
    if (!v.failures.empty()) {
        out += "<ul class=\"failures\">\n";
        for (const ReportVerdict::Failure& f : v.failures) {
            out += "<li><span class=\"where\">" + SvgPlot::escape(f.where) + "</span> at " +
                   seconds(f.seconds) + " s: " + SvgPlot::escape(f.what) + " (<a href=\"#plots\">plots</a>";
            const std::string anchor = screenshotAnchorNear(f.seconds);
            // Empty when there are no screenshots; that section is then not written, and a link
            // would lead nowhere.
            if (!anchor.empty()) {
                out += ", <a href=\"#" + anchor + "\">screenshots</a>";
            }
            out += ")</li>\n";
        }
        out += "</ul>\n";
    }
    if (!v.warnings.empty()) {
        out += "<ul class=\"warnings\">\n";
        for (const std::string& w : v.warnings) {
            out += "<li>warning: " + SvgPlot::escape(w) + "</li>\n";
        }
        out += "</ul>\n";
    }
}

namespace {

// Each picture as base64 for its data URI, a small copy of it when it is large, on a few threads.
std::vector<std::string> encodePictures(const std::vector<std::vector<uint8_t>>& pictures) {
    // Sized before the threads start: each writes only to elements of its own and the vector never
    // grows, so no lock is needed.
    std::vector<std::string> encoded(pictures.size());
    std::atomic<size_t> next{0};
    auto work = [&]() {
        // The atomic counter hands each index to exactly one thread. Results land at the picture's
        // index, so the order in which threads finish does not matter.
        for (size_t i = next++; i < pictures.size(); i = next++) {
            std::optional<std::vector<uint8_t>> small;
            if (pictures[i].size() > largestEmbedded) {
                small = Thumbnail::png(pictures[i], thumbnailWidth, thumbnailHeight);
            }
            // The file's own bytes go on the page when the picture is small enough or no small
            // copy could be made.
            encoded[i] = Base64::encode(small ? *small : pictures[i]);
        }
    };
    // The library may report 0 when it does not know the number of processors; the lower limit
    // turns that into one.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> workers;
    // Counts from 1 because the calling thread works too: for 3 pictures and 8 threads, two
    // workers are started.
    for (unsigned t = 1; t < threads && t < pictures.size(); ++t) {
        workers.emplace_back(work);
    }
    work();
    // The workers use this function's locals by reference, so they must have ended before it
    // returns.
    for (std::thread& worker : workers) {
        worker.join();
    }
    return encoded;
}

} // namespace

// Writes one complete figure, encoding on the calling thread; `renderScreenshots` has its own path
// because it spreads the encoding over threads. The link opens the full file at its path, while
// the embedded picture shows without it.
void FlightReport::renderPicture(std::string& out, const std::string& path, const std::string& caption) {
    std::vector<uint8_t> bytes;
    // A picture that cannot be read leaves a visible note in its place, and the rest of the page
    // is still made.
    if (!readFile(path, bytes) || bytes.empty()) {
        out += "<figure><div class=\"missing\">picture missing: " + SvgPlot::escape(path) +
               "</div><figcaption>" + SvgPlot::escape(caption) + "</figcaption></figure>\n";
        return;
    }
    std::optional<std::vector<uint8_t>> small;
    // A file of exactly 48 KiB (49,152 bytes) still goes on the page as it is.
    if (bytes.size() > largestEmbedded) {
        small = Thumbnail::png(bytes, thumbnailWidth, thumbnailHeight);
    }
    out += "<figure><a href=\"file://" + SvgPlot::escape(path) + "\" title=\"full size\"><img alt=\"" +
           SvgPlot::escape(caption) + "\" src=\"data:image/png;base64,";
    out += Base64::encode(small ? *small : bytes);
    out += "\"/></a><figcaption>" + SvgPlot::escape(caption) + "</figcaption></figure>\n";
}

void FlightReport::renderComparisons(std::string& out) const {
    if (comparisons_.empty()) {
        return;
    }
    out += "<h2 id=\"differences\">Screenshots that differ from their references</h2>\n";
    for (const ReportComparison& c : comparisons_) {
        out += "<h3><span class=\"where\">" + SvgPlot::escape(c.where) + "</span> " +
               SvgPlot::escape(c.caption) + "</h3>\n<div class=\"shots\">\n";
        renderPicture(out, c.reference, "reference");
        renderPicture(out, c.actual, "this run");
        // A comparison without a difference picture has an empty path here; without the test it
        // would show as a missing picture.
        if (!c.difference.empty()) {
            renderPicture(out, c.difference, "difference (red)");
        }
        out += "</div>\n";
    }
}

// Works in two passes. The loop writes the section's text and cuts it at each place where picture
// data belongs, collecting the files' bytes; afterwards the pictures are encoded together and text
// and data are joined in turn.
void FlightReport::renderScreenshots(std::string& out) const {
    if (screenshots_.empty()) {
        return;
    }
    std::vector<const ReportScreenshot*> ordered;
    for (const ReportScreenshot& shot : screenshots_) {
        ordered.push_back(&shot);
    }
    // Sorts pointers, so the stored order stays as it is. Groups are runs of neighbours in this
    // order; the stable sort keeps pictures of one moment as they were recorded, so a group
    // recorded together stays in one piece.
    std::stable_sort(
        ordered.begin(), ordered.end(),
        [](const ReportScreenshot* a, const ReportScreenshot* b) { return a->seconds < b->seconds; });
    out += "<h2 id=\"screenshots\">Screenshots</h2>\n";
    // Each distinct picture once; a later identical one points back at it.
    struct Shown {
        std::vector<uint8_t> bytes;
        std::string anchor;
        double seconds;
    };
    std::vector<Shown> shown;
    std::vector<uint8_t> bytes;
    // The page is put together at the end: the pictures' text (small copies of the large ones, the
    // slow part) is made by a few threads meanwhile, piece i of the page followed by picture i.
    std::vector<std::string> pieces;
    std::vector<std::vector<uint8_t>> pictures;
    // Everything before this point belongs to earlier sections and must stay in `out`; only text
    // behind it is cut off and put back.
    const size_t pageStart = out.size();
    const ReportScreenshot* groupStart = nullptr;
    int groupOfMoment = 0;
    int pictureNumber = 0;
    std::string unchanged; // of the current moment: "c1 (0.50 s), c5 (0.50 s)"
    // Ends the open group and lists the pictures that repeat earlier ones. It has to run before
    // the next heading and once after the loop, or the list would land under the wrong moment.
    auto closeGroup = [&]() {
        out += "</div>\n";
        if (!unchanged.empty()) {
            out += "<p class=\"same\">unchanged: " + unchanged + "</p>\n";
            unchanged.clear();
        }
    };
    for (const ReportScreenshot* shot : ordered) {
        if (groupStart == nullptr || shot->group != groupStart->group ||
            shot->seconds != groupStart->seconds) {
            if (groupStart != nullptr) {
                closeGroup();
            }
            // Every group has an id of its own: the moment's first is the one links to the moment go
            // to; a later group of the same moment is numbered after it.
            const bool firstOfMoment = groupStart == nullptr || shot->seconds != groupStart->seconds;
            // For groups "a" and "b" both at 2 seconds the ids are "shots-2.00" and
            // "shots-2.00-2".
            groupOfMoment = firstOfMoment ? 1 : groupOfMoment + 1;
            groupStart = shot;
            const std::string id = "shots-" + seconds(shot->seconds) +
                                   (firstOfMoment ? std::string() : "-" + std::to_string(groupOfMoment));
            out += "<h3 id=\"" + id + "\">" + seconds(shot->seconds) + " s" +
                   (shot->group.empty() ? "" : " - " + SvgPlot::escape(shot->group)) +
                   "</h3>\n<div class=\"shots\">\n";
        }
        const std::string caption = shot->caption.empty() ? seconds(shot->seconds) + " s" : shot->caption;
        // An unreadable picture gets no number and is not remembered, so later pictures are never
        // compared with it.
        if (!readFile(shot->path, bytes) || bytes.empty()) {
            out += "<figure><div class=\"missing\">picture missing: " + SvgPlot::escape(shot->path) +
                   "</div><figcaption>" + SvgPlot::escape(caption) + "</figcaption></figure>\n";
            continue;
        }
        // Compares the files' whole bytes, not their paths. Only first appearances are in the
        // list, so at most one entry can match, and the link leads to the picture that is really
        // on the page.
        const auto same =
            std::find_if(shown.begin(), shown.end(), [&](const Shown& s) { return s.bytes == bytes; });
        if (same != shown.end()) {
            unchanged += (unchanged.empty() ? "" : ", ") + SvgPlot::escape(caption) + " since <a href=\"#" +
                         same->anchor + "\">" + seconds(same->seconds) + " s</a>";
            continue;
        }
        const std::string anchor = "picture-" + std::to_string(++pictureNumber);
        // A bare file name, so the link to the full size works while the report lies in the same
        // folder as the pictures.
        out += "<figure id=\"" + anchor + "\"><a href=\"" + SvgPlot::escape(fileName(shot->path)) +
               "\" title=\"full size\"><img alt=\"" + SvgPlot::escape(caption) +
               "\" src=\"data:image/png;base64,";
        // The piece ends inside the opened `src` attribute, right where the data goes. The closing
        // quote and the caption are written after the cut and so begin the next piece: for two
        // pictures the page is piece 0, data 0, piece 1, data 1, rest.
        pieces.push_back(out.substr(pageStart));
        out.resize(pageStart);
        // Copied, because `bytes` is filled again by the next file.
        pictures.push_back(bytes);
        out += "\"/></a><figcaption>" + SvgPlot::escape(caption) + "</figcaption></figure>\n";
        shown.push_back({bytes, anchor, shot->seconds});
    }
    // There is at least one screenshot here, so a group is open and needs its end.
    closeGroup();
    // The text behind the last picture, starting with the end of its tag. If no picture could be
    // read there are no pieces, and this is the whole section.
    const std::string rest = out.substr(pageStart);
    out.resize(pageStart);
    const std::vector<std::string> encoded = encodePictures(pictures);
    for (size_t i = 0; i < pieces.size(); ++i) {
        out += pieces[i];
        out += encoded[i];
    }
    out += rest;
}

void FlightReport::renderPlot(std::string& out, const ReportPlot& plot, double start, double end) const {
    SvgPlot svg(plot.title, plot.unit);
    svg.setTimeRange(start, end);
    if (plot.heading) {
        svg.setValueRange(0.0, 360.0);
    }
    for (const ReportPlot::Line& line : plot.lines) {
        const int column = trace_.column(line.column);
        // The negative index has to be ruled out before the other tests use it. A solid line that
        // never changes is dropped; a dashed one is kept unless it is all zero, so a selected
        // altitude held at 5000 stays and one left at 0 goes.
        if (column < 0 || !lineHasData(plot, line) ||
            (lineIsFlat(column) && !(line.dashed && !lineIsZero(column)))) {
            continue; // never set or never changed: no line and no legend entry (a set target stays)
        }
        svg.addLine({line.label, line.colour, trace_.times(), trace_.series(static_cast<size_t>(column)),
                     line.dashed, plot.heading ? 180.0 : 0.0});
    }
    // The event markers below carry the numeric value of their kind, so this order and that of the
    // enum have to be changed together.
    constexpr ReportEvent::Kind kinds[] = {ReportEvent::Kind::Press, ReportEvent::Kind::Mode,
                                           ReportEvent::Kind::Sound, ReportEvent::Kind::Event,
                                           ReportEvent::Kind::Note};
    std::vector<SvgPlot::Lane> lanes;
    for (ReportEvent::Kind kind : kinds) {
        lanes.push_back({kindName(kind), kindColour(kind)});
    }
    svg.setLanes(std::move(lanes));
    for (const ReportEvent& event : events_) {
        svg.addMarker({event.seconds, std::string(kindName(event.kind)) + ": " + event.text,
                       kindColour(event.kind), std::string(), static_cast<int>(event.kind)});
    }
    for (const ReportVerdict::Failure& f : verdict_.failures) {
        // A failure is not one of the event kinds and passes -1 instead of a kind's number. The
        // red is repeated in the key that `renderPlots` writes.
        svg.addMarker({f.seconds, "failed: " + f.where + ": " + f.what, "#d00", std::string(), -1});
    }
    out += svg.render(plotWidth, plotHeight);
}

void FlightReport::renderPlots(std::string& out) const {
    // Written before the early return, because each failure in the verdict links to this id even
    // when no trace exists.
    out += "<h2 id=\"plots\">Plots</h2>\n";
    if (trace_.rowCount() == 0 || plots_.empty()) {
        out += "<p>No trace was recorded.</p>\n";
        return;
    }
    out += "<div class=\"keys\">";
    for (ReportEvent::Kind kind :
         {ReportEvent::Kind::Press, ReportEvent::Kind::Mode, ReportEvent::Kind::Sound,
          ReportEvent::Kind::Event, ReportEvent::Kind::Note}) {
        out += "<span><i class=\"kind\" style=\"background:";
        out += kindColour(kind);
        out += "\"></i>";
        out += kindName(kind);
        out += "</span>";
    }
    out += "<span><i class=\"kind\" style=\"background:#d00\"></i>failed expectation</span>";
    out += "</div>\n<p class=\"keys\">Ticks above each plot mark the run's events, one row per kind; hover "
           "for what happened, or see the table at the end. Series that never change are left out (a target "
           "that was set stays as the reference).</p>\n";
    // The check above for rows ensures there is a first and a last time. Taking these two as the
    // range relies on the rows being in time order.
    const double start = trace_.times().front();
    // A trace with one row would give an empty range; a row at 12 seconds is shown as 12.000 to
    // 12.001.
    const double end = std::max(trace_.times().back(), start + 1e-3);
    std::string group;
    int shown = 0;
    for (const ReportPlot& plot : plots_) {
        if (!plotHasData(plot)) {
            continue;
        }
        // Tested after plots without data are skipped, so a group with nothing to show gets no
        // heading. A plot without a group stays under the heading before it.
        if (plot.group != group && !plot.group.empty()) {
            group = plot.group;
            out += "<h3>" + SvgPlot::escape(group) + "</h3>\n";
        }
        renderPlot(out, plot, start, end);
        ++shown;
    }
    if (shown == 0) {
        out += "<p>Nothing the plots show changed during the run.</p>\n";
    }
}

void FlightReport::renderEvents(std::string& out) const {
    if (events_.empty()) {
        return;
    }
    std::vector<const ReportEvent*> ordered;
    for (const ReportEvent& event : events_) {
        ordered.push_back(&event);
    }
    // Stable, so events of the same time keep the order in which they were recorded.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const ReportEvent* a, const ReportEvent* b) { return a->seconds < b->seconds; });
    out += "<h2 id=\"events\">Events</h2>\n<table>\n<tr><th>time (s)</th><th>kind</th><th>what</th></tr>\n";
    for (const ReportEvent* event : ordered) {
        out += "<tr><td>" + seconds(event->seconds) + "</td><td><i class=\"kind\" style=\"background:";
        out += kindColour(event->kind);
        out += "\"></i>";
        out += kindName(event->kind);
        out += "</td><td>" + SvgPlot::escape(event->text) + "</td></tr>\n";
    }
    out += "</table>\n";
}

// Facts appear in their stored order, and without any no empty table is written.
void FlightReport::renderFacts(std::string& out) const {
    if (facts_.empty()) {
        return;
    }
    out += "<table class=\"facts\">\n";
    for (const auto& [name, value] : facts_) {
        out += "<tr><th>" + SvgPlot::escape(name) + "</th><td>" + SvgPlot::escape(value) + "</td></tr>\n";
    }
    out += "</table>\n";
}

bool FlightReport::write(const std::string& path, std::string& error) const {
    // The page is complete before the file is opened, so an existing report is not emptied until
    // its replacement is ready.
    const std::string page = render();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(page.data(), 1, page.size(), file) == page.size();
    // Closes the file even after a short write. The result counts too, since buffered data may
    // reach the disk only now and a full disk can show up here first.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace gaugehost::world

#include "tools/gaugehost/report/FlightReport.h"

#include "tools/gaugehost/report/Base64.h"
#include "tools/gaugehost/report/SvgPlot.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace gaugehost::world {
namespace {

constexpr int plotWidth = 960;
constexpr int plotHeight = 220;

const char* const styleSheet = R"(<style>
body { font-family: sans-serif; margin: 16px; background: #fafafa; color: #222; }
h1 { font-size: 20px; margin: 0 0 8px; }
h2 { font-size: 16px; margin: 20px 0 8px; }
.shots { display: flex; flex-wrap: wrap; gap: 12px; }
figure { margin: 0; background: #fff; border: 1px solid #ccc; padding: 6px; }
figure img { display: block; max-width: 480px; max-height: 240px; width: auto; height: auto; background: #000; }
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
table { border-collapse: collapse; font-size: 12px; background: #fff; }
td, th { border: 1px solid #ddd; padding: 2px 8px; text-align: left; }
.kind { display: inline-block; width: 10px; height: 10px; margin-right: 4px; }
.keys span { margin-right: 14px; font-size: 12px; }
</style>
)";

std::string seconds(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

bool readFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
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
    return "note";
}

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

std::vector<ReportPlot> FlightReport::standardPlots() {
    return {
        {"Heading",
         "degrees",
         {{"heading_gyro", "gyro heading", "#1f77b4"}, {"heading_bug", "heading bug", "#d62728", true}},
         true},
        {"Altitude",
         "feet",
         {{"altitude_indicated", "indicated (autopilot altimeter)", "#1f77b4"},
          {"selected_altitude", "selected", "#d62728", true}}},
        {"Vertical speed",
         "feet per minute",
         {{"vertical_speed", "vertical speed", "#1f77b4"}, {"vs_target", "target", "#d62728", true}}},
        {"Bank", "degrees, right wing down positive", {{"bank", "bank", "#1f77b4"}}},
        {"Course deviation",
         "needle units, +-127 full scale, positive: fly right",
         {{"nav1_cdi", "NAV 1 CDI", "#1f77b4"}, {"hsi_cdi", "HSI CDI", "#2ca02c", true}}},
        {"Glideslope",
         "degrees, positive: above the path",
         {{"nav1_gs_error", "NAV 1 glideslope error", "#1f77b4"}},
         false,
         true},
        {"Servos",
         "servo units",
         {{"aileron_position", "AileronPosition", "#1f77b4"},
          {"elevator_position", "ElevatorPosition", "#d62728"}}},
        {"Elevator trim", "position, +1 full nose up", {{"elevator_trim", "trim", "#1f77b4"}}},
    };
}

bool FlightReport::plotHasData(const ReportPlot& plot) const {
    for (const ReportPlot::Line& line : plot.lines) {
        const int column = trace_.column(line.column);
        if (column < 0) {
            continue;
        }
        for (size_t row = 0; row < trace_.rowCount(); ++row) {
            const double v = trace_.value(row, static_cast<size_t>(column));
            if (std::isfinite(v) && (!plot.optional || v != 0.0)) {
                return true;
            }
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
    renderScreenshots(out);
    renderPlots(out);
    renderEvents(out);
    renderFacts(out);
    out += "</body>\n</html>\n";
    return out;
}

void FlightReport::renderScreenshots(std::string& out) const {
    if (screenshots_.empty()) {
        return;
    }
    std::vector<const ReportScreenshot*> ordered;
    for (const ReportScreenshot& shot : screenshots_) {
        ordered.push_back(&shot);
    }
    std::stable_sort(
        ordered.begin(), ordered.end(),
        [](const ReportScreenshot* a, const ReportScreenshot* b) { return a->seconds < b->seconds; });
    out += "<h2>Screenshots</h2>\n";
    std::vector<uint8_t> bytes;
    const ReportScreenshot* groupStart = nullptr;
    for (const ReportScreenshot* shot : ordered) {
        if (groupStart == nullptr || shot->group != groupStart->group ||
            shot->seconds != groupStart->seconds) {
            if (groupStart != nullptr) {
                out += "</div>\n";
            }
            groupStart = shot;
            out += "<h3>" + seconds(shot->seconds) + " s" +
                   (shot->group.empty() ? "" : " - " + SvgPlot::escape(shot->group)) +
                   "</h3>\n<div class=\"shots\">\n";
        }
        const std::string caption = shot->caption.empty() ? seconds(shot->seconds) + " s" : shot->caption;
        out += "<figure>";
        if (readFile(shot->path, bytes) && !bytes.empty()) {
            out += "<img alt=\"" + SvgPlot::escape(caption) + "\" src=\"data:image/png;base64,";
            out += Base64::encode(bytes);
            out += "\"/>";
        } else {
            out += "<div class=\"missing\">picture missing: " + SvgPlot::escape(shot->path) + "</div>";
        }
        out += "<figcaption>" + SvgPlot::escape(caption) + "</figcaption></figure>\n";
    }
    out += "</div>\n";
}

void FlightReport::renderPlots(std::string& out) const {
    if (trace_.rowCount() == 0 || plots_.empty()) {
        out += "<p>No trace was recorded.</p>\n";
        return;
    }
    out += "<h2>Flight</h2>\n<div class=\"keys\">";
    for (ReportEvent::Kind kind :
         {ReportEvent::Kind::Press, ReportEvent::Kind::Mode, ReportEvent::Kind::Sound,
          ReportEvent::Kind::Event, ReportEvent::Kind::Note}) {
        out += "<span><i class=\"kind\" style=\"background:";
        out += kindColour(kind);
        out += "\"></i>";
        out += kindName(kind);
        out += "</span>";
    }
    out += "</div>\n";
    const double start = trace_.times().front();
    const double end = std::max(trace_.times().back(), start + 1e-3);
    for (const ReportPlot& plot : plots_) {
        if (!plotHasData(plot)) {
            continue;
        }
        SvgPlot svg(plot.title, plot.unit);
        svg.setTimeRange(start, end);
        if (plot.heading) {
            svg.setValueRange(0.0, 360.0);
        }
        for (const ReportPlot::Line& line : plot.lines) {
            const int column = trace_.column(line.column);
            if (column < 0) {
                continue;
            }
            svg.addLine({line.label, line.colour, trace_.times(), trace_.series(static_cast<size_t>(column)),
                         line.dashed, plot.heading ? 180.0 : 0.0});
        }
        for (const ReportEvent& event : events_) {
            // Changes of mode are named on the plot itself; the rest tell what they are on hover.
            const bool named = event.kind == ReportEvent::Kind::Mode;
            svg.addMarker({event.seconds, std::string(kindName(event.kind)) + ": " + event.text,
                           kindColour(event.kind), named ? event.text : std::string()});
        }
        out += svg.render(plotWidth, plotHeight);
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
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const ReportEvent* a, const ReportEvent* b) { return a->seconds < b->seconds; });
    out += "<h2>Events</h2>\n<table>\n<tr><th>time (s)</th><th>kind</th><th>what</th></tr>\n";
    for (const ReportEvent* event : ordered) {
        out += "<tr><td>" + seconds(event->seconds) + "</td><td><i class=\"kind\" style=\"background:";
        out += kindColour(event->kind);
        out += "\"></i>";
        out += kindName(event->kind);
        out += "</td><td>" + SvgPlot::escape(event->text) + "</td></tr>\n";
    }
    out += "</table>\n";
}

void FlightReport::renderFacts(std::string& out) const {
    if (facts_.empty()) {
        return;
    }
    out += "<h2>Run</h2>\n<table>\n";
    for (const auto& [name, value] : facts_) {
        out += "<tr><th>" + SvgPlot::escape(name) + "</th><td>" + SvgPlot::escape(value) + "</td></tr>\n";
    }
    out += "</table>\n";
}

bool FlightReport::write(const std::string& path, std::string& error) const {
    const std::string page = render();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(page.data(), 1, page.size(), file) == page.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace gaugehost::world

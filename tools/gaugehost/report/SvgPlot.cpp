/*
 * Draws lines over time, with event markers, as one SVG element returned as text. Rendering first
 * settles a Frame, which holds the size and both ranges; the drawing steps then append to a shared
 * string and take their coordinates from it. The ranges must be settled first, because the mapping
 * to pixels divides by their spans. The order of the steps is also the stacking order, since SVG
 * paints later elements over earlier ones. Markers become ticks in rows above the plot area when
 * there are lanes, and otherwise lines across it.
 */
#include "tools/gaugehost/report/SvgPlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace gaugehost::world {
namespace {

// Room for the value labels and lane names, which end 6 pixels left of the area.
constexpr int marginLeft = 64;
constexpr int marginRight = 16;
// Room for the title and the legend, which share the baseline at 18.
constexpr int marginTop = 28;
constexpr int laneHeight = 9; // one row of marker ticks
// Measured from the first tick of a group, not from the previous one; see renderLanes().
constexpr int tickMergePixels = 3;
// Room for the time labels, 16 pixels below the area, and for the axis caption near the lower
// edge.
constexpr int marginBottom = 34;
// Values beyond this are off any useful scale; bounding them keeps every span, margin and
// coordinate finite (1e308 - -1e308 is infinite).
constexpr double largestPlotted = 1e300;
// No axis needs more grid lines; a step too small to move a value (1e17 + 5 == 1e17) ends it too.
constexpr int mostTicks = 40;

// The format must use exactly one double. Output longer than the buffer is cut off, not written
// past its end.
void appendf(std::string& out, const char* format, double a) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, a);
    out += buffer;
}

// The trailing space separates this pair from the next in a points list.
void point(std::string& out, double x, double y) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.1f,%.1f ", x, y);
    out += buffer;
}

// Calls `tick` for each multiple of `step` within [low, high], bounded whatever the numbers.
template <typename Tick> void forEachTick(double low, double high, double step, Tick tick) {
    // Starts at the first multiple not below low: from 3 to 21 with step 5 the ticks are 5, 10, 15
    // and 20.
    double value = std::ceil(low / step) * step;
    // Repeated addition gathers rounding errors, so the small allowance keeps a last tick that
    // lands just above high.
    for (int count = 0; count < mostTicks && value <= high + step * 1e-9; ++count) {
        tick(value);
        const double next = value + step;
        if (!(next > value)) {
            break;
        }
        value = next;
    }
}

// A tick label without trailing zeros: 0.5, 10, 1500, -2.5; very large or small ones as 1e+12.
std::string tickText(double value, double step) {
    char buffer[32];
    if (std::fabs(value) >= 1e9 || step < 1e-6) {
        std::snprintf(buffer, sizeof buffer, "%.4g", value);
        return buffer;
    }
    // The decimals follow from the step, so the labels of one axis match: 0.5 gives 1, 0.05 gives
    // 2. Taking off 1e-9 keeps a logarithm a hair above a whole number from adding a digit.
    const int decimals = step >= 1.0 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    // A tick meant to be zero can come out as a tiny remainder such as -1e-17; it is printed as
    // plain 0, never as "-0.0".
    std::snprintf(buffer, sizeof buffer, "%.*f", std::clamp(decimals, 0, 6),
                  std::fabs(value) < step * 1e-6 ? 0.0 : value);
    return buffer;
}

} // namespace

// Maps times and values to pixels. It needs t1 above t0 and v1 above v0, or the divisions fail;
// render() sees to both before any drawing.
struct SvgPlot::Frame {
    int width;
    int height;
    double t0, t1, v0, v1;
    int lanes = 0;
    double left() const { return marginLeft; }
    double right() const { return width - marginRight; }
    // Three lanes put the top at 28 + 27 + 4 = 59; the 4 is a gap between the lanes and the area.
    double top() const { return marginTop + lanes * laneHeight + (lanes > 0 ? 4 : 0); }
    double bottom() const { return height - marginBottom; }
    // With a width of 800 the area runs from 64 to 784, so 30 s in a range of 0 to 60 lands at
    // 424.
    double x(double t) const { return left() + (t - t0) / (t1 - t0) * (right() - left()); }
    // SVG counts y downwards, so a larger value must give a smaller y.
    double y(double v) const { return bottom() - (v - v0) / (v1 - v0) * (bottom() - top()); }
};

// A range that is empty, reversed or not finite is ignored and the earlier setting stays, so a
// fixed range always has a span above zero.
void SvgPlot::setTimeRange(double start, double end) noexcept {
    if (std::isfinite(start) && std::isfinite(end) && end > start) {
        fixedTime_ = true;
        timeStart_ = start;
        timeEnd_ = end;
    }
}

void SvgPlot::setValueRange(double low, double high) noexcept {
    if (std::isfinite(low) && std::isfinite(high) && high > low) {
        fixedValues_ = true;
        valueLow_ = low;
        valueHigh_ = high;
    }
}

// Picks 1, 2, 5 or 10 times a power of ten, near range / wanted. A range of 130 with 5 wanted
// gives 26, that is 2.6 tens, so the step is 20. The real number of steps can differ from wanted,
// by up to 1.75 times.
double SvgPlot::niceStep(double range, int wanted) noexcept {
    // Written as a negation so that NaN also takes this way out; a logarithm of zero or less must
    // not be reached.
    if (!(range > 0.0) || !std::isfinite(range) || wanted < 1) {
        return 1.0;
    }
    const double raw = range / wanted;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double fraction = raw / power;
    const double nice = fraction < 1.5 ? 1.0 : (fraction < 3.5 ? 2.0 : (fraction < 7.5 ? 5.0 : 10.0));
    return nice * power;
}

// One pass over the input, so the ampersands it writes are not escaped again. Both quote
// characters are covered because the result also goes into attributes.
std::string SvgPlot::escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

void SvgPlot::valueBounds(double& low, double& high) const noexcept {
    // A fixed range is used exactly as set, without the padding below.
    if (fixedValues_) {
        low = valueLow_;
        high = valueHigh_;
        return;
    }
    low = std::numeric_limits<double>::infinity();
    high = -std::numeric_limits<double>::infinity();
    for (const Line& line : lines_) {
        for (double v : line.values) {
            if (std::isfinite(v)) {
                const double bounded = std::clamp(v, -largestPlotted, largestPlotted);
                low = std::min(low, bounded);
                high = std::max(high, bounded);
            }
        }
    }
    // Still infinite means there was no finite value, so a range of 0 to 1 stands in.
    if (!std::isfinite(low)) {
        low = 0.0;
        high = 1.0;
    }
    const double span = high - low;
    // Values from 100 to 200 get 8 on either side, so the scale is 92 to 208. A flat line has no
    // span and needs another margin: at 200 it gets 20, at 0 it gets 1. This keeps the span above
    // zero.
    const double pad = span > 0.0 ? span * 0.08 : std::max(1.0, std::fabs(high) * 0.1);
    low -= pad;
    high += pad;
}

std::string SvgPlot::render(int width, int height) const {
    // Small sizes are raised to a minimum that leaves an area inside the margins. At most 8 lanes
    // are drawn.
    Frame frame{std::max(width, 200),
                std::max(height, 120),
                timeStart_,
                timeEnd_,
                0.0,
                1.0,
                static_cast<int>(std::min<size_t>(lanes_.size(), 8))};
    // The picture grows with its lanes, so they do not eat into the plot area; just the 4-pixel
    // gap does.
    frame.height += frame.lanes * laneHeight;
    if (!fixedTime_) {
        frame.t0 = std::numeric_limits<double>::infinity();
        frame.t1 = -std::numeric_limits<double>::infinity();
        for (const Line& line : lines_) {
            // Reads just the first and last time of a line, so times must be in ascending order.
            if (!line.times.empty()) {
                frame.t0 = std::min(frame.t0, line.times.front());
                frame.t1 = std::max(frame.t1, line.times.back());
            }
        }
        // Without samples the range becomes 0 to 1. With a single time, such as 5 s, it becomes 0
        // to 5, so the span is not zero.
        if (!std::isfinite(frame.t0) || !(frame.t1 > frame.t0)) {
            frame.t0 = 0.0;
            frame.t1 = std::isfinite(frame.t1) && frame.t1 > 0.0 ? frame.t1 : 1.0;
        }
    }
    valueBounds(frame.v0, frame.v1);

    std::string out;
    out.reserve(16384);
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"plot\" viewBox=\"0 0 ";
    out += std::to_string(frame.width) + " " + std::to_string(frame.height) + "\" width=\"" +
           std::to_string(frame.width) + "\" height=\"" + std::to_string(frame.height) + "\">\n";
    out += "<text x=\"" + std::to_string(marginLeft) + "\" y=\"18\" class=\"title\">" + escape(title_);
    if (!unit_.empty()) {
        out += " <tspan class=\"unit\">(" + escape(unit_) + ")</tspan>";
    }
    out += "</text>\n";
    // Grid at the bottom, data lines above the markers, legend last.
    renderAxes(out, frame);
    renderLanes(out, frame);
    renderMarkers(out, frame);
    out += "<g>\n";
    for (const Line& line : lines_) {
        renderLine(out, frame, line);
    }
    out += "</g>\n";
    renderLegend(out, frame);
    out += "</svg>\n";
    return out;
}

void SvgPlot::renderAxes(std::string& out, const Frame& f) const {
    out += "<rect class=\"area\" x=\"" + std::to_string(marginLeft) + "\" y=\"";
    appendf(out, "%.0f", f.top());
    out += "\" width=\"" + std::to_string(f.width - marginLeft - marginRight) + "\" height=\"";
    appendf(out, "%.0f", f.bottom() - f.top());
    out += "\"/>\n";
    const double valueStep = niceStep(f.v1 - f.v0, 5);
    forEachTick(f.v0, f.v1, valueStep, [&](double v) {
        const double y = f.y(v);
        out += "<line class=\"grid\" x1=\"" + std::to_string(marginLeft) + "\" x2=\"";
        appendf(out, "%.1f", f.right());
        out += "\" y1=\"";
        appendf(out, "%.1f", y);
        out += "\" y2=\"";
        appendf(out, "%.1f", y);
        out +=
            "\"/><text class=\"tick\" text-anchor=\"end\" x=\"" + std::to_string(marginLeft - 6) + "\" y=\"";
        // Moves the baseline down so that the text sits about level with its grid line.
        appendf(out, "%.1f", y + 4);
        out += "\">" + tickText(v, valueStep) + "</text>\n";
    });
    const double timeStep = niceStep(f.t1 - f.t0, 8);
    forEachTick(f.t0, f.t1, timeStep, [&](double t) {
        const double x = f.x(t);
        out += "<line class=\"grid\" x1=\"";
        appendf(out, "%.1f", x);
        out += "\" x2=\"";
        appendf(out, "%.1f", x);
        out += "\" y1=\"";
        appendf(out, "%.1f", f.top());
        out += "\" y2=\"";
        appendf(out, "%.1f", f.bottom());
        out += "\"/><text class=\"tick\" text-anchor=\"middle\" x=\"";
        appendf(out, "%.1f", x);
        out += "\" y=\"";
        appendf(out, "%.1f", f.bottom() + 16);
        out += "\">" + tickText(t, timeStep) + "</text>\n";
    });
    out += "<text class=\"tick\" text-anchor=\"end\" x=\"";
    appendf(out, "%.1f", f.right());
    out += "\" y=\"" + std::to_string(f.height - 2) + "\">time (s)</text>\n";
}

void SvgPlot::renderLine(std::string& out, const Frame& f, const Line& line) const {
    // If the two lists differ in length, the surplus entries are left out.
    const size_t n = std::min(line.times.size(), line.values.size());
    const std::string style = "<polyline class=\"line\" stroke=\"" + escape(line.colour) + "\"" +
                              (line.dashed ? " stroke-dasharray=\"6 4\"" : "") + " points=\"";
    // Each pixel column contributes its first, lowest, highest and last value in time order, so
    // peaks survive the thinning and the joins between columns stay where they were.
    bool open = false;
    // The smallest int means that no column has been gathered yet; flush() then writes nothing.
    int column = std::numeric_limits<int>::min();
    double previous = std::numeric_limits<double>::quiet_NaN();
    double lowT = 0, lowV = 0, highT = 0, highV = 0, lastT = 0, lastV = 0;
    auto flush = [&]() {
        if (column == std::numeric_limits<int>::min()) {
            return;
        }
        // Values 5, 9, 2, 4 in one column write 9, 2, 4: the extremes in the order they occurred,
        // then the last, from which the line runs on to the next column.
        if (lowT <= highT) {
            point(out, f.x(lowT), f.y(lowV));
            point(out, f.x(highT), f.y(highV));
        } else {
            point(out, f.x(highT), f.y(highV));
            point(out, f.x(lowT), f.y(lowV));
        }
        point(out, f.x(lastT), f.y(lastV));
    };
    // Ends the current polyline and forgets the column, so the next sample starts a new element.
    // It does no harm when nothing is open.
    auto close = [&]() {
        if (open) {
            flush();
            out += "\"/>\n";
            open = false;
        }
        column = std::numeric_limits<int>::min();
    };
    for (size_t i = 0; i < n; ++i) {
        const double t = line.times[i];
        const double v = line.values[i];
        // A missing value leaves a gap instead of a line drawn across it. Clearing previous keeps
        // the jump test from comparing values on either side of the gap.
        if (!std::isfinite(t) || !std::isfinite(v) || t < f.t0 || t > f.t1) {
            close();
            previous = std::numeric_limits<double>::quiet_NaN();
            continue;
        }
        // With a limit of 180, a heading going from 359 to 1 differs by 358 and breaks the line,
        // where otherwise a stroke would cross the whole plot. The raw values are compared, before
        // clamping.
        if (line.breakAbove > 0.0 && std::isfinite(previous) && std::fabs(v - previous) > line.breakAbove) {
            close();
        }
        previous = v;
        // Values outside a fixed range run along the edge of the area instead of leaving it.
        const double clamped = std::clamp(v, f.v0, f.v1);
        const int here = static_cast<int>(std::floor(f.x(t)));
        if (!open) {
            out += style;
            open = true;
            point(out, f.x(t), f.y(clamped));
        }
        if (here != column) {
            // The finished column must be written before its extremes are overwritten below.
            flush();
            column = here;
            lowT = highT = t;
            lowV = highV = clamped;
        } else {
            if (clamped < lowV) {
                lowV = clamped;
                lowT = t;
            }
            if (clamped > highV) {
                highV = clamped;
                highT = t;
            }
        }
        lastT = t;
        lastV = clamped;
    }
    close();
}

void SvgPlot::renderMarkers(std::string& out, const Frame& f) const {
    for (const Marker& marker : markers_) {
        // Markers that belong to a lane are left to renderLanes(), but with no lanes they are
        // drawn here. The negated time test also drops NaN.
        if (!(marker.seconds >= f.t0 && marker.seconds <= f.t1) || (marker.lane >= 0 && f.lanes > 0)) {
            continue;
        }
        const double x = f.x(marker.seconds);
        out += "<line class=\"marker\" stroke=\"" + escape(marker.colour) + "\" x1=\"";
        appendf(out, "%.1f", x);
        out += "\" x2=\"";
        appendf(out, "%.1f", x);
        out += "\" y1=\"";
        appendf(out, "%.1f", f.top());
        out += "\" y2=\"";
        appendf(out, "%.1f", f.bottom());
        // Browsers show a title element as a tooltip, so the time and label appear on hovering.
        out += "\"><title>";
        appendf(out, "%.2f s: ", marker.seconds);
        out += escape(marker.label) + "</title></line>\n";
        if (!marker.shown.empty()) {
            // Upright along the marker, reading from the bottom up, at the top of the area.
            char place[96];
            const int top = static_cast<int>(f.top()) + 2;
            // The text is turned about its own anchor point, so it changes direction but stays in
            // place.
            std::snprintf(place, sizeof place, "x=\"%.1f\" y=\"%d\" transform=\"rotate(-90 %.1f %d)\"",
                          x + 10.0, top, x + 10.0, top);
            out += "<text class=\"mark\" text-anchor=\"end\" fill=\"" + escape(marker.colour) + "\" " +
                   place + ">" + escape(marker.shown) + "</text>\n";
        }
    }
}

void SvgPlot::renderLanes(std::string& out, const Frame& f) const {
    for (int lane = 0; lane < f.lanes; ++lane) {
        const Lane& l = lanes_[static_cast<size_t>(lane)];
        const double y = marginTop + lane * laneHeight;
        out += "<text class=\"lane\" text-anchor=\"end\" x=\"" + std::to_string(marginLeft - 6) + "\" y=\"";
        appendf(out, "%.1f", y + laneHeight - 1);
        out += "\">" + escape(l.label) + "</text>\n";
        // Ticks in time order; those within a few pixels of the first of a run become one.
        std::vector<const Marker*> ticks;
        for (const Marker& marker : markers_) {
            if (marker.lane == lane && marker.seconds >= f.t0 && marker.seconds <= f.t1) {
                ticks.push_back(&marker);
            }
        }
        // Pointers are sorted, so markers_ keeps its order; equal times stay in the order they
        // were added.
        std::stable_sort(ticks.begin(), ticks.end(),
                         [](const Marker* a, const Marker* b) { return a->seconds < b->seconds; });
        for (size_t i = 0; i < ticks.size();) {
            const double x = f.x(ticks[i]->seconds);
            size_t end = i + 1;
            // Ticks at 100, 102 and 104 pixels give two marks: 102 joins 100, but 104 is 4 away
            // from the first and starts its own. Measuring from the first keeps a dense row from
            // shrinking to a single mark.
            while (end < ticks.size() && f.x(ticks[end]->seconds) - x < tickMergePixels) {
                ++end;
            }
            out += "<rect class=\"tickmark\" fill=\"" + escape(l.colour) + "\" x=\"";
            appendf(out, "%.1f", x - 1.0);
            out += "\" y=\"";
            appendf(out, "%.1f", y + 1);
            out += "\" width=\"2.5\" height=\"" + std::to_string(laneHeight - 2) + "\"><title>";
            constexpr size_t mostListed = 12;
            for (size_t k = i; k < end && k < i + mostListed; ++k) {
                if (k > i) {
                    out += "\n";
                }
                appendf(out, "%.2f s: ", ticks[k]->seconds);
                out += escape(ticks[k]->label);
            }
            // A mark standing for 15 events lists 12 and ends with "... 3 more".
            if (end - i > mostListed) {
                out += "\n... " + std::to_string(end - i - mostListed) + " more";
            }
            out += "</title></rect>\n";
            i = end;
        }
    }
}

void SvgPlot::renderLegend(std::string& out, const Frame& f) const {
    double x = f.right();
    // Right-aligned, last line rightmost; a rough width per character is enough for a legend.
    for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) {
        const double textWidth = 7.0 * static_cast<double>(it->label.size());
        // The 28 covers an 18-pixel line sample, a gap of 4 and 6 before the next entry. A
        // three-letter label takes 21 + 28 = 49, so with the right edge at 784 its sample starts
        // at 735 and its text at 757.
        x -= textWidth + 28.0;
        out += "<line class=\"line\" stroke=\"" + escape(it->colour) + "\"" +
               (it->dashed ? " stroke-dasharray=\"6 4\"" : "") + " x1=\"";
        appendf(out, "%.1f", x);
        out += "\" x2=\"";
        appendf(out, "%.1f", x + 18);
        out += "\" y1=\"14\" y2=\"14\"/><text class=\"legend\" x=\"";
        appendf(out, "%.1f", x + 22);
        out += "\" y=\"18\">" + escape(it->label) + "</text>\n";
    }
}

} // namespace gaugehost::world

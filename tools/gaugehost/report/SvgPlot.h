#pragma once
// One time-series chart as inline SVG: lines over a shared time axis, with "nice" ticks, a legend
// and vertical markers for events. Long series are thinned to the minimum and maximum of each pixel
// column, so that a spike of one frame still shows and the picture stays small.
#include <span>
#include <string>
#include <vector>

namespace gaugehost::world {

class SvgPlot {
public:
    struct Line {
        std::string label;
        std::string colour;
        std::vector<double> times;
        std::vector<double> values;
        bool dashed = false;
        // Headings: a jump larger than this is a wrap (359 to 0) and breaks the line; 0: never.
        double breakAbove = 0.0;
    };
    struct Marker {
        double seconds = 0.0;
        std::string label; // on hover
        std::string colour;
        std::string shown; // written beside the marker at the top of the plot; empty: none
        int lane = -1;     // a short tick in this lane above the plot; -1: a line across the plot
    };
    // Rows of short ticks above the plot area, one per kind of marker, so that markers of different
    // kinds never cover each other; ticks of one lane closer than a few pixels become one tick
    // whose hover text lists them all.
    struct Lane {
        std::string label;
        std::string colour;
    };

    SvgPlot(std::string title, std::string unit) : title_(std::move(title)), unit_(std::move(unit)) {}

    void addLine(Line line) { lines_.push_back(std::move(line)); }
    void addMarker(Marker marker) { markers_.push_back(std::move(marker)); }
    void setLanes(std::vector<Lane> lanes) { lanes_ = std::move(lanes); }
    void setTimeRange(double start, double end) noexcept;
    // A fixed value range (otherwise taken from the data, with a margin).
    void setValueRange(double low, double high) noexcept;

    std::string render(int width, int height) const;

    // The tick step of a range: 1, 2 or 5 times a power of ten, about `wanted` ticks.
    static double niceStep(double range, int wanted) noexcept;
    static std::string escape(const std::string& text);

private:
    struct Frame;
    void valueBounds(double& low, double& high) const noexcept;
    void renderAxes(std::string& out, const Frame& frame) const;
    void renderLine(std::string& out, const Frame& frame, const Line& line) const;
    void renderMarkers(std::string& out, const Frame& frame) const;
    void renderLanes(std::string& out, const Frame& frame) const;
    void renderLegend(std::string& out, const Frame& frame) const;

    std::string title_;
    std::string unit_;
    std::vector<Line> lines_;
    std::vector<Marker> markers_;
    std::vector<Lane> lanes_;
    bool fixedTime_ = false;
    double timeStart_ = 0.0;
    double timeEnd_ = 1.0;
    bool fixedValues_ = false;
    double valueLow_ = 0.0;
    double valueHigh_ = 1.0;
};

} // namespace gaugehost::world

#pragma once
// The run's flight report: one self-contained HTML page (pictures embedded as data URIs, plots as
// inline SVG, no scripts) with the screenshots in time order, then the plots of the trace with the
// run's events marked on the time axis, then the events and the run's facts as tables. Pictures
// first: a glance should tell whether the autopilot flew well.
#include "tools/gaugehost/world/FlightTrace.h"

#include <string>
#include <utility>
#include <vector>

namespace gaugehost::world {

struct ReportEvent {
    enum class Kind {
        Press, // a cockpit control the scenario worked
        Mode,  // the autopilot engaged or let go, a mode or the power changed
        Sound,
        Event, // an event the modules sent to the host
        Note,  // anything else worth a line (an expectation, a warning)
    };
    double seconds = 0.0;
    Kind kind = Kind::Note;
    std::string text;
};

struct ReportScreenshot {
    double seconds = 0.0;
    std::string path; // a PNG file
    std::string caption;
    std::string group; // the pictures of one moment (one screenshot entry) are shown together
};

// One plot: trace columns drawn as lines over time.
struct ReportPlot {
    struct Line {
        std::string column;
        std::string label;
        std::string colour;
        bool dashed = false;
    };
    std::string title;
    std::string unit;
    std::vector<Line> lines;
    bool heading = false;  // values wrap at 360: lines break at the wrap, the scale is 0..360
    bool optional = false; // left out when every value is 0 or missing (e.g. no glideslope flown)
};

class FlightReport {
public:
    explicit FlightReport(const FlightTrace& trace) : trace_(trace) {}

    void setTitle(std::string title) { title_ = std::move(title); }
    void addFact(std::string name, std::string value) {
        facts_.emplace_back(std::move(name), std::move(value));
    }
    void addScreenshot(ReportScreenshot screenshot) { screenshots_.push_back(std::move(screenshot)); }
    void addEvent(ReportEvent event) { events_.push_back(std::move(event)); }
    void addPlot(ReportPlot plot) { plots_.push_back(std::move(plot)); }

    // The plots a builder looks at first, over the trace columns the world records.
    static std::vector<ReportPlot> standardPlots();
    static const char* kindName(ReportEvent::Kind kind) noexcept;
    static const char* kindColour(ReportEvent::Kind kind) noexcept;

    // The whole page as text.
    std::string render() const;
    // Writes the page; false with `error` set when the file cannot be written.
    bool write(const std::string& path, std::string& error) const;

private:
    void renderScreenshots(std::string& out) const;
    void renderPlots(std::string& out) const;
    void renderEvents(std::string& out) const;
    void renderFacts(std::string& out) const;
    bool plotHasData(const ReportPlot& plot) const;

    const FlightTrace& trace_;
    std::string title_ = "Flight report";
    std::vector<std::pair<std::string, std::string>> facts_;
    std::vector<ReportScreenshot> screenshots_;
    std::vector<ReportEvent> events_;
    std::vector<ReportPlot> plots_;
};

} // namespace gaugehost::world

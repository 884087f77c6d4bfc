#pragma once
// The run's flight report: one HTML page (pictures embedded as data URIs, plots as inline SVG, no
// scripts). The first screen says whether the run passed: the verdict, each failed expectation
// with its place in the scenario and its moment (linked to the plots and the screenshot of that
// moment), the warnings and the run's facts. Then the plots of what the scenario flew, with the
// run's events as ticks in one lane per kind, then the screenshots (each distinct picture once,
// small, opening full size), then the events as a table.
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

// Whether the run passed, for the top of the page.
struct ReportVerdict {
    enum class Outcome { Passed, Failed, Error };
    struct Failure {
        std::string where; // file:line of the expectation
        double seconds = 0.0;
        std::string what;
    };
    Outcome outcome = Outcome::Passed;
    int passed = 0;
    std::vector<Failure> failures;
    std::string error;
    std::vector<std::string> warnings;
    int skipped = 0; // reference pictures not judged (--skip-references)
};

// A screenshot that differs from its reference picture: the three pictures side by side.
struct ReportComparison {
    std::string where; // file:line of the expectation
    std::string caption;
    std::string reference; // paths of PNG files
    std::string actual;
    std::string difference; // empty: none written (the reference could not be read)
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
    std::string group;     // plots of one group sit under one heading ("Flight", "Radios")
};

class FlightReport {
public:
    explicit FlightReport(const FlightTrace& trace) : trace_(trace) {}

    void setTitle(std::string title) { title_ = std::move(title); }
    void setVerdict(ReportVerdict verdict) { verdict_ = std::move(verdict); }
    void addFact(std::string name, std::string value) {
        facts_.emplace_back(std::move(name), std::move(value));
    }
    void addScreenshot(ReportScreenshot screenshot) { screenshots_.push_back(std::move(screenshot)); }
    void addComparison(ReportComparison comparison) { comparisons_.push_back(std::move(comparison)); }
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
    void renderVerdict(std::string& out) const;
    void renderComparisons(std::string& out) const;
    // A picture for the page: small copies of large ones, linked to the file at full size.
    static void renderPicture(std::string& out, const std::string& path, const std::string& caption);
    void renderScreenshots(std::string& out) const;
    void renderPlots(std::string& out) const;
    void renderPlot(std::string& out, const ReportPlot& plot, double start, double end) const;
    std::string screenshotAnchorNear(double seconds) const;
    void renderEvents(std::string& out) const;
    void renderFacts(std::string& out) const;
    // Whether a line of the plot has values that change (flat and never-set series show nothing).
    bool plotHasData(const ReportPlot& plot) const;
    bool lineHasData(const ReportPlot& plot, const ReportPlot::Line& line) const;
    bool lineIsFlat(int column) const;
    bool lineIsZero(int column) const;

    const FlightTrace& trace_;
    std::string title_ = "Flight report";
    ReportVerdict verdict_;
    std::vector<std::pair<std::string, std::string>> facts_;
    std::vector<ReportScreenshot> screenshots_;
    std::vector<ReportComparison> comparisons_;
    std::vector<ReportEvent> events_;
    std::vector<ReportPlot> plots_;
};

} // namespace gaugehost::world

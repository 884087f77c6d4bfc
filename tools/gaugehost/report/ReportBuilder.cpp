/*
 * Turns what a run left behind into the parts of a report and hands them over: verdict,
 * comparisons, screenshots, events, plots and facts. Events from three sources are first brought
 * into one form, Pending, then sorted by time, then folded into runs; the folding relies on the
 * sort before it. The wording is made when an event is collected, and folding adds a count, the
 * end time and, where it differs, the last wording. Nothing is kept between calls, so the same
 * inputs give the same report parts.
 */
#include "tools/gaugehost/report/ReportBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace gaugehost::world {
namespace {

// One event on its way through the merge, or a run of them once later ones have been folded in.
// The lists below fill the members by position and leave count at 1, so moving a member here
// changes what those lists mean.
struct Pending {
    double seconds;
    // Time of the newest occurrence, equal to seconds until something is folded in. The gap to the
    // next event is measured from here, so a run can last much longer than mergeSeconds.
    double last;
    ReportEvent::Kind kind;
    // For set, step and raise actions the value is left out, so one control set to several values
    // still merges.
    std::string key;  // what repeats (an event name, a control)
    std::string text; // the first occurrence
    // Empty until an event is folded in; read only when count is above 1.
    std::string lastText;
    int count = 1;
};

// Six significant digits without trailing zeros: 0.1 + 0.2 reads 0.3, and 1234567 reads
// 1.23457e+06.
std::string number(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
    return buffer;
}

std::string eventName(uint32_t id) {
    const char* name = HostEvents::nameOf(id);
    return name != nullptr ? name : "event " + std::to_string(id);
}

// Event data as a scenario writes it: the radios' set events take binary-coded decimal, which reads
// as the frequency or code in hex (0x2005 is 120.05, 0x1200 the squawk 1200); the rest in decimal.
std::string eventData(uint32_t id, uint32_t data) {
    static const char* const bcdEvents[] = {
        "COM_STBY_RADIO_SET", "COM2_STBY_RADIO_SET", "COM_RADIO_SET",  "COM2_RADIO_SET",
        "NAV1_STBY_SET",      "NAV2_STBY_SET",       "NAV1_RADIO_SET", "NAV2_RADIO_SET",
        "XPNDR_SET",          "ADF_COMPLETE_SET",    "ADF_SET",        "ADF_ACTIVE_SET",
        "ADF_STBY_SET",       "ADF2_COMPLETE_SET",
    };
    const char* name = HostEvents::nameOf(id);
    // An id without a name cannot match the list, so its data is shown in decimal.
    const bool bcd = name != nullptr && std::any_of(std::begin(bcdEvents), std::end(bcdEvents),
                                                    [&](const char* e) { return std::strcmp(e, name) == 0; });
    char text[16];
    // Both formats take one unsigned value, and the longest results, 0xFFFFFFFF and 4294967295,
    // have 10 characters, which fit the buffer.
    std::snprintf(text, sizeof text, bcd ? "0x%X" : "%u", static_cast<unsigned>(data));
    return text;
}

void addAction(std::vector<Pending>& out, const Action& action) {
    const std::string target = action.target.describe();
    switch (action.type) {
    case Action::Type::Set:
        out.push_back({action.at,
                       action.at,
                       ReportEvent::Kind::Press,
                       "set " + target,
                       "set " + target + " = " + number(action.value),
                       {}});
        break;
    case Action::Type::Step:
        // A step action at 10 s with interval 0.2 and count 3 gives entries at 10.0, 10.2 and
        // 10.4. They share a key, so events() folds them back into one line when the interval is
        // short. A count of 0 adds nothing.
        for (int i = 0; i < action.count; ++i) {
            const double at = action.at + i * action.interval;
            out.push_back({at,
                           at,
                           ReportEvent::Kind::Press,
                           "step " + target,
                           "step " + target + " by " + number(action.by),
                           {}});
        }
        break;
    case Action::Type::Press:
        out.push_back(
            {action.at, action.at, ReportEvent::Kind::Press, "press " + target, "press " + target, {}});
        break;
    case Action::Type::Event: {
        const std::string name = eventName(action.eventId);
        out.push_back({action.at,
                       action.at,
                       ReportEvent::Kind::Press,
                       "raise " + name,
                       "raise " + name + " " + eventData(action.eventId, action.data),
                       {}});
        break;
    }
    case Action::Type::Pause:
        // Pause and resume have different keys, so a pause followed at once by a resume stays two
        // lines.
        out.push_back({action.at,
                       action.at,
                       ReportEvent::Kind::Mode,
                       action.pause ? "pause" : "resume",
                       action.pause ? "simulation paused" : "simulation resumed",
                       {}});
        break;
    }
}

void addObservation(std::vector<Pending>& out, const Observation& o) {
    switch (o.kind) {
    case Observation::Kind::KeyEvent:
    case Observation::Kind::Transmit: {
        const std::string name = eventName(o.eventId);
        // The prefix goes into the key as well as the text, so one event seen both as a KeyEvent
        // and as a Transmit is not merged into a single line.
        const char* how = o.kind == Observation::Kind::KeyEvent ? "key event " : "";
        out.push_back({o.seconds,
                       o.seconds,
                       ReportEvent::Kind::Event,
                       how + name,
                       how + name + " " + eventData(o.eventId, o.data),
                       {}});
        break;
    }
    case Observation::Kind::SoundStart:
        // Starts and stops are keyed apart: a sound that restarts quickly gives one run of starts
        // and one of stops.
        out.push_back({o.seconds,
                       o.seconds,
                       ReportEvent::Kind::Sound,
                       "sound " + std::to_string(o.soundId),
                       "sound " + std::to_string(o.soundId) + " started",
                       {}});
        break;
    case Observation::Kind::SoundStop:
        out.push_back({o.seconds,
                       o.seconds,
                       ReportEvent::Kind::Sound,
                       "stop " + std::to_string(o.soundId),
                       "sound " + std::to_string(o.soundId) + " stopped",
                       {}});
        break;
    case Observation::Kind::MessageBox:
        out.push_back(
            {o.seconds, o.seconds, ReportEvent::Kind::Note, "box " + o.text, "message box: " + o.text, {}});
        break;
    }
}

} // namespace

// A source whose pointer is null is skipped, so this also works with only some of the inputs set.
std::vector<ReportEvent> ReportBuilder::events(const Inputs& inputs) {
    std::vector<Pending> all;
    if (inputs.scenario != nullptr) {
        for (const Action& action : inputs.scenario->actions) {
            addAction(all, action);
        }
    }
    if (inputs.observations != nullptr) {
        for (const Observation& o : *inputs.observations) {
            addObservation(all, o);
        }
    }
    if (inputs.stateChanges != nullptr) {
        for (const ReportEvent& e : *inputs.stateChanges) {
            // The whole text is the key here, so state changes merge only when their wording is
            // the same.
            all.push_back({e.seconds, e.seconds, e.kind, e.text, e.text, {}});
        }
    }
    // The sort must be stable: at equal times the gathering order remains, which puts a scenario
    // action above an observation, and that above a state change.
    std::stable_sort(all.begin(), all.end(),
                     [](const Pending& a, const Pending& b) { return a.seconds < b.seconds; });

    // Merge each event into the latest open one of the same kind and key when it follows closely.
    std::vector<Pending> merged;
    for (Pending& event : all) {
        // Searches from the newest run backwards. Events at 0, 0.9 and 1.8 s form one run, as each
        // gap is within 1 s; the next at 3.0 s is 1.2 s after the last and starts a new one.
        auto open = std::find_if(merged.rbegin(), merged.rend(), [&](const Pending& m) {
            return m.kind == event.kind && m.key == event.key && event.seconds - m.last <= mergeSeconds;
        });
        if (open != merged.rend()) {
            open->last = event.seconds;
            open->lastText = event.text;
            ++open->count;
        } else {
            // A run keeps the place of its first event, so the list stays in order of start time
            // without a second sort.
            merged.push_back(std::move(event));
        }
    }
    std::vector<ReportEvent> result;
    for (const Pending& m : merged) {
        std::string text = m.text;
        // Setting X to 1, 2 and 3 at 2.0, 2.5 and 3.0 s reads "set X = 1 (x3 to 3.00 s, last: set
        // X = 3)".
        if (m.count > 1) {
            char span[64];
            std::snprintf(span, sizeof span, " (x%d to %.2f s", m.count, m.last);
            text += span;
            text += m.lastText != m.text ? ", last: " + m.lastText + ")" : ")";
        }
        result.push_back({m.seconds, m.kind, std::move(text)});
    }
    return result;
}

// Finds the entry behind each picture from the file name alone. A file that fits no entry is still
// returned, with time 0, its full name as caption and no group.
std::vector<ReportScreenshot> ReportBuilder::screenshots(const Scenario& scenario, const RunResult& result,
                                                         const std::string& outDir) {
    std::vector<ReportScreenshot> shots;
    const std::string folder = outDir + "/";
    for (const std::string& file : result.screenshots) {
        // Files are "<prefix>_<gauge>.png"; the prefix is the entry's name or its time stamp.
        ReportScreenshot shot{0.0, folder + file, file, {}};
        for (const Screenshot& entry : scenario.screenshotsAt) {
            char stamp[32];
            // An unnamed entry at 12.5 s gives "t012.500", so "t012.500_x.png" gets that group and
            // the caption "x". The format has to agree with the names the files were written
            // under.
            std::snprintf(stamp, sizeof stamp, "t%07.3f", entry.at);
            const std::string group = entry.name.empty() ? std::string(stamp) : entry.name;
            const std::string prefix = group + "_";
            // Tests whether the file name begins with the prefix. The underscore keeps an entry
            // "climb" from claiming "climb2_x.png"; the first entry that fits wins.
            if (file.rfind(prefix, 0) == 0) {
                shot.seconds = entry.at;
                shot.group = group;
                const std::string gauge = file.substr(prefix.size());
                shot.caption = gauge.size() > 4 ? gauge.substr(0, gauge.size() - 4) : gauge; // without ".png"
                break;
            }
        }
        shots.push_back(std::move(shot));
    }
    return shots;
}

// The scenario and result pointers are dereferenced untested and must be set; the other two may be
// null, as events() checks them.
void ReportBuilder::build(FlightReport& report, const Inputs& inputs) {
    const Scenario& scenario = *inputs.scenario;
    const RunResult& result = *inputs.result;
    report.setTitle("Flight report: " + scenario.file);
    ReportVerdict verdict;
    verdict.passed = result.expectationsPassed;
    verdict.skipped = result.expectationsSkipped;
    // An error outranks failures. The outcome rests on result.failures, while the failures listed
    // on the page are taken from result.outcomes below.
    verdict.outcome = !result.error.empty()      ? ReportVerdict::Outcome::Error
                      : !result.failures.empty() ? ReportVerdict::Outcome::Failed
                                                 : ReportVerdict::Outcome::Passed;
    verdict.error = result.error;
    for (const ExpectationOutcome& o : result.outcomes) {
        if (!o.ok) {
            // Appended piece by piece: GCC 12 at -O3 warns falsely on "literal" + string here.
            std::string place = o.where.file;
            // Without a line number the place is the file name alone.
            if (o.where.line > 0) {
                place += ':';
                place += std::to_string(o.where.line);
            }
            verdict.failures.push_back({place, o.checkedAt, o.what});
        }
    }
    verdict.warnings = result.warnings;
    report.setVerdict(std::move(verdict));
    for (const ReferenceOutcome& r : result.references) {
        if (!r.ok) {
            // The reference path is passed on as it is, while the other two are placed under
            // outDir. An empty difference must stay empty: with the folder in front it would no
            // longer say that no picture was written.
            report.addComparison({r.where.file + ":" + std::to_string(r.where.line),
                                  "\"" + r.gauge + "\" at \"" + r.screenshot + "\"", r.reference,
                                  inputs.outDir + "/" + r.actual,
                                  r.difference.empty() ? std::string() : inputs.outDir + "/" + r.difference});
        }
    }
    for (ReportScreenshot& shot : screenshots(scenario, result, inputs.outDir)) {
        report.addScreenshot(std::move(shot));
    }
    for (ReportEvent& event : events(inputs)) {
        report.addEvent(std::move(event));
    }
    for (const ReportPlot& plot : FlightReport::standardPlots()) {
        report.addPlot(plot);
    }
    std::string modules;
    for (const std::string& m : result.modules) {
        modules += (modules.empty() ? "" : ", ") + m;
    }
    report.addFact("scenario", scenario.file);
    report.addFact("modules", modules.empty() ? "none" : modules);
    report.addFact("frames",
                   std::to_string(result.frames) + " at " + number(inputs.frameRate) + " per second");
    report.addFact("virtual time", number(result.virtualSeconds) + " s");
    report.addFact("expectations", std::to_string(result.expectationsPassed) + " passed, " +
                                       std::to_string(result.failures.size()) + " failed");
    report.addFact("screenshots", std::to_string(result.screenshots.size()) + " pictures");
}

} // namespace gaugehost::world

#pragma once
// What the frame thread and the page's server thread share in a live run, under one mutex: the
// actions the page asked for (validated, waiting for the next frame), pause and speed, the latest
// finished pictures and status, and what the user did, for saving as a scenario.
#include "tools/gaugehost/scenario/Scenario.h"

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace gaugehost {

// One thing the user did, at the virtual time it reached the modules.
struct LiveEntry {
    enum class Kind { Press, Release, Turn, Set, Event, Mark };
    Kind kind = Kind::Set;
    double at = 0.0;
    std::string name; // the control (or the mark's screenshot name)
    double value = 0.0;
};

class LiveSession {
public:
    static constexpr size_t maxPending = 256;
    static constexpr size_t maxEntries = 20000;
    static constexpr double slowest = 0.25;
    static constexpr double fastest = 16.0;

    struct Pending {
        Action action;
        LiveEntry entry; // what to record once the action has its time
    };

    // --- the server thread
    // False when too many actions wait (the frames are not keeping up) or the record is full.
    bool queue(const Action& action, const LiveEntry& entry);
    bool queueMark();
    void setPaused(bool paused);
    bool setSpeed(double factor); // false outside 1/4 to 16
    // The latest picture of that name, or null; the name counts as asked for (see wanted()).
    std::shared_ptr<const std::string> picture(const std::string& name);
    std::string status() const;
    std::string savedScenario() const;

    // --- the frame thread
    std::vector<Pending> takePending();
    bool takeMark();
    void record(const LiveEntry& entry);
    bool paused() const;
    double speed() const;
    void publishPicture(const std::string& name, std::string png);
    // Whether a page asked for the picture within the last few seconds.
    bool wanted(const std::string& name) const;
    void publishStatus(std::string json);
    // The scenario the run started from, for the saved copy.
    void setOrigin(std::string text, std::string file);

    // The scenario text that replays `entries` over `origin`: the origin's text with the entries
    // appended as actions and screenshots. An explicit `[run] duration` that would end the replay
    // before the last entry is raised to a second after it.
    static std::string scenarioText(const std::string& origin, const std::string& originFile,
                                    const std::vector<LiveEntry>& entries);

private:
    mutable std::mutex mutex_;
    std::vector<Pending> pending_;
    size_t marksPending_ = 0;
    bool paused_ = false;
    double speed_ = 1.0;
    std::map<std::string, std::shared_ptr<const std::string>> pictures_;
    std::map<std::string, std::chrono::steady_clock::time_point> askedFor_; // names of the table only
    std::string status_ = "{}";
    std::vector<LiveEntry> entries_;
    std::string originText_;
    std::string originFile_;
};

} // namespace gaugehost

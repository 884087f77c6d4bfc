/*
 * Holds the state that the frame thread and the server's threads exchange, and writes the record
 * of a live run out as a scenario. Requests wait here until the frame loop takes them, and come
 * back through record() with the time they were applied; pictures and status travel the other way.
 * The instance methods lock the one mutex for themselves, and it is not recursive, so none may
 * call another while holding it. scenarioText() is static and takes no lock, which lets
 * savedScenario() call it under its own.
 */
#include "tools/gaugehost/serve/LiveSession.h"

#include "tools/gaugehost/outputs/EventLog.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace gaugehost {
namespace {

// The names a client may have asked pictures for are kept to a few: any more are not recorded.
constexpr size_t maxPictureNames = 32;

// Times are multiples of a frame; written in full so a press and its release stay a frame apart
// at least when read back.
std::string exact(double value) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    std::string text = buffer;
    // A whole number prints without a point, so 2 becomes 2.0 and TOML reads a float, not an
    // integer. The n in the set leaves inf and nan as they are.
    if (text.find_first_of(".eEn") == std::string::npos) {
        text += ".0";
    }
    return text;
}

std::string quoted(const std::string& text) {
    std::string out;
    EventLog::appendJsonString(out, text); // a JSON string is a TOML basic string for these names
    return out;
}

// Opens a new element of the action array. The caller must write the action's own keys straight
// after it, before another header begins.
void actionHeader(std::ostringstream& out, double at) { out << "\n[[action]]\nat = " << exact(at) << "\n"; }

// The line an explicit [run] duration stands on (1-based), 0 without one.
int durationLine(const std::string& text) {
    // Text that does not parse counts as having no duration, so the caller leaves it unchanged.
    try {
        const toml::table table = toml::parse(text);
        const toml::node* node = table["run"]["duration"].node();
        return node != nullptr ? static_cast<int>(node->source().begin.line) : 0;
    } catch (const toml::parse_error&) {
        return 0;
    }
}

// Edits the one line and not the parsed table, so the rest of the origin keeps its comments and
// layout. With 13.5 needed, a duration of 10 is rewritten as 13.5 and one of 60 stays.
std::string withDuration(const std::string& text, double needed) {
    const int line = durationLine(text);
    if (line == 0) {
        return text; // without one the run lasts a second past its last entry
    }
    std::istringstream in(text);
    std::ostringstream out;
    std::string row;
    double given = 0.0;
    for (int n = 1; std::getline(in, row); ++n) {
        if (n == line) {
            try {
                given = toml::parse(row)["duration"].value_or(0.0);
            } catch (const toml::parse_error&) {
                given = 0.0;
            }
            if (given < needed) {
                out << "duration = " << exact(needed) << " # raised to cover what was done live\n";
                continue;
            }
        }
        out << row << "\n";
    }
    return out.str();
}

} // namespace

bool LiveSession::queue(const Action& action, const LiveEntry& entry) {
    std::lock_guard lock(mutex_);
    // Waiting actions count towards the record's limit because each will become an entry: with
    // 19,999 recorded and one waiting, the next is refused.
    if (pending_.size() >= maxPending || entries_.size() + pending_.size() >= maxEntries) {
        return false;
    }
    pending_.push_back({action, entry});
    return true;
}

bool LiveSession::queueMark() {
    std::lock_guard lock(mutex_);
    if (marksPending_ >= maxPending || entries_.size() + marksPending_ >= maxEntries) {
        return false;
    }
    ++marksPending_;
    return true;
}

void LiveSession::setPaused(bool paused) {
    std::lock_guard lock(mutex_);
    paused_ = paused;
}

bool LiveSession::setSpeed(double factor) {
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    if (!(factor >= slowest && factor <= fastest)) {
        return false;
    }
    std::lock_guard lock(mutex_);
    speed_ = factor;
    return true;
}

// The time of asking is noted even when there is no picture yet. It makes wanted() true, so the
// frame loop refreshes a texture at its next turn; the answer to this request is whatever was
// published last.
std::shared_ptr<const std::string> LiveSession::picture(const std::string& name) {
    std::lock_guard lock(mutex_);
    if (askedFor_.size() < maxPictureNames || askedFor_.count(name) != 0) {
        askedFor_[name] = std::chrono::steady_clock::now();
    }
    auto it = pictures_.find(name);
    return it == pictures_.end() ? nullptr : it->second;
}

std::string LiveSession::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

std::string LiveSession::savedScenario() const {
    std::lock_guard lock(mutex_);
    return scenarioText(originText_, originFile_, entries_);
}

// Swapping empties the queue in one short lock, so the server can go on queueing while the frame
// loop works through the batch, and order is kept.
std::vector<LiveSession::Pending> LiveSession::takePending() {
    std::lock_guard lock(mutex_);
    std::vector<Pending> taken;
    taken.swap(pending_);
    return taken;
}

bool LiveSession::takeMark() {
    std::lock_guard lock(mutex_);
    if (marksPending_ == 0) {
        return false;
    }
    --marksPending_;
    return true;
}

void LiveSession::record(const LiveEntry& entry) {
    std::lock_guard lock(mutex_);
    // Checked again here because actions and marks are admitted by separate counts; the record
    // stays within maxEntries whatever mix was waiting.
    if (entries_.size() < maxEntries) {
        entries_.push_back(entry);
    }
}

bool LiveSession::paused() const {
    std::lock_guard lock(mutex_);
    return paused_;
}

double LiveSession::speed() const {
    std::lock_guard lock(mutex_);
    return speed_;
}

void LiveSession::publishPicture(const std::string& name, std::string png) {
    // Built before the lock is taken to keep the lock short. Replacing the map's pointer does not
    // disturb a reader that still holds the old picture.
    auto shared = std::make_shared<const std::string>(std::move(png));
    std::lock_guard lock(mutex_);
    pictures_[name] = std::move(shared);
}

bool LiveSession::wanted(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto it = askedFor_.find(name);
    // A page has to ask again within three seconds to keep a picture refreshed; a name not noted
    // in askedFor_ is not wanted.
    return it != askedFor_.end() && std::chrono::steady_clock::now() - it->second < std::chrono::seconds(3);
}

void LiveSession::publishStatus(std::string json) {
    std::lock_guard lock(mutex_);
    status_ = std::move(json);
}

// Belongs before the server starts, as serveLive has it, since a saved scenario is built on this
// text.
void LiveSession::setOrigin(std::string text, std::string file) {
    std::lock_guard lock(mutex_);
    originText_ = std::move(text);
    originFile_ = std::move(file);
}

std::string LiveSession::scenarioText(const std::string& origin, const std::string& originFile,
                                      const std::vector<LiveEntry>& entries) {
    std::ostringstream out;
    double last = 0.0;
    // Runs parallel to entries and marks the releases already written as the hold of a press.
    std::vector<bool> used(entries.size(), false);
    for (size_t i = 0; i < entries.size(); ++i) {
        const LiveEntry& e = entries[i];
        last = std::max(last, e.at);
        switch (e.kind) {
        case LiveEntry::Kind::Press: {
            // Held until its release: one press with its hold; still held when saved: a set.
            auto release = std::find_if(
                entries.begin() + static_cast<std::ptrdiff_t>(i) + 1, entries.end(),
                [&](const LiveEntry& r) { return r.kind == LiveEntry::Kind::Release && r.name == e.name; });
            actionHeader(out, e.at);
            if (release != entries.end()) {
                // The release's own turn in the loop then writes nothing. A press at 2.0 released
                // at 2.5 becomes one action at 2.0 with a hold of 0.5.
                used[static_cast<size_t>(release - entries.begin())] = true;
                out << "press = " << quoted(e.name) << "\nhold = " << exact(release->at - e.at) << "\n";
                last = std::max(last, release->at);
            } else {
                out << "set = " << quoted(e.name) << "\nvalue = 1\n";
            }
            break;
        }
        case LiveEntry::Kind::Release:
            // A release without an earlier press in the record stands as an action of its own.
            if (!used[i]) {
                actionHeader(out, e.at);
                out << "release = " << quoted(e.name) << "\n";
            }
            break;
        case LiveEntry::Kind::Turn:
            actionHeader(out, e.at);
            out << "step = " << quoted(e.name) << "\nby = " << (e.value < 0.0 ? -1 : 1) << "\n";
            break;
        case LiveEntry::Kind::Set:
            actionHeader(out, e.at);
            out << "set = " << quoted(e.name) << "\nvalue = " << exact(e.value) << "\n";
            break;
        case LiveEntry::Kind::Event:
            actionHeader(out, e.at);
            out << "event = " << quoted(e.name) << "\n";
            break;
        case LiveEntry::Kind::Mark:
            out << "\n[[screenshot]]\nat = " << exact(e.at) << "\nname = " << quoted(e.name) << "\n";
            break;
        }
    }
    // Comes after the loop because last is final only then, holds included: a last entry at 12.5
    // asks for a duration of at least 13.5.
    std::string head = withDuration(origin, last + 1.0);
    // Without a line end here, the text added next would run on from the origin's last line.
    if (!head.empty() && head.back() != '\n') {
        head += "\n";
    }
    return head + "\n# Recorded with gaugehost --serve over " + originFile + ": " +
           std::to_string(entries.size()) + " entries.\n" + out.str();
}

} // namespace gaugehost

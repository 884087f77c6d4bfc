// The autopilot's three control laws checked frame by frame against reference models written here
// from the laws' rules alone. The built module is loaded and driven as a host drives it (the AP button
// held to engage, the mode buttons pressed, the aircraft's heading, turn rate, vertical speed,
// altitude and trim fed every frame at 18, 30 and 60 frames per second), and every frame's
// "AileronPosition", "ElevatorPosition", trim event and vertical-speed target event must equal what
// the models compute. The models keep the laws' double arithmetic in the laws' order, so the two sides
// agree to the last bit or to rounding noise.
#include "tests/review/LoadedStack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

// ----------------------------------------------------------------------------------------------------
// Reference models.

class MovingSum {
public:
    // `recountAt` is the push that recounts the window, 1080 in the laws; companions of the models that
    // recount at another push show that the comparison can tell.
    explicit MovingSum(unsigned length, unsigned recountAt) : buffer_(length, 0.0), recountAt_(recountAt) {}
    double push(double v) {
        ++pushes_;
        if (pushes_ == recountAt_) {
            double plain = 0.0;
            for (double b : buffer_) {
                plain += b;
            }
            sum_ = plain;
            pushes_ = 0;
        }
        sum_ = v - buffer_[index_] + sum_;
        buffer_[index_] = v;
        if (++index_ >= buffer_.size()) {
            index_ = 0;
        }
        return sum_;
    }
    void clear() {
        std::fill(buffer_.begin(), buffer_.end(), 0.0);
        sum_ = 0.0;
    }

private:
    std::vector<double> buffer_;
    unsigned index_ = 0;
    double sum_ = 0.0;
    unsigned pushes_ = 0;
    unsigned recountAt_;
};

struct Gains {
    double kp, ki, kd, threshold;
};

// The proportional and derivative terms, which both controllers form alike; the integral differs.
class DerivativePart {
public:
    DerivativePart(unsigned nd, unsigned recount) : derivative_(nd, recount), nd_(nd) {}
    struct Terms {
        double p, d;
    };
    Terms terms(double e, double s, double c, const Gains& g) {
        const double p = e * g.kp;
        double delta = e - lastError_;
        if (delta == 0.0) {
            delta = lastDelta_;
        }
        lastDelta_ = delta;
        lastError_ = e;
        const double ds = s - lastSetpoint_;
        lastSetpoint_ = s;
        const double m = derivative_.push((delta - ds) / nd_);
        const double d = std::fabs(e) >= g.threshold ? m * g.kd / c : 0.0;
        return {p, d};
    }
    void clear() {
        derivative_.clear();
        lastSetpoint_ = lastError_ = lastDelta_ = 0.0;
    }

private:
    MovingSum derivative_;
    double nd_;
    double lastSetpoint_ = 0.0, lastError_ = 0.0, lastDelta_ = 0.0;
};

class PidController {
public:
    PidController(unsigned nd, Gains g, unsigned recount) : gains(g), part_(nd, recount) {}
    double step(double e, double s, double c) {
        integral_ = e * c + integral_;
        const double i = integral_ * gains.ki;
        const auto [p, d] = part_.terms(e, s, c, gains);
        return i + p + d;
    }
    void clear() {
        integral_ = 0.0;
        part_.clear();
    }
    Gains gains;

private:
    double integral_ = 0.0;
    DerivativePart part_;
};

class WindowedPidController {
public:
    WindowedPidController(unsigned ni, unsigned nd, Gains g, unsigned recount)
        : gains(g), integral_(ni, recount), part_(nd, recount) {}
    double step(double e, double s, double c) {
        const double i = gains.ki * integral_.push(e * c);
        const auto [p, d] = part_.terms(e, s, c, gains);
        return i + p + d;
    }
    void clear() {
        integral_.clear();
        part_.clear();
    }
    Gains gains;

private:
    MovingSum integral_;
    DerivativePart part_;
};

double clampTo(double v, double limit) { return std::clamp(v, -limit, limit); }
double wrap360(double h) {
    if (h >= 360.0) {
        h -= 360.0;
    }
    if (h < 0.0) {
        h += 360.0;
    }
    return h;
}
double wrap180(double d) {
    if (d > 180.0) {
        return d - 360.0;
    }
    if (d < -180.0) {
        return d + 360.0;
    }
    return d;
}
int32_t truncToHundred(double v) {
    const auto whole = static_cast<int32_t>(v);
    return whole / 100 * 100;
}
int32_t round20(int32_t a) {
    int32_t q = a / 10;
    if (q % 2 != 0) {
        q += 1;
    }
    return 10 * q;
}

// What the aircraft shows the autopilot on one frame.
struct Inputs {
    double heading = 10.0;   // "PLANE HEADING DEGREES GYRO"
    double turnRate = 0.0;   // "DELTA HEADING RATE"
    double airspeed = 90.0;  // "AIRSPEED INDICATED"
    double needle = 120.0;   // "HSI CDI NEEDLE"
    double course = 200.0;   // "NAV OBS", index 1
    double bug = 100.0;      // "AutopilotHeadingBug"
    double vs = 480.3;       // "VELOCITY WORLD Y"
    double altitude = 4600;  // "Indicated Altitude", index 2
    double trim = 0.0;       // "ELEVATOR TRIM INDICATOR"
    double trimChange = 0.0; // "TrimChangeLastFrame"
    double glideslope = 2.0; // "NAV GLIDE SLOPE ERROR", index 1
    double gsFlag = 0.0;     // "NAV GS FLAG", index 1
};

constexpr Gains LOC_NAV{0.8, 0.0023, 15.0, 10.0};
constexpr Gains LOC_APR{0.4, 0.0012, 7.0, 10.0};

struct RollModel {
    explicit RollModel(unsigned recount)
        : loc(180, 18, LOC_NAV, recount), hdg(1, 6, {0.3, 0.0, 15.0, 1.0}, recount),
          l(9, {10.0, 0.025, 30.0, 1.0}, recount) {}
    WindowedPidController loc, hdg;
    PidController l;
    double slewHeading = 0.0, slewRate = 0.0;
    int lateralState = 0; // 0 off, 1 prompt, 2 armed, 3 coupled
    int navMode = 0;      // 0 none, 1 NAV, 2 APR, 3 REV
    bool hsi = true;
    int32_t promptStart = 0;
    bool hdgMode = false;
    double targetHeading = 0.0;
    double lastStep = 0.0;
    double aileron = 0.0;
    bool headingControl = false;
    int32_t lastBugStep = 0;
    int repeatCount = 0;
    double bug = 0.0;

    // The host's bug increment: the step grows to 5 degrees after fifteen steps each within 500 ms of
    // the one before; the bug move runs the servo once with the state of the last frame.
    void bugStep(int32_t t, const Inputs& last, double c) {
        double step = 1.0;
        if (t - lastBugStep > 500) {
            repeatCount = 1;
        } else {
            repeatCount += 1;
            step = repeatCount > 15 ? 5.0 : 1.0;
        }
        lastBugStep = t;
        bug = wrap360(bug + step);
        servoRun(last, c, headingControl);
    }

    void advanceSlew(double target) {
        const double d = wrap180(target - slewHeading);
        if (d > 1.0) {
            slewRate = std::min(slewRate + 0.01, 1.5);
            slewHeading = wrap360(slewHeading + slewRate);
        } else if (d < -1.0) {
            slewRate = std::min(slewRate + 0.01, 1.5);
            slewHeading = wrap360(slewHeading - slewRate);
        } else {
            slewHeading = target;
            slewRate = std::max(slewRate - 0.01, 0.0);
        }
    }
    void update(const Inputs& in, double c, int32_t now) {
        advanceSlew(in.bug);
        headingControl = hdgMode || lateralState == 3;
        if (lateralState == 0) {
            targetHeading = slewHeading;
        } else if (lateralState == 1) {
            if (now - promptStart > 5000) {
                lateralState = 2;
            }
        } else if (lateralState == 2) {
            const double n = in.needle;
            if (std::fabs(n) < 50.0 && navMode == 1) {
                lateralState = 3;
                loc.gains = LOC_NAV;
                loc.clear();
            } else if (std::fabs(n) < 100.0 && (navMode == 2 || navMode == 3)) {
                lateralState = 3;
                loc.gains = LOC_APR;
                loc.clear();
            } else if (hdgMode) {
                double b = std::trunc(slewHeading);
                if (hsi) {
                    targetHeading = b;
                } else {
                    double side = n > 0.0 ? 1.0 : -1.0;
                    if (navMode == 3) {
                        side = -side;
                        b = std::trunc(wrap360(b + 180.0));
                    }
                    targetHeading = wrap360(b + 45.0 * side);
                }
            }
        } else if (lateralState == 3) {
            const double j = navMode == 3 ? clampTo(loc.step(-in.needle, 0.0, 1.0), 45.0) + 180.0
                                          : clampTo(loc.step(in.needle, 0.0, 1.0), 45.0);
            targetHeading = wrap360((hsi ? in.course : in.bug) + j);
        }
        servoRun(in, c, headingControl);
    }
    void servoRun(const Inputs& in, double c, bool headingControl) {
        const double r = 1.1 * in.turnRate;
        double q = 0.0;
        if (headingControl) {
            const double e = wrap180(targetHeading - in.heading);
            q = clampTo(hdg.step(e, 0.0, c), 2.7);
        }
        const double a = clampTo(-l.step(q - r, q, c), 35.0);
        const double k = std::clamp(in.airspeed / 100.0, 1.0, 1.5);
        double u = clampTo(a * k - aileron, 0.6);
        if (u - lastStep > 0.2) {
            u = lastStep + 0.2;
        } else if (u - lastStep < -0.2) {
            u = lastStep - 0.2;
        }
        lastStep = u;
        aileron = aileron + u;
    }
    void reset() {
        lateralState = 0;
        navMode = 0;
        hdgMode = false;
        loc.clear();
        hdg.clear();
        l.clear();
    }
    void hdgButton(const Inputs& in) {
        if (lateralState != 0) {
            lateralState = 0;
            navMode = 0;
            hdgMode = true;
        } else {
            hdgMode = !hdgMode;
        }
        slewHeading = in.heading;
        l.clear();
    }
    void armButton(int mode, int32_t now) { // NAV, APR or REV
        if (mode == 2 && navMode == 1 && lateralState == 3) {
            navMode = 2;
            return;
        }
        if (lateralState != 0) {
            lateralState = 0;
            navMode = 0;
        } else {
            navMode = mode;
            lateralState = hsi ? 2 : 1;
            promptStart = now;
        }
        if (mode == 1) {
            l.clear();
        }
    }
};

struct PitchModel {
    explicit PitchModel(unsigned recount)
        : v(5, {0.04, 0.0001, 0.4, 30.0}, recount), g(180, 18, {2000.0, 20.0, 4000.0, 0.0}, recount) {}
    PidController v;
    WindowedPidController g;
    int armMode = 0;      // 0 none, 1 ALT, 2 GS
    int verticalMode = 0; // 0 VS, 1 ALT, 2 GS
    bool vsOverride = false;
    double lastTarget = 0.0;
    int32_t vsTarget = 0;
    int32_t armedAltitude = 0, holdAltitude = 0;
    double elevator = 0.0;
    bool trimRunning = false;
    bool delayRunning = false;
    int32_t delayStart = 0;
    std::vector<uint32_t> trimSent, vsSent;

    void sync(const Inputs& in) {
        vsTarget = truncToHundred(in.vs);
        vsSent.push_back(static_cast<uint32_t>(vsTarget));
        armMode = 0;
        lastTarget = vsTarget;
    }
    void update(const Inputs& in, double c, int32_t now) {
        const auto a = static_cast<int32_t>(in.altitude);
        double t = vsTarget;
        if (verticalMode == 2) {
            const auto gv = static_cast<int32_t>(g.step(-in.glideslope, 0.0, 1.0));
            t = std::clamp(static_cast<double>(gv) - 350.0, -1000.0, -100.0);
        } else if (armMode == 2 && std::fabs(in.glideslope) < 0.1 && in.gsFlag != 0.0) {
            verticalMode = 2;
            return;
        } else if (vsOverride) {
            t = vsTarget;
        } else if (verticalMode == 1) {
            t = std::clamp(5.0 * (holdAltitude - a), -250.0, 250.0);
        } else if (armMode == 1) {
            const double d = armedAltitude - a;
            if (std::fabs(d) < 50.0) {
                verticalMode = 1;
                armMode = 0;
                holdAltitude = armedAltitude;
            }
            t = 10.0 * d >= 0.0 ? std::min(10.0 * d, static_cast<double>(vsTarget))
                                : std::max(10.0 * d, static_cast<double>(vsTarget));
        }
        lastTarget = t;
        const double x = clampTo(-v.step(t - in.vs, t, c), 15.0);
        const double e = x - elevator;
        const double u = std::fabs(e) <= 0.4 ? 0.0 : clampTo(e, 0.25);
        const double p = clampTo((in.trimChange + elevator) + u, 15.0);
        elevator = p;
        trim(p > 4.0 ? 2 : (p < -4.0 ? 1 : 0), c, now, in);
    }
    void trim(int command, double c, int32_t now, const Inputs& in) {
        if (command == 0) {
            trimRunning = false;
            delayRunning = false;
            return;
        }
        if (!trimRunning && !delayRunning) {
            delayRunning = true;
            delayStart = now;
        }
        if (delayRunning && now - delayStart > 1500) {
            delayRunning = false;
            trimRunning = true;
        } else if (!trimRunning) {
            return;
        }
        const auto s = static_cast<int32_t>(c * 35.0);
        const double value = (command == 2 ? -s : s) + 16384.0 * in.trim;
        trimSent.push_back(static_cast<uint32_t>(static_cast<int32_t>(value)));
    }
    void armButton(double selected, const Inputs& in) {
        if (armMode == 1) {
            sync(in);
        } else {
            armMode = 1;
            armedAltitude = static_cast<int32_t>(selected);
        }
    }
    void reset() {
        vsOverride = false;
        armMode = 0;
        verticalMode = 0;
        trimRunning = false;
        delayRunning = false;
        v.clear();
        g.clear();
    }
    void upButton(bool pressed, const Inputs& in) { // in ALT hold only
        if (verticalMode != 1) {
            return;
        }
        if (pressed) {
            vsOverride = true;
            vsTarget = 500;
            return;
        }
        vsOverride = false;
        const auto alt = static_cast<int32_t>(in.altitude);
        holdAltitude = std::abs(holdAltitude - alt) < 20 ? holdAltitude + 20 : round20(alt) + 20;
    }
    void altButton(const Inputs& in) {
        if (verticalMode == 1) {
            verticalMode = 0;
            vsTarget = truncToHundred(in.vs);
            vsSent.push_back(static_cast<uint32_t>(vsTarget));
        } else {
            verticalMode = 1;
            armMode = 0;
            holdAltitude = round20(static_cast<int32_t>(in.altitude));
        }
    }
};

// ----------------------------------------------------------------------------------------------------
// The loaded module on a frame clock of 180,000 performance-counter ticks per second, so that 18, 30
// and 60 frames per second are whole numbers of ticks.

constexpr uint32_t MASTER_TOGGLE = 65580;
constexpr uint32_t ELEVATOR_TRIM_SET = 65706;
constexpr uint32_t AP_VS_VAR_SET_ENGLISH = 66036;
constexpr int64_t TICKS_PER_SECOND = 180000;
constexpr double SELECTED_ALTITUDE = 5000.0;

class AutopilotLawsReference : public review::LoadedStack {
protected:
    void SetUp() override {
        LoadedStack::SetUp();
        host.frequency = TICKS_PER_SECOND;
        host.counter = 0;
        baseMs = host.clockMs;
        host.set("Interior", 0.0);
        host.set("HsiConfiguration", 1.0);
        host.set("AutopilotAltAlerter", SELECTED_ALTITUDE);
        host.setSimVar("NAV HAS NAV", "bool", 1, 1.0);
        host.setSimVar("NAV GS FLAG", "bool", 1, 0.0);
        host.setSimVar("NAV GLIDE SLOPE ERROR", "degrees", 1, 2.0);
        feed(Inputs{});
    }

    void feed(const Inputs& in) {
        host.setSimVar("PLANE HEADING DEGREES GYRO", "degrees", 0, in.heading);
        host.setSimVar("DELTA HEADING RATE", "degrees per second", 0, in.turnRate);
        host.setSimVar("AIRSPEED INDICATED", "knots", 0, in.airspeed);
        host.setSimVar("HSI CDI NEEDLE", "number", 0, in.needle);
        host.setSimVar("NAV OBS", "degrees", 1, in.course);
        host.set("AutopilotHeadingBug", in.bug);
        host.setSimVar("VELOCITY WORLD Y", "Feet per minute", 0, in.vs);
        host.setSimVar("Indicated Altitude", "feet", 2, in.altitude);
        host.setSimVar("ELEVATOR TRIM INDICATOR", "position", 0, in.trim);
        host.set("TrimChangeLastFrame", in.trimChange);
        host.setSimVar("NAV GLIDE SLOPE ERROR", "degrees", 1, in.glideslope);
        host.setSimVar("NAV GS FLAG", "bool", 1, in.gsFlag);
    }
    // One frame `ticks` after the previous one; the host follows the master toggles it sent.
    void tickFrame(int64_t ticks) {
        host.counter += ticks;
        host.clockMs = baseMs + static_cast<int32_t>(host.counter * 1000 / TICKS_PER_SECOND);
        const size_t keys = host.keyEvents.size();
        testing_host::HostedModule::service(module->avionics(), host::PANEL_SERVICE_PRE_UPDATE);
        testing_host::HostedModule::service(module->avionics(), host::PANEL_SERVICE_PRE_DRAW);
        testing_host::HostedModule::service(module->lightmap(), host::PANEL_SERVICE_PRE_DRAW);
        for (size_t i = keys; i < host.keyEvents.size(); ++i) {
            if (host.keyEvents[i].eventId == MASTER_TOGGLE) {
                const bool on = host.simVar("AUTOPILOT MASTER", "bool", 0) != 0.0;
                host.setSimVar("AUTOPILOT MASTER", "bool", 0, on ? 0.0 : 1.0);
            }
        }
    }
    std::vector<uint32_t> sentSince(size_t from, uint32_t id) const {
        std::vector<uint32_t> data;
        for (size_t i = from; i < host.transmissions.size(); ++i) {
            if (host.transmissions[i].eventId == id) {
                data.push_back(host.transmissions[i].data);
            }
        }
        return data;
    }
    // Installed, through the self test at the given rate, then the AP button held until the host
    // engages; returns the number of frames the hold took.
    void installAndEngage(int fps) {
        load();
        const int64_t ticks = TICKS_PER_SECOND / fps;
        while (host.counter < TICKS_PER_SECOND * 15 / 2) {
            tickFrame(ticks);
        }
        ASSERT_EQ(host.simVar("AUTOPILOT MASTER", "bool", 0), 0.0);
        host.set("kap140_ap_button", 1.0);
        tickFrame(ticks);
        const int32_t pressedAt = host.clockMs;
        while (host.simVar("AUTOPILOT MASTER", "bool", 0) == 0.0) {
            const size_t sent = host.transmissions.size();
            const double aileron = host.get("AileronPosition");
            tickFrame(ticks);
            ASSERT_EQ(host.get("AileronPosition"), aileron) << "no law runs before engagement";
            if (host.simVar("AUTOPILOT MASTER", "bool", 0) != 0.0) {
                // The engaging frame: the hold has just passed 250 ms and the target is synchronised.
                EXPECT_GT(host.clockMs - pressedAt, 250);
                EXPECT_LE(host.clockMs - ticks * 1000 / TICKS_PER_SECOND - pressedAt, 251);
                engagedVsSent = sentSince(sent, AP_VS_VAR_SET_ENGLISH);
            }
            ASSERT_LT(host.clockMs - pressedAt, 1000) << "the AP hold never engaged";
        }
        host.set("kap140_ap_button", 0.0);
    }

    int32_t baseMs = 0;
    std::vector<uint32_t> engagedVsSent;
};

// A scripted flight: inputs as functions of the time since engagement, and button presses at times.
struct Press {
    double atSeconds;
    const char* button;
};

struct Script {
    std::function<Inputs(double)> inputs;
    std::vector<Press> presses;
    double seconds;
    bool hsi = true;
    std::optional<double> headingTrailsTarget; // the aircraft flies this far behind the target heading
    std::optional<double> vsAroundTarget;      // the vertical speed swings this far about the last target
    std::vector<double> bugIncrementsAt; // the host's bug increment events, after the frame at each time
    bool bugFromEvents = false;          // the bug moves only by those events
};

// The shared flight: ROL, then HDG with a 90 degree bug change followed by the slew, the turn rate
// crossing the derivative gates, a spike that drives the aileron demand into its ±35 limit, airspeed
// across the factor's limits; the climb at the synchronised target, ARM with capture of 5000 ft and
// the hold; NAV armed and captured (NAV gains), HDG, APR armed and captured (APR gains); ALT back to VS.
Script standardFlight() {
    Script s;
    s.seconds = 150.0;
    s.inputs = [](double t) {
        Inputs in;
        in.heading = wrap360(10.0 + 40.0 * std::sin(t / 9.0) + 0.7 * t);
        in.turnRate = 2.5 * std::sin(t / 2.3) + (t > 6.0 && t < 6.5 ? 25.0 : 0.0);
        in.airspeed = 80.0 + 0.8 * t;
        in.needle = t < 35.0 ? 120.0 : 120.0 - 6.0 * (t - 35.0) + 15.0 * std::sin(t);
        if (t > 60.0) {
            in.needle = 90.0 * std::cos((t - 60.0) / 5.0);
        }
        in.course = 200.0;
        in.bug = t < 1.0 ? 100.0 : 190.0;
        in.vs = 380.0 + 350.0 * std::sin(t / 3.1);
        in.altitude = t < 8.0 ? 4600.0 : std::min(4600.0 + 6.3 * (t - 8.0), 5040.0 - 0.4 * (t - 80.0));
        in.trim = 0.2 * std::sin(t / 11.0);
        in.trimChange = 0.12 * std::sin(t / 1.7);
        return in;
    };
    s.presses = {{2.0, "kap140_hdg"},  {10.0, "kap140_arm"}, {30.0, "kap140_nav"},
                 {58.0, "kap140_hdg"}, {60.0, "kap140_apr"}, {120.0, "kap140_alt"}};
    return s;
}

struct RunResult {
    int frames = 0;
    int trimFrames = 0;
    int clippedSteps = 0;
    bool captured = false, navCoupled = false, aprCoupled = false, revCoupled = false, onGlideslope = false;
    double maxDifference = 0.0;
    double recountGap = 0.0; // largest servo difference between the models and their companions
    int firstDeparture = -1; // first frame where the companions depart from the models
};

} // namespace

class AutopilotLawsReferenceFlight : public AutopilotLawsReference,
                                     public ::testing::WithParamInterface<int> {
protected:
    // Flies `script` at `fps`, comparing every engaged frame with the models. Companion models that
    // recount their windows at push `lateRecount` instead (0: never) run alongside to show whether the
    // comparison can see the recount.
    RunResult fly(const Script& script, int fps, double tolerance, unsigned lateRecount = 0) {
        RunResult result;
        const int64_t ticks = TICKS_PER_SECOND / fps;
        const double c = (static_cast<double>(ticks) * (1.0 / TICKS_PER_SECOND)) / (1.0 / 18.0);
        feed(script.inputs(0.0));
        host.set("HsiConfiguration", script.hsi ? 1.0 : 0.0);
        installAndEngage(fps);
        if (HasFatalFailure()) {
            return result;
        }
        RollModel roll(1080), rollNoRecount(lateRecount);
        roll.hsi = rollNoRecount.hsi = script.hsi;
        roll.bug = rollNoRecount.bug = host.get("AutopilotHeadingBug");
        PitchModel pitch(1080), pitchNoRecount(lateRecount);
        const Inputs atEngage = script.inputs(0.0);
        pitch.sync(atEngage);
        pitchNoRecount.sync(atEngage);
        EXPECT_EQ(engagedVsSent, pitch.vsSent) << "the target synchronised at engagement";
        pitch.vsSent.clear();
        roll.aileron = rollNoRecount.aileron = test_host_get("AileronPosition");
        pitch.elevator = pitchNoRecount.elevator = test_host_get("ElevatorPosition");

        const int frames = static_cast<int>(script.seconds * fps);
        size_t nextPress = 0;
        bool engaged = true;
        std::optional<int32_t> apHeldSince;
        for (int f = 1; f <= frames; ++f) {
            const double t = static_cast<double>(f) / fps;
            Inputs in = script.inputs(t);
            if (script.headingTrailsTarget) {
                in.heading = wrap360(roll.targetHeading - *script.headingTrailsTarget);
            }
            if (script.bugFromEvents) {
                in.bug = roll.bug;
            }
            if (script.vsAroundTarget) {
                in.vs = pitch.lastTarget + *script.vsAroundTarget * std::sin(t * 1.3);
            }
            feed(in);
            const char* pressed = nullptr;
            if (nextPress < script.presses.size() && t >= script.presses[nextPress].atSeconds) {
                pressed = script.presses[nextPress++].button;
                const std::string control = pressed;
                const auto release = control.find(":release");
                host.set(control.substr(0, release), release == std::string::npos ? 1.0 : 0.0);
            }
            const size_t sent = host.transmissions.size();
            const double aileronBefore = host.get("AileronPosition");
            const double elevatorBefore = host.get("ElevatorPosition");
            tickFrame(ticks);
            const int32_t now = host.clockMs;

            for (auto* pair : {&roll, &rollNoRecount}) {
                pair->aileron = aileronBefore;
            }
            pitch.elevator = pitchNoRecount.elevator = elevatorBefore;
            const double lastStep = roll.lastStep;
            if (!engaged) {
                // Disengaged: no law runs; the AP hold engages once it has lasted more than 250 ms.
                if (apHeldSince && now - *apHeldSince > 250) {
                    apHeldSince.reset();
                    engaged = true;
                    pitch.sync(in);
                    pitchNoRecount.sync(in);
                }
                EXPECT_EQ(host.get("AileronPosition"), aileronBefore) << "disengaged, frame " << f;
                EXPECT_EQ(host.get("ElevatorPosition"), elevatorBefore) << "disengaged, frame " << f;
                EXPECT_EQ(sentSince(sent, AP_VS_VAR_SET_ENGLISH), pitch.vsSent) << "VS target, frame " << f;
                EXPECT_TRUE(sentSince(sent, ELEVATOR_TRIM_SET).empty()) << "disengaged, frame " << f;
                pitch.vsSent.clear();
                pitchNoRecount.vsSent.clear();
                if (pressed != nullptr && std::string(pressed) == "kap140_ap_button") {
                    apHeldSince = now;
                }
                result.frames = f;
                continue;
            }
            roll.update(in, c, now);
            rollNoRecount.update(in, c, now);
            const bool clipped = std::fabs(roll.aileron - aileronBefore) == 0.6 ||
                                 std::fabs((roll.aileron - aileronBefore) - lastStep) > 0.2 - 1e-12;
            result.clippedSteps += clipped ? 1 : 0;
            // The panel's GS arm follows APR coupling; none of these flights has a glideslope flag.
            for (PitchModel* p : {&pitch, &pitchNoRecount}) {
                const RollModel& r = p == &pitch ? roll : rollNoRecount;
                if (r.lateralState == 3 && r.navMode == 2) {
                    p->armMode = 2;
                }
                if (r.navMode != 2 && p->armMode == 2) {
                    p->armMode = 0;
                    if (p->verticalMode == 2) {
                        p->verticalMode = 0;
                    }
                }
                p->update(in, c, now);
            }
            result.navCoupled |= roll.lateralState == 3 && roll.navMode == 1;
            result.aprCoupled |= roll.lateralState == 3 && roll.navMode == 2;
            result.revCoupled |= roll.lateralState == 3 && roll.navMode == 3;
            result.captured |= pitch.verticalMode == 1;
            result.onGlideslope |= pitch.verticalMode == 2;

            if (pressed != nullptr) {
                const std::string b = pressed;
                for (RollModel* r : {&roll, &rollNoRecount}) {
                    if (b == "kap140_hdg") {
                        r->hdgButton(in);
                    } else if (b == "kap140_nav") {
                        r->armButton(1, now);
                    } else if (b == "kap140_apr") {
                        r->armButton(2, now);
                    } else if (b == "kap140_rev") {
                        r->armButton(3, now);
                    } else if (b == "kap140_ap_button") {
                        r->reset();
                    }
                }
                for (PitchModel* p : {&pitch, &pitchNoRecount}) {
                    if (b == "kap140_arm") {
                        p->armButton(SELECTED_ALTITUDE, in);
                    } else if (b == "kap140_alt") {
                        p->altButton(in);
                    } else if (b == "kap140_up_button") {
                        p->upButton(true, in);
                    } else if (b == "kap140_up_button:release") {
                        p->upButton(false, in);
                    } else if (b == "kap140_ap_button") {
                        p->reset();
                    }
                }
                if (b == "kap140_ap_button") {
                    engaged = false; // pressed while engaged: the host is told to disengage
                }
                // A HDG press that cancels APR also ends the GS arm on the next frame's vertical update.
            }

            const double aileron = host.get("AileronPosition");
            const double elevator = host.get("ElevatorPosition");
            result.maxDifference = std::max({result.maxDifference, std::fabs(aileron - roll.aileron),
                                             std::fabs(elevator - pitch.elevator)});
            EXPECT_NEAR(aileron, roll.aileron, tolerance) << "aileron, frame " << f << " t=" << t << " s";
            EXPECT_NEAR(elevator, pitch.elevator, tolerance) << "elevator, frame " << f << " t=" << t << " s";
            EXPECT_EQ(sentSince(sent, ELEVATOR_TRIM_SET), pitch.trimSent)
                << "trim, frame " << f << " t=" << t;
            EXPECT_EQ(sentSince(sent, AP_VS_VAR_SET_ENGLISH), pitch.vsSent) << "VS target, frame " << f;
            result.trimFrames += pitch.trimSent.empty() ? 0 : 1;
            result.recountGap = std::max({result.recountGap, std::fabs(rollNoRecount.aileron - roll.aileron),
                                          std::fabs(pitchNoRecount.elevator - pitch.elevator)});
            if (result.firstDeparture < 0 &&
                (rollNoRecount.aileron != roll.aileron || pitchNoRecount.elevator != pitch.elevator)) {
                result.firstDeparture = f;
            }
            const bool incrementNow =
                std::any_of(script.bugIncrementsAt.begin(), script.bugIncrementsAt.end(),
                            [&](double at) { return std::fabs(at - t) < 0.5 / fps; });
            if (incrementNow) {
                const size_t before = host.transmissions.size();
                host.deliverEvent(65879, 0); // HEADING_BUG_INC
                roll.bugStep(host.clockMs, in, c);
                EXPECT_EQ(host.get("AutopilotHeadingBug"), roll.bug) << "bug, frame " << f;
                EXPECT_EQ(sentSince(before, 66042), std::vector<uint32_t>{static_cast<uint32_t>(roll.bug)})
                    << "HEADING_BUG_SET, frame " << f;
                EXPECT_NEAR(host.get("AileronPosition"), roll.aileron, tolerance)
                    << "bug move servo, frame " << f;
            }
            pitch.trimSent.clear();
            pitch.vsSent.clear();
            pitchNoRecount.trimSent.clear();
            pitchNoRecount.vsSent.clear();
            if (HasFailure()) {
                ADD_FAILURE() << "stopped at the first frame that disagrees: frame " << f;
                break;
            }
            result.frames = f;
        }
        return result;
    }
    double test_host_get(const char* name) { return host.get(name); }
};

TEST_P(AutopilotLawsReferenceFlight, EveryFrameMatchesTheModels) {
    const int fps = GetParam();
    const RunResult r = fly(standardFlight(), fps, 1e-9);
    ASSERT_FALSE(HasFailure());
    std::printf(
        "%d fps: %d frames, largest difference %g, models never recounting part at frame %d, trim frames "
        "%d, clipped %d\n",
        fps, r.frames, r.maxDifference, r.firstDeparture, r.trimFrames, r.clippedSteps);
    // The flight went through what it was written to exercise.
    EXPECT_TRUE(r.captured) << "the armed altitude was captured";
    EXPECT_TRUE(r.navCoupled) << "NAV coupled with its gains";
    EXPECT_TRUE(r.aprCoupled) << "APR coupled with its gains";
    EXPECT_GT(r.trimFrames, 0) << "the trim ran";
    EXPECT_GT(r.clippedSteps, 0) << "the servo run limits clipped";
    EXPECT_GT(r.frames, 1080) << "the windows were recounted";
}

INSTANTIATE_TEST_SUITE_P(FramesPerSecond, AutopilotLawsReferenceFlight, ::testing::Values(18, 30, 60),
                         [](const auto& info) { return std::to_string(info.param) + "fps"; });

// Wing levelling and the synchronised vertical speed over 2500 frames, with inputs held for half a
// second at a time (so that most steps see an unchanged error and reuse the last non-zero change) and
// one two-frame spike of turn rate and vertical speed at 10 s. The spike's rounding stays in the
// running sums of the derivative windows until the recount at the 1080th push clears it. Its trace in
// the servos is in the last bits only, so this run compares exactly: companion models that recount one
// push late part from the models that recount at the 1080th (so would a module recounting early, late
// or never), and the module must stay with the ones that recount at the 1080th.
TEST_P(AutopilotLawsReferenceFlight, LongRunRecountsTheWindowsAtThe1080thPush) {
    const int fps = GetParam();
    Script script;
    script.seconds = 2500.0 / fps;
    script.inputs = [fps](double t) {
        Inputs in;
        const double held = std::floor(t * 2.0) / 2.0;
        const auto frame = static_cast<int>(std::lround(t * fps));
        const int spikeFrame = 10 * fps;
        const double spike = frame == spikeFrame ? 1.0 : (frame == spikeFrame + 1 ? -1.0 : 0.0);
        in.turnRate = 2.0 * std::sin(held / 1.3) + 900.0 * spike;
        // Around the 1080th push a steady turn: the aileron demand moves slowly, the servo follows
        // without touching its run limits and the derivative gate is open, so the recount's effect on
        // that very push reaches "AileronPosition".
        if (frame >= 990 && frame < 1200) {
            in.turnRate = frame < 1000 ? 1.201 : 1.2;
        }
        in.vs = 400.0 + 300.0 * std::sin(held / 2.1) + 9.0e4 * spike;
        in.airspeed = 120.0;
        in.trimChange = -0.02 * std::sin(held / 3.0);
        return in;
    };
    const RunResult r = fly(script, fps, 0.0, 1081);
    ASSERT_FALSE(HasFailure());
    std::printf("%d fps: %d frames, largest difference %g, recounting one push late parts the models by %g\n",
                fps, r.frames, r.maxDifference, r.recountGap);
    EXPECT_GT(r.recountGap, 0.0) << "the recount's push is visible in the servos";
}

// Unusable readings (NaN, infinities, absurd magnitudes) and a frame of zero length, which would make
// the frame factor 0 and the derivative term a division by zero: no servo variable ever becomes
// non-finite, the servo a bad reading feeds holds its last position on those frames, no trim event
// carries a value outside the trim range, and the laws fly on once the readings are good again.
struct BadReading {
    const char* name;
    std::function<void(Inputs&, double)> spoil;
    bool roll, pitch; // which servo the reading feeds in HDG and VS
};

class AutopilotLawsBadReading : public AutopilotLawsReference,
                                public ::testing::WithParamInterface<std::tuple<BadReading, double>> {};

TEST_P(AutopilotLawsBadReading, NeverReachesTheServosOrTheTrim) {
    const auto& [reading, bad] = GetParam();
    constexpr int fps = 30;
    const int64_t ticks = TICKS_PER_SECOND / fps;
    const Script flight = standardFlight();
    feed(flight.inputs(0.0));
    installAndEngage(fps);
    ASSERT_FALSE(HasFatalFailure());
    auto checkTrim = [&](size_t from) {
        for (uint32_t data : sentSince(from, ELEVATOR_TRIM_SET)) {
            const auto value = static_cast<int32_t>(data);
            EXPECT_LE(std::abs(value), 16384 + 35) << reading.name;
        }
    };
    int frame = 0;
    auto fly = [&](int frames, bool spoiled) {
        for (int i = 0; i < frames; ++i, ++frame) {
            const double t = static_cast<double>(frame) / fps;
            Inputs in = flight.inputs(t);
            in.altitude = 4600.0;
            if (spoiled) {
                reading.spoil(in, bad);
            }
            feed(in);
            if (frame == 5) {
                host.set("kap140_hdg", 1.0);
            }
            const double aileron = host.get("AileronPosition");
            const double elevator = host.get("ElevatorPosition");
            const size_t sent = host.transmissions.size();
            tickFrame(spoiled && std::string(reading.name) == "frame length" ? 0 : ticks);
            ASSERT_TRUE(std::isfinite(host.get("AileronPosition"))) << reading.name << " " << bad;
            ASSERT_TRUE(std::isfinite(host.get("ElevatorPosition"))) << reading.name << " " << bad;
            checkTrim(sent);
            if (spoiled && reading.roll) {
                EXPECT_EQ(host.get("AileronPosition"), aileron)
                    << reading.name << " " << bad << ", frame " << frame;
            }
            if (spoiled && reading.pitch) {
                EXPECT_EQ(host.get("ElevatorPosition"), elevator)
                    << reading.name << " " << bad << ", frame " << frame;
                EXPECT_TRUE(sentSince(sent, ELEVATOR_TRIM_SET).empty()) << reading.name;
            }
        }
    };
    fly(3 * fps, false); // HDG and VS, with the trim running
    fly(fps, true);
    const double aileronHeld = host.get("AileronPosition");
    const double elevatorHeld = host.get("ElevatorPosition");
    fly(2 * fps, false);
    EXPECT_NE(host.get("AileronPosition"), aileronHeld) << "the roll law flies on after " << reading.name;
    EXPECT_NE(host.get("ElevatorPosition"), elevatorHeld) << "the pitch law flies on after " << reading.name;
}

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NAN_ = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Readings, AutopilotLawsBadReading,
    ::testing::Combine(
        ::testing::Values(
            BadReading{"heading", [](Inputs& in, double v) { in.heading = v; }, true, false},
            BadReading{"turn rate", [](Inputs& in, double v) { in.turnRate = v; }, true, false},
            BadReading{"airspeed", [](Inputs& in, double v) { in.airspeed = v; }, false, false},
            BadReading{"vertical speed", [](Inputs& in, double v) { in.vs = v; }, false, true},
            BadReading{"trim change", [](Inputs& in, double v) { in.trimChange = v; }, false, true},
            BadReading{"trim indicator", [](Inputs& in, double v) { in.trim = v; }, false, false},
            BadReading{"altitude", [](Inputs& in, double v) { in.altitude = v; }, false, false},
            BadReading{"bug", [](Inputs& in, double v) { in.bug = v; }, false, false},
            BadReading{"frame length", [](Inputs&, double) {}, true, true}),
        ::testing::Values(NAN_, INF, -INF, 1e300)),
    [](const auto& info) {
        std::string name = std::get<0>(info.param).name;
        std::replace(name.begin(), name.end(), ' ', '_');
        const double v = std::get<1>(info.param);
        return name + (std::isnan(v) ? "_NaN" : (v == INF ? "_inf" : (v == -INF ? "_minus_inf" : "_huge")));
    });

// Without an HSI: REV shows its prompt for 5 s, then HDG flies the 45 degree intercept of the back
// course, the needle below 100 captures with the softer gains and the back course is flown with the
// bug as the course; HDG cancels, NAV prompts, arms, intercepts from the other side and captures below
// 50.
TEST_P(AutopilotLawsReferenceFlight, WithoutAnHsiTheBugIsTheCourseForRevAndNav) {
    const int fps = GetParam();
    Script script;
    script.hsi = false;
    script.seconds = 75.0;
    script.inputs = [](double t) {
        Inputs in = standardFlight().inputs(t);
        in.bug = 60.0;
        in.needle = t < 20.0 ? 130.0 : 130.0 - 4.0 * (t - 20.0) + 10.0 * std::sin(t);
        if (t > 40.0) {
            in.needle = -140.0 + 5.0 * (t - 40.0) + 8.0 * std::sin(t / 0.7);
        }
        in.altitude = 4600.0;
        return in;
    };
    script.presses = {{2.0, "kap140_hdg"}, {4.0, "kap140_rev"}, {40.0, "kap140_hdg"}, {41.0, "kap140_nav"}};
    const RunResult r = fly(script, fps, 1e-9);
    ASSERT_FALSE(HasFailure());
    EXPECT_TRUE(r.navCoupled) << "NAV coupled";
}

TEST_P(AutopilotLawsReferenceFlight, FollowingTheSlewUpToItsCap) {
    const int fps = GetParam();
    Script slew;
    slew.seconds = 30.0;
    slew.headingTrailsTarget = 4.0;
    slew.inputs = [](double t) {
        Inputs in = standardFlight().inputs(t);
        in.bug = t < 3.0 ? 10.0 : 180.0;
        in.altitude = 4600.0;
        return in;
    };
    slew.presses = {{1.0, "kap140_hdg"}};
    fly(slew, fps, 1e-9);
}

// APR armed and captured, the glideslope armed while coupled and captured from below (the capture
// frame runs no servo and no trim), its law flown; ALT to hold, UP held and released in the hold; HDG
// ends APR and with it the glideslope.
TEST_P(AutopilotLawsReferenceFlight, OnTheGlideslopeAndUpInTheHold) {
    const int fps = GetParam();
    Script script;
    script.seconds = 70.0;
    script.vsAroundTarget = 60.0; // close enough that the elevator demand stays within its limits
    script.inputs = [](double t) {
        Inputs in = standardFlight().inputs(t);
        in.needle = 80.0 * std::cos(t / 6.0);
        in.gsFlag = 1.0;
        in.glideslope = t < 40.0 ? 0.6 - 0.03 * t + 0.05 * std::sin(t) : 0.3 + 0.02 * std::sin(t);
        in.altitude = t < 40.0 ? 3000.0 - 8.0 * t + 15.0 * std::sin(t / 2.0) : 2690.0 + 3.0 * std::sin(t);
        return in;
    };
    script.presses = {{2.0, "kap140_apr"},        {40.0, "kap140_alt"},
                      {45.0, "kap140_up_button"}, {48.0, "kap140_up_button:release"},
                      {50.0, "kap140_up_button"}, {50.5, "kap140_up_button:release"},
                      {60.0, "kap140_hdg"}};
    const RunResult r = fly(script, fps, 1e-9);
    ASSERT_FALSE(HasFailure());
    EXPECT_TRUE(r.aprCoupled) << "APR coupled";
    EXPECT_TRUE(r.onGlideslope) << "the glideslope captured";
}

// The climb at the synchronised target with the vertical speed kept near the target (so the elevator
// works within its limits): ARM, the approach where ten times the remaining height asks for less than
// the target, the capture within 50 ft, the hold with its ±250 feet per minute limit; ALT back to VS.
TEST_P(AutopilotLawsReferenceFlight, AltitudeArmCaptureAndHold) {
    const int fps = GetParam();
    Script script;
    script.seconds = 90.0;
    script.vsAroundTarget = 45.0;
    script.inputs = [](double t) {
        Inputs in = standardFlight().inputs(t);
        in.vs = 880.0; // the target synchronised at engagement: 800
        in.altitude = t < 38.0 ? 4600.0 + 10.0 * t : 4980.0 + 70.0 * std::sin((t - 38.0) / 4.0);
        in.bug = 100.0;
        return in;
    };
    script.presses = {{2.0, "kap140_arm"}, {80.0, "kap140_alt"}};
    const RunResult r = fly(script, fps, 1e-9);
    ASSERT_FALSE(HasFailure());
    EXPECT_TRUE(r.captured) << "the armed altitude was captured";
}

// The host's bug increments in HDG: a run of steps one frame apart (the sixteenth and later move 5
// degrees), a pause that restarts at 1 degree, each move followed by one servo run with the last
// frame's state and "HEADING_BUG_SET" with the new bug.
TEST_P(AutopilotLawsReferenceFlight, BugStepsRunTheServoOnce) {
    const int fps = GetParam();
    Script script;
    script.seconds = 20.0;
    script.bugFromEvents = true;
    script.inputs = [](double t) {
        Inputs in = standardFlight().inputs(t);
        in.heading = 20.0 + std::sin(t);
        in.altitude = 4600.0;
        return in;
    };
    script.presses = {{1.0, "kap140_hdg"}};
    for (int i = 0; i < 20; ++i) {
        script.bugIncrementsAt.push_back(3.0 + i * (1.0 / 18.0) * (18.0 / fps) * 2.0);
    }
    script.bugIncrementsAt.push_back(8.0);
    script.bugIncrementsAt.push_back(8.3);
    fly(script, fps, 1e-9);
    EXPECT_EQ(host.get("AutopilotHeadingBug"), 15.0 + 5 * 5.0 + 2.0)
        << "fifteen 1 degree steps, five of 5, two after the pause";
}

// AP pressed while engaged in HDG and ALT with the trim running: the host disengages, both channels
// are reset and no law runs; AP held again engages with a fresh synchronisation, and the laws start
// from cleared controllers in ROL and VS.
TEST_P(AutopilotLawsReferenceFlight, DisengageResetsAndReengageStartsAfresh) {
    const int fps = GetParam();
    Script script = standardFlight();
    script.seconds = 50.0;
    script.presses = {{2.0, "kap140_hdg"},        {10.0, "kap140_arm"},
                      {20.0, "kap140_ap_button"}, {20.5, "kap140_ap_button:release"},
                      {25.0, "kap140_ap_button"}, {26.0, "kap140_ap_button:release"}};
    const RunResult r = fly(script, fps, 1e-9);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(host.simVar("AUTOPILOT MASTER", "bool", 0), 1.0) << "engaged again";
    EXPECT_EQ(r.frames, 50 * fps);
}

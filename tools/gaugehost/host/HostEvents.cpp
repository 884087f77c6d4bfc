/*
 * Turns a host event number and its 32-bit data into a change of the simulated aircraft, and
 * returns a line of text saying what changed. An event is looked up in three tables in turn, for
 * autopilot switches, autopilot values and radio steps, and whatever they don't hold goes to a
 * switch statement for events with handling of their own. An empty string means that the number is
 * unknown or its data was refused, and then the state is untouched. A separate table, sorted by
 * number, answers the name lookups in both directions. The code keeps no state of its own: what it
 * changes is in the SimState passed in.
 */
#include "tools/gaugehost/host/HostEvents.h"

#include "tools/gaugehost/host/RadioTuning.h"
#include "tools/gaugehost/host/Units.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace gaugehost {
namespace {

// Event numbers as the host defines them.
enum EventId : uint32_t {
    // These numbers are the interface to the modules, which pass them as plain integers, so a
    // changed value makes the event unknown or turns it into another one.
    AP_MASTER = 65580,
    AP_ATT_HOLD = 65722,
    AP_LOC_HOLD = 65723,
    AP_APR_HOLD = 65724,
    AP_HDG_HOLD = 65725,
    AP_ALT_HOLD = 65726,
    AP_WING_LEVELER = 65727,
    AP_BC_HOLD = 65728,
    AP_NAV1_HOLD = 65729,
    // In the COM and NAV tuning blocks the decrement comes before the increment, while the heading
    // bug, altimeter and autopilot value events have the increment first. Take the direction from
    // the name, not from odd or even numbers.
    COM_RADIO_WHOLE_DEC = 65636,
    COM_RADIO_WHOLE_INC = 65637,
    COM_RADIO_FRACT_DEC = 65638,
    COM_RADIO_FRACT_INC = 65639,
    NAV1_RADIO_WHOLE_DEC = 65640,
    NAV1_RADIO_WHOLE_INC = 65641,
    NAV1_RADIO_FRACT_DEC = 65642,
    NAV1_RADIO_FRACT_INC = 65643,
    NAV2_RADIO_WHOLE_DEC = 65644,
    NAV2_RADIO_WHOLE_INC = 65645,
    NAV2_RADIO_FRACT_DEC = 65646,
    NAV2_RADIO_FRACT_INC = 65647,
    ADF_100_INC = 65648,
    ADF_10_INC = 65649,
    ADF_1_INC = 65650,
    ADF_100_DEC = 65666,
    ADF_10_DEC = 65667,
    ADF_1_DEC = 65668,
    ELEVATOR_TRIM_SET = 65706,
    XPNDR_SET = 65715,
    VOR1_SET = 65716,
    VOR2_SET = 65717,
    AP_ATT_HOLD_ON = 65804,
    AP_LOC_HOLD_ON = 65805,
    AP_APR_HOLD_ON = 65806,
    AP_HDG_HOLD_ON = 65807,
    AP_ALT_HOLD_ON = 65808,
    AP_WING_LEVELER_ON = 65809,
    AP_BC_HOLD_ON = 65810,
    AP_NAV1_HOLD_ON = 65811,
    AP_ATT_HOLD_OFF = 65812,
    AP_LOC_HOLD_OFF = 65813,
    AP_APR_HOLD_OFF = 65814,
    AP_HDG_HOLD_OFF = 65815,
    AP_ALT_HOLD_OFF = 65816,
    AP_WING_LEVELER_OFF = 65817,
    AP_BC_HOLD_OFF = 65818,
    AP_NAV1_HOLD_OFF = 65819,
    HEADING_BUG_INC = 65879,
    HEADING_BUG_DEC = 65880,
    KOHLSMAN_INC = 65883,
    KOHLSMAN_DEC = 65884,
    AP_ALT_VAR_INC = 65892,
    AP_ALT_VAR_DEC = 65893,
    AP_VS_VAR_INC = 65894,
    AP_VS_VAR_DEC = 65895,
    // The setters are not numbered in pairs by quantity: metric altitude sits beside English
    // vertical speed here, and their two counterparts are 66124 and 66125.
    AP_ALT_VAR_SET_METRIC = 66035,
    AP_VS_VAR_SET_ENGLISH = 66036,
    HEADING_BUG_SET = 66042,
    YAW_DAMPER_TOGGLE = 66070,
    AP_PANEL_VS_OFF = 66101,
    AP_PANEL_ALTITUDE_ON = 66103,
    AP_PANEL_ALTITUDE_OFF = 66104,
    AP_PANEL_HEADING_ON = 66106,
    AP_PANEL_HEADING_OFF = 66107,
    AP_ALT_VAR_SET_ENGLISH = 66124,
    AP_VS_VAR_SET_METRIC = 66125,
    COM_STBY_RADIO_SET = 66371,
    COM_STBY_RADIO_SWAP = 66372,
    COM2_RADIO_WHOLE_DEC = 66436,
    COM2_RADIO_WHOLE_INC = 66437,
    COM2_RADIO_FRACT_DEC = 66438,
    // The number skips 66439, so the COM2 events can't be derived from the COM1 ones by adding a
    // fixed offset.
    COM2_RADIO_FRACT_INC = 66440,
    COM2_STBY_RADIO_SET = 66443,
    COM2_RADIO_SWAP = 66444,
    NAV1_RADIO_SWAP = 66448,
    NAV2_RADIO_SWAP = 66452,
    ADF_COMPLETE_SET = 66479,
    ADF1_RADIO_SWAP = 66741,
};

// Builds number and name from one identifier, so the two can't drift apart. The enumerators are
// not macros, so #name yields their spelling unchanged.
#define GAUGEHOST_EVENT(name)                                                                                \
    HostEvents::Definition { name, #name }
// An event has to be listed here to be found by name or number in the lookups. That alone gives it
// no effect: it also needs a row in one of the tables below or a case in applyOther. Conversely,
// apply does not consult this list.
constexpr std::array events = {
    GAUGEHOST_EVENT(AP_MASTER),
    GAUGEHOST_EVENT(COM_RADIO_WHOLE_DEC),
    GAUGEHOST_EVENT(COM_RADIO_WHOLE_INC),
    GAUGEHOST_EVENT(COM_RADIO_FRACT_DEC),
    GAUGEHOST_EVENT(COM_RADIO_FRACT_INC),
    GAUGEHOST_EVENT(NAV1_RADIO_WHOLE_DEC),
    GAUGEHOST_EVENT(NAV1_RADIO_WHOLE_INC),
    GAUGEHOST_EVENT(NAV1_RADIO_FRACT_DEC),
    GAUGEHOST_EVENT(NAV1_RADIO_FRACT_INC),
    GAUGEHOST_EVENT(NAV2_RADIO_WHOLE_DEC),
    GAUGEHOST_EVENT(NAV2_RADIO_WHOLE_INC),
    GAUGEHOST_EVENT(NAV2_RADIO_FRACT_DEC),
    GAUGEHOST_EVENT(NAV2_RADIO_FRACT_INC),
    GAUGEHOST_EVENT(ADF_100_INC),
    GAUGEHOST_EVENT(ADF_10_INC),
    GAUGEHOST_EVENT(ADF_1_INC),
    GAUGEHOST_EVENT(ADF_100_DEC),
    GAUGEHOST_EVENT(ADF_10_DEC),
    GAUGEHOST_EVENT(ADF_1_DEC),
    GAUGEHOST_EVENT(ELEVATOR_TRIM_SET),
    GAUGEHOST_EVENT(XPNDR_SET),
    GAUGEHOST_EVENT(VOR1_SET),
    GAUGEHOST_EVENT(VOR2_SET),
    GAUGEHOST_EVENT(AP_ATT_HOLD),
    GAUGEHOST_EVENT(AP_LOC_HOLD),
    GAUGEHOST_EVENT(AP_APR_HOLD),
    GAUGEHOST_EVENT(AP_HDG_HOLD),
    GAUGEHOST_EVENT(AP_ALT_HOLD),
    GAUGEHOST_EVENT(AP_WING_LEVELER),
    GAUGEHOST_EVENT(AP_BC_HOLD),
    GAUGEHOST_EVENT(AP_NAV1_HOLD),
    GAUGEHOST_EVENT(AP_ATT_HOLD_ON),
    GAUGEHOST_EVENT(AP_LOC_HOLD_ON),
    GAUGEHOST_EVENT(AP_APR_HOLD_ON),
    GAUGEHOST_EVENT(AP_HDG_HOLD_ON),
    GAUGEHOST_EVENT(AP_ALT_HOLD_ON),
    GAUGEHOST_EVENT(AP_WING_LEVELER_ON),
    GAUGEHOST_EVENT(AP_BC_HOLD_ON),
    GAUGEHOST_EVENT(AP_NAV1_HOLD_ON),
    GAUGEHOST_EVENT(AP_ATT_HOLD_OFF),
    GAUGEHOST_EVENT(AP_LOC_HOLD_OFF),
    GAUGEHOST_EVENT(AP_APR_HOLD_OFF),
    GAUGEHOST_EVENT(AP_HDG_HOLD_OFF),
    GAUGEHOST_EVENT(AP_ALT_HOLD_OFF),
    GAUGEHOST_EVENT(AP_WING_LEVELER_OFF),
    GAUGEHOST_EVENT(AP_BC_HOLD_OFF),
    GAUGEHOST_EVENT(AP_NAV1_HOLD_OFF),
    GAUGEHOST_EVENT(HEADING_BUG_INC),
    GAUGEHOST_EVENT(HEADING_BUG_DEC),
    GAUGEHOST_EVENT(KOHLSMAN_INC),
    GAUGEHOST_EVENT(KOHLSMAN_DEC),
    GAUGEHOST_EVENT(AP_ALT_VAR_INC),
    GAUGEHOST_EVENT(AP_ALT_VAR_DEC),
    GAUGEHOST_EVENT(AP_VS_VAR_INC),
    GAUGEHOST_EVENT(AP_VS_VAR_DEC),
    GAUGEHOST_EVENT(AP_ALT_VAR_SET_METRIC),
    GAUGEHOST_EVENT(AP_VS_VAR_SET_ENGLISH),
    GAUGEHOST_EVENT(HEADING_BUG_SET),
    GAUGEHOST_EVENT(YAW_DAMPER_TOGGLE),
    GAUGEHOST_EVENT(AP_PANEL_VS_OFF),
    GAUGEHOST_EVENT(AP_PANEL_ALTITUDE_ON),
    GAUGEHOST_EVENT(AP_PANEL_ALTITUDE_OFF),
    GAUGEHOST_EVENT(AP_PANEL_HEADING_ON),
    GAUGEHOST_EVENT(AP_PANEL_HEADING_OFF),
    GAUGEHOST_EVENT(AP_ALT_VAR_SET_ENGLISH),
    GAUGEHOST_EVENT(AP_VS_VAR_SET_METRIC),
    GAUGEHOST_EVENT(COM_STBY_RADIO_SET),
    GAUGEHOST_EVENT(COM_STBY_RADIO_SWAP),
    GAUGEHOST_EVENT(COM2_RADIO_WHOLE_DEC),
    GAUGEHOST_EVENT(COM2_RADIO_WHOLE_INC),
    GAUGEHOST_EVENT(COM2_RADIO_FRACT_DEC),
    GAUGEHOST_EVENT(COM2_RADIO_FRACT_INC),
    GAUGEHOST_EVENT(COM2_STBY_RADIO_SET),
    GAUGEHOST_EVENT(COM2_RADIO_SWAP),
    GAUGEHOST_EVENT(NAV1_RADIO_SWAP),
    GAUGEHOST_EVENT(NAV2_RADIO_SWAP),
    GAUGEHOST_EVENT(ADF_COMPLETE_SET),
    GAUGEHOST_EVENT(ADF1_RADIO_SWAP),
};
#undef GAUGEHOST_EVENT

// Sorted at compile time, so nameOf can use a binary search whatever order the list above is kept
// in, and no start-up code has to run before the first lookup.
constexpr auto sortedEvents = [] {
    auto sorted = events;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return sorted;
}();

// The foot is defined as exactly 0.3048 m, which gives about 3.28084 feet to the metre. It also
// converts metres per minute to feet per minute, as the time unit stays the same.
constexpr double feetPerMetre = 1.0 / 0.3048;

// The sizes are compared first because std::equal is given no end for b and would read past a
// shorter one.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // toupper is undefined for negative values other than EOF, and a plain char above 127 can be
    // negative, hence the casts to unsigned char.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// Formats into a fixed buffer; text beyond 127 characters is cut off and still terminated. The
// format is not checked against the arguments here, so a caller must match them itself: %d for
// int, %f for double, %s for a C string.
template <typename... Args> std::string describe(const char* format, Args... args) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

// Brings an angle into one turn from 0, so that 360 becomes 0 and 725 becomes 5. fmod keeps the
// sign of its first argument, so -90 stays -90 and needs the added 360 to become 270.
double wrap360(double degrees) {
    double wrapped = std::fmod(degrees, 360.0);
    return wrapped < 0.0 ? wrapped + 360.0 : wrapped;
}

// Radios are numbered from 1 in events and texts but from 0 in the arrays. The number is not
// checked, so callers must pass one that exists. Three decimals are needed to show 25 kHz
// channels: 118025 kHz reads 118.025 MHz.
std::string comStandby(const SimState& state, int radio) {
    const ComRadio& r = state.com[static_cast<size_t>(radio - 1)];
    return describe("COM%d standby %.3f MHz", radio, r.standbyKHz / 1000.0);
}

// Exchanges the two frequencies, so a second swap restores the first state. The text is made
// afterwards and shows the new assignment.
std::string comSwap(SimState& state, int radio) {
    ComRadio& r = state.com[static_cast<size_t>(radio - 1)];
    std::swap(r.activeKHz, r.standbyKHz);
    return describe("COM%d active %.3f MHz, standby %.3f MHz", radio, r.activeKHz / 1000.0,
                    r.standbyKHz / 1000.0);
}

// Tunes the standby frequency only; it takes a swap to make it active.
std::string comSet(SimState& state, int radio, uint32_t data) {
    // The decoder answers with no value for data it doesn't accept. Returning before the write
    // leaves the old standby frequency in place, and the empty text tells the caller that nothing
    // was done.
    const auto kHz = tuning::comFromBcd16(data);
    if (!kHz) {
        return {};
    }
    state.com[static_cast<size_t>(radio - 1)].standbyKHz = *kHz;
    return comStandby(state, radio);
}

// Two decimals are enough for the 50 kHz spacing of NAV channels: 108050 kHz reads 108.05 MHz.
std::string navStandby(const SimState& state, int radio) {
    return describe("NAV%d standby %.2f MHz", radio,
                    state.nav[static_cast<size_t>(radio - 1)].standbyKHz / 1000.0);
}

// Works as comSwap does, on the NAV radios. The course selected for the radio is not part of the
// exchange.
std::string navSwap(SimState& state, int radio) {
    NavRadio& r = state.nav[static_cast<size_t>(radio - 1)];
    std::swap(r.activeKHz, r.standbyKHz);
    return describe("NAV%d active %.2f MHz, standby %.2f MHz", radio, r.activeKHz / 1000.0,
                    r.standbyKHz / 1000.0);
}

// digit is the place value in kHz (100, 10 or 1) and direction is +1 or -1. The frequency is held
// in tenths of a kHz, so 3500 reads 350.0 kHz. The ADF events all act on the first ADF.
std::string adfStep(SimState& state, int digit, int direction) {
    AdfRadio& r = state.adf[0];
    r.standbyTenths = tuning::adfDigitStep(r.standbyTenths, digit, direction);
    return describe("ADF standby %.1f kHz", r.standbyTenths / 10.0);
}

// Reports the resulting position even when the flag already had it, so switching on a hold that is
// on still returns text and is not mistaken for an ignored event.
std::string setFlag(bool& flag, bool value, const char* name) {
    flag = value;
    return describe("%s %s", name, value ? "on" : "off");
}

// Event data travels as unsigned, but some events carry negative values: 0xFFFFFF9C is -100. This
// must be applied before any conversion to double, which would otherwise make it 4294967196.
int32_t asSigned(uint32_t data) noexcept { return static_cast<int32_t>(data); }

} // namespace

// The span refers to a constant with static storage, so it stays valid for the whole run. Its
// entries come in ascending order of number.
std::span<const HostEvents::Definition> HostEvents::table() noexcept { return sortedEvents; }

// Searches linearly, as the table is ordered by number and not by name. Upper and lower case are
// taken as equal, so ap_master finds 65580; an unknown name gives nullopt.
std::optional<uint32_t> HostEvents::idOf(std::string_view name) {
    for (const Definition& event : sortedEvents) {
        if (equalsIgnoringCase(event.name, name)) {
            return event.id;
        }
    }
    return std::nullopt;
}

// Returns a string literal that the caller need not free or copy, or null for a number not in the
// table.
const char* HostEvents::nameOf(uint32_t id) noexcept {
    auto it = std::lower_bound(sortedEvents.begin(), sortedEvents.end(), id,
                               [](const Definition& event, uint32_t value) { return event.id < value; });
    // lower_bound stops at the first number not below id, which need not be id itself: 66439 stops
    // at 66440, so equality has to be tested. The test for the end comes first because a number
    // above the last entry leaves nothing to read.
    return it != sortedEvents.end() && it->id == id ? it->name : nullptr;
}

namespace {

// The autopilot's switches: each event sets, clears or toggles one of them.
enum class Switch { On, Off, Toggle };
// A pointer to member names the flag without an aircraft at hand, so the table can be constant and
// serve whichever autopilot is passed to applySwitch.
struct SwitchEvent {
    uint32_t id;
    bool HostAutopilot::*flag;
    Switch to;
    const char* name;
};
// Several events may drive one flag: the AP_PANEL heading and altitude events do the same as the
// matching hold events. Switching one hold on leaves the others as they are, since a row touches a
// single flag.
constexpr SwitchEvent switchEvents[] = {
    {AP_MASTER, &HostAutopilot::master, Switch::Toggle, "autopilot master"},
    {YAW_DAMPER_TOGGLE, &HostAutopilot::yawDamper, Switch::Toggle, "yaw damper"},
    {AP_HDG_HOLD_ON, &HostAutopilot::headingLock, Switch::On, "heading hold"},
    {AP_PANEL_HEADING_ON, &HostAutopilot::headingLock, Switch::On, "heading hold"},
    {AP_HDG_HOLD_OFF, &HostAutopilot::headingLock, Switch::Off, "heading hold"},
    {AP_PANEL_HEADING_OFF, &HostAutopilot::headingLock, Switch::Off, "heading hold"},
    {AP_HDG_HOLD, &HostAutopilot::headingLock, Switch::Toggle, "heading hold"},
    {AP_NAV1_HOLD_ON, &HostAutopilot::nav1Lock, Switch::On, "NAV1 hold"},
    {AP_NAV1_HOLD_OFF, &HostAutopilot::nav1Lock, Switch::Off, "NAV1 hold"},
    {AP_NAV1_HOLD, &HostAutopilot::nav1Lock, Switch::Toggle, "NAV1 hold"},
    {AP_BC_HOLD_ON, &HostAutopilot::backcourseHold, Switch::On, "back-course hold"},
    {AP_BC_HOLD_OFF, &HostAutopilot::backcourseHold, Switch::Off, "back-course hold"},
    {AP_BC_HOLD, &HostAutopilot::backcourseHold, Switch::Toggle, "back-course hold"},
    {AP_APR_HOLD_ON, &HostAutopilot::approachHold, Switch::On, "approach hold"},
    {AP_APR_HOLD_OFF, &HostAutopilot::approachHold, Switch::Off, "approach hold"},
    {AP_APR_HOLD, &HostAutopilot::approachHold, Switch::Toggle, "approach hold"},
    {AP_LOC_HOLD_ON, &HostAutopilot::localizerHold, Switch::On, "localizer hold"},
    {AP_LOC_HOLD_OFF, &HostAutopilot::localizerHold, Switch::Off, "localizer hold"},
    {AP_LOC_HOLD, &HostAutopilot::localizerHold, Switch::Toggle, "localizer hold"},
    {AP_ALT_HOLD_ON, &HostAutopilot::altitudeLock, Switch::On, "altitude hold"},
    {AP_PANEL_ALTITUDE_ON, &HostAutopilot::altitudeLock, Switch::On, "altitude hold"},
    {AP_ALT_HOLD_OFF, &HostAutopilot::altitudeLock, Switch::Off, "altitude hold"},
    {AP_PANEL_ALTITUDE_OFF, &HostAutopilot::altitudeLock, Switch::Off, "altitude hold"},
    {AP_ALT_HOLD, &HostAutopilot::altitudeLock, Switch::Toggle, "altitude hold"},
    {AP_PANEL_VS_OFF, &HostAutopilot::verticalHold, Switch::Off, "vertical-speed hold"},
    {AP_ATT_HOLD_ON, &HostAutopilot::attitudeHold, Switch::On, "attitude hold"},
    {AP_ATT_HOLD_OFF, &HostAutopilot::attitudeHold, Switch::Off, "attitude hold"},
    {AP_ATT_HOLD, &HostAutopilot::attitudeHold, Switch::Toggle, "attitude hold"},
    {AP_WING_LEVELER_ON, &HostAutopilot::wingLeveler, Switch::On, "wing leveler"},
    {AP_WING_LEVELER_OFF, &HostAutopilot::wingLeveler, Switch::Off, "wing leveler"},
    {AP_WING_LEVELER, &HostAutopilot::wingLeveler, Switch::Toggle, "wing leveler"},
};

// The autopilot's selected values: each event steps one by a fixed amount, or sets it from the data
// (in feet, or in metres converted to feet).
enum class Change { Add, SetFeet, SetMetres };
// step counts for Change::Add alone and is 0 in the rows that set a value. format must hold
// exactly one conversion for a double, because applyValue passes the new value and nothing else.
struct ValueEvent {
    uint32_t id;
    double HostAutopilot::*value;
    Change change;
    double step;
    const char* format;
};
// Both texts are in feet, whichever unit the event used, because the values are stored in feet and
// feet per minute.
constexpr const char* selectedAltitude = "selected altitude %.0f ft";
constexpr const char* selectedVerticalSpeed = "selected vertical speed %.0f fpm";
constexpr ValueEvent valueEvents[] = {
    {AP_ALT_VAR_INC, &HostAutopilot::altitudeFeet, Change::Add, 100.0, selectedAltitude},
    {AP_ALT_VAR_DEC, &HostAutopilot::altitudeFeet, Change::Add, -100.0, selectedAltitude},
    {AP_ALT_VAR_SET_ENGLISH, &HostAutopilot::altitudeFeet, Change::SetFeet, 0.0, selectedAltitude},
    {AP_ALT_VAR_SET_METRIC, &HostAutopilot::altitudeFeet, Change::SetMetres, 0.0, selectedAltitude},
    {AP_VS_VAR_INC, &HostAutopilot::verticalSpeedFpm, Change::Add, 100.0, selectedVerticalSpeed},
    {AP_VS_VAR_DEC, &HostAutopilot::verticalSpeedFpm, Change::Add, -100.0, selectedVerticalSpeed},
    {AP_VS_VAR_SET_ENGLISH, &HostAutopilot::verticalSpeedFpm, Change::SetFeet, 0.0, selectedVerticalSpeed},
    {AP_VS_VAR_SET_METRIC, &HostAutopilot::verticalSpeedFpm, Change::SetMetres, 0.0, selectedVerticalSpeed},
};

// The radios' step events tune the standby frequency of one radio.
enum class Band { Com, Nav };
// step takes the present standby frequency and returns the new one, so limits and channel spacing
// are left to the tuning functions. noexcept is part of the pointer's type: a function without it
// can't be put in the table. band chooses the radio array and must suit the function, which the
// compiler can't check.
struct StepEvent {
    uint32_t id;
    Band band;
    int radio;
    int32_t (*step)(int32_t kHz, int direction) noexcept;
    int direction;
};
constexpr StepEvent stepEvents[] = {
    {COM_RADIO_FRACT_INC, Band::Com, 1, &tuning::comFractionStep, +1},
    {COM_RADIO_FRACT_DEC, Band::Com, 1, &tuning::comFractionStep, -1},
    {COM_RADIO_WHOLE_INC, Band::Com, 1, &tuning::comWholeStep, +1},
    {COM_RADIO_WHOLE_DEC, Band::Com, 1, &tuning::comWholeStep, -1},
    {COM2_RADIO_FRACT_INC, Band::Com, 2, &tuning::comFractionStep, +1},
    {COM2_RADIO_FRACT_DEC, Band::Com, 2, &tuning::comFractionStep, -1},
    {COM2_RADIO_WHOLE_INC, Band::Com, 2, &tuning::comWholeStep, +1},
    {COM2_RADIO_WHOLE_DEC, Band::Com, 2, &tuning::comWholeStep, -1},
    {NAV1_RADIO_FRACT_INC, Band::Nav, 1, &tuning::navFractionStep, +1},
    {NAV1_RADIO_FRACT_DEC, Band::Nav, 1, &tuning::navFractionStep, -1},
    {NAV1_RADIO_WHOLE_INC, Band::Nav, 1, &tuning::navWholeStep, +1},
    {NAV1_RADIO_WHOLE_DEC, Band::Nav, 1, &tuning::navWholeStep, -1},
    {NAV2_RADIO_FRACT_INC, Band::Nav, 2, &tuning::navFractionStep, +1},
    {NAV2_RADIO_FRACT_DEC, Band::Nav, 2, &tuning::navFractionStep, -1},
    {NAV2_RADIO_WHOLE_INC, Band::Nav, 2, &tuning::navWholeStep, +1},
    {NAV2_RADIO_WHOLE_DEC, Band::Nav, 2, &tuning::navWholeStep, -1},
};

// Takes the table by reference to deduce its length, and returns a pointer into it, or null when
// no row has the number. The first match wins, so a second row with the same number would have no
// effect.
template <typename Entry, size_t N> const Entry* find(const Entry (&table)[N], uint32_t id) {
    const auto it =
        std::find_if(std::begin(table), std::end(table), [id](const Entry& e) { return e.id == id; });
    return it == std::end(table) ? nullptr : it;
}

// The new position is worked out before setFlag writes through the reference, so a toggle reads
// the old value. A row that is not a toggle gives true for On and false for Off.
std::string applySwitch(const SwitchEvent& e, HostAutopilot& ap) {
    bool& flag = ap.*e.flag;
    return setFlag(flag, e.to == Switch::Toggle ? !flag : e.to == Switch::On, e.name);
}

// Changes the selected value through the row's member pointer and returns it as text, rounded to
// whole units although the stored value keeps its fraction.
std::string applyValue(const ValueEvent& e, uint32_t data, HostAutopilot& ap) {
    double& value = ap.*e.value;
    switch (e.change) {
    case Change::Add:
        // The step is added as it is, without rounding to a multiple: an altitude of 2350 ft goes
        // to 2450, not 2400. The event's data plays no part.
        value += e.step;
        break;
    case Change::SetFeet:
        value = asSigned(data);
        break;
    case Change::SetMetres:
        // 1000 metres are stored as about 3280.84 ft and read 3281 ft. For the vertical speed,
        // data of -100 gives about -328 fpm.
        value = asSigned(data) * feetPerMetre;
        break;
    }
    return describe(e.format, value);
}

// Only the standby frequency moves, so the active one stays in use while the pilot tunes. The text
// is built from the state after the write and shows what was really stored.
std::string applyStep(const StepEvent& e, SimState& state) {
    const auto radio = static_cast<size_t>(e.radio - 1);
    if (e.band == Band::Com) {
        state.com[radio].standbyKHz = e.step(state.com[radio].standbyKHz, e.direction);
        return comStandby(state, e.radio);
    }
    state.nav[radio].standbyKHz = e.step(state.nav[radio].standbyKHz, e.direction);
    return navStandby(state, e.radio);
}

} // namespace

// No event number occurs in more than one of the three tables, so their order does not change the
// result. A number given both a table row and a case in applyOther would never reach that case.
std::string HostEvents::apply(uint32_t id, uint32_t data, SimState& state) const {
    if (const SwitchEvent* e = find(switchEvents, id)) {
        return applySwitch(*e, state.autopilot);
    }
    if (const ValueEvent* e = find(valueEvents, id)) {
        return applyValue(*e, data, state.autopilot);
    }
    if (const StepEvent* e = find(stepEvents, id)) {
        return applyStep(*e, state);
    }
    return applyOther(id, data, state);
}

// The events with a handling of their own: swaps, set events with their data, the ADF's digits,
// the altimeter setting, the heading bug and the trim.
std::string HostEvents::applyOther(uint32_t id, uint32_t data, SimState& state) const {
    // Used by the heading bug cases, which break out of the switch to share the return at the end.
    // The other cases return by themselves, so a new one that breaks would report the heading bug
    // instead.
    HostAutopilot& ap = state.autopilot;
    switch (id) {
    case COM_STBY_RADIO_SWAP:
        return comSwap(state, 1);
    case COM2_RADIO_SWAP:
        return comSwap(state, 2);
    case COM_STBY_RADIO_SET:
        return comSet(state, 1, data);
    case COM2_STBY_RADIO_SET:
        return comSet(state, 2, data);
    case NAV1_RADIO_SWAP:
        return navSwap(state, 1);
    case NAV2_RADIO_SWAP:
        return navSwap(state, 2);
    case VOR1_SET:
    case VOR2_SET: {
        const int radio = id == VOR1_SET ? 1 : 2;
        // The sign has to be restored before wrapping: data for -1 gives 359 degrees, while the
        // same bits read as unsigned would give 255.
        state.nav[static_cast<size_t>(radio - 1)].obsDegrees = wrap360(asSigned(data));
        return describe("NAV%d OBS %.0f degrees", radio,
                        state.nav[static_cast<size_t>(radio - 1)].obsDegrees);
    }

    // ADF: the digit events tune the standby frequency, the complete set the active one.
    case ADF_100_INC:
        // The first number is the place value of the digit in kHz, not the size of a step in
        // tenths.
        return adfStep(state, 100, +1);
    case ADF_100_DEC:
        return adfStep(state, 100, -1);
    case ADF_10_INC:
        return adfStep(state, 10, +1);
    case ADF_10_DEC:
        return adfStep(state, 10, -1);
    case ADF_1_INC:
        return adfStep(state, 1, +1);
    case ADF_1_DEC:
        return adfStep(state, 1, -1);
    case ADF1_RADIO_SWAP: {
        AdfRadio& r = state.adf[0];
        std::swap(r.activeTenths, r.standbyTenths);
        return describe("ADF active %.1f kHz, standby %.1f kHz", r.activeTenths / 10.0,
                        r.standbyTenths / 10.0);
    }
    case ADF_COMPLETE_SET: {
        // Decoded before the write, so refused data leaves the active frequency alone. The standby
        // frequency is not touched in either case.
        const auto tenths = tuning::adfFromBcd32(data);
        if (!tenths) {
            return {};
        }
        state.adf[0].activeTenths = *tenths;
        return describe("ADF active %.1f kHz", *tenths / 10.0);
    }

    case XPNDR_SET: {
        const auto code = tuning::squawkFromBcd16(data);
        if (!code) {
            return {};
        }
        state.transponderCode = *code;
        // Padded to four digits, so that a code with leading zeros keeps them: 21 reads 0021.
        return describe("transponder %04d", *code);
    }

    case KOHLSMAN_INC:
    case KOHLSMAN_DEC: {
        // The data names the altimeter (0 stands for the first).
        const uint32_t altimeter = data == 0 ? 1 : data;
        // Guards the array access below. As data is unsigned, a negative number from the caller is
        // a very large one here and is refused too.
        if (altimeter > static_cast<uint32_t>(SimState::altimeterCount)) {
            return {};
        }
        double& setting = state.kohlsmanMb[altimeter - 1];
        const double step = id == KOHLSMAN_INC ? kohlsmanStepMb : -kohlsmanStepMb;
        // A step past either end stops at the limit, so further events in that direction have no
        // effect, and the first step back works at once.
        setting = std::fmax(kohlsmanLowMb, std::fmin(kohlsmanHighMb, setting + step));
        return describe("altimeter %u setting %.2f mb", altimeter, setting);
    }

    case HEADING_BUG_INC:
        // Wrapping after the step carries the bug through north: 359 plus 1 gives 0, and 0 minus 1
        // gives 359 in the case below.
        ap.headingBugDegrees = wrap360(ap.headingBugDegrees + 1.0);
        break;
    case HEADING_BUG_DEC:
        ap.headingBugDegrees = wrap360(ap.headingBugDegrees - 1.0);
        break;
    case HEADING_BUG_SET:
        ap.headingBugDegrees = wrap360(asSigned(data));
        break;

    // Clamped after scaling, so data outside the range means full trim: 8192 gives 0.5, and -20000
    // gives about -1.22 and is held at -1. Dividing by a double keeps the fraction that an integer
    // division would drop.
    case ELEVATOR_TRIM_SET:
        // The trim set event spans -16384..+16384 for full nose down to full nose up.
        state.elevatorTrim = std::fmax(-1.0, std::fmin(1.0, asSigned(data) / 16384.0));
        return describe("elevator trim %.4f", state.elevatorTrim);

    // Numbers that none of the tables or cases know end here. The empty text lets the caller tell
    // an event without effect from one that was applied.
    default:
        return {};
    }
    return describe("heading bug %.0f degrees", ap.headingBugDegrees);
}

} // namespace gaugehost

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
    AP_MASTER = 65580,
    AP_ATT_HOLD = 65722,
    AP_LOC_HOLD = 65723,
    AP_APR_HOLD = 65724,
    AP_HDG_HOLD = 65725,
    AP_ALT_HOLD = 65726,
    AP_WING_LEVELER = 65727,
    AP_BC_HOLD = 65728,
    AP_NAV1_HOLD = 65729,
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
    COM2_RADIO_FRACT_INC = 66440,
    COM2_STBY_RADIO_SET = 66443,
    COM2_RADIO_SWAP = 66444,
    NAV1_RADIO_SWAP = 66448,
    NAV2_RADIO_SWAP = 66452,
    ADF_COMPLETE_SET = 66479,
    ADF1_RADIO_SWAP = 66741,
};

#define GAUGEHOST_EVENT(name)                                                                                \
    HostEvents::Definition { name, #name }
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

constexpr auto sortedEvents = [] {
    auto sorted = events;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return sorted;
}();

constexpr double feetPerMetre = 1.0 / 0.3048;

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

template <typename... Args> std::string describe(const char* format, Args... args) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

double wrap360(double degrees) {
    double wrapped = std::fmod(degrees, 360.0);
    return wrapped < 0.0 ? wrapped + 360.0 : wrapped;
}

std::string comStandby(const SimState& state, int radio) {
    const ComRadio& r = state.com[static_cast<size_t>(radio - 1)];
    return describe("COM%d standby %.3f MHz", radio, r.standbyKHz / 1000.0);
}

std::string comSwap(SimState& state, int radio) {
    ComRadio& r = state.com[static_cast<size_t>(radio - 1)];
    std::swap(r.activeKHz, r.standbyKHz);
    return describe("COM%d active %.3f MHz, standby %.3f MHz", radio, r.activeKHz / 1000.0,
                    r.standbyKHz / 1000.0);
}

std::string comSet(SimState& state, int radio, uint32_t data) {
    const auto kHz = tuning::comFromBcd16(data);
    if (!kHz) {
        return {};
    }
    state.com[static_cast<size_t>(radio - 1)].standbyKHz = *kHz;
    return comStandby(state, radio);
}

std::string navStandby(const SimState& state, int radio) {
    return describe("NAV%d standby %.2f MHz", radio,
                    state.nav[static_cast<size_t>(radio - 1)].standbyKHz / 1000.0);
}

std::string navSwap(SimState& state, int radio) {
    NavRadio& r = state.nav[static_cast<size_t>(radio - 1)];
    std::swap(r.activeKHz, r.standbyKHz);
    return describe("NAV%d active %.2f MHz, standby %.2f MHz", radio, r.activeKHz / 1000.0,
                    r.standbyKHz / 1000.0);
}

std::string adfStep(SimState& state, int digit, int direction) {
    AdfRadio& r = state.adf[0];
    r.standbyTenths = tuning::adfDigitStep(r.standbyTenths, digit, direction);
    return describe("ADF standby %.1f kHz", r.standbyTenths / 10.0);
}

std::string setFlag(bool& flag, bool value, const char* name) {
    flag = value;
    return describe("%s %s", name, value ? "on" : "off");
}

int32_t asSigned(uint32_t data) noexcept { return static_cast<int32_t>(data); }

} // namespace

std::span<const HostEvents::Definition> HostEvents::table() noexcept { return sortedEvents; }

std::optional<uint32_t> HostEvents::idOf(std::string_view name) {
    for (const Definition& event : sortedEvents) {
        if (equalsIgnoringCase(event.name, name)) {
            return event.id;
        }
    }
    return std::nullopt;
}

const char* HostEvents::nameOf(uint32_t id) noexcept {
    auto it = std::lower_bound(sortedEvents.begin(), sortedEvents.end(), id,
                               [](const Definition& event, uint32_t value) { return event.id < value; });
    return it != sortedEvents.end() && it->id == id ? it->name : nullptr;
}

std::string HostEvents::apply(uint32_t id, uint32_t data, SimState& state) const {
    ComRadio& com1 = state.com[0];
    ComRadio& com2 = state.com[1];
    NavRadio& nav1 = state.nav[0];
    NavRadio& nav2 = state.nav[1];
    HostAutopilot& ap = state.autopilot;
    switch (id) {
    // COM: the step events tune the standby frequency.
    case COM_RADIO_FRACT_INC:
        com1.standbyKHz = tuning::comFractionStep(com1.standbyKHz, +1);
        return comStandby(state, 1);
    case COM_RADIO_FRACT_DEC:
        com1.standbyKHz = tuning::comFractionStep(com1.standbyKHz, -1);
        return comStandby(state, 1);
    case COM_RADIO_WHOLE_INC:
        com1.standbyKHz = tuning::comWholeStep(com1.standbyKHz, +1);
        return comStandby(state, 1);
    case COM_RADIO_WHOLE_DEC:
        com1.standbyKHz = tuning::comWholeStep(com1.standbyKHz, -1);
        return comStandby(state, 1);
    case COM2_RADIO_FRACT_INC:
        com2.standbyKHz = tuning::comFractionStep(com2.standbyKHz, +1);
        return comStandby(state, 2);
    case COM2_RADIO_FRACT_DEC:
        com2.standbyKHz = tuning::comFractionStep(com2.standbyKHz, -1);
        return comStandby(state, 2);
    case COM2_RADIO_WHOLE_INC:
        com2.standbyKHz = tuning::comWholeStep(com2.standbyKHz, +1);
        return comStandby(state, 2);
    case COM2_RADIO_WHOLE_DEC:
        com2.standbyKHz = tuning::comWholeStep(com2.standbyKHz, -1);
        return comStandby(state, 2);
    case COM_STBY_RADIO_SWAP:
        return comSwap(state, 1);
    case COM2_RADIO_SWAP:
        return comSwap(state, 2);
    case COM_STBY_RADIO_SET:
        return comSet(state, 1, data);
    case COM2_STBY_RADIO_SET:
        return comSet(state, 2, data);

    // NAV: likewise on the standby frequency; VORn_SET sets the course.
    case NAV1_RADIO_FRACT_INC:
        nav1.standbyKHz = tuning::navFractionStep(nav1.standbyKHz, +1);
        return navStandby(state, 1);
    case NAV1_RADIO_FRACT_DEC:
        nav1.standbyKHz = tuning::navFractionStep(nav1.standbyKHz, -1);
        return navStandby(state, 1);
    case NAV1_RADIO_WHOLE_INC:
        nav1.standbyKHz = tuning::navWholeStep(nav1.standbyKHz, +1);
        return navStandby(state, 1);
    case NAV1_RADIO_WHOLE_DEC:
        nav1.standbyKHz = tuning::navWholeStep(nav1.standbyKHz, -1);
        return navStandby(state, 1);
    case NAV2_RADIO_FRACT_INC:
        nav2.standbyKHz = tuning::navFractionStep(nav2.standbyKHz, +1);
        return navStandby(state, 2);
    case NAV2_RADIO_FRACT_DEC:
        nav2.standbyKHz = tuning::navFractionStep(nav2.standbyKHz, -1);
        return navStandby(state, 2);
    case NAV2_RADIO_WHOLE_INC:
        nav2.standbyKHz = tuning::navWholeStep(nav2.standbyKHz, +1);
        return navStandby(state, 2);
    case NAV2_RADIO_WHOLE_DEC:
        nav2.standbyKHz = tuning::navWholeStep(nav2.standbyKHz, -1);
        return navStandby(state, 2);
    case NAV1_RADIO_SWAP:
        return navSwap(state, 1);
    case NAV2_RADIO_SWAP:
        return navSwap(state, 2);
    case VOR1_SET:
    case VOR2_SET: {
        const int radio = id == VOR1_SET ? 1 : 2;
        state.nav[static_cast<size_t>(radio - 1)].obsDegrees = wrap360(asSigned(data));
        return describe("NAV%d OBS %.0f degrees", radio,
                        state.nav[static_cast<size_t>(radio - 1)].obsDegrees);
    }

    // ADF: the digit events tune the standby frequency, the complete set the active one.
    case ADF_100_INC:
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
        return describe("transponder %04d", *code);
    }

    case KOHLSMAN_INC:
    case KOHLSMAN_DEC: {
        // The data names the altimeter (0 stands for the first).
        const uint32_t altimeter = data == 0 ? 1 : data;
        if (altimeter > static_cast<uint32_t>(SimState::altimeterCount)) {
            return {};
        }
        double& setting = state.kohlsmanMb[altimeter - 1];
        const double step = id == KOHLSMAN_INC ? kohlsmanStepMb : -kohlsmanStepMb;
        setting = std::fmax(kohlsmanLowMb, std::fmin(kohlsmanHighMb, setting + step));
        return describe("altimeter %u setting %.2f mb", altimeter, setting);
    }

    case AP_MASTER:
        return setFlag(ap.master, !ap.master, "autopilot master");
    case YAW_DAMPER_TOGGLE:
        return setFlag(ap.yawDamper, !ap.yawDamper, "yaw damper");
    case AP_HDG_HOLD_ON:
    case AP_PANEL_HEADING_ON:
        return setFlag(ap.headingLock, true, "heading hold");
    case AP_HDG_HOLD_OFF:
    case AP_PANEL_HEADING_OFF:
        return setFlag(ap.headingLock, false, "heading hold");
    case AP_HDG_HOLD:
        return setFlag(ap.headingLock, !ap.headingLock, "heading hold");
    case AP_NAV1_HOLD_ON:
        return setFlag(ap.nav1Lock, true, "NAV1 hold");
    case AP_NAV1_HOLD_OFF:
        return setFlag(ap.nav1Lock, false, "NAV1 hold");
    case AP_NAV1_HOLD:
        return setFlag(ap.nav1Lock, !ap.nav1Lock, "NAV1 hold");
    case AP_BC_HOLD_ON:
        return setFlag(ap.backcourseHold, true, "back-course hold");
    case AP_BC_HOLD_OFF:
        return setFlag(ap.backcourseHold, false, "back-course hold");
    case AP_BC_HOLD:
        return setFlag(ap.backcourseHold, !ap.backcourseHold, "back-course hold");
    case AP_APR_HOLD_ON:
        return setFlag(ap.approachHold, true, "approach hold");
    case AP_APR_HOLD_OFF:
        return setFlag(ap.approachHold, false, "approach hold");
    case AP_APR_HOLD:
        return setFlag(ap.approachHold, !ap.approachHold, "approach hold");
    case AP_LOC_HOLD_ON:
        return setFlag(ap.localizerHold, true, "localizer hold");
    case AP_LOC_HOLD_OFF:
        return setFlag(ap.localizerHold, false, "localizer hold");
    case AP_LOC_HOLD:
        return setFlag(ap.localizerHold, !ap.localizerHold, "localizer hold");
    case AP_ALT_HOLD_ON:
    case AP_PANEL_ALTITUDE_ON:
        return setFlag(ap.altitudeLock, true, "altitude hold");
    case AP_ALT_HOLD_OFF:
    case AP_PANEL_ALTITUDE_OFF:
        return setFlag(ap.altitudeLock, false, "altitude hold");
    case AP_ALT_HOLD:
        return setFlag(ap.altitudeLock, !ap.altitudeLock, "altitude hold");
    case AP_PANEL_VS_OFF:
        return setFlag(ap.verticalHold, false, "vertical-speed hold");
    case AP_ATT_HOLD_ON:
        return setFlag(ap.attitudeHold, true, "attitude hold");
    case AP_ATT_HOLD_OFF:
        return setFlag(ap.attitudeHold, false, "attitude hold");
    case AP_ATT_HOLD:
        return setFlag(ap.attitudeHold, !ap.attitudeHold, "attitude hold");
    case AP_WING_LEVELER_ON:
        return setFlag(ap.wingLeveler, true, "wing leveler");
    case AP_WING_LEVELER_OFF:
        return setFlag(ap.wingLeveler, false, "wing leveler");
    case AP_WING_LEVELER:
        return setFlag(ap.wingLeveler, !ap.wingLeveler, "wing leveler");

    case HEADING_BUG_INC:
        ap.headingBugDegrees = wrap360(ap.headingBugDegrees + 1.0);
        break;
    case HEADING_BUG_DEC:
        ap.headingBugDegrees = wrap360(ap.headingBugDegrees - 1.0);
        break;
    case HEADING_BUG_SET:
        ap.headingBugDegrees = wrap360(asSigned(data));
        break;

    case AP_ALT_VAR_INC:
        ap.altitudeFeet += 100.0;
        return describe("selected altitude %.0f ft", ap.altitudeFeet);
    case AP_ALT_VAR_DEC:
        ap.altitudeFeet -= 100.0;
        return describe("selected altitude %.0f ft", ap.altitudeFeet);
    case AP_ALT_VAR_SET_ENGLISH:
        ap.altitudeFeet = asSigned(data);
        return describe("selected altitude %.0f ft", ap.altitudeFeet);
    case AP_ALT_VAR_SET_METRIC:
        ap.altitudeFeet = asSigned(data) * feetPerMetre;
        return describe("selected altitude %.0f ft", ap.altitudeFeet);
    case AP_VS_VAR_INC:
        ap.verticalSpeedFpm += 100.0;
        return describe("selected vertical speed %.0f fpm", ap.verticalSpeedFpm);
    case AP_VS_VAR_DEC:
        ap.verticalSpeedFpm -= 100.0;
        return describe("selected vertical speed %.0f fpm", ap.verticalSpeedFpm);
    case AP_VS_VAR_SET_ENGLISH:
        ap.verticalSpeedFpm = asSigned(data);
        return describe("selected vertical speed %.0f fpm", ap.verticalSpeedFpm);
    case AP_VS_VAR_SET_METRIC:
        ap.verticalSpeedFpm = asSigned(data) * feetPerMetre;
        return describe("selected vertical speed %.0f fpm", ap.verticalSpeedFpm);

    case ELEVATOR_TRIM_SET:
        // The trim set event spans -16384..+16384 for full nose down to full nose up.
        state.elevatorTrim = std::fmax(-1.0, std::fmin(1.0, asSigned(data) / 16384.0));
        return describe("elevator trim %.4f", state.elevatorTrim);

    default:
        return {};
    }
    return describe("heading bug %.0f degrees", ap.headingBugDegrees);
}

} // namespace gaugehost

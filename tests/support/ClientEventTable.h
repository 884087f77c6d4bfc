#pragma once
// The avionics module's client event table as the host and the cockpit know it, in mapping order:
// the client event id, the host event it stands for, and whether it joins the notification group as
// maskable. The tests of the bridge and of the loaded module both check against this one copy.
#include <array>
#include <cstdint>

namespace testing_host {

// NOLINTNEXTLINE(clang-analyzer-optin.performance.Padding): the columns read as the table does.
struct ClientEventRow {
    uint32_t id;
    const char* name;
    bool masked;
};

// Row 73 is the host's vertical-speed-hold switch-off that the pitch channel sends.
inline constexpr std::array<ClientEventRow, 73> clientEventTable = {{
    {65879, "HEADING_BUG_INC", true},
    {65880, "HEADING_BUG_DEC", true},
    {66042, "HEADING_BUG_SET", true},
    {65706, "ELEVATOR_TRIM_SET", false},
    {65811, "AP_NAV1_HOLD_ON", true},
    {65819, "AP_NAV1_HOLD_OFF", true},
    {65729, "AP_NAV1_HOLD", true},
    {65807, "AP_HDG_HOLD_ON", true},
    {65815, "AP_HDG_HOLD_OFF", true},
    {65725, "AP_HDG_HOLD", true},
    {66106, "AP_PANEL_HEADING_ON", true},
    {66107, "AP_PANEL_HEADING_OFF", true},
    {65810, "AP_BC_HOLD_ON", true},
    {65818, "AP_BC_HOLD_OFF", true},
    {65728, "AP_BC_HOLD", true},
    {65806, "AP_APR_HOLD_ON", true},
    {65814, "AP_APR_HOLD_OFF", true},
    {65724, "AP_APR_HOLD", true},
    {65808, "AP_ALT_HOLD_ON", true},
    {65816, "AP_ALT_HOLD_OFF", true},
    {66103, "AP_PANEL_ALTITUDE_ON", true},
    {66104, "AP_PANEL_ALTITUDE_OFF", true},
    {65726, "AP_ALT_HOLD", true},
    {65804, "AP_ATT_HOLD_ON", true},
    {65812, "AP_ATT_HOLD_OFF", true},
    {65722, "AP_ATT_HOLD", true},
    {65805, "AP_LOC_HOLD_ON", true},
    {65813, "AP_LOC_HOLD_OFF", true},
    {65723, "AP_LOC_HOLD", true},
    {65817, "AP_WING_LEVELER_OFF", true},
    {65809, "AP_WING_LEVELER_ON", true},
    {65727, "AP_WING_LEVELER", true},
    {65894, "AP_VS_VAR_INC", true},
    {65895, "AP_VS_VAR_DEC", true},
    {65892, "AP_ALT_VAR_INC", true},
    {65893, "AP_ALT_VAR_DEC", true},
    {66036, "AP_VS_VAR_SET_ENGLISH", true},
    {66125, "AP_VS_VAR_SET_METRIC", true},
    {66124, "AP_ALT_VAR_SET_ENGLISH", true},
    {66035, "AP_ALT_VAR_SET_METRIC", true},
    {65643, "NAV1_RADIO_FRACT_INC", false},
    {65642, "NAV1_RADIO_FRACT_DEC", false},
    {65641, "NAV1_RADIO_WHOLE_INC", false},
    {65640, "NAV1_RADIO_WHOLE_DEC", false},
    {66448, "NAV1_RADIO_SWAP", false},
    {65716, "VOR1_SET", false},
    {65647, "NAV2_RADIO_FRACT_INC", false},
    {65646, "NAV2_RADIO_FRACT_DEC", false},
    {65645, "NAV2_RADIO_WHOLE_INC", false},
    {65644, "NAV2_RADIO_WHOLE_DEC", false},
    {66452, "NAV2_RADIO_SWAP", false},
    {65717, "VOR2_SET", false},
    {65639, "COM_RADIO_FRACT_INC", false},
    {65638, "COM_RADIO_FRACT_DEC", false},
    {65637, "COM_RADIO_WHOLE_INC", false},
    {65636, "COM_RADIO_WHOLE_DEC", false},
    {66372, "COM_STBY_RADIO_SWAP", false},
    {66371, "COM_STBY_RADIO_SET", false},
    {66440, "COM2_RADIO_FRACT_INC", false},
    {66438, "COM2_RADIO_FRACT_DEC", false},
    {66437, "COM2_RADIO_WHOLE_INC", false},
    {66436, "COM2_RADIO_WHOLE_DEC", false},
    {66444, "COM2_RADIO_SWAP", false},
    {66443, "COM2_STBY_RADIO_SET", false},
    {66479, "ADF_COMPLETE_SET", false},
    {66741, "ADF1_RADIO_SWAP", false},
    {65649, "ADF_10_INC", false},
    {65667, "ADF_10_DEC", false},
    {65650, "ADF_1_INC", false},
    {65668, "ADF_1_DEC", false},
    {65648, "ADF_100_INC", false},
    {65666, "ADF_100_DEC", false},
    {66101, "AP_PANEL_VS_OFF", false},
}};

} // namespace testing_host

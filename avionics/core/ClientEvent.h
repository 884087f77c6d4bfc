/*
 * Gives names to the event numbers for heading bug, trim, autopilot and radio control, as
 * compile-time constants with no state or logic. Because one number serves as both client id and
 * host event, a value can't be renumbered freely: it would stop matching the host's event. The
 * values must also stay distinct, or two events would share one client id. Declaration order
 * carries no meaning, and being inline lets several source files include the header without
 * duplicate definitions.
 */
#pragma once
// The SimConnect client event ids that the event bridge maps to the host's events at install. Each id
// equals the host's own key-event number, so the ids read the same in both directions.
#include <cstdint>

namespace avionics::clientevent {

inline constexpr uint32_t HEADING_BUG_INC = 65879;
inline constexpr uint32_t HEADING_BUG_DEC = 65880;
inline constexpr uint32_t HEADING_BUG_SET = 66042;
inline constexpr uint32_t ELEVATOR_TRIM_SET = 65706;
// For the eight holds with on, off and plain forms, the on id is the plain id plus 82, and the off
// id is the on id plus 8: NAV1 runs 65729, 65811, 65819.
inline constexpr uint32_t AP_NAV1_HOLD_ON = 65811;
inline constexpr uint32_t AP_NAV1_HOLD_OFF = 65819;
inline constexpr uint32_t AP_NAV1_HOLD = 65729;
inline constexpr uint32_t AP_HDG_HOLD_ON = 65807;
inline constexpr uint32_t AP_HDG_HOLD_OFF = 65815;
inline constexpr uint32_t AP_HDG_HOLD = 65725;
// The panel pairs don't follow the plus 8 rule of the holds; here off is on plus 1.
inline constexpr uint32_t AP_PANEL_HEADING_ON = 66106;
inline constexpr uint32_t AP_PANEL_HEADING_OFF = 66107;
inline constexpr uint32_t AP_BC_HOLD_ON = 65810;
inline constexpr uint32_t AP_BC_HOLD_OFF = 65818;
inline constexpr uint32_t AP_BC_HOLD = 65728;
inline constexpr uint32_t AP_APR_HOLD_ON = 65806;
inline constexpr uint32_t AP_APR_HOLD_OFF = 65814;
inline constexpr uint32_t AP_APR_HOLD = 65724;
inline constexpr uint32_t AP_ALT_HOLD_ON = 65808;
inline constexpr uint32_t AP_ALT_HOLD_OFF = 65816;
inline constexpr uint32_t AP_PANEL_ALTITUDE_ON = 66103;
inline constexpr uint32_t AP_PANEL_ALTITUDE_OFF = 66104;
inline constexpr uint32_t AP_ALT_HOLD = 65726;
inline constexpr uint32_t AP_ATT_HOLD_ON = 65804;
inline constexpr uint32_t AP_ATT_HOLD_OFF = 65812;
inline constexpr uint32_t AP_ATT_HOLD = 65722;
inline constexpr uint32_t AP_LOC_HOLD_ON = 65805;
inline constexpr uint32_t AP_LOC_HOLD_OFF = 65813;
inline constexpr uint32_t AP_LOC_HOLD = 65723;
inline constexpr uint32_t AP_WING_LEVELER_OFF = 65817;
inline constexpr uint32_t AP_WING_LEVELER_ON = 65809;
inline constexpr uint32_t AP_WING_LEVELER = 65727;
inline constexpr uint32_t AP_VS_VAR_INC = 65894;
inline constexpr uint32_t AP_VS_VAR_DEC = 65895;
inline constexpr uint32_t AP_ALT_VAR_INC = 65892;
inline constexpr uint32_t AP_ALT_VAR_DEC = 65893;
// Neighbouring numbers are not one quantity in two units: 66035 is metric altitude and 66036
// English vertical speed, while 66124 is English altitude and 66125 metric vertical speed.
inline constexpr uint32_t AP_VS_VAR_SET_ENGLISH = 66036;
inline constexpr uint32_t AP_VS_VAR_SET_METRIC = 66125;
inline constexpr uint32_t AP_ALT_VAR_SET_ENGLISH = 66124;
inline constexpr uint32_t AP_ALT_VAR_SET_METRIC = 66035;
// Sent by the pitch channel to switch the host's own vertical-speed hold off; the host's number for
// it is the one next to its panel altitude and heading events.
inline constexpr uint32_t AP_PANEL_VS_OFF = 66101;
inline constexpr uint32_t NAV1_RADIO_FRACT_INC = 65643;
inline constexpr uint32_t NAV1_RADIO_FRACT_DEC = 65642;
inline constexpr uint32_t NAV1_RADIO_WHOLE_INC = 65641;
inline constexpr uint32_t NAV1_RADIO_WHOLE_DEC = 65640;
inline constexpr uint32_t NAV1_RADIO_SWAP = 66448;
// Sets the OBS course, not a frequency.
inline constexpr uint32_t VOR1_SET = 65716;
inline constexpr uint32_t NAV2_RADIO_FRACT_INC = 65647;
inline constexpr uint32_t NAV2_RADIO_FRACT_DEC = 65646;
inline constexpr uint32_t NAV2_RADIO_WHOLE_INC = 65645;
inline constexpr uint32_t NAV2_RADIO_WHOLE_DEC = 65644;
inline constexpr uint32_t NAV2_RADIO_SWAP = 66452;
inline constexpr uint32_t VOR2_SET = 65717;
// The first COM, NAV1 and NAV2 each take four consecutive ids, from whole-down to fraction-up:
// 65636, 65640 and 65644 are the starts.
inline constexpr uint32_t COM_RADIO_FRACT_INC = 65639;
inline constexpr uint32_t COM_RADIO_FRACT_DEC = 65638;
inline constexpr uint32_t COM_RADIO_WHOLE_INC = 65637;
inline constexpr uint32_t COM_RADIO_WHOLE_DEC = 65636;
inline constexpr uint32_t COM_STBY_RADIO_SWAP = 66372;
inline constexpr uint32_t COM_STBY_RADIO_SET = 66371;
// COM2 breaks the run of four: fraction-up is 66440, two above fraction-down, so it can't be
// derived by adding 1.
inline constexpr uint32_t COM2_RADIO_FRACT_INC = 66440;
inline constexpr uint32_t COM2_RADIO_FRACT_DEC = 66438;
inline constexpr uint32_t COM2_RADIO_WHOLE_INC = 66437;
inline constexpr uint32_t COM2_RADIO_WHOLE_DEC = 66436;
inline constexpr uint32_t COM2_RADIO_SWAP = 66444;
inline constexpr uint32_t COM2_STBY_RADIO_SET = 66443;
inline constexpr uint32_t ADF_COMPLETE_SET = 66479;
inline constexpr uint32_t ADF1_RADIO_SWAP = 66741;
// Each digit's decrement is its increment plus 18, as in 65649 and 65667 for the tens.
inline constexpr uint32_t ADF_10_INC = 65649;
inline constexpr uint32_t ADF_10_DEC = 65667;
inline constexpr uint32_t ADF_1_INC = 65650;
inline constexpr uint32_t ADF_1_DEC = 65668;
inline constexpr uint32_t ADF_100_INC = 65648;
inline constexpr uint32_t ADF_100_DEC = 65666;

} // namespace avionics::clientevent

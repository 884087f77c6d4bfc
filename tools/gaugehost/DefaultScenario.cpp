/*
 * Supplies a complete TOML scenario as one string constant. The text first sets the starting state
 * (aircraft, power, radios, switches) and then lists timed actions, expectations and screenshots.
 * Later phases build on earlier ones: the knob steps and swap at 9 s tune NAV 1 to 113.70, the
 * frequency of the ZAR station that the CDI check at 16 s and the radial tracking after 55 s both
 * use. Moving or removing an early action can therefore fail a check much later in the run.
 */
#include "tools/gaugehost/DefaultScenario.h"

namespace gaugehost {

// The built-in scenario that `gaugehost` runs without arguments: a cold cockpit is powered up, the
// lights come on, the radios are worked, the autopilot is engaged and steered, and the panel is
// photographed on the way. It checks only the devices that are in the modules (the COM and NAV
// radios so far); expectations join it as the other devices land.
const char* defaultScenarioText() noexcept {
    // The blocks are grouped by subject, not by time: the COM 1 Program block returns to 16.0
    // after a screenshot at 23.0. Expected values follow from the steps. COM 1 standby starts at
    // 121.500; four 25 kHz steps and two 1 MHz steps give 123.600, which the swap makes active,
    // leaving 118.300 in standby. BCD data drops the leading 1 and keeps two decimals, so 120.05
    // is 0x2005. The duration of 160 must stay beyond the last screenshot at 150. The raw string
    // ends at the first closing parenthesis followed by toml and a quote, so the text must not
    // contain that sequence.
    return R"toml(# gaugehost built-in scenario (print it with: gaugehost --print-default-scenario)
[run]
frame_rate = 30
duration = 160

[modules]
avionics = "Zarn"
illumination = true

[aircraft]
title = "Zarnwing 172 Trainer"
folder = "synthetic"
latitude = 47.2600
longitude = 11.3400
ground_altitude = 1900
altitude = 5500
heading = 80
magnetic_variation = 3
airspeed = 105

[power]
avionics = 0
bus_voltage = 0
avionics_circuit = 0

[radios]
com1 = { active = 118.300, standby = 121.500 }
com2 = { active = 119.100, standby = 122.800 }
nav1 = { active = 110.50, standby = 113.85, obs = 90 }
nav2 = { active = 114.20, standby = 108.00, obs = 270 }
adf = { active = 350, standby = 1200 }
transponder = 1200

[time]
utc = 14:30:00
local_offset = 1

[named]
# Switches already on when the buses come up.
Com1OnOff = 1
Com2OnOff = 1
AdfOnOffKnob = 1
kn62OnOff = 1
kn62Function = 1
xpdr_onoff_knob_pos = 4
Interior = 1
HsiConfiguration = 0
AutopilotAltAlerter = 6500
Nav1SecondaryObs = 10

[simvars]
"KOHLSMAN SETTING MB:3" = 1009

[documents]
com1_channels = ["121.500", "122.800", "", "118.275"]
dme = [113, 85]
vfr_code = 1200

[[stations]]
ident = "ZRN"
frequency = 113.85
latitude = 47.30
longitude = 11.10
elevation = 1900

[[screenshot]]
at = 0.5
name = "01-cold"

# Main bus, then the avionics master.
[[action]]
at = 1.0
set = "FSXBusVoltage"
value = 28.0

[[action]]
at = 1.0
set_simvar = "ELECTRICAL MAIN BUS VOLTAGE"
value = 28.0

[[action]]
at = 2.0
set = "AvionicsElecPower"
value = 1

[[action]]
at = 2.0
set_simvar = "CIRCUIT AVIONICS ON"
value = 1

# Night lighting.
[[action]]
at = 3.0
set = "GlareshieldLightKnob"
value = 20

[[action]]
at = 3.0
set = "PedestalLightKnob"
value = 16

[[action]]
at = 3.0
set = "PanelLightKnob"
value = 24

[[action]]
at = 3.0
set = "RadioLightKnob"
value = 28

[[screenshot]]
at = 4.0
name = "02-powering-up"

# COM 1: four kHz steps, two MHz steps, then the flip-flop.
[[action]]
at = 6.0
step = "Com1FreqInnerKnob"
count = 4
interval = 0.2

[[action]]
at = 7.0
step = "Com1FreqOuterKnob"
count = 2
interval = 0.2

[[action]]
at = 7.8
press = "Com1StbySwitch"
hold = 0.2

# The COM and NAV radios are in: their knobs tune the host's radios.
[[expect]]
from = 6.0
to = 6.9
event = "COM_RADIO_FRACT_INC"
sent_by = "simconnect"
count = 4

[[expect]]
from = 7.0
to = 7.5
event = "COM_RADIO_WHOLE_INC"
count = 2

[[expect]]
from = 7.8
to = 8.3
event = "COM_STBY_RADIO_SWAP"
count = 1

[[expect]]
at = 8.3
simvar = "COM ACTIVE FREQUENCY:1"
unit = "MHz"
equals = 123.600

[[expect]]
at = 8.3
simvar = "COM STANDBY FREQUENCY:1"
unit = "MHz"
equals = 118.300

# COM 2: the channel button recalls the stored channels.
[[action]]
at = 8.4
press = "Com2ChanSwitch"
hold = 0.2

# NAV 1: three kHz steps down and a swap.
[[action]]
at = 9.0
step = "Nav1FreqInnerKnob"
by = -1
count = 3
interval = 0.2

[[action]]
at = 9.8
press = "Nav1StbySwitch"
hold = 0.2

[[expect]]
from = 9.0
to = 9.7
event = "NAV1_RADIO_FRACT_DEC"
count = 3

[[expect]]
at = 10.3
simvar = "NAV ACTIVE FREQUENCY:1"
unit = "MHz"
equals = 113.70

[[expect]]
at = 10.3
simvar = "NAV STANDBY FREQUENCY:1"
unit = "MHz"
equals = 110.50

# ADF: 100 kHz and 1 kHz steps on the standby frequency, then FRQ swaps it in.
[[action]]
at = 10.4
press = "AdfFrqButton"
hold = 0.2

[[action]]
at = 11.0
step = "AdfFreqOuterKnob"
count = 2
interval = 0.2

[[action]]
at = 11.6
step = "AdfFreqInnerKnob"
count = 3
interval = 0.2

[[action]]
at = 12.4
press = "AdfFrqButton"
hold = 0.2

# Transponder: squawk 4 6 1 7.
[[action]]
at = 13.0
press = "xpdr_digit4"

[[action]]
at = 13.4
press = "xpdr_digit6"

[[action]]
at = 13.8
press = "xpdr_digit1"

[[action]]
at = 14.2
press = "xpdr_digit7"

# DME own frequency: one MHz up.
[[action]]
at = 14.6
step = "Kn62OuterKnob"

[[screenshot]]
at = 15.0
name = "03-radios"

# Autopilot: engage, heading mode, heading bug and altitude selection.
[[action]]
at = 16.0
press = "kap140_ap_button"
hold = 0.5

[[action]]
at = 17.5
press = "kap140_hdg"

[[action]]
at = 18.0
event = "HEADING_BUG_INC"

[[action]]
at = 18.2
event = "HEADING_BUG_INC"

[[action]]
at = 18.4
event = "HEADING_BUG_SET"
data = 120

[[action]]
at = 19.0
step = "kap140_InnerKnob"
count = 5
interval = 0.2

[[action]]
at = 20.5
event = "AP_ATT_HOLD_ON"

[[action]]
at = 21.0
press = "kap140_alt"

[[screenshot]]
at = 23.0
name = "04-autopilot"

# COM 1 Program mode: CHAN held, channel 3 (empty in the documents), 120.050, saved by a short press.
[[action]]
at = 16.0
press = "Com1ChanSwitch"
hold = 2.5

[[action]]
at = 18.8
step = "Com1FreqInnerKnob"
count = 2
interval = 0.2

[[action]]
at = 19.4
press = "Com1StbySwitch"
hold = 0.2

[[action]]
at = 19.9
step = "Com1FreqOuterKnob"
count = 3
interval = 0.2

[[action]]
at = 20.7
step = "Com1FreqInnerKnob"
count = 2
interval = 0.2

[[screenshot]]
at = 21.2
name = "radios-program"

[[action]]
at = 21.5
press = "Com1ChanSwitch"
hold = 0.2

[[expect]]
event = "COM_STBY_RADIO_SET"
from = 16.0
to = 22.0
count = 0

[[expect]]
event = "COM_RADIO_FRACT_INC"
from = 16.0
to = 22.0
count = 0

# Channel mode recalls it (BCD16 0x2005), the second short press restores 118.300 (0x1830).
[[action]]
at = 22.5
press = "Com1ChanSwitch"
hold = 0.2

[[expect]]
event = "COM_STBY_RADIO_SET"
data = 0x2005
from = 22.5
to = 23.0
count = 1

[[expect]]
simvar = "COM STANDBY FREQUENCY:1"
at = 23.3
equals = 120.05
tolerance = 0.001

[[screenshot]]
at = 23.3
name = "radios-channel-and-cdi"

[[action]]
at = 24.0
press = "Com1ChanSwitch"
hold = 0.2

[[expect]]
event = "COM_STBY_RADIO_SET"
data = 0x1830
from = 24.0
to = 24.5
count = 1

[[expect]]
simvar = "COM STANDBY FREQUENCY:1"
at = 24.8
equals = 118.3
tolerance = 0.001

# NAV 1 (tuned to ZAR since the flip-flop): CDI mode, then the mode button held turns the OBS to
# the bearing to the station, north-north-west of the aircraft here: the needle centres on the TO
# triangle.
[[action]]
at = 16.0
press = "Com1NavSwitch"
hold = 0.2

[[action]]
at = 16.6
press = "Com1NavSwitch"
hold = 2.5

[[expect]]
named = "Nav1SecondaryObs"
at = 18.0
equals = 10

[[expect]]
named = "Nav1SecondaryObs"
at = 19.5
min = 319
max = 329

# Clock: OAT/VOLTS and SELECT.
[[action]]
at = 24.0
press = "ClockVolts"

[[action]]
at = 25.0
press = "ClockSelect"

# Lights dimmed, radio lights off with the avionics circuit.
[[action]]
at = 27.0
set = "GlareshieldLightKnob"
value = 8

[[action]]
at = 27.0
set_simvar = "CIRCUIT AVIONICS ON"
value = 0

[[screenshot]]
at = 29.0
name = "05-dimmed"

# Autopilot off, avionics master off.
[[action]]
at = 31.0
press = "kap140_ap_button"
hold = 0.3

[[action]]
at = 34.0
set = "AvionicsElecPower"
value = 0

[[screenshot]]
at = 36.0
name = "06-avionics-off"

# The world flies the rest: the avionics come back, the aircraft is put 0.8 nm south of the 090
# radial of ZAR, 4 nm out, heading 090 (so the flight does not depend on what came before); the
# autopilot holds the altitude and the bug, then intercepts and tracks the radial. Without an HSI
# the bug is the course: NAV shows the HDG prompt for 5 s, then intercepts at 45 degrees.
[[navaid]]
type = "VOR-DME"
ident = "ZAR"
frequency = 113.70
latitude = 47.3168
longitude = 11.3029
elevation = 1900
magnetic_variation = 3
range = 60

[[navaid]]
type = "NDB"
ident = "ZN"
frequency = 350
latitude = 47.2929
longitude = 11.5962
range = 30

[wind]
from = 200
speed = 12

[[action]]
at = 38.0
set = "AvionicsElecPower"
value = 1

[[action]]
at = 38.0
set_simvar = "CIRCUIT AVIONICS ON"
value = 1

[[action]]
at = 46.0
set_simvar = "PLANE LATITUDE"
unit = "degrees"
value = 47.30

[[action]]
at = 46.0
set_simvar = "PLANE LONGITUDE"
unit = "degrees"
value = 11.40

[[action]]
at = 46.0
set_simvar = "PLANE HEADING DEGREES MAGNETIC"
unit = "degrees"
value = 90

[[action]]
at = 46.0
set_simvar = "PLANE ALTITUDE"
value = 5500

[[action]]
at = 46.0
set_simvar = "NAV OBS:1"
value = 90

[[action]]
at = 46.0
set_simvar = "ADF ACTIVE FREQUENCY:1"
unit = "KHz"
value = 350

[[action]]
at = 47.0
press = "kap140_ap_button"
hold = 0.5

[[action]]
at = 48.5
event = "HEADING_BUG_SET"
data = 90

[[action]]
at = 49.0
press = "kap140_hdg"

[[action]]
at = 49.5
press = "kap140_alt"

[[screenshot]]
at = 52.0
name = "07-heading"

[[action]]
at = 55.0
press = "kap140_nav"

[[screenshot]]
at = 75.0
name = "08-intercept"

[[screenshot]]
at = 150.0
name = "09-on-the-radial"
)toml";
}

} // namespace gaugehost

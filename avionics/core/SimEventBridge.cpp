#include "avionics/core/SimEventBridge.h"

#include "avionics/core/ClientEvent.h"
#include "host/HostServices.h"
#include "host/Numeric.h"

#include <array>
#include <cstring>

namespace avionics {
namespace {

using namespace clientevent;

// What an incoming event does to the module's autopilot.
enum class Action {
    None,
    BugUp,
    BugDown,
    BugSet,
    NavButton,
    HdgButton,
    RevButton,
    AprButton,
    AltButton,
    VsUp,
    VsDown,
    AltUp,
    AltDown,
    VsSet,
    AltSet,
};

struct ClientEventEntry {
    uint32_t id;
    const char* hostEvent;
    bool masked; // added to the group as maskable, so the host's own autopilot never sees it
    Action action;
};

// Mapped in this order. The first 40 (the autopilot's) are mapped first and grouped afterwards; the
// rest are mapped and grouped one by one. The masked ids without an action are swallowed on purpose:
// the host's attitude hold, localizer hold, wing leveller and metric set events must not engage the
// host's autopilot, and the panel's autopilot has no such modes. The last row is mapped only so that
// the pitch channel can switch the host's vertical-speed hold off; it comes after the 72 the host's
// other clients know, so their order is unchanged.
constexpr size_t AUTOPILOT_EVENT_COUNT = 40;
constexpr std::array<ClientEventEntry, 73> clientEvents{{
    {HEADING_BUG_INC, "HEADING_BUG_INC", true, Action::BugUp},
    {HEADING_BUG_DEC, "HEADING_BUG_DEC", true, Action::BugDown},
    {HEADING_BUG_SET, "HEADING_BUG_SET", true, Action::BugSet},
    {ELEVATOR_TRIM_SET, "ELEVATOR_TRIM_SET", false, Action::None},
    {AP_NAV1_HOLD_ON, "AP_NAV1_HOLD_ON", true, Action::NavButton},
    {AP_NAV1_HOLD_OFF, "AP_NAV1_HOLD_OFF", true, Action::NavButton},
    {AP_NAV1_HOLD, "AP_NAV1_HOLD", true, Action::NavButton},
    {AP_HDG_HOLD_ON, "AP_HDG_HOLD_ON", true, Action::HdgButton},
    {AP_HDG_HOLD_OFF, "AP_HDG_HOLD_OFF", true, Action::HdgButton},
    {AP_HDG_HOLD, "AP_HDG_HOLD", true, Action::HdgButton},
    {AP_PANEL_HEADING_ON, "AP_PANEL_HEADING_ON", true, Action::HdgButton},
    {AP_PANEL_HEADING_OFF, "AP_PANEL_HEADING_OFF", true, Action::HdgButton},
    {AP_BC_HOLD_ON, "AP_BC_HOLD_ON", true, Action::RevButton},
    {AP_BC_HOLD_OFF, "AP_BC_HOLD_OFF", true, Action::RevButton},
    {AP_BC_HOLD, "AP_BC_HOLD", true, Action::RevButton},
    {AP_APR_HOLD_ON, "AP_APR_HOLD_ON", true, Action::AprButton},
    {AP_APR_HOLD_OFF, "AP_APR_HOLD_OFF", true, Action::AprButton},
    {AP_APR_HOLD, "AP_APR_HOLD", true, Action::AprButton},
    {AP_ALT_HOLD_ON, "AP_ALT_HOLD_ON", true, Action::AltButton},
    {AP_ALT_HOLD_OFF, "AP_ALT_HOLD_OFF", true, Action::AltButton},
    {AP_PANEL_ALTITUDE_ON, "AP_PANEL_ALTITUDE_ON", true, Action::AltButton},
    {AP_PANEL_ALTITUDE_OFF, "AP_PANEL_ALTITUDE_OFF", true, Action::AltButton},
    {AP_ALT_HOLD, "AP_ALT_HOLD", true, Action::AltButton},
    {AP_ATT_HOLD_ON, "AP_ATT_HOLD_ON", true, Action::None},
    {AP_ATT_HOLD_OFF, "AP_ATT_HOLD_OFF", true, Action::None},
    {AP_ATT_HOLD, "AP_ATT_HOLD", true, Action::None},
    {AP_LOC_HOLD_ON, "AP_LOC_HOLD_ON", true, Action::None},
    {AP_LOC_HOLD_OFF, "AP_LOC_HOLD_OFF", true, Action::None},
    {AP_LOC_HOLD, "AP_LOC_HOLD", true, Action::None},
    {AP_WING_LEVELER_OFF, "AP_WING_LEVELER_OFF", true, Action::None},
    {AP_WING_LEVELER_ON, "AP_WING_LEVELER_ON", true, Action::None},
    {AP_WING_LEVELER, "AP_WING_LEVELER", true, Action::None},
    {AP_VS_VAR_INC, "AP_VS_VAR_INC", true, Action::VsUp},
    {AP_VS_VAR_DEC, "AP_VS_VAR_DEC", true, Action::VsDown},
    {AP_ALT_VAR_INC, "AP_ALT_VAR_INC", true, Action::AltUp},
    {AP_ALT_VAR_DEC, "AP_ALT_VAR_DEC", true, Action::AltDown},
    {AP_VS_VAR_SET_ENGLISH, "AP_VS_VAR_SET_ENGLISH", true, Action::VsSet},
    {AP_VS_VAR_SET_METRIC, "AP_VS_VAR_SET_METRIC", true, Action::None},
    {AP_ALT_VAR_SET_ENGLISH, "AP_ALT_VAR_SET_ENGLISH", true, Action::AltSet},
    {AP_ALT_VAR_SET_METRIC, "AP_ALT_VAR_SET_METRIC", true, Action::None},
    {NAV1_RADIO_FRACT_INC, "NAV1_RADIO_FRACT_INC", false, Action::None},
    {NAV1_RADIO_FRACT_DEC, "NAV1_RADIO_FRACT_DEC", false, Action::None},
    {NAV1_RADIO_WHOLE_INC, "NAV1_RADIO_WHOLE_INC", false, Action::None},
    {NAV1_RADIO_WHOLE_DEC, "NAV1_RADIO_WHOLE_DEC", false, Action::None},
    {NAV1_RADIO_SWAP, "NAV1_RADIO_SWAP", false, Action::None},
    {VOR1_SET, "VOR1_SET", false, Action::None},
    {NAV2_RADIO_FRACT_INC, "NAV2_RADIO_FRACT_INC", false, Action::None},
    {NAV2_RADIO_FRACT_DEC, "NAV2_RADIO_FRACT_DEC", false, Action::None},
    {NAV2_RADIO_WHOLE_INC, "NAV2_RADIO_WHOLE_INC", false, Action::None},
    {NAV2_RADIO_WHOLE_DEC, "NAV2_RADIO_WHOLE_DEC", false, Action::None},
    {NAV2_RADIO_SWAP, "NAV2_RADIO_SWAP", false, Action::None},
    {VOR2_SET, "VOR2_SET", false, Action::None},
    {COM_RADIO_FRACT_INC, "COM_RADIO_FRACT_INC", false, Action::None},
    {COM_RADIO_FRACT_DEC, "COM_RADIO_FRACT_DEC", false, Action::None},
    {COM_RADIO_WHOLE_INC, "COM_RADIO_WHOLE_INC", false, Action::None},
    {COM_RADIO_WHOLE_DEC, "COM_RADIO_WHOLE_DEC", false, Action::None},
    {COM_STBY_RADIO_SWAP, "COM_STBY_RADIO_SWAP", false, Action::None},
    {COM_STBY_RADIO_SET, "COM_STBY_RADIO_SET", false, Action::None},
    {COM2_RADIO_FRACT_INC, "COM2_RADIO_FRACT_INC", false, Action::None},
    {COM2_RADIO_FRACT_DEC, "COM2_RADIO_FRACT_DEC", false, Action::None},
    {COM2_RADIO_WHOLE_INC, "COM2_RADIO_WHOLE_INC", false, Action::None},
    {COM2_RADIO_WHOLE_DEC, "COM2_RADIO_WHOLE_DEC", false, Action::None},
    {COM2_RADIO_SWAP, "COM2_RADIO_SWAP", false, Action::None},
    {COM2_STBY_RADIO_SET, "COM2_STBY_RADIO_SET", false, Action::None},
    {ADF_COMPLETE_SET, "ADF_COMPLETE_SET", false, Action::None},
    {ADF1_RADIO_SWAP, "ADF1_RADIO_SWAP", false, Action::None},
    {ADF_10_INC, "ADF_10_INC", false, Action::None},
    {ADF_10_DEC, "ADF_10_DEC", false, Action::None},
    {ADF_1_INC, "ADF_1_INC", false, Action::None},
    {ADF_1_DEC, "ADF_1_DEC", false, Action::None},
    {ADF_100_INC, "ADF_100_INC", false, Action::None},
    {ADF_100_DEC, "ADF_100_DEC", false, Action::None},
    {AP_PANEL_VS_OFF, "AP_PANEL_VS_OFF", false, Action::None},
}};

Action actionOf(uint32_t eventId) noexcept {
    for (const ClientEventEntry& entry : clientEvents) {
        if (entry.id == eventId) {
            return entry.action;
        }
    }
    return Action::None;
}

bool needsData(Action action) noexcept {
    return action == Action::BugSet || action == Action::VsSet || action == Action::AltSet;
}

// Whether the object that `action` calls has been linked.
bool hasTarget(Action action, const RollChannelLink* roll, const PitchChannelLink* pitch,
               const AutopilotLink* autopilot) noexcept {
    switch (action) {
    case Action::None:
        return false;
    case Action::AltButton:
    case Action::AltUp:
    case Action::AltDown:
    case Action::AltSet:
        return autopilot != nullptr;
    case Action::VsUp:
    case Action::VsDown:
    case Action::VsSet:
        return pitch != nullptr;
    default:
        return roll != nullptr;
    }
}

// Message layouts: size, version, kind; an event's id at 16 and data at 20; a VOR list's entry count
// at 16 and its entries from 28 on.
constexpr uint32_t KIND_OFFSET = 8;
constexpr uint32_t KIND_EVENT = 4;
constexpr uint32_t KIND_VOR_LIST = 19;
constexpr uint32_t EVENT_ID_OFFSET = 16;
constexpr uint32_t EVENT_DATA_OFFSET = 20;
constexpr uint32_t VOR_COUNT_OFFSET = 16;
constexpr uint32_t VOR_ENTRIES_OFFSET = 28;

uint32_t readU32(const uint8_t* bytes, uint32_t offset) noexcept {
    uint32_t value = 0;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

// Limits of the vertical-speed target the panel and the host's events may step to, feet per minute.
constexpr int32_t VS_STEP = 100;
constexpr int32_t VS_HIGHEST_BEFORE_STEP_UP = 1500;
constexpr int32_t VS_LOWEST_BEFORE_STEP_DOWN = -2000;

} // namespace

SimEventBridge& SimEventBridge::instance() {
    static SimEventBridge bridge;
    return bridge;
}

SimEventBridge::~SimEventBridge() { close(); }

void SimEventBridge::setup() noexcept {
    // A second install without a kill in between must not leave the first connection dangling.
    close();
    const host::SimConnectApi& api = host::simConnect();
    if (!api.complete()) {
        return; // neither the host nor the client library: the open counts as failed
    }
    void* opened = nullptr;
    if (api.open(&opened, CLIENT_NAME, nullptr, 0, nullptr, 0) < 0) {
        return;
    }
    handle_ = opened;
    api.subscribeToFacilities(handle_, VOR_LIST_TYPE, 0);
    api.callDispatch(handle_, &SimEventBridge::dispatchCallback, this);

    for (size_t i = 0; i < AUTOPILOT_EVENT_COUNT; ++i) {
        api.mapClientEventToSimEvent(handle_, clientEvents[i].id, clientEvents[i].hostEvent);
    }
    // The masked ones in table order, then the one plain id of that block last.
    for (size_t i = 0; i < AUTOPILOT_EVENT_COUNT; ++i) {
        if (clientEvents[i].masked) {
            api.addClientEventToNotificationGroup(handle_, GROUP, clientEvents[i].id, 1);
        }
    }
    for (size_t i = 0; i < AUTOPILOT_EVENT_COUNT; ++i) {
        if (!clientEvents[i].masked) {
            api.addClientEventToNotificationGroup(handle_, GROUP, clientEvents[i].id, 0);
        }
    }
    for (size_t i = AUTOPILOT_EVENT_COUNT; i < clientEvents.size(); ++i) {
        api.mapClientEventToSimEvent(handle_, clientEvents[i].id, clientEvents[i].hostEvent);
        api.addClientEventToNotificationGroup(handle_, GROUP, clientEvents[i].id, 0);
    }
    api.setNotificationGroupPriority(handle_, GROUP, GROUP_PRIORITY);
}

void SimEventBridge::close() noexcept {
    if (!isOpen()) {
        return;
    }
    const host::SimConnectApi& api = host::simConnect();
    if (api.close != nullptr) {
        api.close(handle_);
    }
    handle_ = notOpen;
}

void SimEventBridge::send(uint32_t eventId, uint32_t data) noexcept {
    if (!isOpen()) {
        return;
    }
    const host::SimConnectApi& api = host::simConnect();
    if (api.transmitClientEvent != nullptr) {
        api.transmitClientEvent(handle_, USER_AIRCRAFT, eventId, data, GROUP, 0);
    }
}

void SimEventBridge::dispatchCallback(const void* message, uint32_t size, void* context) noexcept {
    if (context != nullptr) {
        static_cast<SimEventBridge*>(context)->dispatch(message, size);
    }
}

void SimEventBridge::dispatch(const void* message, uint32_t size) noexcept {
    if (message == nullptr || size < KIND_OFFSET + 4) {
        return;
    }
    const auto* bytes = static_cast<const uint8_t*>(message);
    try {
        switch (readU32(bytes, KIND_OFFSET)) {
        case KIND_EVENT:
            dispatchEvent(bytes, size);
            break;
        case KIND_VOR_LIST:
            dispatchVorList(bytes, size);
            break;
        default:
            break; // open, quit, exceptions and the rest need nothing from us
        }
    } catch (...) {
        // Out of memory while storing stations: the entries stored so far stay; nothing escapes.
    }
}

void SimEventBridge::dispatchEvent(const uint8_t* message, uint32_t size) noexcept {
    if (size < EVENT_ID_OFFSET + 4) {
        return;
    }
    const Action action = actionOf(readU32(message, EVENT_ID_OFFSET));
    const bool hasData = size >= EVENT_DATA_OFFSET + 4;
    if (needsData(action) && !hasData) {
        return; // a "set" event cut before its value sets nothing
    }
    const auto data = hasData ? static_cast<int32_t>(readU32(message, EVENT_DATA_OFFSET)) : 0;

    if (!hasTarget(action, roll_, pitch_, autopilot_)) {
        return; // nothing to act on, or the autopilot has not stored its links yet
    }
    switch (action) {
    case Action::BugUp:
        roll_->bugStep(+1);
        break;
    case Action::BugDown:
        roll_->bugStep(-1);
        break;
    case Action::BugSet:
        roll_->moveBug(host::truncToInt32(static_cast<double>(data) - roll_->headingBug()));
        break;
    case Action::NavButton:
        roll_->navButton();
        break;
    case Action::HdgButton:
        roll_->hdgButton();
        break;
    case Action::RevButton:
        roll_->revButton();
        break;
    case Action::AprButton:
        roll_->aprButton();
        break;
    case Action::AltButton:
        autopilot_->altButton();
        break;
    case Action::AltUp:
        autopilot_->innerKnob(true);
        break;
    case Action::AltDown:
        autopilot_->innerKnob(false);
        break;
    case Action::AltSet:
        // One step toward the requested altitude; a request equal to the selection steps down.
        autopilot_->innerKnob(data > host::truncToInt32(autopilot_->selectedAltitude()));
        break;
    case Action::VsUp:
        verticalSpeedStep(true);
        break;
    case Action::VsDown:
        verticalSpeedStep(false);
        break;
    case Action::VsSet:
        // One step toward the requested rate; a request equal to the target steps down.
        verticalSpeedStep(data > pitch_->vsTarget());
        break;
    case Action::None:
        break;
    }
}

void SimEventBridge::verticalSpeedStep(bool up) noexcept {
    const int32_t target = pitch_->vsTarget();
    if (up ? target >= VS_HIGHEST_BEFORE_STEP_UP : target <= VS_LOWEST_BEFORE_STEP_DOWN) {
        return;
    }
    const int32_t stepped = up ? target + VS_STEP : target - VS_STEP;
    pitch_->setVsTarget(stepped);
    send(AP_VS_VAR_SET_ENGLISH, stepped);
}

void SimEventBridge::dispatchVorList(const uint8_t* message, uint32_t size) {
    if (size < VOR_COUNT_OFFSET + 4) {
        return;
    }
    // The count is the host's claim; only the entries the received bytes really hold are taken.
    const uint32_t claimed = readU32(message, VOR_COUNT_OFFSET);
    const uint32_t held = size < VOR_ENTRIES_OFFSET ? 0 : (size - VOR_ENTRIES_OFFSET) / VorRecord::ENTRY_SIZE;
    const uint32_t count = claimed < held ? claimed : held;
    for (uint32_t i = 0; i < count; ++i) {
        VorRecord record;
        std::memcpy(record.entry.data(), message + VOR_ENTRIES_OFFSET + i * VorRecord::ENTRY_SIZE,
                    VorRecord::ENTRY_SIZE);
        record.frequency = record.entryFrequency();
        storeStation(record);
    }
}

void SimEventBridge::storeStation(const VorRecord& record) {
    // The host re-sends its list as the aircraft moves: a station already held (same frequency, same
    // place) takes the new copy in its old place, so the table grows with the stations seen, not with
    // the messages received.
    const auto [first, last] = stations_.equal_range(record.frequency);
    for (auto held = first; held != last; ++held) {
        if (held->second.samePlaceAs(record)) {
            held->second = record;
            return;
        }
    }
    // Inserted after the entries with an equal key, so stations sharing a frequency keep the order in
    // which they arrived.
    stations_.emplace_hint(last, record.frequency, record);
}

} // namespace avionics

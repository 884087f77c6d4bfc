/*
 * Keeps the clients' connections, event mappings, notification groups and message queues, and
 * routes host events among them. Calls from a client only change this state and queue messages;
 * the client's callback runs in deliverPending alone. An event, from raise or transmitClientEvent,
 * goes through receivers, which picks and orders the group entries, then deliverToGroups, which
 * queues it until an entry masks it. Only an unmasked event reaches the host's own handler. A
 * client must open, then register its callback with callDispatch, before it gets anything, but
 * what was queued in between is kept for it.
 */
#include "tools/gaugehost/host/SimConnectServer.h"

#include "tools/gaugehost/outputs/EventLog.h"

#include <algorithm>
#include <cstring>

namespace gaugehost {

using namespace simconnect;

SimConnectServer::SimConnectServer(EventLog& log, HostHandler handler, NameResolver resolver, NameOf nameOf)
    : log_(log), handler_(std::move(handler)), resolver_(std::move(resolver)), nameOf_(std::move(nameOf)) {}

SimConnectServer::~SimConnectServer() = default;

SimConnectServer::Client* SimConnectServer::client(void* handle) noexcept {
    // Only handles this server gave out, and only while open, are accepted; anything else (null,
    // the all-ones "not open" value, a stale handle) fails without being dereferenced.
    for (auto& c : clients_) {
        // The handle is only compared as an address. The open flag matters because closed clients
        // stay in the list.
        if (c.get() == handle && c->open) {
            return c.get();
        }
    }
    return nullptr;
}

int SimConnectServer::openClientCount() const noexcept {
    // Counted by flag, since the length of clients_ includes the connections already closed.
    return static_cast<int>(
        std::count_if(clients_.begin(), clients_.end(), [](const auto& c) { return c->open; }));
}

int32_t SimConnectServer::open(void** handle, const char* name) {
    const std::string clientName = name != nullptr ? name : "";
    if (handle == nullptr || !available_) {
        log_.record("simconnect_open").field("client", clientName).field("ok", false);
        return E_FAIL;
    }
    // The client is allocated on its own, so the address given out as its handle stays the same
    // when clients_ grows.
    auto& c = clients_.emplace_back(std::make_unique<Client>());
    c->name = clientName;
    *handle = c.get();

    // The open message cannot be handed over yet, as the client has no callback. It is the first
    // in the queue and so reaches the client before any answer to its later calls.
    OpenMessage message{};
    message.header = {sizeof message, messageVersion, KIND_OPEN};
    std::snprintf(message.applicationName, sizeof message.applicationName, "gaugehost");
    message.applicationVersionMajor = 4;
    message.simConnectVersionMajor = 4;
    c->queue.push_back(makeMessage(message));
    log_.record("simconnect_open").field("client", clientName).field("ok", true);
    return S_OK;
}

// Marks the client closed but leaves the object in place: deliverPending may be in the middle of a
// callback that made this call, and it looks at the flag and the callback again afterwards.
// Closing a second time fails, because client no longer accepts the handle.
int32_t SimConnectServer::close(void* handle) {
    Client* c = client(handle);
    if (c == nullptr) {
        return E_FAIL;
    }
    c->open = false;
    c->queue.clear();
    c->dispatch = nullptr;
    log_.record("simconnect_close").field("client", c->name);
    return S_OK;
}

// Stores the callback without running it. A later call replaces callback and context; a null
// callback holds delivery back while messages go on gathering in the queue.
int32_t SimConnectServer::callDispatch(void* handle, SimConnectDispatch dispatch, void* context) {
    Client* c = client(handle);
    if (c == nullptr) {
        return E_FAIL;
    }
    // The calls made on an open handle are numbered, so that an exception can name the one that
    // failed.
    ++c->sendId;
    // The callback is kept: the host hands it every message at its delivery point in each frame.
    c->dispatch = dispatch;
    c->context = context;
    return S_OK;
}

int32_t SimConnectServer::subscribeToFacilities(void* handle, uint32_t listType, uint32_t requestId) {
    Client* c = client(handle);
    if (c == nullptr) {
        return E_FAIL;
    }
    ++c->sendId;
    // An unsupported list is still answered with S_OK: the refusal travels as a queued exception,
    // and only a bad handle fails the call itself.
    if (listType != facilityListVor) {
        queueException(*c, EXCEPTION_UNSUPPORTED_LIST, 1);
        log_.record("warning").field("text", "facility list type not provided").field("list_type", listType);
        return S_OK;
    }
    // Remembered so that setStations can send the new list under the same request id. A repeated
    // id is not filtered out and gets the list once for each subscription.
    c->vorSubscriptions.push_back(requestId);
    queueVorList(*c, requestId);
    return S_OK;
}

int32_t SimConnectServer::mapClientEventToSimEvent(void* handle, uint32_t eventId, const char* eventName) {
    Client* c = client(handle);
    if (c == nullptr) {
        return E_FAIL;
    }
    ++c->sendId;
    // An empty or null name skips the resolver and raises no exception; the mapping is stored
    // without having been resolved.
    MappedEvent mapped;
    mapped.name = eventName != nullptr ? eventName : "";
    if (!mapped.name.empty()) {
        mapped.known = resolver_(mapped.name.c_str(), mapped.hostEventId);
        if (!mapped.known) {
            queueException(*c, EXCEPTION_NAME_UNRECOGNIZED, 2);
            log_.record("warning")
                .field("text", "SimConnect client mapped an event name the host does not know")
                .field("client", c->name)
                .field("name", mapped.name);
        }
    }
    // Stored even when the name is unknown, so that a later transmission can log the name. Mapping
    // the same client id again replaces the earlier entry.
    c->events[eventId] = std::move(mapped);
    return S_OK;
}

int32_t SimConnectServer::addClientEventToNotificationGroup(void* handle, uint32_t group, uint32_t eventId,
                                                            int32_t maskable) {
    Client* c = client(handle);
    if (c == nullptr) {
        return E_FAIL;
    }
    ++c->sendId;
    // The group comes into being at its first mention, here or in setNotificationGroupPriority, so
    // a client may make the two calls in either order.
    std::vector<GroupMember>& members = c->groups[group].members;
    auto it = std::find_if(members.begin(), members.end(),
                           [eventId](const GroupMember& m) { return m.clientEventId == eventId; });
    // Adding an event twice only updates its maskable flag; a second entry would deliver the event
    // twice.
    if (it != members.end()) {
        it->maskable = maskable != 0;
    } else {
        members.push_back(GroupMember{eventId, maskable != 0});
    }
    return S_OK;
}

int32_t SimConnectServer::setNotificationGroupPriority(void* handle, uint32_t group, uint32_t priority) {
    Client* c = client(handle);
    if (c == nullptr) {
        return E_FAIL;
    }
    ++c->sendId;
    c->groups[group].priority = priority;
    return S_OK;
}

void SimConnectServer::queueException(Client& c, uint32_t exception, uint32_t index) {
    ExceptionMessage message{};
    message.header = {sizeof message, messageVersion, KIND_EXCEPTION};
    message.exception = exception;
    // This is the number of the client's latest call, so the calling function must have raised
    // sendId before it comes here.
    message.sendId = c.sendId;
    message.index = index;
    c.queue.push_back(makeMessage(message));
}

void SimConnectServer::queueVorList(Client& c, uint32_t requestId) {
    const auto total = static_cast<uint32_t>(stations_.size());
    // Rounds up: with 10 entries to a message, 25 stations make 3 messages of 10, 10 and 5. With
    // no stations one message of zero entries still goes out, so the client gets an answer to its
    // request.
    const uint32_t parts = total == 0 ? 1 : (total + vorEntriesPerMessage_ - 1) / vorEntriesPerMessage_;
    for (uint32_t part = 0; part < parts; ++part) {
        const uint32_t first = part * vorEntriesPerMessage_;
        const uint32_t count = std::min(vorEntriesPerMessage_, total - first);
        VorListHeader header{};
        // The size covers header and entries: 10 entries make 28 + 10 * 77 = 798 bytes.
        header.header = {static_cast<uint32_t>(sizeof header + count * sizeof(VorEntry)), messageVersion,
                         KIND_VOR_LIST};
        header.requestId = requestId;
        header.arraySize = count;
        header.entryNumber = part;
        header.outOf = parts;
        Message message(header.header.size);
        std::memcpy(message.data(), &header, sizeof header);
        for (uint32_t i = 0; i < count; ++i) {
            const VorStation& s = stations_[first + i];
            // Zeroed first, and at most 8 characters of the ident are copied, so the ninth byte
            // remains as the terminator.
            VorEntry entry{};
            std::strncpy(entry.icao, s.ident.c_str(), sizeof entry.icao - 1);
            entry.latitude = s.latitudeDegrees;
            entry.longitude = s.longitudeDegrees;
            entry.altitude = s.altitudeMetres;
            entry.magneticVariation = s.magneticVariation;
            entry.frequency = s.frequencyHz;
            entry.flags = s.flags;
            entry.localizerCourse = s.localizerCourse;
            entry.glideSlopeLatitude = s.glideSlopeLatitude;
            entry.glideSlopeLongitude = s.glideSlopeLongitude;
            entry.glideSlopeAltitude = s.glideSlopeAltitude;
            entry.glideSlopeAngle = s.glideSlopeAngle;
            // Entries follow each other without padding, the second at 28 + 77 = 105. Such offsets
            // are not aligned for a double, so the entry is filled in a local and copied as bytes.
            std::memcpy(message.data() + sizeof header + i * sizeof entry, &entry, sizeof entry);
        }
        c.queue.push_back(std::move(message));
    }
    log_.record("simconnect_vor_list")
        .field("client", c.name)
        .field("stations", total)
        .field("messages", parts);
}

// Sends the whole new list again to each subscription of an open client. Lists queued earlier are
// not withdrawn; they arrive first, and the new one after them.
void SimConnectServer::setStations(std::vector<VorStation> stations) {
    stations_ = std::move(stations);
    for (auto& c : clients_) {
        if (c->open) {
            for (uint32_t requestId : c->vorSubscriptions) {
                queueVorList(*c, requestId);
            }
        }
    }
}

// Collects the group entries mapped to the host event, first in the route first. A null
// excludedClient marks an event raised by the host: then no group is left out and the threshold is
// not looked at. The result points into the clients' member lists, so it must be used before any
// group changes; deliverToGroups only queues, which leaves them alone.
std::vector<SimConnectServer::Receiver> SimConnectServer::receivers(uint32_t hostEventId, uint32_t threshold,
                                                                    const Client* excludedClient,
                                                                    uint32_t excludedGroup) const {
    std::vector<Receiver> result;
    for (const auto& c : clients_) {
        if (!c->open) {
            continue;
        }
        for (const auto& [groupId, group] : c->groups) {
            // Group numbers belong to each client, so only the sender's own group is skipped;
            // another client's group of the same number may still receive.
            if (c.get() == excludedClient && groupId == excludedGroup) {
                continue;
            }
            // A larger number is a lower priority. With threshold 100 a group at 100 is passed
            // over and one at 101 receives.
            if (excludedClient != nullptr && !(group.priority > threshold)) {
                continue; // a transmission goes only to groups of lower priority
            }
            for (const GroupMember& member : group.members) {
                // The mapping is looked up for each event, so an entry may join a group before its
                // id is mapped. Until then it receives nothing.
                auto mapped = c->events.find(member.clientEventId);
                if (mapped != c->events.end() && mapped->second.known &&
                    mapped->second.hostEventId == hostEventId) {
                    result.push_back(Receiver{c.get(), groupId, group.priority, &member});
                }
            }
        }
    }
    // deliverToGroups needs equal priorities side by side. The stable sort also keeps entries of
    // one priority in the order they were collected.
    std::stable_sort(result.begin(), result.end(),
                     [](const Receiver& a, const Receiver& b) { return a.priority < b.priority; });
    return result;
}

// Returns true when the route was masked, and adds to deliveries rather than setting it. For
// entries at priorities 1, 1 and 5 with the first maskable, both at 1 get the event, the one at 5
// does not, and the result is true with 2 deliveries.
bool SimConnectServer::deliverToGroups(const std::vector<Receiver>& list, uint32_t data, int& deliveries) {
    size_t i = 0;
    while (i < list.size()) {
        // Groups of one priority all receive the event; a maskable entry among them ends the route.
        const uint32_t level = list[i].priority;
        bool masked = false;
        for (; i < list.size() && list[i].priority == level; ++i) {
            const Receiver& r = list[i];
            EventMessage message{};
            message.header = {sizeof message, messageVersion, KIND_EVENT};
            message.groupId = r.groupId;
            message.eventId = r.member->clientEventId;
            message.data = data;
            r.client->queue.push_back(makeMessage(message));
            ++deliveries;
            masked = masked || r.member->maskable;
        }
        if (masked) {
            return true;
        }
    }
    return false;
}

// Routes an event of the host to all groups, then applies it unless masked. The clients' messages
// are queued before the handler runs but read later, so by then a callback sees the state the
// handler left. When masked, the effect stays empty.
SimConnectServer::RaiseResult SimConnectServer::raise(uint32_t hostEventId, uint32_t data,
                                                      const char* source) {
    RaiseResult result;
    result.masked = deliverToGroups(receivers(hostEventId, 0, nullptr, 0), data, result.deliveries);
    if (!result.masked) {
        result.effect = handler_(hostEventId, data);
    }
    const char* name = nameOf_(hostEventId);
    log_.record("host_event")
        .field("source", source)
        .field("event", name != nullptr ? name : "")
        .field("id", hostEventId)
        .field("data", data)
        .field("delivered", result.deliveries)
        .field("masked", result.masked)
        .field("effect", result.effect);
    return result;
}

int32_t SimConnectServer::transmitClientEvent(void* handle, uint32_t object, uint32_t eventId, uint32_t data,
                                              uint32_t group, uint32_t flags) {
    Client* c = client(handle);
    if (c == nullptr) {
        return E_FAIL;
    }
    ++c->sendId;
    auto mapped = c->events.find(eventId);
    if (mapped == c->events.end() || !mapped->second.known) {
        // An id that stands for no host event reaches nobody; the library answers with an exception.
        queueException(*c, EXCEPTION_UNRECOGNIZED_ID, 3);
        if (transmitObserver_) {
            transmitObserver_(0, false, data);
        }
        log_.record("simconnect_transmit")
            .field("client", c->name)
            .field("client_event", eventId)
            .field("event", mapped == c->events.end() ? "" : mapped->second.name)
            .field("data", data)
            .field("mapped", false)
            .field("effect", "");
        return S_OK;
    }
    const uint32_t hostEventId = mapped->second.hostEventId;
    // A group the client never mentioned leaves the threshold at 0, so the event goes to groups of
    // any priority above 0.
    uint32_t threshold = 0;
    // With this flag the group argument is itself the priority to compare with; otherwise it names
    // one of the sender's groups, whose priority is used.
    if ((flags & flagGroupIdIsPriority) != 0) {
        threshold = group;
    } else if (auto g = c->groups.find(group); g != c->groups.end()) {
        threshold = g->second.priority;
    }
    int deliveries = 0;
    const bool masked = deliverToGroups(receivers(hostEventId, threshold, c, group), data, deliveries);
    std::string effect;
    // The object limits only the host's own handling; the groups have received the event whatever
    // the object is.
    if (!masked && object == 0) {
        effect = handler_(hostEventId, data);
    }
    // Told of masked events too, and after the handler has run, so the observer finds the event
    // already applied.
    if (transmitObserver_) {
        transmitObserver_(hostEventId, true, data);
    }
    log_.record("simconnect_transmit")
        .field("client", c->name)
        .field("client_event", eventId)
        .field("event", mapped->second.name)
        .field("id", hostEventId)
        .field("data", data)
        .field("object", object)
        .field("delivered", deliveries)
        .field("masked", masked)
        .field("effect", effect);
    return S_OK;
}

int SimConnectServer::deliverPending() {
    int count = 0;
    // Walked by index because a callback may open another connection, which grows clients_ and
    // would invalidate an iterator. The raw pointer c stays good, as the clients themselves do not
    // move.
    for (size_t index = 0; index < clients_.size(); ++index) {
        Client* c = clients_[index].get();
        if (!c->open || c->dispatch == nullptr || c->queue.empty()) {
            continue;
        }
        std::deque<Message> batch;
        // The queue is emptied before the first callback. What callbacks cause to be queued for
        // this client waits for the next call, so a client that answers each event with another
        // cannot keep this loop running, and the batch is not changed while it is walked.
        batch.swap(c->queue);
        for (const Message& message : batch) {
            if (!c->open || c->dispatch == nullptr) {
                break; // the client closed its connection from inside the callback
            }
            c->dispatch(message.data(), static_cast<uint32_t>(message.size()), c->context);
            ++count;
            // Copied out because the message is a plain byte buffer; the kind decides whether the
            // rest may be read as an event.
            MessageHeader header;
            std::memcpy(&header, message.data(), sizeof header);
            if (header.kind == KIND_EVENT) {
                EventMessage event;
                std::memcpy(&event, message.data(), sizeof event);
                log_.record("simconnect_deliver")
                    .field("client", c->name)
                    .field("group", event.groupId)
                    .field("client_event", event.eventId)
                    .field("data", event.data);
            }
        }
    }
    delivered_ += count;
    return count;
}

} // namespace gaugehost

/*
 * Serves the live page and a small JSON API over HTTP, turning requests into calls on the
 * LiveSession. start() installs the limits, a check that runs ahead of the routes, and the routes
 * themselves, then binds the port and listens on its own thread. Handlers run on the library's
 * worker threads and touch no module: an action is validated, queued and answered at once, and the
 * frame loop applies it later. stop() ends the listening and joins the thread.
 */
#include "tools/gaugehost/serve/LiveServer.h"

#include "tools/gaugehost/serve/LiveControls.h"
#include "tools/gaugehost/serve/LiveSession.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <set>

namespace gaugehost {

const char* livePageText() noexcept; // the page, embedded at build

namespace {

// A value of 64 bytes still passes; 65 is refused.
constexpr size_t longestParameter = 64;

void refuse(httplib::Response& response, int status, const std::string& why) {
    response.status = status;
    response.set_content("{\"error\":\"" + why + "\"}\n", "application/json");
}

// Only the parameters a route knows, each once and short; anything else is refused whole.
bool parameters(const httplib::Request& request, const std::set<std::string>& known,
                httplib::Response& response) {
    std::set<std::string> seen;
    for (const auto& [key, value] : request.params) {
        // The params container can hold a key more than once; the failed insert into seen is what
        // catches a repeat.
        if (known.count(key) == 0 || !seen.insert(key).second || value.size() > longestParameter) {
            refuse(response, 400, "unknown, repeated or oversized parameter");
            return false;
        }
    }
    return true;
}

// An absent parameter and an empty one look the same to the callers, which leave it to later
// checks to turn the empty text down.
std::string parameter(const httplib::Request& request, const char* key) {
    return request.has_param(key) ? request.get_param_value(key) : std::string();
}

} // namespace

// Keeps the HTTP library out of the header. The type is incomplete there, so the constructor and
// destructor have to be defined in this file, after this point, for the unique_ptr to create and
// delete it.
struct LiveServer::Impl {
    httplib::Server server;
};

LiveServer::LiveServer(LiveSession& session) : impl_(std::make_unique<Impl>()), session_(session) {}

// A thread still joinable when its object is destroyed terminates the program, and this one uses
// impl_, so it is joined before the members go.
LiveServer::~LiveServer() { stop(); }

bool LiveServer::start(int port, std::string& error) {
    httplib::Server& server = impl_->server;
    // The library's default also sets SO_REUSEPORT, with which a second server would share a port
    // in use and take some of its requests; SO_REUSEADDR alone lets a restart have the port back.
    server.set_socket_options([](socket_t socket) {
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server.set_payload_max_length(maxBody);
    // Both timeouts are five seconds. With four workers below, they keep a stalled connection from
    // holding one for long.
    server.set_read_timeout(5, 0);
    server.set_write_timeout(5, 0);
    server.set_keep_alive_max_count(100);
    // The library takes ownership of the pool. Up to four handlers can run at once, which is why
    // shared state is reached through the session's locked methods.
    server.new_task_queue = [] { return new httplib::ThreadPool(4); };

    // Requests for this server only: a page elsewhere in the browser cannot reach it under another
    // host name (DNS rebinding) nor send it actions from another origin.
    server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        // Runs ahead of the routes; Handled ends the request with the response already set. With
        // port 8017, a Host of localhost:8017 passes, while localhost alone or another port number
        // gets 403.
        const std::string host = request.get_header_value("Host");
        const std::string self = std::to_string(port_);
        if (host != "127.0.0.1:" + self && host != "localhost:" + self) {
            refuse(response, 403, "unexpected Host");
            return httplib::Server::HandlerResponse::Handled;
        }
        const std::string origin = request.get_header_value("Origin");
        // A request without an Origin, as command-line clients send, is let through. A page opened
        // under one of the two host names cannot post to the other, because the origin must match
        // the Host of this same request.
        if (request.method != "GET" && !origin.empty() && origin != "http://" + host) {
            refuse(response, 403, "unexpected Origin");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (request.body.size() > maxBody) {
            refuse(response, 413, "body too large");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    server.Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(livePageText(), "text/html; charset=utf-8");
    });
    server.Get("/api/controls", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(LiveControls::json(), "application/json");
    });
    server.Get("/api/status", [this](const httplib::Request&, httplib::Response& response) {
        response.set_header("Cache-Control", "no-store");
        response.set_content(session_.status(), "application/json");
    });
    server.Get("/api/picture", [this](const httplib::Request& request, httplib::Response& response) {
        if (!parameters(request, {"name", "t"}, response)) {
            return;
        }
        // The shared pointer keeps these bytes alive while the response is filled, even if the
        // frame thread publishes a newer picture of that name meanwhile.
        const std::shared_ptr<const std::string> png = session_.picture(parameter(request, "name"));
        if (!png) {
            refuse(response, 404, "no such picture");
            return;
        }
        response.set_header("Cache-Control", "no-store");
        response.set_content(*png, "image/png");
    });
    server.Post("/api/control", [this](const httplib::Request& request, httplib::Response& response) {
        if (!parameters(request, {"name", "op", "value"}, response)) {
            return;
        }
        LiveRequest asked{parameter(request, "name"), parameter(request, "op"), parameter(request, "value")};
        std::string error;
        const std::optional<Action> action = LiveControls::actionFor(asked, error);
        if (!action) {
            refuse(response, 400, error);
            return;
        }
        // The time stays 0 here, since it is known only when the frame loop hands the action to
        // the runner. For the kind, the action's type is looked at before the operation: a press
        // that became an event is recorded as an event, and whatever matches none of the tests is
        // a set.
        LiveEntry entry;
        entry.name = asked.control;
        entry.value = action->type == Action::Type::Step ? action->by : action->value;
        entry.kind = action->type == Action::Type::Event  ? LiveEntry::Kind::Event
                     : action->type == Action::Type::Step ? LiveEntry::Kind::Turn
                     : asked.operation == "press"         ? LiveEntry::Kind::Press
                     : asked.operation == "release"       ? LiveEntry::Kind::Release
                                                          : LiveEntry::Kind::Set;
        if (!session_.queue(*action, entry)) {
            refuse(response, 503, "too many actions waiting");
            return;
        }
        response.set_content("{\"queued\":true}\n", "application/json");
    });
    server.Post("/api/pause", [this](const httplib::Request& request, httplib::Response& response) {
        const std::string on = parameter(request, "on");
        if (!parameters(request, {"on"}, response)) {
            return;
        }
        if (on != "0" && on != "1") {
            refuse(response, 400, "on is 0 or 1");
            return;
        }
        session_.setPaused(on == "1");
        response.set_content("{\"paused\":" + std::string(on == "1" ? "true" : "false") + "}\n",
                             "application/json");
    });
    server.Post("/api/speed", [this](const httplib::Request& request, httplib::Response& response) {
        if (!parameters(request, {"factor"}, response)) {
            return;
        }
        const std::string text = parameter(request, "factor");
        char* end = nullptr;
        const double factor = std::strtod(text.c_str(), &end);
        // The whole text must be a number: 2 passes, while 2x leaves end on the x. setSpeed()
        // stands last because it changes the speed, so it must run only on text that parsed; it
        // also does the range check, so 20 is refused here.
        if (text.empty() || end == nullptr || *end != '\0' || !session_.setSpeed(factor)) {
            refuse(response, 400, "factor is a number from 0.25 to 16");
            return;
        }
        response.set_content("{\"speed\":" + text + "}\n", "application/json");
    });
    server.Post("/api/mark", [this](const httplib::Request& request, httplib::Response& response) {
        // The empty set means that this route takes no parameters, and one sent anyway is refused.
        if (!parameters(request, {}, response)) {
            return;
        }
        if (!session_.queueMark()) {
            refuse(response, 503, "too many marks waiting");
            return;
        }
        response.set_content("{\"marked\":true}\n", "application/json");
    });
    server.Get("/api/scenario", [this](const httplib::Request&, httplib::Response& response) {
        response.set_header("Content-Disposition", "attachment; filename=\"live-scenario.toml\"");
        response.set_header("Cache-Control", "no-store");
        response.set_content(session_.savedScenario(), "application/toml");
    });

    // For port 0 the library binds and returns the port it got, and the test below then skips the
    // second bind. Otherwise port_ holds the requested number before the bind is tried. It must be
    // set before the thread starts, because the Host check reads it.
    port_ = port == 0 ? server.bind_to_any_port("127.0.0.1") : port;
    if (port_ <= 0 || (port != 0 && !server.bind_to_port("127.0.0.1", port))) {
        error = "cannot listen on 127.0.0.1:" + std::to_string(port) + " (in use?)";
        port_ = 0;
        return false;
    }
    thread_ = std::thread([&server] { server.listen_after_bind(); });
    // Running before start() returns: a stop() that came first would find nothing to stop, and
    // the server thread would then listen for ever.
    for (int i = 0; i < 500 && !server.is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!server.is_running()) {
        stop();
        error = "the server on 127.0.0.1:" + std::to_string(port_) + " did not start";
        port_ = 0;
        return false;
    }
    return true;
}

// The joinable test makes a second call do nothing, as when serveLive stops the server and the
// destructor follows, and also covers a server whose start() failed to bind.
void LiveServer::stop() {
    if (thread_.joinable()) {
        impl_->server.stop();
        thread_.join();
    }
}

} // namespace gaugehost

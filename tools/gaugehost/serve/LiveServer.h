#pragma once
// The live page's HTTP server, on the loopback address only. It never calls into the modules: it
// validates requests and queues them on the session, and serves the latest finished pictures.
#include <memory>
#include <string>
#include <thread>

namespace gaugehost {

class LiveSession;

class LiveServer {
public:
    static constexpr size_t maxBody = 4096;

    explicit LiveServer(LiveSession& session);
    ~LiveServer();
    LiveServer(const LiveServer&) = delete;
    LiveServer& operator=(const LiveServer&) = delete;

    // Binds 127.0.0.1:port (0: a free port) and serves on a thread of its own; false and why when
    // the port cannot be had.
    bool start(int port, std::string& error);
    int port() const noexcept { return port_; }
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    LiveSession& session_;
    int port_ = 0;
    std::thread thread_;
};

} // namespace gaugehost

#pragma once
// What every call from a module into the host reads first, together on one cache line: the
// current host and the module the host is calling into. A module's gauge often makes a few calls
// after the previous gauge's drawing pushed the host's data out of the caches; this way they miss
// one line for both, not two.
namespace gaugehost {

class Host;

class CallContext {
public:
    static Host* host() noexcept { return line_.host; }
    static void setHost(Host* host) noexcept { line_.host = host; }
    // The module (file name) the host is calling into now, or null between calls.
    static const char* module() noexcept { return line_.module; }
    static void setModule(const char* module) noexcept { line_.module = module; }

private:
    struct alignas(64) Line {
        Host* host;
        const char* module;
    };
    static inline Line line_{nullptr, nullptr};
};

} // namespace gaugehost

#pragma once
// One loaded gauge module, driven exactly as the host contract says: the shared object is loaded,
// its Linkage and ImportTable records read, the PANELS table pointer stored, the module init called;
// each gauge is installed (pre-install, install routine, a surface at element + 0x74,
// post-install, connect-to-window), then served once per frame (pre-update, pre-draw), and at the
// end killed (pre-kill, kill routine) before the module deinit and the unload.
#include "host/HostRecords.h"
#include "tools/gaugehost/host/Surface.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gaugehost {

class Host;

class GaugeModule {
public:
    struct Gauge {
        host::GAUGEHDR* header = nullptr;
        host::ELEMENT_STATIC_IMAGE* element = nullptr; // first entry of the header's element list
        std::string name;
        std::unique_ptr<Surface> surface;
        int64_t imageChanges = 0; // pre-draws after which the module had cleared bit 31
    };

    ~GaugeModule();
    GaugeModule(const GaugeModule&) = delete;
    GaugeModule& operator=(const GaugeModule&) = delete;

    // Loads the shared object and reads its records; nothing in the module is called yet except
    // its static constructors. On failure returns null and says why in `error`.
    static std::unique_ptr<GaugeModule> load(const std::string& path, Host& host, std::string& error);

    // The surface size the host gives a gauge: 1024 x 447 for "avionics" and "lightmap", 1024 x 1024
    // for the illumination gauges, otherwise the header's default size (square when no height).
    // The illumination module's texture gauges ("c2", "c1", "c5", "c7", "vc_gxml", "c9"): opaque
    // pictures the module copies its textures onto.
    static bool isIlluminationGauge(const std::string& gaugeName) noexcept;
    static std::pair<int, int> surfaceSize(const std::string& gaugeName, const host::GAUGEHDR& header);

    void callModuleInit();
    // Installs every gauge of the module in Linkage order.
    void installGauges();
    void serviceAll(int32_t service);
    // Pre-draw of every gauge; counts the images the module marked as changed.
    void preDrawAll();
    void killGauges();
    // Module deinit, then unload; true when the shared object really left the process.
    bool unload();

    const std::string& path() const noexcept { return path_; }
    const std::string& fileName() const noexcept { return fileName_; }
    std::vector<Gauge>& gauges() noexcept { return gauges_; }
    Gauge* gauge(const std::string& name) noexcept;
    bool loaded() const noexcept { return handle_ != nullptr; }
    // Whether to send the service codes the contract lets a host add (4, 5, 7, 11, 13, ...).
    void setExtraServices(bool on) noexcept { extraServices_ = on; }

private:
    GaugeModule(Host& host, std::string path);
    void service(Gauge& gauge, int32_t service);

    Host& host_;
    std::string path_;
    std::string fileName_;
    void* handle_ = nullptr;
    unsigned char* linkage_ = nullptr;
    unsigned char* importTable_ = nullptr;
    std::vector<Gauge> gauges_;
    bool initialised_ = false;
    bool installed_ = false;
    bool extraServices_ = false;
};

} // namespace gaugehost

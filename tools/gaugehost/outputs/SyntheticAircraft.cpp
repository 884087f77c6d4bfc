/*
 * Generates a small aircraft folder on disk: a configuration file and a set of 24-bit bitmaps
 * drawn by formula. `write` creates the folders, writes the configuration anew on each call, then
 * walks `textureNames` and calls `texture` for the files that are absent or have another size.
 * `texture` lays out header and pixels in one memory buffer, its random choices derived from the
 * seed alone, so a seed gives the same pattern each time.
 */
#include "tools/gaugehost/outputs/SyntheticAircraft.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>

namespace gaugehost {
namespace {

constexpr int edge = 1024;
// 3,145,728 bytes. A row is 3072 bytes, already a multiple of four, so the padding BMP asks for at
// the end of a row is nil; an edge not divisible by four would need it.
constexpr uint32_t pixelBytes = edge * edge * 3;
constexpr uint32_t headerBytes = 54;

// Lowest byte first, whatever the machine's own order: 54 in four bytes becomes 36 00 00 00 (hex).
// The caller keeps `at + bytes` within the buffer.
void putLe(std::vector<unsigned char>& out, size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out[at + static_cast<size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
    }
}

// A small deterministic generator so the textures are the same on every machine.
uint32_t nextRandom(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, and the callers take small
    // remainders, so the lowest eight are dropped.
    return state >> 8;
}

} // namespace

const std::vector<std::string>& SyntheticAircraft::textureNames() {
    // The position in this list decides a texture's seed in `write`, so reordering changes which
    // pattern a name gets.
    static const std::vector<std::string> names = {
        "tovi_c2_l.bmp",  "tovi_c2_l_fuelselector.bmp",
        "tovi_c1_l.bmp",  "tovi_c5_l.bmp",
        "tovi_c7_l.bmp",  "tovi_c7_l_radiostack.bmp",
        "vc_gxml_l1.bmp", "vc_gxml_l2.bmp",
        "tovi_c9_l.bmp",  "tovi_c9_l2.bmp",
    };
    return names;
}

std::vector<unsigned char> SyntheticAircraft::texture(unsigned seed) {
    std::vector<unsigned char> file(headerBytes + pixelBytes, 0);
    file[0] = 'B';
    file[1] = 'M';
    putLe(file, 2, headerBytes + pixelBytes, 4);
    putLe(file, 10, headerBytes, 4);
    putLe(file, 14, 40, 4);
    putLe(file, 18, edge, 4);
    putLe(file, 22, edge, 4); // positive: rows bottom-up
    putLe(file, 26, 1, 2);
    putLe(file, 28, 24, 2);
    putLe(file, 34, pixelBytes, 4);
    putLe(file, 38, 2835, 4);
    putLe(file, 42, 2835, 4);

    // A few warm glows, like instrument flood lights, plus a faint grid of panel markings.
    struct Glow {
        double x, y, radius;
        std::array<double, 3> bgr;
    };
    uint32_t state = 0x9E3779B9u ^ (seed * 2654435761u);
    std::vector<Glow> glows;
    const int count = 3 + static_cast<int>(nextRandom(state) % 4);
    for (int i = 0; i < count; ++i) {
        Glow g;
        g.x = 100 + nextRandom(state) % 824;
        g.y = 100 + nextRandom(state) % 824;
        g.radius = 60 + nextRandom(state) % 220;
        const bool red = (seed % 2) == 1;
        g.bgr = red ? std::array<double, 3>{40, 60, 255} : std::array<double, 3>{150, 210, 255};
        glows.push_back(g);
    }
    // exp(-2 d²) over d² in [0, 4), tabulated: the textures are 1024 x 1024 and there are ten.
    constexpr int steps = 4096;
    static const std::vector<double> falloff = [] {
        std::vector<double> table(steps);
        for (int i = 0; i < steps; ++i) {
            // Entry i stands for d² = 4 * i / 4096: entry 1024 is d² = 1, about 0.135.
            table[static_cast<size_t>(i)] = std::exp(-2.0 * 4.0 * i / steps);
        }
        return table;
    }();
    unsigned char* pixels = file.data() + headerBytes;
    for (int row = 0; row < edge; ++row) {
        for (int x = 0; x < edge; ++x) {
            double b = 0;
            double gr = 0;
            double r = 0;
            for (const Glow& g : glows) {
                const double dx = x - g.x;
                const double dy = row - g.y;
                const double d2 = (dx * dx + dy * dy) / (g.radius * g.radius);
                // Beyond twice the radius a glow adds less than 0.1 of a level, so the cut does
                // not show. The test also keeps the index below 4096, the table's size.
                if (d2 < 4.0) {
                    const double w = falloff[static_cast<size_t>(d2 * (steps / 4.0))];
                    b += g.bgr[0] * w;
                    gr += g.bgr[1] * w;
                    r += g.bgr[2] * w;
                }
            }
            const bool marking = (x % 128 < 3) || (row % 128 < 3);
            if (marking) {
                b += 30;
                gr += 40;
                r += 60;
            }
            unsigned char* p = pixels + (static_cast<size_t>(row) * edge + static_cast<size_t>(x)) * 3;
            // Overlapping glows can add up to more than 255, and converting such a double to a
            // byte is undefined, hence the limit first.
            p[0] = static_cast<unsigned char>(std::min(255.0, b));
            p[1] = static_cast<unsigned char>(std::min(255.0, gr));
            p[2] = static_cast<unsigned char>(std::min(255.0, r));
        }
    }
    return file;
}

bool SyntheticAircraft::write(const std::string& folder, const std::string& title, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path textures = fs::path(folder) / "texture";
    fs::create_directories(textures, ec);
    if (ec) {
        error = "cannot create " + textures.string() + ": " + ec.message();
        return false;
    }
    {
        std::ofstream cfg(fs::path(folder) / "aircraft.cfg", std::ios::binary | std::ios::trunc);
        cfg << "[fltsim.0]\r\ntitle=" << title << "\r\ntexture=\r\n";
        if (!cfg) {
            error = "cannot write " + (fs::path(folder) / "aircraft.cfg").string();
            return false;
        }
    }
    unsigned seed = 0;
    for (const std::string& name : textureNames()) {
        const fs::path path = textures / name;
        // Counted before the check below, so a texture's seed does not depend on which other files
        // were already there.
        ++seed;
        if (fs::is_regular_file(path, ec) && fs::file_size(path, ec) == headerBytes + pixelBytes) {
            continue;
        }
        const std::vector<unsigned char> bytes = texture(seed);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            error = "cannot write " + path.string();
            return false;
        }
    }
    return true;
}

} // namespace gaugehost

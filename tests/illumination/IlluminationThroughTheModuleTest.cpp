// Tovi_Illumination as an independent host sees it: the built module copied into a folder below an
// aircraft folder of the test's own (aircraft.cfg, texture folders, 24-bit textures with known bytes),
// loaded with dlopen, its records read at their byte offsets, every gauge given a host surface, and
// driven with knob, voltage and circuit values chosen here. The tests read back the pixels each element
// receives and the message boxes the module shows.
#include "platform/GaugeHostDC.h"
#include "tests/support/FakeHost.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_host::FakeHost;

// Side length of a texture and of the picture each gauge shows. A pixel has three bytes in the
// file and four in a host surface, so ROW_BYTES applies to files only; a surface row goes by its
// own stride.
constexpr int EDGE = 1024;
constexpr size_t ROW_BYTES = static_cast<size_t>(EDGE) * 3;
constexpr size_t PIXEL_BYTES = ROW_BYTES * EDGE; // 3,145,728

// The order is part of the test: a value indexes the name and file tables below, the surfaces, the
// seeds, and the module's own gauge table at LINKAGE_GAUGES + 8 x gauge. Reordering it would pair
// headers with the wrong files.
enum Gauge { C2, C1, C5, C7, GXML, C9, GAUGE_COUNT };
const char* const NAMES[GAUGE_COUNT] = {"c2", "c1", "c5", "c7", "vc_gxml", "c9"};
const char* const FIRST_FILE[GAUGE_COUNT] = {"tovi_c2_l.bmp", "tovi_c1_l.bmp",  "tovi_c5_l.bmp",
                                             "tovi_c7_l.bmp", "vc_gxml_l1.bmp", "tovi_c9_l.bmp"};
// A null entry marks a gauge with a single bitmap. It stops writeAllTextures from writing a second
// file and makes secondSeed return -1, which expectedPixel takes as "nothing to add".
const char* const SECOND_FILE[GAUGE_COUNT] = {
    "tovi_c2_l_fuelselector.bmp", nullptr,          nullptr,
    "tovi_c7_l_radiostack.bmp",   "vc_gxml_l2.bmp", "tovi_c9_l2.bmp"};

// Service codes and record offsets of the host's gauge SDK.
constexpr uint32_t PRE_INSTALL = 2, POST_INSTALL = 3, PRE_UPDATE = 6, PRE_DRAW = 10, CONNECT_TO_WINDOW = 14;
// These offsets are not multiples of 8 although several of the fields hold 8-byte pointers, so the
// records are read and written through readAt and writeAt and never through a cast struct.
constexpr size_t IMPORT_TABLE_POINTER = 0x04, LINKAGE_INIT = 0x04, LINKAGE_GAUGES = 0x20;
constexpr size_t HEADER_ELEMENT_LIST = 0x0C, HEADER_INSTALL = 0x1C, HEADER_KILL = 0x44,
                 HEADER_CALLBACK = 0x8C;
// The image flags are read back to see whether a pre-draw copied the picture: the tests set
// 0x80000020 and a copy leaves 0x20. The device context slot is filled by the test, as the host
// would do.
constexpr size_t ELEMENT_IMAGE_FLAGS = 0x40, ELEMENT_DEVICE_CONTEXT = 0x74;
constexpr uint32_t MB_ICONERROR_TYPE = 0x10;

// Copies the bytes out because a field such as the callback at 0x8C is not aligned for its type;
// dereferencing a cast pointer there would be undefined behaviour. Value must be trivially
// copyable and exactly as wide as the field.
template <typename Value> Value readAt(const void* record, size_t offset) {
    Value value;
    std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
    return value;
}
// The counterpart of readAt. In calls with a literal the type is given explicitly, since the
// deduced type decides how many bytes are overwritten.
template <typename Value> void writeAt(void* record, size_t offset, Value value) {
    std::memcpy(static_cast<uint8_t*>(record) + offset, &value, sizeof value);
}

// Byte n of a texture's pixel data. Every value 0..255 appears in every row, so each picture holds
// 255 (stored as 256 before dimming), 0, 1 and odd values; rows differ so that a flipped copy shows.
uint8_t texel(int seed, size_t n) {
    // Rows are always counted as 3072 bytes, whatever width the file header states. Seed 1 and n =
    // 3073 give row 1, column 1 and the value 7 + 13 + 53 = 73.
    const size_t row = n / ROW_BYTES;
    const size_t column = n % ROW_BYTES;
    // The factor 7 is odd, so any 256 neighbouring columns hold each byte value once. Rows r and
    // 1023 - r differ by 13 x (1023 - 2r), an odd number, so an upside-down copy is wrong in every
    // byte. The factor 53 is odd too, which keeps seeds apart as long as they differ modulo 256.
    return static_cast<uint8_t>((column * 7 + row * 13 + static_cast<size_t>(seed) * 53) & 0xFF);
}

// Level 128 keeps a byte and 0 blacks it out. Counting 255 as 256 matters below full light: at
// level 56 it gives 256 x 56 / 128 = 112, where 255 would give 111. At level 128 the result is
// 256, so the caller has to clamp.
int dimmed(int byte, int level) { return ((byte == 255 ? 256 : byte) * level) >> 7; }

// How a texture file is written: a good 1024 x 1024 file unless a field says otherwise.
struct BmpFile {
    // The test cases set these fields with designated initializers, which must follow the
    // declaration order, so a new field has to be placed with that in mind.
    int seed = 0;
    // Width and height go into the header only. The number of bytes written is pixelBytes, so a
    // case that changes the dimensions must also set pixelBytes if the data is to match.
    int32_t width = EDGE;
    int32_t height = EDGE;
    uint16_t bitsPerPixel = 24;
    uint32_t compression = 0;
    // 54 is the 14-byte file header plus the 40-byte info header; a smaller value would let the
    // pixel data overwrite header fields.
    uint32_t pixelOffset = 54;
    char magic[2] = {'B', 'M'};
    size_t pixelBytes = PIXEL_BYTES;
};

void writeBmp(const fs::path& path, const BmpFile& layout) {
    // The file is exactly as long as offset plus pixel data, so a smaller pixelBytes yields a
    // really truncated file. Bytes between header and pixels keep 0xA5, and a reader that ignored
    // the pixel offset would show them.
    std::vector<uint8_t> bytes(layout.pixelOffset + layout.pixelBytes, 0xA5); // 0xA5 marks the gap
    bytes[0] = static_cast<uint8_t>(layout.magic[0]);
    bytes[1] = static_cast<uint8_t>(layout.magic[1]);
    // BMP fields are little-endian and writeAt stores the machine's own byte order, so this writer
    // relies on a little-endian host.
    writeAt<uint32_t>(bytes.data(), 2, static_cast<uint32_t>(bytes.size()));
    writeAt<uint32_t>(bytes.data(), 6, 0);
    writeAt<uint32_t>(bytes.data(), 10, layout.pixelOffset);
    writeAt<uint32_t>(bytes.data(), 14, 40);
    writeAt<int32_t>(bytes.data(), 18, layout.width);
    writeAt<int32_t>(bytes.data(), 22, layout.height);
    writeAt<uint16_t>(bytes.data(), 26, 1);
    writeAt<uint16_t>(bytes.data(), 28, layout.bitsPerPixel);
    writeAt<uint32_t>(bytes.data(), 30, layout.compression);
    writeAt<uint32_t>(bytes.data(), 34, static_cast<uint32_t>(layout.pixelBytes));
    // The remaining four info header fields, at 38, 42, 46 and 50, are zeroed; otherwise they
    // would keep the 0xA5 filler.
    for (size_t offset = 38; offset < 54; offset += 4) {
        writeAt<uint32_t>(bytes.data(), offset, 0);
    }
    // Runs over the bytes actually stored, including surplus ones beyond the 3,145,728 that a
    // picture needs.
    for (size_t n = 0; n < layout.pixelBytes; ++n) {
        bytes[layout.pixelOffset + n] = texel(layout.seed, n);
    }
    // Creates the folder on the first texture written to it, which is how the variant folders come
    // into being.
    fs::create_directories(path.parent_path());
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a module reads it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// What the element should hold: the first texture at level1 plus the second (seed2 < 0: none) at
// level2, each lane clamped at 255, stored row n in device-context row 1023 - n, alpha opaque.
uint32_t expectedPixel(int seed1, int level1, int seed2, int level2, int x, int y) {
    // BMP data starts with the bottom row and the surface with the top one. Surface row 0
    // therefore reads file row 1023, which begins at byte 1023 x 3072 = 3,142,656.
    const size_t base = static_cast<size_t>(EDGE - 1 - y) * ROW_BYTES + static_cast<size_t>(x) * 3;
    uint32_t pixel = 0xFF000000u;
    for (size_t channel = 0; channel < 3; ++channel) {
        int value = dimmed(texel(seed1, base + channel), level1);
        // Each texture is dimmed and truncated separately before the sum; adding first and dimming
        // afterwards could differ by one.
        if (seed2 >= 0) {
            value += dimmed(texel(seed2, base + channel), level2);
        }
        // The clamp also protects the neighbouring lane: an unclamped sum of 300 would set bit 8
        // and spill into the next channel. File byte 0 lands in the lowest eight bits.
        pixel |= static_cast<uint32_t>(std::min(value, 255)) << (8 * channel);
    }
    return pixel;
}

// A host surface: the record a Linux device context points at, over a padded top-down pixel buffer.
class HostSurface {
public:
    // The top byte is 0x12 while a drawn pixel has 0xFF there, so an untouched pixel can't be
    // mistaken for a picture pixel of any colour.
    static constexpr uint32_t UNTOUCHED = 0x12345678u;
    // The stride is 64 bytes longer than the pixels need: a 1024-wide surface has 1040 pixels per
    // row in memory. Code that took the width for the stride would shear the picture and write
    // into the padding.
    explicit HostSurface(int32_t width = EDGE, int32_t height = EDGE)
        : width_(width), height_(height), stride_(width * 4 + 64),
          pixels_(static_cast<size_t>(stride_ / 4) * static_cast<size_t>(height), UNTOUCHED) {
        // The record keeps a raw pointer into pixels_, so the vector must not be resized
        // afterwards, and a copied surface would still describe the buffer of its source.
        record_ = {platform::GAUGE_HOST_DC_MAGIC, width, height, stride_, pixels_.data()};
    }
    // The address lies inside this object, so the surface has to exist for as long as the module
    // may draw to it.
    void* deviceContext() { return &record_; }
    // Spoils the mark that identifies the record while its size and pixel pointer remain valid.
    // The tests use it to make a copy fail with code 201.
    void breakMagic() { record_.magic = 0xDEADBEEF; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    uint32_t at(int x, int y) const {
        // Steps by the stride, not the width, so x may run past width_ into the padding;
        // paddingUntouched depends on that.
        return pixels_[static_cast<size_t>(y) * static_cast<size_t>(stride_ / 4) + x];
    }
    // Covers the padding as well, so filling with UNTOUCHED restores the state after construction.
    void fill(uint32_t value) { std::fill(pixels_.begin(), pixels_.end(), value); }
    // The padding beyond each row's pixels is never written.
    bool paddingUntouched() const {
        for (int y = 0; y < height_; ++y) {
            for (int x = width_; x < stride_ / 4; ++x) {
                if (at(x, y) != UNTOUCHED) {
                    return false;
                }
            }
        }
        return true;
    }

private:
    // The order of these members matters: pixels_ is sized from stride_ in the initializer list,
    // and members are initialized in declaration order.
    int32_t width_;
    int32_t height_;
    int32_t stride_;
    std::vector<uint32_t> pixels_;
    platform::GaugeHostDC record_{};
};

// The number of pixels of a surface that differ from the expected picture, with the first one shown.
::testing::AssertionResult showsPicture(const HostSurface& surface, int seed1, int level1, int seed2 = -1,
                                        int level2 = 0) {
    // Every pixel is compared and counted, so the message tells one stray pixel from a wholly
    // wrong picture.
    size_t wrong = 0;
    std::string first;
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) {
            // A surface larger than the picture must keep the host's pixels outside 1024 x 1024;
            // on a smaller one the loops check the top-left part alone.
            const uint32_t expected = x < EDGE && y < EDGE ? expectedPixel(seed1, level1, seed2, level2, x, y)
                                                           : HostSurface::UNTOUCHED;
            // The increment runs only for a differing pixel, because && stops first, and it is
            // zero only for the first one, whose text is kept.
            if (surface.at(x, y) != expected && wrong++ == 0) {
                char text[96];
                std::snprintf(text, sizeof text, "first at (%d, %d): 0x%08X, expected 0x%08X", x, y,
                              surface.at(x, y), expected);
                first = text;
            }
        }
    }
    if (wrong == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << wrong << " pixels differ, " << first;
}

// Turns each char into one UTF-16 unit, which is correct for ASCII. The temporary folder's path
// passes through here into the expected message texts, so it has to be ASCII too.
std::u16string widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// An aircraft folder in a fresh temporary directory, with the module copied into its "panel" folder.
class Aircraft {
public:
    Aircraft() {
        // Counts the folders of this process, while the process id separates test processes
        // running at the same time.
        static int counter = 0;
        root_ = fs::temp_directory_path() /
                ("rev-illum-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // A process id can come round again, so leftovers of an earlier run are cleared before the
        // folder is built.
        fs::remove_all(root_);
        fs::create_directories(root_ / "panel");
        // Each aircraft gets its own file of the module. dlopen recognises a library it already
        // holds by the file, so a separate copy starts with fresh static data instead of levels
        // left by another instance.
        fs::copy_file(TOVI_MODULE_PATH, modulePath());
    }
    ~Aircraft() {
        std::error_code ignored;
        // The overload with an error code is used so that a failed removal doesn't throw out of
        // the destructor.
        fs::remove_all(root_, ignored);
    }
    Aircraft(const Aircraft&) = delete;
    Aircraft& operator=(const Aircraft&) = delete;

    fs::path modulePath() const { return root_ / "panel" / "Tovi_Illumination.so"; }
    std::string panelFolder() const { return (root_ / "panel").string(); }
    fs::path textureFolder(const std::string& variant = "") const {
        return root_ / (variant.empty() ? std::string("texture") : "texture." + variant);
    }
    // The path the module builds for a texture: module folder, "..", then the texture folder.
    std::string modulePathTo(const std::string& file, const std::string& variant = "") const {
        // The box texts are compared character by character, so the ".." must remain in the
        // string. For "night" the result ends in panel/../texture.night/ followed by the file
        // name.
        return panelFolder() + "/../" + (variant.empty() ? "texture" : "texture." + variant) + "/" + file;
    }
    void writeConfig(const std::string& text) const {
        // Opening the stream truncates the file, so a second call replaces the first text. Binary
        // mode keeps the CR LF line ends as given.
        std::ofstream(root_ / "aircraft.cfg", std::ios::binary) << text;
    }
    void writeTexture(const std::string& file, const BmpFile& layout, const std::string& variant = "") const {
        writeBmp(textureFolder(variant) / file, layout);
    }
    // Good textures for every gauge: first file seed 2 * gauge + 1, second file seed 2 * gauge + 2.
    void writeAllTextures(const std::string& variant = "", int seedOffset = 0) const {
        // seedOffset makes the pictures of one folder differ from another's, so the pixels show
        // which folder a texture came from. Tests can then overwrite or remove single files of a
        // complete set.
        for (int gauge = 0; gauge < GAUGE_COUNT; ++gauge) {
            writeTexture(FIRST_FILE[gauge], BmpFile{.seed = firstSeed(gauge) + seedOffset}, variant);
            if (SECOND_FILE[gauge] != nullptr) {
                writeTexture(SECOND_FILE[gauge], BmpFile{.seed = secondSeed(gauge) + seedOffset}, variant);
            }
        }
    }
    // Gives 1 and 2 for C2, 3 for C1, 5 for C5, 7 and 8 for C7, 9 and 10 for GXML, 11 and 12 for
    // C9. No two files share a picture, so swapped textures show.
    static int firstSeed(int gauge) { return 2 * gauge + 1; }
    static int secondSeed(int gauge) { return SECOND_FILE[gauge] == nullptr ? -1 : 2 * gauge + 2; }

private:
    fs::path root_;
};

// The module as a host drives it: Linkage and ImportTable by name, the PANELS pointer stored, module
// init, then per gauge pre-install, install, a surface at element + 0x74, post-install and
// connect-to-window; each frame pre-update of every gauge, then pre-draw in the host's order.
class LoadedModule {
public:
    LoadedModule(const Aircraft& aircraft, FakeHost& host) {
        // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a test, and
        // RTLD_LOCAL keeps the exported names of one module copy from serving another.
        library_ = dlopen(aircraft.modulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library_ == nullptr) {
            // A constructor can't use the ASSERT macros, so it records the failure and returns;
            // each test then checks ok() before it calls into the module.
            ADD_FAILURE() << dlerror();
            return;
        }
        linkage_ = dlsym(library_, "Linkage");
        void* importTable = dlsym(library_, "ImportTable");
        if (linkage_ == nullptr || importTable == nullptr) {
            ADD_FAILURE() << "Linkage or ImportTable not exported";
            return;
        }
        // Stored before any module code is called through Linkage, so the host's table is in place
        // when moduleInit runs.
        writeAt<void*>(importTable, IMPORT_TABLE_POINTER, host.panelsTable());
    }
    ~LoadedModule() {
        if (library_ != nullptr) {
            // The destructor body runs before the member surfaces are destroyed, so their records
            // are still valid while the library unloads.
            dlclose(library_);
        }
    }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    bool ok() const { return linkage_ != nullptr; }
    // The function pointer is fetched from the record at every call, as with the callbacks below.
    // Calling it again on a running module is a reinitialisation, which two tests rely on.
    void moduleInit() { readAt<void (*)()>(linkage_, LINKAGE_INIT)(); }
    void* header(int gauge) const {
        // The linkage record holds 8-byte header pointers from 0x20 on, so C5, with value 2, is
        // read at 0x30.
        return readAt<void*>(linkage_, LINKAGE_GAUGES + std::size_t{8} * static_cast<std::size_t>(gauge));
    }
    void* element(int gauge) const {
        // Two hops: the header points at its element list, and the list's first entry points at
        // the element. Only that first element is ever inspected.
        return readAt<void*>(readAt<void*>(header(gauge), HEADER_ELEMENT_LIST), 0);
    }
    void service(int gauge, uint32_t id) {
        // Sends one service code to one gauge. The header passes as the gauge's own record, and
        // the last argument is null for every service.
        readAt<void (*)(void*, int32_t, void*)>(header(gauge), HEADER_CALLBACK)(
            header(gauge), static_cast<int32_t>(id), nullptr);
    }
    void killRoutine(int gauge) { readAt<void (*)()>(header(gauge), HEADER_KILL)(); }
    uint32_t imageFlags(int gauge) const { return readAt<uint32_t>(element(gauge), ELEMENT_IMAGE_FLAGS); }
    void setImageFlags(int gauge, uint32_t flags) {
        writeAt<uint32_t>(element(gauge), ELEMENT_IMAGE_FLAGS, flags);
    }

    void install(int gauge, void* deviceContext) {
        // The device context is stored after the install routine and before post-install, so both
        // later services find the surface in place. Tests of a late or changed surface send the
        // steps one by one instead.
        service(gauge, PRE_INSTALL);
        readAt<void (*)(void*)>(header(gauge), HEADER_INSTALL)(reinterpret_cast<void*>(uintptr_t{0x4000}));
        writeAt<void*>(element(gauge), ELEMENT_DEVICE_CONTEXT, deviceContext);
        service(gauge, POST_INSTALL);
        service(gauge, CONNECT_TO_WINDOW);
    }
    void start() {
        // Module init comes first because it loads the textures; the missing-texture tests see its
        // message boxes before any frame is run.
        moduleInit();
        for (int gauge = 0; gauge < GAUGE_COUNT; ++gauge) {
            install(gauge, surfaces_[gauge].deviceContext());
        }
    }
    void frame(const std::vector<int>& drawOrder = {C2, C1, C5, C7, GXML, C9}) {
        // Pre-update goes to every gauge, even those left out of drawOrder; only pre-draw follows
        // the list. The default list has C2 first, so the gauges that take the glareshield level
        // from it get the new value in the same frame.
        for (int gauge = 0; gauge < GAUGE_COUNT; ++gauge) {
            service(gauge, PRE_UPDATE);
        }
        for (int gauge : drawOrder) {
            service(gauge, PRE_DRAW);
        }
    }
    HostSurface& surface(int gauge) { return surfaces_[gauge]; }

private:
    void* library_ = nullptr;
    void* linkage_ = nullptr;
    // Each surface takes 1040 x 1024 x 4 = 4,259,840 bytes. The pixels sit in vectors on the heap,
    // so a LoadedModule can be a local variable in a test.
    std::array<HostSurface, GAUGE_COUNT> surfaces_;
};

// Host state shared by the tests: title, knobs at full, 28 V, avionics circuit on.
class IlluminationThroughTheModule : public ::testing::Test {
protected:
    // With these values every level is 128. At 28 V the factor is 1.1, so a full knob would give 4
    // x trunc(1.1 x 128 x 0.25 + 0.5) = 140, which is capped at 128.
    IlluminationThroughTheModule() {
        host.title = "Tovi Trainer Night";
        for (const char* knob :
             {"GlareshieldLightKnob", "PedestalLightKnob", "PanelLightKnob", "RadioLightKnob"}) {
            host.set(knob, 32.0);
        }
        host.set("FSXBusVoltage", 28.0);
        host.setSimVar("CIRCUIT AVIONICS ON", "bool", 0, 1.0);
    }

    std::vector<std::u16string> boxTexts() const {
        // Keeps the order in which the boxes were shown, so comparing the vectors checks order and
        // count along with the texts.
        std::vector<std::u16string> texts;
        for (const auto& box : host.messageBoxes) {
            texts.push_back(box.text);
        }
        return texts;
    }
    void expectEveryBoxIsAnError() const {
        for (const auto& box : host.messageBoxes) {
            EXPECT_EQ(box.caption, u"ERROR");
            EXPECT_EQ(box.type, MB_ICONERROR_TYPE);
        }
    }
    ::testing::AssertionResult gaugeShows(LoadedModule& module, int gauge, int level1, int level2) {
        // Fits textures written by writeAllTextures without a seed offset. For a gauge with one
        // bitmap the second seed is -1 and level2 has no effect.
        return showsPicture(module.surface(gauge), Aircraft::firstSeed(gauge), level1,
                            Aircraft::secondSeed(gauge), level2);
    }

    // Both members outlive the module, which is a local variable of the test body: the library is
    // closed before its folder is deleted and the host goes away.
    FakeHost host;
    Aircraft aircraft;
};

// Knob and voltage against the level the picture is dimmed to; both bitmaps of "c2" get the same input
// so its element is the sum of both at one level.
struct LevelCase {
    double knob;
    double voltage;
    // Expected level, a multiple of 4 from 0 to 128.
    int level;
};
class LevelThroughThePicture : public IlluminationThroughTheModule,
                               public ::testing::WithParamInterface<LevelCase> {};

// Draws once at full light, applies the case, and draws again. The image flag then tells whether a
// copy was made, and the pixels tell at which level.
TEST_P(LevelThroughThePicture, GlareshieldAndPedestalDimTheC2Picture) {
    aircraft.writeAllTextures();
    LoadedModule module(aircraft, host);
    ASSERT_TRUE(module.ok());
    module.start();
    module.frame(); // every gauge at full light first, so the case's picture comes from a level change
    const LevelCase c = GetParam();
    host.set("GlareshieldLightKnob", c.knob);
    host.set("PedestalLightKnob", c.knob);
    host.set("FSXBusVoltage", c.voltage);
    // The top bit is set by hand because the first frame has already cleared it; whether it
    // survives the next frame is the evidence for or against a redraw.
    module.setImageFlags(C2, 0x80000020u);
    module.frame();
    int fullLevel = 128;
    if (c.level == fullLevel) { // no level change: nothing redrawn, the image flag stays as the host set it
        EXPECT_EQ(module.imageFlags(C2), 0x80000020u);
    } else {
        EXPECT_EQ(module.imageFlags(C2), 0x20u);
    }
    // Both knobs have the same value, so the two bitmaps share one level, and an error in either
    // dimming shows in the sum.
    EXPECT_TRUE(gaugeShows(module, C2, c.level, c.level));
    EXPECT_TRUE(module.surface(C2).paddingUntouched());
    EXPECT_TRUE(host.messageBoxes.empty());
}

// Knob 16 at 24 V gives 4 x trunc(0.9 x 64 x 0.25 + 0.5) = 56. Knob 0.99 must give 0, yet 1.1 x
// 0.99 + 0.5 truncates to 1, so the knob is cut to a whole number first. 6e8 still fits a signed
// 32-bit integer and counts as full light, while 5e9 doesn't and counts as dark, as do negative,
// infinite and not-a-number inputs.
INSTANTIATE_TEST_SUITE_P(
    KnobAndVoltage, LevelThroughThePicture,
    ::testing::Values(LevelCase{32, 28.0, 128}, LevelCase{32, 26.0, 128}, LevelCase{32, 25.0, 120},
                      LevelCase{32, 24.0, 116}, LevelCase{32, 20.0, 84}, LevelCase{32, 12.0, 16},
                      LevelCase{32, 10.5, 4}, LevelCase{32, 10.0, 0}, LevelCase{16, 28.0, 72},
                      LevelCase{16, 24.0, 56}, LevelCase{1, 24.0, 4}, LevelCase{0.99, 28.0, 0},
                      LevelCase{40, 24.0, 128}, LevelCase{-3, 28.0, 0}, LevelCase{6e8, 24.0, 128},
                      LevelCase{5e9, 24.0, 0}, LevelCase{NAN, 28.0, 0}, LevelCase{32, NAN, 0},
                      LevelCase{INFINITY, 28.0, 0}, LevelCase{32, INFINITY, 0}));

// The first frame has no previous level to compare with, so each gauge must copy its picture
// although no knob has moved.
TEST_F(IlluminationThroughTheModule, EveryGaugeShowsItsTexturesSummedAtFullLightFromTheFirstFrame) {
    aircraft.writeAllTextures();
    LoadedModule module(aircraft, host);
    ASSERT_TRUE(module.ok());
    module.start();
    EXPECT_EQ(module.surface(C1).at(0, 0), HostSurface::UNTOUCHED); // nothing copied before a pre-draw
    for (int gauge = 0; gauge < GAUGE_COUNT; ++gauge) {
        module.setImageFlags(gauge, 0x80000020u);
    }
    module.frame();
    for (int gauge = 0; gauge < GAUGE_COUNT; ++gauge) {
        EXPECT_TRUE(gaugeShows(module, gauge, 128, 128)) << NAMES[gauge];
        EXPECT_EQ(module.imageFlags(gauge), 0x20u) << NAMES[gauge];
    }
    EXPECT_TRUE(host.messageBoxes.empty());
    // One title query for each of the six gauges over the whole run: the frame above adds none.
    EXPECT_EQ(std::count(host.calculatorCode.begin(), host.calculatorCode.end(), "(A:TITLE, string)"), 6);
}

// Gives every knob a different level, so a bitmap wired to the wrong knob shows a wrong
// brightness.
TEST_F(IlluminationThroughTheModule, EachKnobReachesOnlyItsOwnBitmaps) {
    aircraft.writeAllTextures();
    LoadedModule module(aircraft, host);
    ASSERT_TRUE(module.ok());
    module.start();
    module.frame();
    host.set("FSXBusVoltage", 24.0);        // factor 0.9: full knobs give 116
    host.set("GlareshieldLightKnob", 16.0); // 56
    host.set("PedestalLightKnob", 8.0);     // 4 x trunc(0.9 x 32 x 0.25 + 0.5) = 28
    host.set("RadioLightKnob", 1.0);        // 4
    host.set("PanelLightKnob", 0.0);        // 0
    module.frame();
    // The first bitmap of every gauge follows the glareshield knob. The second follows the
    // pedestal knob on C2, the radio knob on C7 and the panel knob on GXML and C9.
    EXPECT_TRUE(gaugeShows(module, C2, 56, 28));
    EXPECT_TRUE(gaugeShows(module, C1, 56, 0));
    EXPECT_TRUE(gaugeShows(module, C5, 56, 0));
    EXPECT_TRUE(gaugeShows(module, C7, 56, 4));
    EXPECT_TRUE(gaugeShows(module, GXML, 56, 0));
    EXPECT_TRUE(gaugeShows(module, C9, 56, 0));

    // The panel knob alone: only the second bitmaps of vc_gxml and c9 change; the others are not redrawn.
    for (int gauge = 0; gauge < GAUGE_COUNT; ++gauge) {
        module.setImageFlags(gauge, 0x80000020u);
    }
    host.set("PanelLightKnob", 20.0); // 4 x trunc(0.9 x 80 x 0.25 + 0.5) = 72
    module.frame();
    // A cleared top bit here would mean that a gauge copied its picture although neither of its
    // levels had changed.
    for (int gauge : {C2, C1, C5, C7}) {
        EXPECT_EQ(module.imageFlags(gauge), 0x80000020u) << NAMES[gauge];
    }
    EXPECT_TRUE(gaugeShows(module, GXML, 56, 72));
    EXPECT_TRUE(gaugeShows(module, C9, 56, 72));
    EXPECT_EQ(module.imageFlags(GXML), 0x20u);
    EXPECT_EQ(module.imageFlags(C9), 0x20u);
}

// C2 works out the glareshield level during its own pre-draw and leaves it for the others, so a
// gauge drawn earlier in the frame still uses the value of the frame before.
TEST_F(IlluminationThroughTheModule, FollowersDrawnBeforeTheLeaderShowItsLevelOneFrameLater) {
    aircraft.writeAllTextures();
    LoadedModule module(aircraft, host);
    ASSERT_TRUE(module.ok());
    module.start();
    const std::vector<int> followersFirst = {C1, C5, C7, GXML, C9, C2};
    module.frame(followersFirst);
    // In the very first frame the followers ran before c2 had computed anything: level 0, not yet 128.
    EXPECT_TRUE(gaugeShows(module, C1, 0, 0));
    // The radio level is C7's own and therefore right at once; only the shared first level lags.
    EXPECT_TRUE(gaugeShows(module, C7, 0, 128));
    EXPECT_TRUE(gaugeShows(module, C2, 128, 128));
    // The followers now pick up the 128 that C2 left at the end of the first frame.
    module.frame(followersFirst);
    EXPECT_TRUE(gaugeShows(module, C1, 128, 0));
    EXPECT_TRUE(gaugeShows(module, C7, 128, 128));

    host.set("GlareshieldLightKnob", 8.0); // at 28 V: 4 x trunc(1.1 x 32 x 0.25 + 0.5) = 36
    module.frame(followersFirst);
    // C2 shows its new level at once, while the two checks below still find the old one.
    EXPECT_TRUE(gaugeShows(module, C2, 36, 128));
    EXPECT_TRUE(gaugeShows(module, C5, 128, 0));
    EXPECT_TRUE(gaugeShows(module, C9, 128, 128));
    module.frame(followersFirst);
    EXPECT_TRUE(gaugeShows(module, C5, 36, 0));
    EXPECT_TRUE(gaugeShows(module, C9, 36, 128));
    // A follower skipped for frames still re-dims at its next pre-draw.
    host.set("GlareshieldLightKnob", 4.0); // 4 x trunc(1.1 x 16 x 0.25 + 0.5) = 16
    module.frame({C2});
    module.frame({C2});
    // C2 isn't drawn in this frame, so the 16 that C1 shows must have been kept from the two
    // frames before.
    module.frame({C1});
    EXPECT_TRUE(gaugeShows(module, C1, 16, 0));
}

TEST_F(IlluminationThroughTheModule, AvionicsCircuitOffDarkensOnlyTheRadioStackBitmap) {
    aircraft.writeAllTextures();
    LoadedModule module(aircraft, host);
    ASSERT_TRUE(module.ok());
    module.start();
    // Just below the 0.5 at which the circuit counts as on, so the radio level has to drop to 0
    // with the knob still at full.
    host.setSimVar("CIRCUIT AVIONICS ON", "bool", 0, 0.49);
    module.frame();
    EXPECT_TRUE(gaugeShows(module, C7, 128, 0));
    EXPECT_TRUE(gaugeShows(module, C2, 128, 128)); // the pedestal light is not on that circuit
    EXPECT_TRUE(gaugeShows(module, C9, 128, 128));
    // Turning the knob must not light the bitmap while the circuit is off. The value stays set and
    // takes effect below, where 40 is capped at level 128.
    host.set("RadioLightKnob", 40.0);
    module.frame();
    EXPECT_TRUE(gaugeShows(module, C7, 128, 0));
    host.setSimVar("CIRCUIT AVIONICS ON", "bool", 0, 0.5);
    module.frame();
    EXPECT_TRUE(gaugeShows(module, C7, 128, 128));
    host.setSimVar("CIRCUIT AVIONICS ON", "bool", 0, NAN); // not a number never reads as below 0.5
    host.set("RadioLightKnob", 16.0);                      // 72 at 28 V
    module.frame();
    EXPECT_TRUE(gaugeShows(module, C7, 128, 72));
}

// No texture folder is written here. Every file is still tried: six first and four second files,
// with two boxes each, make 20 boxes.
TEST_F(IlluminationThroughTheModule, MissingTexturesAreReportedInInitOrderAndNothingIsDrawn) {
    LoadedModule module(aircraft, host);
    ASSERT_TRUE(module.ok());
    module.start();
    std::vector<std::u16string> expected;
    for (int gauge = 0; gauge < GAUGE_COUNT; ++gauge) {
        // A gauge whose first file fails goes on to its second one, so both pairs of boxes are
        // expected, in this order.
        for (const char* file : {FIRST_FILE[gauge], SECOND_FILE[gauge]}) {
            if (file == nullptr) {
                continue;
            }
            expected.push_back(u"Loading bitmap " + widen(aircraft.modulePathTo(file)) +
                               u" failed. Code 105");
            expected.push_back(widen(std::string("Gauge ") + NAMES[gauge] +
                                     " initialization failed. Bitmap " + file + " not found."));
        }
    }
    EXPECT_EQ(boxTexts(), expected);
    expectEveryBoxIsAnError();
    for (int gauge = 0; gauge < GAUGE_COUNT; ++gauge) {
        module.setImageFlags(gauge, 0x80000020u);
    }
    module.frame();
    // A new level would force a copy in any gauge that had loaded, so untouched pixels after this
    // frame show that the gauges really are inactive.
    host.set("GlareshieldLightKnob", 10.0);
    module.frame();
    for (int gauge = 0; gauge < GAUGE_COUNT; ++gauge) {
        EXPECT_EQ(module.surface(gauge).at(512, 512), HostSurface::UNTOUCHED) << NAMES[gauge];
        EXPECT_EQ(module.imageFlags(gauge), 0x80000020u) << NAMES[gauge];
    }
    // Drawing adds no boxes: failures are reported at init and not again in each frame.
    EXPECT_EQ(host.messageBoxes.size(), expected.size());
}

// Files the module must take as textures, and the byte sequence each delivers.
struct AcceptedCase {
    // Also becomes the test's name, with every character other than a letter or digit turned into
    // an underscore, so the texts must still differ after that.
    const char* what;
    BmpFile file;
};
class AcceptedTexture : public IlluminationThroughTheModule,
                        public ::testing::WithParamInterface<AcceptedCase> {};

TEST_P(AcceptedTexture, ItsPixelBytesLandInTheElementAsStored) {
    aircraft.writeAllTextures();
    BmpFile file = GetParam().file;
    // The case's own seed is replaced so that gaugeShows finds the picture it expects for C1.
    file.seed = Aircraft::firstSeed(C1);
    aircraft.writeTexture(FIRST_FILE[C1], file);
    LoadedModule module(aircraft, host);
    ASSERT_TRUE(module.ok());
    module.start();
    host.set("FSXBusVoltage", 24.0);
    // A level below full is used so that the bytes are checked after dimming, where 255 counts as
    // 256.
    host.set("GlareshieldLightKnob", 16.0); // 56
    module.frame();
    EXPECT_TRUE(host.messageBoxes.empty());
    EXPECT_TRUE(gaugeShows(module, C1, 56, 0));
}

// All cases expect the same picture. A negative height doesn't flip it, 2048 x 512 has the same
// 1,048,576 pixels and is read as rows of 1024, the 1024 filler bytes before offset 1078 are
// skipped, and 4096 surplus bytes at the end are ignored.
INSTANTIATE_TEST_SUITE_P(
    Files, AcceptedTexture,
    ::testing::Values(AcceptedCase{"plain", {}}, AcceptedCase{"top-down", {.height = -EDGE}},
                      AcceptedCase{"2048 x 512", {.width = 2048, .height = 512}},
                      AcceptedCase{"pixels after a gap", {.pixelOffset = 1078}},
                      AcceptedCase{"longer than needed", {.pixelBytes = PIXEL_BYTES + 4096}}),
    [](const auto& info) {
        std::string name = info.param.what;
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so "2048 x
        // 512" becomes "2048_x_512".
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
            '_');
        return name;
    });

// Files the module must refuse with code 105, then report as not found.
struct RefusedCase {
    const char* what;
    BmpFile file;
};
class RefusedTexture : public IlluminationThroughTheModule,
                       public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedTexture, IsReportedAndTheGaugeNeverDraws) {
    aircraft.writeAllTextures();
    // The second file is spoiled while the first stays good, which tests that a half-loaded gauge
    // counts as not loaded.
    aircraft.writeTexture(SECOND_FILE[C9], GetParam().file);
    LoadedModule module(aircraft, host);
    ASSERT_TRUE(module.ok());
    module.start();
    EXPECT_EQ(boxTexts(),
              (std::vector<std::u16string>{
                  u"Loading bitmap " + widen(aircraft.modulePathTo(SECOND_FILE[C9])) + u" failed. Code 105",
                  u"Gauge c9 initialization failed. Bitmap tovi_c9_l2.bmp not found."}));
    expectEveryBoxIsAnError();
    module.frame();
    EXPECT_EQ(module.surface(C9).at(0, 0), HostSurface::UNTOUCHED); // its first bitmap loaded, but not both
    // The failure stays with C9; GXML, initialised just before it, still draws both its bitmaps.
    EXPECT_TRUE(gaugeShows(module, GXML, 128, 128));
}

// Except for the short files, the data keeps its full 3,145,728 bytes, so the depth, compression
// and magic cases must be refused for their header field alone. "One byte short" marks the exact
// limit of the length check.
INSTANTIATE_TEST_SUITE_P(
    Files, RefusedTexture,
    ::testing::Values(
        RefusedCase{"512 x 512", {.width = 512, .height = 512, .pixelBytes = std::size_t{512} * 512 * 3}},
        RefusedCase{"one byte short", {.pixelBytes = PIXEL_BYTES - 1}},
        RefusedCase{"8 bits", {.bitsPerPixel = 8}}, RefusedCase{"32 bits", {.bitsPerPixel = 32}},
        RefusedCase{"RLE compressed", {.compression = 1}}, RefusedCase{"bitfields", {.compression = 3}},
        RefusedCase{"not BM", {.magic = {'B', 'A'}}}, RefusedCase{"headers only", {.pixelBytes = 0}}),
    [](const auto& info) {
        std::string name = info.param.what;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
            '_');
        return name;
    });

TEST_F(IlluminationThroughTheModule, PixelOffsetBeyondTwoGigabytesIsRefused) {
    aircraft.writeAllTextures();
    // A good file whose header points its pixels at 2^31: the module must not seek there.
    const fs::path file = aircraft.textureFolder() / FIRST_FILE[C5];
    // Opening for both input and output keeps the existing content; an output stream alone would
    // empty the file.
    std::fstream stream(file, std::ios::binary | std::ios::in | std::ios::out);
    const uint32_t offset = 0x80000000u;
    // Byte 10 is where writeBmp puts the pixel offset. The new value, 2,147,483,648, is one more
    // than a signed 32-bit integer can hold.
    stream.seekp(10);
    stream.write(reinterpret_cast<const char*>(&offset), sizeof offset);
    // Closed here so that the patched bytes have reached the file before the module opens it.
    stream.close();
    LoadedModule module(aircraft, host);
    ASSERT_TRUE(module.ok());
    module.start();
    EXPECT_EQ(boxTexts(),
              (std::vector<std::u16string>{
                  u"Loading bitmap " + widen(aircraft.modulePathTo(FIRST_FILE[C5])) + u" failed. Code 105",
                  u"Gauge c5 initialization failed. Bitmap tovi_c5_l.bmp not found."}));
}

TEST_F(IlluminationThroughTheModule, TitleSelectsTheVariantFolderFirstSectionInNameOrderWinning) {
    // The three folders hold the same file names with seeds 0, 100 and 200 higher, so the picture
    // tells which section of the config was followed.
    aircraft.writeAllTextures();
    aircraft.writeAllTextures("night", 100);
    aircraft.writeAllTextures("other", 200);
    // CR LF line ends, a commented title with spaces, the same title in [fltsim.2] and [fltsim.10]: the
    // name "fltsim.10" sorts first.
    aircraft.writeConfig("[general]\r\natc_type=TOVI\r\n"
                         "[fltsim.2]\r\ntitle = Tovi Trainer Night\r\ntexture=other\r\n"
                         "[fltsim.10]\r\n  title=Tovi Trainer Night   // night lighting\r\n"
                         "texture = night // own textures\r\n"
                         "[fltsim.0]\r\ntitle=Tovi Trainer\r\ntexture=other\r\n");
    // The spaces around the host's title must not prevent the match with the trimmed value in the
    // config.
    host.title = "  Tovi Trainer Night ";
    // c7's second file only in the default folder: it falls back there silently.
    fs::remove(aircraft.textureFolder("night") / SECOND_FILE[C7]);
    LoadedModule module(aircraft, host);
    ASSERT_TRUE(module.ok());
    module.start();
    module.frame();
    EXPECT_TRUE(host.messageBoxes.empty());
    EXPECT_TRUE(showsPicture(module.surface(C1), Aircraft::firstSeed(C1) + 100, 128));
    EXPECT_TRUE(showsPicture(module.surface(C2), Aircraft::firstSeed(C2) + 100, 128,
                             Aircraft::secondSeed(C2) + 100, 128));
    // The choice of folder is made per file: C7 sums its first bitmap from the variant with its
    // second from the default folder.
    EXPECT_TRUE(
        showsPicture(module.surface(C7), Aircraft::firstSeed(C7) + 100, 128, Aircraft::secondSeed(C7), 128));
}

TEST_F(IlluminationThroughTheModule, UnsafeOrUnknownVariantUsesTheDefaultFolder) {
    // A variant is a folder-name suffix; one that would leave the aircraft's folder or name another is
    // not followed, although each of these names a folder holding textures.
    for (const char* variant : {"x/../texture.night", "a\\b", "c:night", "..", "night/.", "Night"}) {
        Aircraft own; // a fresh module instance for each case
        own.writeAllTextures();
        // The case "Night" gets a folder in lower case, so texture.Night doesn't exist on a
        // case-sensitive file system. For the others the textures do sit where the variant text
        // leads, 100 seeds higher, so following it would show.
        own.writeAllTextures(std::string(variant) == "Night" ? "night" : variant, 100);
        own.writeConfig(std::string("[fltsim.0]\ntitle=Tovi Trainer Night\ntexture=") + variant + "\n");
        // The host is shared by all rounds, so boxes from one variant must not count against the
        // next.
        host.messageBoxes.clear();
        LoadedModule module(own, host);
        ASSERT_TRUE(module.ok());
        module.start();
        module.frame();
        // Falling back is silent: a rejected or absent variant isn't reported to the user.
        EXPECT_TRUE(host.messageBoxes.empty()) << variant;
        EXPECT_TRUE(gaugeShows(module, C1, 128, 0)) << variant;
        EXPECT_TRUE(gaugeShows(module, C2, 128, 128)) << variant;
    }
}

// A variant file that exists but can't be used gives a box, whereas one that is absent, as for C1
// here, is passed over in silence. In both cases the default folder is tried next.
TEST_F(IlluminationThroughTheModule, BadVariantFileIsReportedThenTheDefaultIsUsed) {
    aircraft.writeAllTextures();
    aircraft.writeConfig("[fltsim.0]\ntitle=Tovi Trainer Night\ntexture=night\n");
    aircraft.writeTexture(FIRST_FILE[C2], BmpFile{.bitsPerPixel = 32}, "night");
    // A good file with a seed used nowhere else, so the check below can tell that C2 took its
    // second bitmap from the variant although the first one there was bad.
    aircraft.writeTexture(SECOND_FILE[C2], BmpFile{.seed = 77}, "night");
    aircraft.writeTexture(FIRST_FILE[C5], BmpFile{.compression = 1}, "night");
    // c9: both variant files bad, the default second file missing too.
    aircraft.writeTexture(FIRST_FILE[C9], BmpFile{.magic = {'M', 'B'}}, "night");
    aircraft.writeTexture(SECOND_FILE[C9], BmpFile{.pixelBytes = 100}, "night");
    fs::remove(aircraft.textureFolder() / SECOND_FILE[C9]);
    LoadedModule module(aircraft, host);
    ASSERT_TRUE(module.ok());
    module.start();
    auto failed = [&](const char* file, const std::string& variant) {
        return u"Loading bitmap " + widen(aircraft.modulePathTo(file, variant)) + u" failed. Code 105";
    };
    // C9 gives three loading errors, because its second file fails in both folders, but a single
    // "not found" box. C2 and C5 recover from the default folder and give no such box.
    EXPECT_EQ(boxTexts(), (std::vector<std::u16string>{
                              failed(FIRST_FILE[C2], "night"),
                              failed(FIRST_FILE[C5], "night"),
                              failed(FIRST_FILE[C9], "night"),
                              failed(SECOND_FILE[C9], "night"),
                              failed(SECOND_FILE[C9], ""),
                              u"Gauge c9 initialization failed. Bitmap tovi_c9_l2.bmp not found.",
                          }));
    expectEveryBoxIsAnError();
    module.frame();
    EXPECT_TRUE(showsPicture(module.surface(C2), Aircraft::firstSeed(C2), 128, 77, 128));
    EXPECT_TRUE(gaugeShows(module, C5, 128, 0));
    EXPECT_EQ(module.surface(C9).at(0, 0), HostSurface::UNTOUCHED);
}

// aircraft.cfg texts against whether the "night" variant is used for the title "Tovi Trainer Night".
struct ConfigCase {
    const char* what;
    const char* title;
    // Written to aircraft.cfg byte for byte, so line ends and tabs are part of the case.
    const char* config;
    bool usesVariant;
};
class ConfigThroughTheModule : public IlluminationThroughTheModule,
                               public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(ConfigThroughTheModule, DecidesTheTextureFolder) {
    aircraft.writeAllTextures();
    aircraft.writeAllTextures("night", 100);
    aircraft.writeConfig(GetParam().config);
    host.title = GetParam().title;
    LoadedModule module(aircraft, host);
    ASSERT_TRUE(module.ok());
    module.start();
    module.frame();
    EXPECT_TRUE(host.messageBoxes.empty());
    // Matches the seed offset of the "night" folder written above; 0 means the default pictures
    // are expected.
    const int offset = GetParam().usesVariant ? 100 : 0;
    EXPECT_TRUE(showsPicture(module.surface(C5), Aircraft::firstSeed(C5) + offset, 128));
    EXPECT_TRUE(showsPicture(module.surface(GXML), Aircraft::firstSeed(GXML) + offset, 128,
                             Aircraft::secondSeed(GXML) + offset, 128));
}

// In the case of a header followed by text, that line opens no section, so the title after it
// replaces "Other" in [fltsim.1] and the variant applies. A later title replaces an earlier one,
// but an empty texture value doesn't erase "night". A title that is only a comment becomes empty
// and matches an empty host title.
INSTANTIATE_TEST_SUITE_P(
    Files, ConfigThroughTheModule,
    ::testing::Values(
        ConfigCase{"plain", "Tovi Trainer Night", "[fltsim.0]\ntitle=Tovi Trainer Night\ntexture=night\n",
                   true},
        ConfigCase{"keys before any header dropped", "Tovi Trainer Night",
                   "title=Tovi Trainer Night\ntexture=night\n[fltsim.0]\ntitle=Other\n", false},
        ConfigCase{"header with text after it is a key line of the section before", "Tovi Trainer Night",
                   "[fltsim.1]\ntitle=Other\n[fltsim.0] //x\ntitle=Tovi Trainer Night\ntexture=night\n",
                   true},
        ConfigCase{"capital Title is another key", "Tovi Trainer Night",
                   "[fltsim.0]\nTitle=Tovi Trainer Night\ntexture=night\n", false},
        ConfigCase{"title compared with its case", "Tovi Trainer Night",
                   "[fltsim.0]\ntitle=tovi trainer night\ntexture=night\n", false},
        ConfigCase{"later title replaces the earlier", "Tovi Trainer Night",
                   "[fltsim.0]\ntitle=Tovi Trainer Night\ntitle=Other\ntexture=night\n", false},
        ConfigCase{"empty texture value dropped", "Tovi Trainer Night",
                   "[fltsim.0]\ntitle=Tovi Trainer Night\ntexture=night\ntexture=\n", true},
        ConfigCase{"# starts a comment line", "Tovi Trainer Night",
                   "[fltsim.0]\n#title=Tovi Trainer Night\ntexture=night\n", false},
        ConfigCase{"empty title matches a title of only a comment", "",
                   "[fltsim.0]\ntitle=Other\n[fltsim.1]\ntitle=// none\ntexture=night\n", true},
        ConfigCase{"tabs and CR LF around everything", "Tovi Trainer Night",
                   "\t[fltsim.0]\t\r\n\ttitle\t=\tTovi Trainer Night\t\r\n texture = night \r\n", true},
        ConfigCase{"no aircraft.cfg content", "Tovi Trainer Night", "", false}),
    [](const auto& info) {
        std::string name = info.param.what;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
            '_');
        return name;
    });

TEST_F(IlluminationThroughTheModule, OtherServicesAndTheKillRoutineReleaseNothing) {
    aircraft.writeAllTextures();
    LoadedModule module(aircraft, host);
    ASSERT_TRUE(module.ok());
    module.start();
    module.frame();
    for (int gauge = 0; gauge < GAUGE_COUNT; ++gauge) {
        // The codes from 0 to 17 without the five named at the top, plus 99 as one far outside
        // that range.
        for (uint32_t id : {0u, 1u, 4u, 5u, 7u, 8u, 9u, 11u, 12u, 13u, 15u, 16u, 17u, 99u}) {
            module.service(gauge, id);
        }
        module.killRoutine(gauge);
    }
    host.set("GlareshieldLightKnob", 16.0); // 72 at 28 V
    // The level change makes each gauge dim its first bitmap again, which needs the loaded pixels
    // to be still there after the kill routine.
    module.frame();
    for (int gauge = 0; gauge < GAUGE_COUNT; ++gauge) {
        EXPECT_TRUE(gaugeShows(module, gauge, 72, 128)) << NAMES[gauge];
    }
}

TEST_F(IlluminationThroughTheModule, FollowersOfAMasterThatDidNotLoadStayDark) {
    // Without "c2" nothing hands a level to the others: they draw their first bitmap at level 0.
    aircraft.writeAllTextures();
    // Only the first file is removed, but that is enough for C2 not to count as loaded and so not
    // to compute the shared level.
    fs::remove(aircraft.textureFolder() / FIRST_FILE[C2]);
    LoadedModule module(aircraft, host);
    ASSERT_TRUE(module.ok());
    module.start();
    module.frame();
    // The second frame rules out the usual delay of one frame as the reason for level 0.
    module.frame();
    EXPECT_EQ(module.surface(C2).at(0, 0), HostSurface::UNTOUCHED);
    EXPECT_TRUE(gaugeShows(module, C1, 0, 0));
    // The radio level doesn't depend on C2, so the second bitmap is at full light over a dark
    // first one.
    EXPECT_TRUE(gaugeShows(module, C7, 0, 128));
}

TEST_F(IlluminationThroughTheModule, FailingCopyIsReportedOncePerGaugeAndTheFlagStillCleared) {
    aircraft.writeAllTextures();
    LoadedModule module(aircraft, host);
    ASSERT_TRUE(module.ok());
    // Broken before start(), so no copy to these two surfaces can succeed at any time.
    module.surface(C5).breakMagic();
    module.surface(C9).breakMagic();
    module.start();
    // The levels are 128, 88, 44 and 24, so every frame brings a change and another attempt to
    // copy.
    for (double knob : {32.0, 20.0, 10.0, 5.0}) {
        host.set("GlareshieldLightKnob", knob);
        module.setImageFlags(C5, 0x80000020u);
        module.frame();
        EXPECT_EQ(module.imageFlags(C5), 0x20u);
    }
    // Four frames with failing copies on two gauges leave two boxes in all, so the user isn't
    // shown a new one for every frame.
    EXPECT_EQ(boxTexts(), (std::vector<std::u16string>{u"Drawing gauge c5 failed. Code 201",
                                                       u"Drawing gauge c9 failed. Code 201"}));
    expectEveryBoxIsAnError();
    EXPECT_TRUE(gaugeShows(module, C1, 24, 0)); // knob 5: 4 x trunc(1.1 x 20 x 0.25 + 0.5) = 24
}

TEST_F(IlluminationThroughTheModule, SurfacesOfOtherSizesGetTheClippedPictureWithoutAnError) {
    // GDI clips a copy to the target; what lies outside the 1024 x 1024 picture stays the host's.
    aircraft.writeAllTextures();
    LoadedModule module(aircraft, host);
    ASSERT_TRUE(module.ok());
    HostSurface small(512, 300);
    HostSurface large(1500, 1100);
    // Installs by hand because start() would give every gauge its standard 1024 x 1024 surface.
    // The gauges that aren't installed still receive pre-update but are left out of the draw list.
    module.moduleInit();
    module.install(C2, module.surface(C2).deviceContext());
    module.install(C1, small.deviceContext());
    module.install(C5, large.deviceContext());
    module.frame({C2, C1, C5});
    EXPECT_TRUE(host.messageBoxes.empty());
    // Clipping keeps the top-left corner: surface row 0 still shows file row 1023 of the texture.
    EXPECT_TRUE(showsPicture(small, Aircraft::firstSeed(C1), 128));
    EXPECT_TRUE(showsPicture(large, Aircraft::firstSeed(C5), 128));
    EXPECT_TRUE(small.paddingUntouched());
    EXPECT_TRUE(large.paddingUntouched());
}

TEST_F(IlluminationThroughTheModule, GaugeWithoutADeviceContextAtPostInstallDrawsOnceConnected) {
    aircraft.writeAllTextures();
    LoadedModule module(aircraft, host);
    ASSERT_TRUE(module.ok());
    module.moduleInit();
    module.install(C2, module.surface(C2).deviceContext());
    // c1: pre-install, install, post-install with no device context; no connect-to-window yet.
    module.service(C1, PRE_INSTALL);
    module.service(C1, POST_INSTALL);
    // Two draws without a target must neither report an error nor count as done, or the picture
    // wouldn't appear once a surface is there.
    module.frame({C2, C1});
    module.frame({C2, C1});
    EXPECT_EQ(module.surface(C1).at(0, 0), HostSurface::UNTOUCHED);
    // The pointer goes into the element before connect-to-window is sent, the same order as in
    // install().
    writeAt<void*>(module.element(C1), ELEMENT_DEVICE_CONTEXT, module.surface(C1).deviceContext());
    module.service(C1, CONNECT_TO_WINDOW);
    module.frame({C2, C1}); // its first draw with a target: previous level still unset
    EXPECT_TRUE(gaugeShows(module, C1, 128, 0));
    EXPECT_TRUE(host.messageBoxes.empty());

    // A new surface is a new target, but the image is copied again only at the next level change.
    HostSurface replacement;
    writeAt<void*>(module.element(C1), ELEMENT_DEVICE_CONTEXT, replacement.deviceContext());
    module.service(C1, POST_INSTALL);
    // The level is still 128, so this frame has no reason to copy and the replacement surface
    // stays as it was.
    module.frame({C2, C1});
    EXPECT_EQ(replacement.at(0, 0), HostSurface::UNTOUCHED);
    host.set("GlareshieldLightKnob", 16.0); // 72 at 28 V
    module.frame({C2, C1});
    EXPECT_TRUE(showsPicture(replacement, Aircraft::firstSeed(C1), 72));
}

TEST_F(IlluminationThroughTheModule, FailedReinitialisationLeavesTheGaugeNotLoaded) {
    aircraft.writeAllTextures();
    LoadedModule module(aircraft, host);
    ASSERT_TRUE(module.ok());
    module.start();
    module.frame();
    // Makes sure that C1 was working before, so the later lack of drawing comes from the failed
    // reinitialisation.
    ASSERT_TRUE(gaugeShows(module, C1, 128, 0));
    fs::remove(aircraft.textureFolder() / FIRST_FILE[C1]);
    module.moduleInit();
    EXPECT_EQ(boxTexts(),
              (std::vector<std::u16string>{
                  u"Loading bitmap " + widen(aircraft.modulePathTo(FIRST_FILE[C1])) + u" failed. Code 105",
                  u"Gauge c1 initialization failed. Bitmap tovi_c1_l.bmp not found."}));
    // Wipes the picture drawn earlier; otherwise a gauge that still used its old bitmap couldn't
    // be told from one that stopped drawing.
    module.surface(C1).fill(HostSurface::UNTOUCHED);
    // Level 44 is a change from 128, so a gauge that still counted as loaded would copy its
    // picture in the next frames.
    host.set("GlareshieldLightKnob", 10.0);
    module.frame();
    module.frame();
    EXPECT_EQ(module.surface(C1).at(3, 3), HostSurface::UNTOUCHED);
    EXPECT_TRUE(gaugeShows(module, C5, 44, 0)); // 4 x trunc(1.1 x 40 x 0.25 + 0.5) = 44
}

TEST_F(IlluminationThroughTheModule, ReinitialisedPairDrawsCorrectlyWhenOnlyItsSecondLevelChanges) {
    aircraft.writeAllTextures();
    LoadedModule module(aircraft, host);
    ASSERT_TRUE(module.ok());
    module.start();
    module.frame();
    host.messageBoxes.clear();
    module.moduleInit(); // the bitmaps are read again; the knobs have not moved
    EXPECT_TRUE(host.messageBoxes.empty());
    module.frame();
    // Only the second bitmap has a new level, yet the sum also needs the first one, freshly read
    // from disk, at its unchanged level of 128.
    host.set("PedestalLightKnob", 16.0); // 72 at 28 V; the glareshield level stays 128
    module.frame();
    EXPECT_TRUE(gaugeShows(module, C2, 128, 72));
    host.set("GlareshieldLightKnob", 16.0);
    module.frame();
    // C1 still receives the level from C2 after both have been initialised a second time.
    EXPECT_TRUE(gaugeShows(module, C1, 72, 0));
}

} // namespace

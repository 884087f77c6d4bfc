// A minimal Windows host: loads the real DLLs the way the simulator does (GDI+ already started, PANELS
// stored in ImportTable, module init, services per gauge, DIB-section device contexts) and checks that
// the modules answer, draw and never take the process down. Runs under Wine in CI.
#include "host/HostRecords.h"
#include "tests/windows/WholeFile.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// GDI+ start-up, declared here: the host has GDI+ running before any module loads.
struct GdiplusStartupInput {
    // The fields stand in for the library's own start-up record, so their order, types and sizes
    // must match what GdiplusStartup reads.
    uint32_t version = 1;
    void* debugEventCallback = nullptr;
    // With the background thread left on, GdiplusStartup accepts a null output pointer, which is
    // what main passes; suppressing it would require a real output record.
    BOOL suppressBackgroundThread = FALSE;
    BOOL suppressExternalCodecs = FALSE;
};
extern "C" int __stdcall GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, void* output);
extern "C" void __stdcall GdiplusShutdown(ULONG_PTR token);

int gPassed = 0;
int gFailed = 0;

// A failed check is counted and printed but does not stop the run, so code that goes on to use a
// checked pointer must test it again, as loadModule does.
void check(bool condition, const char* what) {
    if (condition) {
        ++gPassed;
    } else {
        ++gFailed;
        std::printf("FAILED: %s\n", what);
    }
}

// A variable's id is its index in both gNames and gValues, so the two grow together and entries
// are not removed. They outlive a module: values set in smokeAvionics are still there when
// smokeStateFileSave loads the DLL again.
std::vector<std::string> gNames;
std::vector<double> gValues;
int32_t gMessageBoxes = 0;
// Simulated time, which moves only when a frame loop adds to it. Each such frame adds 33 ms here
// and 33000 to gCounter, which is the same 33 ms at the reported 1000000 counts per second; the
// two must advance together.
int32_t gClockMs = 0;
int64_t gCounter = 0;

// Finds the name or appends it with value 0.0. Test and module therefore reach the same value by
// name, whichever of them registers first.
int32_t registerVariable(const char* name) {
    for (size_t i = 0; i < gNames.size(); ++i) {
        if (gNames[i] == name) {
            return static_cast<int32_t>(i);
        }
    }
    gNames.emplace_back(name);
    gValues.push_back(0.0);
    return static_cast<int32_t>(gNames.size() - 1);
}
// An id that was not handed out, negative or too large, reads as 0.0, and setVariable ignores it.
double getVariable(int32_t id) {
    return id >= 0 && static_cast<size_t>(id) < gValues.size() ? gValues[static_cast<size_t>(id)] : 0.0;
}
void setVariable(int32_t id, double value) {
    if (id >= 0 && static_cast<size_t>(id) < gValues.size()) {
        gValues[static_cast<size_t>(id)] = value;
    }
}
int32_t elementQuery(void*) { return 0; }
void elementOne(void*) {}
void elementInstall(void*, void*) {}
void elementGenerate(void*, uint32_t) {}
int32_t triggerKey(uint32_t, uint32_t) { return 1; }
// Whatever variable the record stands for, the answer is 12.0.
void lookupVar(void* record) { static_cast<host::ModuleVariable*>(record)->value = 12.0; }
// Every unit gets the same number and varGet ignores its unit argument, so setSimVar must be given
// a value already in the unit the module expects.
int32_t unitsEnum(const char*) { return 1; }
// Simulation variables by name, each 0 until a check sets it.
std::vector<std::string> gSimNames;
std::vector<double> gSimValues;
// Works like registerVariable but on separate tables, so an id from one set means nothing in the
// other.
int32_t varEnum(const char* name) {
    for (size_t i = 0; i < gSimNames.size(); ++i) {
        if (gSimNames[i] == name) {
            return static_cast<int32_t>(i);
        }
    }
    gSimNames.emplace_back(name);
    gSimValues.push_back(0.0);
    return static_cast<int32_t>(gSimNames.size() - 1);
}
double varGet(int32_t id, int32_t, int32_t) {
    return id >= 0 && static_cast<size_t>(id) < gSimValues.size() ? gSimValues[static_cast<size_t>(id)] : 0.0;
}
// varEnum adds an unknown name before the index is used, so a check may set a variable the module
// has not asked for yet.
void setSimVar(const char* name, double value) { gSimValues[static_cast<size_t>(varEnum(name))] = value; }

// The documents folder the host gives the modules; empty: none, the module asks the shell.
std::wstring gDocuments;
// Only the text result is filled in; the number and integer outputs are left as the caller had
// them, though the call reports success.
int32_t calculator(const char*, double*, int32_t*, const char** text) {
    if (text != nullptr) {
        *text = "Smoke Test Aircraft";
    }
    return 1;
}

// The offset is in bytes and a slot is 8 bytes wide, so 0xB0 lands in slot 22. This needs 64-bit
// pointers and offsets that are multiples of 8. The pointer's bytes are copied because a function
// pointer does not convert implicitly to void*.
template <typename F> void put(std::vector<void*>& table, int offset, F function) {
    std::memcpy(&table[static_cast<size_t>(offset) / 8], &function, sizeof function);
}

// The table has 0x250 / 8 = 74 slots, the last at 0x248. Slots not filled below stay null, so a
// module that starts calling another service needs an entry here first.
std::vector<void*> makePanels() {
    std::vector<void*> table(0x250 / 8, nullptr);
    put(table, 0xB0, &elementQuery);
    put(table, 0xB8, &elementInstall);
    put(table, 0xC0, &elementOne);
    put(table, 0xC8, &elementOne);
    put(table, 0xD0, &elementGenerate);
    put(table, 0xD8, &elementOne);
    put(table, 0xE8, &elementOne);
    put(table, 0x110, &triggerKey);
    put(table, 0x130, &lookupVar);
    put(table, 0x190, &registerVariable);
    put(table, 0x198, &getVariable);
    put(table, 0x1A8, &setVariable);
    put(table, 0x218, &calculator);
    put(table, 0x238, &unitsEnum);
    put(table, 0x240, &varEnum);
    put(table, 0x248, &varGet);
    return table;
}

// A memory device context with a 32-bit bitmap selected into it: the module draws through dc, and
// the checks read the same memory through pixels.
struct Surface {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;

    Surface(int w, int h) : width(w), height(h) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = w;
        // A negative height makes the rows run from the top down, so pixel (x, y) is at y * width
        // + x, the indexing the checks rely on.
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        dc = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        pixels = static_cast<uint32_t*>(bits);
        SelectObject(dc, bitmap);
        // A marker value with a zero top byte; countNot later finds the pixels that no longer hold
        // it.
        std::fill(pixels, pixels + static_cast<size_t>(w) * h, 0x00ABCDEFu);
    }
    ~Surface() {
        // The context goes first because a bitmap cannot be deleted while it is selected into one.
        // Deleting the bitmap also frees the memory behind pixels.
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    // Writes the surface as a 32-bit top-down BMP, for a look at what the module drew.
    void save(const char* path) const {
        FILE* file = std::fopen(path, "wb");
        if (file == nullptr) {
            return;
        }
        const uint32_t imageBytes = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 4;
        // 0x4D42 is "BM" in little-endian order, and 54 is the 14-byte file header plus the
        // 40-byte info header. Rows need no padding, as 4-byte pixels already end on a multiple of
        // four.
        BITMAPFILEHEADER fileHeader{0x4D42, 54 + imageBytes, 0, 0, 54};
        BITMAPINFOHEADER info{};
        info.biSize = sizeof info;
        info.biWidth = width;
        info.biHeight = -height;
        info.biPlanes = 1;
        info.biBitCount = 32;
        info.biCompression = BI_RGB;
        std::fwrite(&fileHeader, 14, 1, file);
        std::fwrite(&info, sizeof info, 1, file);
        std::fwrite(pixels, imageBytes, 1, file);
        std::fclose(file);
    }
    // The top byte is masked off before the match, so alpha has no influence here; countNot
    // compares all 32 bits.
    size_t countRgb(bool (*match)(uint32_t rgb)) const {
        size_t n = 0;
        for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
            n += match(pixels[i] & 0xFFFFFFu) ? 1 : 0;
        }
        return n;
    }
    size_t countNot(uint32_t value) const {
        size_t n = 0;
        for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
            n += pixels[i] != value ? 1 : 0;
        }
        return n;
    }
};

// N is the number of gauges the caller expects and fixes the record's layout, so it must agree
// with the DLL. Returns null after a failed load or a missing export, with the failure already
// counted.
template <int N>
host::LinkageRecord<N>* loadModule(const wchar_t* path, HMODULE& module, std::vector<void*>& panels) {
    module = LoadLibraryW(path);
    check(module != nullptr, "module loads");
    if (module == nullptr) {
        return nullptr;
    }
    // These exports are data, so GetProcAddress yields the address of the record itself, not of a
    // function.
    auto* imports = reinterpret_cast<host::ImportTable*>(GetProcAddress(module, "ImportTable"));
    auto* linkage = reinterpret_cast<host::LinkageRecord<N>*>(GetProcAddress(module, "Linkage"));
    check(imports != nullptr && linkage != nullptr, "Linkage and ImportTable are exported");
    if (imports == nullptr || linkage == nullptr) {
        return nullptr;
    }
    check(imports->importId == 0x0F, "import id");
    check(linkage->moduleId == 0x13 && linkage->moduleVersion == 0x900, "linkage id and version");
    // Set before moduleInit, so the services are in place once the module's own code starts. The
    // module keeps pointing into the caller's vector, which therefore has to live until the module
    // is unloaded.
    imports->tablePointer = panels.data();
    linkage->moduleInit();
    return linkage;
}

void runService(host::GAUGEHDR* header, int32_t service) { header->gaugeCallback(header, service, nullptr); }

// The order matters: the element gets its device context after the install routine and before
// POST_INSTALL, so the gauge has a surface from that service on. The surface must outlive the
// gauge's last draw.
void installGauge(host::GAUGEHDR* header, Surface& surface, bool connect) {
    runService(header, host::PANEL_SERVICE_PRE_INSTALL);
    header->installRoutine(nullptr);
    header->elementList[0]->deviceContext = surface.dc;
    runService(header, host::PANEL_SERVICE_POST_INSTALL);
    if (connect) {
        runService(header, host::PANEL_SERVICE_CONNECT_TO_WINDOW);
    }
}

void smokeAvionics(const std::wstring& folder) {
    std::vector<void*> panels = makePanels();
    HMODULE module = nullptr;
    auto* linkage = loadModule<2>((folder + L"\\Zarn.dll").c_str(), module, panels);
    if (linkage == nullptr) {
        return;
    }
    check(std::strcmp(linkage->gauges[0]->gaugeName, "avionics") == 0, "avionics gauge first");
    check(std::strcmp(linkage->gauges[1]->gaugeName, "lightmap") == 0, "lightmap gauge second");
    // Set before the gauges are installed, so the first frame already finds the power, switches
    // and light knobs in place.
    setVariable(registerVariable("AvionicsElecPower"), 1.0);
    setVariable(registerVariable("FSXBusVoltage"), 28.0);
    setVariable(registerVariable("Com1OnOff"), 1.0);
    setVariable(registerVariable("Com2OnOff"), 1.0);
    setVariable(registerVariable("PanelLightKnob"), 24.0);
    setVariable(registerVariable("GlareshieldLightKnob"), 20.0);
    Surface avionics(1024, 447);
    Surface lightmap(1024, 447);
    installGauge(linkage->gauges[0], avionics, false);
    installGauge(linkage->gauges[1], lightmap, false);
    // Four seconds: past every radio's power-up, so lit digits show.
    for (int frame = 0; frame < 120; ++frame) {
        // 120 frames of 33 ms make 3960 ms of simulated time, passed without waiting.
        gClockMs += 33;
        gCounter += 33000;
        runService(linkage->gauges[0], host::PANEL_SERVICE_PRE_UPDATE);
        runService(linkage->gauges[1], host::PANEL_SERVICE_PRE_UPDATE);
        runService(linkage->gauges[0], host::PANEL_SERVICE_PRE_DRAW);
        runService(linkage->gauges[1], host::PANEL_SERVICE_PRE_DRAW);
    }
    check((linkage->gauges[0]->elementList[0]->imageFlags & 0x80000000u) == 0, "changed bit cleared");
    const size_t painted = avionics.countNot(0x00ABCDEFu);
    const size_t panel = avionics.countRgb([](uint32_t rgb) { return rgb == 0x040000u; });
    // Lit means red above 0xC0 and green below 0x40, with blue ignored: 0xFF2000 counts, white
    // does not.
    const size_t lit =
        avionics.countRgb([](uint32_t rgb) { return (rgb >> 16) > 0xC0 && ((rgb >> 8) & 0xFF) < 0x40; });
    std::printf("avionics surface: %zu painted, %zu panel colour, %zu lit segment pixels\n", painted, panel,
                lit);
    // When set, the variable holds the path the picture is written to.
    if (const char* dump = std::getenv("ZARN_SMOKE_DUMP")) {
        avionics.save(dump);
    }
    // All 457728 pixels must differ from the marker; a single untouched one fails the check.
    check(painted == static_cast<size_t>(1024 * 447), "the whole avionics surface is repainted");
    check(panel > static_cast<size_t>(1024 * 447 / 2), "the panel colour fills the background");
    check(lit > 500, "lit LCD digits are drawn with GDI+");
    // The clock on the main bus: its backlit face on the panel; on the lit layer its flood-lit face
    // and nothing beside it. A blank spot of the face, away from its texts.
    const uint32_t face = avionics.pixels[13 * 1024 + 738];
    // Row 13, column 738, the same spot on both surfaces.
    const uint32_t litFace = lightmap.pixels[13 * 1024 + 738];
    std::printf("clock face: panel 0x%08X, lightmap 0x%08X\n", static_cast<unsigned>(face),
                static_cast<unsigned>(litFace));
    // The panel colour 0x040000 has no green, so a bare panel at this spot fails.
    check(((face >> 8) & 0xFF) > 0x60, "the clock's face is drawn on the panel with GDI+");
    check((litFace >> 24) == 0xFF && ((litFace >> 8) & 0xFF) > 0x40,
          "the clock's lit face is on the lightmap");
    // The whole pixel must be zero, alpha included. The marker is not zero, so an untouched
    // lightmap fails too.
    check(lightmap.pixels[400 * 1024 + 100] == 0u, "the lightmap is transparent beside the clock");
    // Gauges are told to stop before the module is deinitialised and unloaded. The linkage record
    // lives inside the DLL, so it must not be used after FreeLibrary.
    runService(linkage->gauges[0], host::PANEL_SERVICE_PRE_KILL);
    runService(linkage->gauges[1], host::PANEL_SERVICE_PRE_KILL);
    linkage->gauges[0]->killRoutine();
    linkage->moduleDeinit();
    check(FreeLibrary(module) != 0, "avionics module unloads");
}

std::string fileBytes(const std::wstring& path) {
    return windows_checks::wholeFile(path.c_str(), "(missing)");
}

// The transponder's VFR code saved the way a pilot saves it (IDENT held in standby, VFR pressed)
// through the loaded module, into the documents folder this host gives: the file is written to a
// temporary file, flushed to the disk (FlushFileBuffers), moved over the old one, and holds the code's
// four bytes; a second save replaces the first, and no temporary file is left.
void smokeStateFileSave(const std::wstring& folder) {
    wchar_t temporary[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temporary);
    // Process id and tick count keep the folders of separate runs apart. GetTempPathW ends its
    // result with a backslash, so the name is appended directly.
    const std::wstring home = std::wstring(temporary) + L"zarn-smoke-" +
                              std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount());
    gDocuments = home + L"\\Documents";
    const std::wstring variant = gDocuments + L"\\Brelk\\FSX\\Zarnwing";
    for (const std::wstring& part :
         {home, gDocuments, gDocuments + L"\\Brelk", gDocuments + L"\\Brelk\\FSX", variant}) {
        // CreateDirectoryW makes one level at a time, hence parents first. Single results are
        // ignored, since the deepest folder can only exist if the others do.
        CreateDirectoryW(part.c_str(), nullptr);
    }
    check(GetFileAttributesW(variant.c_str()) != INVALID_FILE_ATTRIBUTES, "the state folder is made");

    std::vector<void*> panels = makePanels();
    HMODULE module = nullptr;
    auto* linkage = loadModule<2>((folder + L"\\Zarn.dll").c_str(), module, panels);
    if (linkage == nullptr) {
        return;
    }
    const int32_t knob = registerVariable("xpdr_onoff_knob_pos");
    const int32_t ident = registerVariable("xpdr_ident_button");
    const int32_t vfr = registerVariable("xpdr_vfr_button");
    setVariable(knob, 1.0); // standby
    setSimVar("TRANSPONDER CODE", 0x4521);
    Surface avionics(1024, 447);
    Surface lightmap(1024, 447);
    installGauge(linkage->gauges[0], avionics, false);
    installGauge(linkage->gauges[1], lightmap, false);
    // Runs only the avionics gauge; the lightmap gauge is installed but gets no frames here.
    auto frames = [&](int count) {
        for (int frame = 0; frame < count; ++frame) {
            gClockMs += 33;
            gCounter += 33000;
            runService(linkage->gauges[0], host::PANEL_SERVICE_PRE_UPDATE);
            runService(linkage->gauges[0], host::PANEL_SERVICE_PRE_DRAW);
        }
    };
    // IDENT goes down two frames before VFR, so the module sees it already held when VFR is
    // pressed. Both are released at the end, so the next call is a fresh press.
    auto saveVfrCode = [&](double code) {
        setSimVar("TRANSPONDER CODE", code);
        setVariable(ident, 1.0);
        frames(2);
        setVariable(vfr, 1.0);
        frames(2);
        setVariable(vfr, 0.0);
        setVariable(ident, 0.0);
        frames(2);
    };
    frames(30);
    const std::wstring file = variant + L"\\xpdr";
    saveVfrCode(0x4521);
    const std::string first = fileBytes(file);
    // The explicit length 4 keeps the zero bytes, which would otherwise end the string after two.
    // 0x4521 stored low byte first is 21 45 00 00.
    check(first == std::string("\x21\x45\x00\x00", 4), "the VFR code is saved as its four bytes");
    // A different code, so a file left over from the first save cannot pass.
    saveVfrCode(0x1234);
    const std::string second = fileBytes(file);
    std::printf("state file: %zu bytes, then %zu bytes\n", first.size(), second.size());
    check(second == std::string("\x34\x12\x00\x00", 4), "a second save replaces the first");
    check(GetFileAttributesW((file + L".tmp").c_str()) == INVALID_FILE_ATTRIBUTES,
          "no temporary file is left beside the state file");
    runService(linkage->gauges[0], host::PANEL_SERVICE_PRE_KILL);
    runService(linkage->gauges[1], host::PANEL_SERVICE_PRE_KILL);
    linkage->gauges[0]->killRoutine();
    linkage->moduleDeinit();
    check(FreeLibrary(module) != 0, "avionics module unloads after the saves");

    // Files first, because RemoveDirectoryW removes only empty folders, then the folders from the
    // deepest up. Names that were not written just fail to delete, which is ignored.
    for (const wchar_t* name : {L"\\xpdr", L"\\dme", L"\\Com_1.txt", L"\\Com_2.txt"}) {
        DeleteFileW((variant + name).c_str());
    }
    for (const std::wstring& part :
         {variant, gDocuments + L"\\Brelk\\FSX", gDocuments + L"\\Brelk", gDocuments, home}) {
        RemoveDirectoryW(part.c_str());
    }
    gDocuments.clear();
}

void smokeIllumination(const std::wstring& folder) {
    std::vector<void*> panels = makePanels();
    HMODULE module = nullptr;
    // Reset before loading, because the count is checked straight after moduleInit, before a gauge
    // is installed. The check holds only when the folder lacks the textures.
    gMessageBoxes = 0;
    auto* linkage = loadModule<6>((folder + L"\\Tovi_Illumination.dll").c_str(), module, panels);
    if (linkage == nullptr) {
        return;
    }
    const char* names[] = {"c2", "c1", "c5", "c7", "vc_gxml", "c9"};
    for (int i = 0; i < 6; ++i) {
        check(linkage->gauges[i] != nullptr && std::strcmp(linkage->gauges[i]->gaugeName, names[i]) == 0,
              "illumination gauge names in order");
    }
    // The gauge list has one slot beyond the six, and a null there ends it.
    check(linkage->gauges[6] == nullptr, "six gauges");
    check(gMessageBoxes > 0, "missing textures are reported in message boxes");
    // One surface serves all six gauges, which draw over each other; its pixels are not checked.
    Surface surface(1024, 1024);
    for (int i = 0; i < 6; ++i) {
        installGauge(linkage->gauges[i], surface, true);
    }
    // Every gauge is updated before one is drawn. The clocks are not advanced here, so all three
    // frames happen at the same simulated time.
    for (int frame = 0; frame < 3; ++frame) {
        for (int i = 0; i < 6; ++i) {
            runService(linkage->gauges[i], host::PANEL_SERVICE_PRE_UPDATE);
        }
        for (int i = 0; i < 6; ++i) {
            runService(linkage->gauges[i], host::PANEL_SERVICE_PRE_DRAW);
        }
    }
    for (int i = 0; i < 6; ++i) {
        runService(linkage->gauges[i], host::PANEL_SERVICE_PRE_KILL);
    }
    linkage->moduleDeinit();
    check(FreeLibrary(module) != 0, "illumination module unloads");
}

} // namespace

// The services a host exports by name; the modules find them with GetProcAddress on the process.
extern "C" __declspec(dllexport) int32_t GaugeHost_clockMs() { return gClockMs; }
extern "C" __declspec(dllexport) int64_t GaugeHost_performanceCounter() { return gCounter; }
extern "C" __declspec(dllexport) int64_t GaugeHost_performanceFrequency() { return 1000000; }
// Returns the length without the terminator whether or not anything was copied, so a caller can
// ask for the size first. Copying needs room for the terminator: a 10-character path needs a
// capacity of 11, and at 10 the buffer is left untouched.
extern "C" __declspec(dllexport) uint32_t GaugeHost_documentsFolder(char16_t* buffer, uint32_t capacity) {
    const auto length = static_cast<uint32_t>(gDocuments.size());
    if (buffer != nullptr && capacity > length) {
        std::copy(gDocuments.begin(), gDocuments.end(), buffer);
        buffer[length] = u'\0';
    }
    return length;
}
// Counts the box and answers 1 (IDOK) at once, so no dialog waits for a user.
extern "C" __declspec(dllexport) int32_t GaugeHost_messageBox(const char16_t*, const char16_t*, uint32_t) {
    ++gMessageBoxes;
    return 1;
}

// GDI+ is started before the first module loads and shut down after the last is done. The folder
// with the DLLs defaults to the current one, and the illumination module is tried only on request.
// The exit status is 0 only if no check failed.
int main(int argc, char** argv) {
    ULONG_PTR token = 0;
    GdiplusStartupInput input;
    check(GdiplusStartup(&token, &input, nullptr) == 0, "GDI+ starts");
    std::string folder = argc > 1 ? argv[1] : ".";
    std::wstring wideFolder(folder.begin(), folder.end());
    smokeAvionics(wideFolder);
    smokeStateFileSave(wideFolder);
    if (argc > 2 && std::string(argv[2]) == "--with-illumination") {
        smokeIllumination(wideFolder);
    }
    GdiplusShutdown(token);
    std::printf("windows host smoke: %d passed, %d failed\n", gPassed, gFailed);
    return gFailed == 0 ? 0 : 1;
}

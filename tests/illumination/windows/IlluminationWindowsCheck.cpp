// Tovi_Illumination.dll in a Windows process with real GDI: an aircraft folder of our own with textures,
// the module loaded from its panel folder, every gauge installed on a 32-bit DIB section as the host
// gives one, frames at a few knob and voltage settings, and the pixels each element receives checked.
// Usage: illumination_windows_check.exe FOLDER (FOLDER holds Tovi_Illumination.dll; the aircraft folder
// is made inside it).
#include "host/HostRecords.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// The checks share these counters: check() adds to the first two, the exported message box
// function fills the last two, and main turns gFailed into the exit code.
int gPassed = 0;
int gFailed = 0;
int gMessageBoxes = 0;
std::string gLastMessage;

// A failed check is printed and counted but does not stop the run, so one run can report several
// failures.
void check(bool ok, const std::string& what) {
    (ok ? gPassed : gFailed)++;
    if (!ok) {
        std::printf("FAIL %s\n", what.c_str());
    }
}

// PANELS: named variables, aircraft variables and the title.
std::map<std::string, int32_t> gNamedIds;
// Values are kept apart from the ids: a name that was registered but never set has no entry here
// and reads as 0.0.
std::map<int32_t, double> gNamedValues;
std::map<std::string, int32_t> gVarIds;
std::map<int32_t, double> gVarValues;
const char* gTitle = "Tovi Trainer";

// The same name gives the same id whoever asks first. That is what joins a value set by setNamed
// with a later lookup of that name through the table, and the reverse.
int32_t registerNamed(const char* name) {
    auto found = gNamedIds.find(name);
    if (found != gNamedIds.end()) {
        return found->second;
    }
    // The id is taken before the insertion, so the first name gets 1, the second 2, and 0 is never
    // handed out.
    const auto id = static_cast<int32_t>(gNamedIds.size() + 1);
    gNamedIds[name] = id;
    return id;
}
double getNamed(int32_t id) { return gNamedValues.count(id) ? gNamedValues[id] : 0.0; }
void setNamed(const char* name, double value) { gNamedValues[registerNamed(name)] = value; }
// The expression is ignored: any request for text gets the aircraft title, and the two number
// outputs stay untouched.
int32_t calculator(const char*, double*, int32_t*, const char** text) {
    if (text != nullptr) {
        *text = gTitle;
    }
    return 1;
}
int32_t unitsEnum(const char*) { return 9; }
int32_t varEnum(const char* name) {
    auto found = gVarIds.find(name);
    if (found != gVarIds.end()) {
        return found->second;
    }
    // Aircraft variables count from 100 and named ones from 1, so an id of one kind passed to the
    // other's getter finds no entry here and reads as 0.0.
    const auto id = static_cast<int32_t>(gVarIds.size() + 100);
    gVarIds[name] = id;
    return id;
}
// Unit and index are ignored, so a variable has one value however it is asked for.
double varget(int32_t variable, int32_t, int32_t) {
    return gVarValues.count(variable) ? gVarValues[variable] : 0.0;
}
void elementCall(void*) {}
void elementInstall(void*, void*) {}
int32_t elementQuery(void*) { return 0; }

// Builds the host function table by byte offset. It has 0x250 / 8 = 74 slots, and the last entry,
// 0x248, lands in slot 73. Slots without a put stay null, so a host function the module newly
// calls needs an entry here.
std::vector<void*> makePanels() {
    std::vector<void*> table(0x250 / sizeof(void*), nullptr);
    auto put = [&](int offset, auto function) {
        // The functions differ in type, so the pointer's bytes are copied instead of cast.
        // Dividing by 8 presumes 64-bit pointers.
        std::memcpy(&table[offset / 8], &function, sizeof function);
    };
    put(0xB0, &elementQuery);
    put(0xB8, &elementInstall);
    put(0xC8, &elementCall);
    put(0xD8, &elementCall);
    put(0xE8, &elementCall);
    put(0x190, &registerNamed);
    put(0x198, &getNamed);
    put(0x218, &calculator);
    put(0x238, &unitsEnum);
    put(0x240, &varEnum);
    put(0x248, &varget);
    return table;
}

using Colour = std::array<uint8_t, 3>; // blue, green, red

// Writes a 24-bit bottom-up file of 54 + 3,145,728 bytes. A row takes 1024 * 3 = 3072 bytes,
// already a multiple of 4, so no row padding is needed.
void writeTexture(const std::wstring& path, Colour colour, Colour topRow) {
    std::vector<uint8_t> file(54 + 1024 * 1024 * 3, 0);
    // Stores the low byte first as the format asks: 0x4D42 at offset 0 becomes 0x42, 0x4D.
    auto put = [&](size_t at, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            file[at + i] = static_cast<uint8_t>(value >> (8 * i));
        }
    };
    put(0, 0x4D42, 2);
    put(2, static_cast<uint32_t>(file.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, 1024, 4);
    put(22, 1024, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (size_t stored = 0; stored < 1024; ++stored) {
        const Colour& c = stored == 1023 ? topRow : colour; // the last stored row is the top
        for (size_t x = 0; x < 1024; ++x) {
            std::memcpy(&file[54 + (stored * 1024 + x) * 3], c.data(), 3);
        }
    }
    std::ofstream out(path.c_str(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

// A 1024 x 1024 top-down 32-bit DIB section in a memory device context, as the host gives an element.
struct HostSurface {
    HostSurface() {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = 1024;
        // The negative height puts the top row first in memory, which lets pixel() index with y *
        // 1024 + x directly.
        info.bmiHeader.biHeight = -1024;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&pixels), nullptr, 0);
        SelectObject(dc, bitmap);
    }
    // The context goes first, because GDI does not delete a bitmap that is still selected into
    // one.
    ~HostSurface() {
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    // The mask drops the fourth byte, which carries no colour. What remains has blue lowest, the
    // same layout lit() builds.
    uint32_t pixel(int x, int y) const { return pixels[y * 1024 + x] & 0x00FFFFFFu; }
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    uint32_t* pixels = nullptr;
};

// Level 128 is full brightness. 255 counts as 256, so at level 72 it gives 256 * 72 / 128 = 144,
// while 200 gives 112 with the fraction dropped.
int dimmed(int byte, int level) { return ((byte == 255 ? 256 : byte) * level) >> 7; }
// Expected pixel of two dimmed textures added channel by channel and held at 255. For c2 at levels
// 72 and 36, blue is 11 + 25, green 112 + 2 and red 144 + 11, which makes 9B7224.
uint32_t lit(Colour a, int levelA, Colour b = {0, 0, 0}, int levelB = 0) {
    uint32_t pixel = 0;
    for (int channel = 0; channel < 3; ++channel) {
        pixel |= static_cast<uint32_t>(std::min(255, dimmed(a[channel], levelA) + dimmed(b[channel], levelB)))
                 << (8 * channel);
    }
    return pixel;
}

// The index into these tables is also the gauge's position in the module's Linkage, so the three
// arrays must keep the same order.
const char* const NAMES[6] = {"c2", "c1", "c5", "c7", "vc_gxml", "c9"};
const wchar_t* const FIRST[6] = {L"tovi_c2_l.bmp", L"tovi_c1_l.bmp",  L"tovi_c5_l.bmp",
                                 L"tovi_c7_l.bmp", L"vc_gxml_l1.bmp", L"tovi_c9_l.bmp"};
const wchar_t* const SECOND[6] = {L"tovi_c2_l_fuelselector.bmp", nullptr,           nullptr,
                                  L"tovi_c7_l_radiostack.bmp",   L"vc_gxml_l2.bmp", L"tovi_c9_l2.bmp"};
// The colours change with the gauge, so a texture that reaches the wrong gauge shows up as a wrong
// pixel.
Colour firstColour(int gauge) { return {static_cast<uint8_t>(20 + 30 * gauge), 200, 255}; }
Colour secondColour(int gauge) { return {90, static_cast<uint8_t>(10 + 7 * gauge), 40}; }
const Colour TOP_ROW{0, 255, 0};
const Colour VARIANT_COLOUR{250, 250, 250};

} // namespace

extern "C" __declspec(dllexport) int32_t
    GaugeHost_messageBox(const char16_t* text, const char16_t*, uint32_t) {
    ++gMessageBoxes;
    gLastMessage.clear();
    // A null text leaves the message empty, and characters beyond ASCII are stored as question
    // marks.
    for (const char16_t* c = text; c != nullptr && *c != 0; ++c) {
        gLastMessage += static_cast<char>(*c < 128 ? *c : '?');
    }
    std::printf("message box: %s\n", gLastMessage.c_str());
    return 1;
}

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : ".";
    const std::wstring root(folder.begin(), folder.end());
    const std::wstring aircraft = root + L"\\aircraft";
    // Parents come before children because CreateDirectoryW makes only the last folder of a path.
    // The results are ignored, so a folder left by an earlier run does no harm.
    CreateDirectoryW(aircraft.c_str(), nullptr);
    CreateDirectoryW((aircraft + L"\\panel").c_str(), nullptr);
    CreateDirectoryW((aircraft + L"\\texture").c_str(), nullptr);
    CreateDirectoryW((aircraft + L"\\texture.night").c_str(), nullptr);
    for (int gauge = 0; gauge < 6; ++gauge) {
        writeTexture(aircraft + L"\\texture\\" + FIRST[gauge], firstColour(gauge), TOP_ROW);
        if (SECOND[gauge] != nullptr) {
            writeTexture(aircraft + L"\\texture\\" + SECOND[gauge], secondColour(gauge), secondColour(gauge));
        }
    }
    // Only c1 has a file in the night folder. Finding this colour on c1 and the plain ones
    // elsewhere shows both the variant and the fallback to the texture folder.
    writeTexture(aircraft + L"\\texture.night\\tovi_c1_l.bmp", VARIANT_COLOUR, VARIANT_COLOUR);
    {
        // The block closes the stream, so the file is complete before the module is loaded.
        std::ofstream cfg((aircraft + L"\\aircraft.cfg").c_str(), std::ios::binary);
        // The title line carries trailing text that gTitle lacks, yet c1 is expected in the night
        // colour, so the entry has to match without that text.
        cfg << "[fltsim.0]\r\ntitle=Tovi Trainer // night paint\r\ntexture=night\r\n";
    }
    const std::wstring modulePath = aircraft + L"\\panel\\Tovi_Illumination.dll";
    check(CopyFileW((root + L"\\Tovi_Illumination.dll").c_str(), modulePath.c_str(), FALSE) != 0,
          "module copied");

    HMODULE module = LoadLibraryW(modulePath.c_str());
    check(module != nullptr, "module loads");
    if (module == nullptr) {
        return 1;
    }
    auto* linkage = reinterpret_cast<host::LinkageRecord<6>*>(GetProcAddress(module, "Linkage"));
    auto* imports = reinterpret_cast<host::ImportTable*>(GetProcAddress(module, "ImportTable"));
    check(linkage != nullptr && imports != nullptr, "Linkage and ImportTable exported");
    std::vector<void*> panels = makePanels();
    // The table is in place before moduleInit, and the vector lives until main returns, past
    // moduleDeinit.
    imports->tablePointer = panels.data();
    setNamed("GlareshieldLightKnob", 16); // level 72 at 28 V
    setNamed("PedestalLightKnob", 8);     // 36
    setNamed("RadioLightKnob", 24);       // 104
    setNamed("PanelLightKnob", 32);       // 128
    setNamed("FSXBusVoltage", 28.0);
    gVarValues[varEnum("CIRCUIT AVIONICS ON")] = 1.0;
    linkage->moduleInit();
    check(gMessageBoxes == 0, "every texture loads (module path from the DLL entry point)");

    HostSurface surfaces[6];
    for (int gauge = 0; gauge < 6; ++gauge) {
        host::GAUGEHDR* h = linkage->gauges[gauge];
        check(std::strcmp(h->gaugeName, NAMES[gauge]) == 0, std::string("gauge ") + NAMES[gauge]);
        h->gaugeCallback(h, host::PANEL_SERVICE_PRE_INSTALL, nullptr);
        h->installRoutine(nullptr);
        // The element gets its device context after the install routine and before POST_INSTALL.
        h->elementList[0]->deviceContext = surfaces[gauge].dc;
        h->gaugeCallback(h, host::PANEL_SERVICE_POST_INSTALL, nullptr);
        h->gaugeCallback(h, host::PANEL_SERVICE_CONNECT_TO_WINDOW, nullptr);
    }
    auto frame = [&] {
        for (int gauge = 0; gauge < 6; ++gauge) {
            linkage->gauges[gauge]->gaugeCallback(linkage->gauges[gauge], host::PANEL_SERVICE_PRE_UPDATE,
                                                  nullptr);
        }
        // A second loop, so that no gauge draws before all six have had their update.
        for (int gauge = 0; gauge < 6; ++gauge) {
            linkage->gauges[gauge]->gaugeCallback(linkage->gauges[gauge], host::PANEL_SERVICE_PRE_DRAW,
                                                  nullptr);
        }
    };
    // The second textures follow different knobs: c2 the pedestal, c7 the radio, vc_gxml and c9
    // the panel. Gauges without a second texture have 0, which makes their secondColour add
    // nothing.
    const int secondLevels[6] = {36, 0, 0, 104, 128, 128};
    auto expected = [&](int gauge, int level) {
        return lit(gauge == 1 ? VARIANT_COLOUR : firstColour(gauge), level, secondColour(gauge),
                   secondLevels[gauge]);
    };
    frame();
    for (int gauge = 0; gauge < 6; ++gauge) {
        check(surfaces[gauge].pixel(500, 500) == expected(gauge, 72), std::string(NAMES[gauge]) + " at 72");
        check((linkage->gauges[gauge]->elementList[0]->imageFlags & 0x80000000u) == 0, "changed bit cleared");
    }
    // The green top row gives 144 + 2 = 146 in green, far from the 114 of the rows below, so a
    // picture drawn upside down fails here.
    check(surfaces[0].pixel(10, 0) == lit(TOP_ROW, 72, secondColour(0), 36), "file's last row is the top");
    std::printf("c2 pixel at 72: %06X\n", surfaces[0].pixel(500, 500));

    setNamed("GlareshieldLightKnob", 32);
    setNamed("FSXBusVoltage", 24.0); // 116; second levels: pedestal 28, radio 88, panel 116
    frame();
    // The brighter setting also reaches the limit: red on vc_gxml is 232 + 36 = 268, which must
    // show as 255 and not wrap.
    const int secondAt24[6] = {28, 0, 0, 88, 116, 116};
    for (int gauge = 0; gauge < 6; ++gauge) {
        const Colour first = gauge == 1 ? VARIANT_COLOUR : firstColour(gauge);
        check(surfaces[gauge].pixel(3, 900) == lit(first, 116, secondColour(gauge), secondAt24[gauge]),
              std::string(NAMES[gauge]) + " at 24 V");
    }
    // Only the circuit changes; the radio knob and the voltage stay. The pixel must fall back to
    // the first texture alone.
    gVarValues[varEnum("CIRCUIT AVIONICS ON")] = 0.0;
    frame();
    check(surfaces[3].pixel(3, 900) == lit(firstColour(3), 116), "c7 radio stack dark without its circuit");

    // The gauges are killed before the module is shut down and unloaded, while the surfaces they
    // draw on still exist.
    for (int gauge = 0; gauge < 6; ++gauge) {
        linkage->gauges[gauge]->gaugeCallback(linkage->gauges[gauge], host::PANEL_SERVICE_PRE_KILL, nullptr);
    }
    linkage->moduleDeinit();
    check(FreeLibrary(module) != 0, "module unloads");
    std::printf("illumination windows check: %d passed, %d failed\n", gPassed, gFailed);
    return gFailed == 0 ? 0 : 1;
}

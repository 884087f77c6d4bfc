#pragma once
// A light gauge's world in one process: the fake host bound as the PANELS table, the three named
// variables the gauges read, an aircraft folder for textures and host surfaces for the elements.
#include "FakeHost.h"
#include "TestFiles.h"
#include "host/HostRecords.h"
#include "host/NamedVariable.h"
#include "host/Panels.h"
#include "illumination/DimmableLightGauge.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace illumination_test {

using Colour = std::array<uint8_t, 3>; // blue, green, red

// The byte a texture byte becomes at a level (the dimming of the textures, written out plainly).
inline int dimmed(int byte, int level) { return ((byte == 255 ? 256 : byte) * level) >> 7; }

// The host pixel of one texture colour at a level, or of two summed.
inline uint32_t litPixel(Colour colour, int level, Colour second = {0, 0, 0}, int secondLevel = 0) {
    uint32_t pixel = 0xFF000000u;
    for (int channel = 0; channel < 3; ++channel) {
        const int sum = std::min(255, dimmed(colour[channel], level) + dimmed(second[channel], secondLevel));
        pixel |= static_cast<uint32_t>(sum) << (8 * channel);
    }
    return pixel;
}

class LightGaugeFixture : public ::testing::Test {
protected:
    LightGaugeFixture() {
        importTable.tablePointer = host.table();
        host::bindImportTable(&importTable);
        knob.registerName("GlareshieldLightKnob");
        secondKnob.registerName("PanelLightKnob");
        volts.registerName("FSXBusVoltage");
        host.setNamed("FSXBusVoltage", 28.0);
    }
    ~LightGaugeFixture() override { host::bindImportTable(nullptr); }

    std::string folder() const { return aircraft.path().string(); }
    void texture(const std::string& relativePath, Colour colour, Colour topRow) {
        writeFile(aircraft / relativePath, textureFile(colour, topRow));
    }
    void texture(const std::string& relativePath, Colour colour) { texture(relativePath, colour, colour); }

    // Post-install with the element's device context in place.
    static void install(illumination::DimmableLightGauge& gauge, HostSurface& surface) {
        gauge.header()->elementList[0]->deviceContext = surface.deviceContext();
        gauge.onService(gauge.header(), host::PANEL_SERVICE_POST_INSTALL, nullptr);
    }
    static void preDraw(illumination::DimmableLightGauge& gauge) {
        gauge.onService(gauge.header(), host::PANEL_SERVICE_PRE_DRAW, nullptr);
    }

    FakeHost host;
    host::ImportTable importTable{host::PANELS_IMPORT_ID, nullptr, 0, nullptr};
    host::NamedVariable knob;
    host::NamedVariable secondKnob;
    host::NamedVariable volts;
    TempFolder aircraft;
    static constexpr host::Guid guid{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
};

} // namespace illumination_test

#pragma once
// The fields of a .bmp file header that the resource tests check.
#include <cstdint>
#include <span>

struct BmpHeader {
    bool signature = false; // starts with "BM"
    uint32_t fileSize = 0;
    uint32_t pixelOffset = 0;
    uint32_t infoSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 0;
    uint16_t bitsPerPixel = 0;
    uint32_t compression = 0;
    uint32_t imageSize = 0;
    int32_t xPixelsPerMetre = 0;
    int32_t yPixelsPerMetre = 0;

    // Reads the file and information headers; a file too short for them gives a header without signature.
    static BmpHeader parse(std::span<const uint8_t> file);
    // The (r, g, b) of a pixel of a bottom-up 24-bit file, y = 0 being the top row.
    static uint32_t pixelRgb(std::span<const uint8_t> file, const BmpHeader& header, int x, int y);
};

// Texture files as anyone may write them: reading any bytes either fails cleanly or delivers exactly the
// requested pixel bytes, and never writes beyond them.
#include "illumination/SimpleBitmapDIB.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Reads the input as a file into pixel memory with a guard area behind it.
void readAs(const uint8_t* data, size_t size, uint32_t pixelBytes) {
    std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (file == nullptr) {
        return;
    }
    constexpr size_t GUARD = 64;
    static std::vector<uint8_t> memory;
    memory.assign(pixelBytes + GUARD, 0xA5);
    illumination::SimpleBitmapDIB bitmap;
    bitmap.setPixels(memory.data());
    bitmap.setPixelByteCount(pixelBytes);
    const bool read = bitmap.readFrom(file);
    std::fclose(file);
    for (size_t n = pixelBytes; n < memory.size(); ++n) {
        if (memory[n] != 0xA5) {
            std::abort();
        }
    }
    if (read && (bitmap.fileHeader().type != 0x4D42 || bitmap.infoHeader().bitCount != 24 ||
                 bitmap.infoHeader().compression != 0 ||
                 bitmap.fileHeader().pixelDataOffset + uint64_t{pixelBytes} > size)) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    readAs(data, size, 3145728); // a texture
    readAs(data, size, 48);      // a small picture, so that accepted files are reached too
    return 0;
}

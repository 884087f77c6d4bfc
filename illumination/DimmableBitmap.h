#pragma once
// One lighting texture in three forms: the file's pixels as 16-bit lanes, the same lanes scaled to a
// brightness level, and a DIB section in a memory device context that the gauge copies from. 16-bit
// lanes let full brightness halve exactly (255 is kept as 256) and two textures add before the clamp.
// The file's bytes are kept too: the gauges dim from them straight into the surface in one pass with
// the same arithmetic (presentAtLevel, presentSumAtLevels), reading half the memory of the lanes.
#include "illumination/SimpleBitmapDIB.h"
#include "platform/gdi/Gdi.h"

#include <cstdint>
#include <memory>
#include <string>

namespace illumination {

class DimmableBitmap {
public:
    static constexpr int32_t DEFAULT_EDGE = 1024;

    DimmableBitmap() noexcept;
    virtual ~DimmableBitmap();

    DimmableBitmap(const DimmableBitmap&) = delete;
    DimmableBitmap& operator=(const DimmableBitmap&) = delete;

    // Reads a 1024 x 1024 24-bit texture into a new surface; shows "Loading bitmap <path> failed. Code
    // 10x" and answers false on failure. Whatever an earlier load made is released first.
    virtual bool load(const std::u16string& path);
    // Scales the loaded pixels to level / 128 (128 reproduces the file).
    virtual void setLevel(int32_t level);
    // Writes the scaled pixels into the surface.
    virtual void present();
    // Writes the sum of this and `other`'s scaled pixels into the surface, each byte clamped to 255.
    virtual void presentSum(const DimmableBitmap& other);
    // The surface setLevel(level) and present() give, in one pass from the file's pixel bytes (kept
    // beside the base lanes at load) that writes no dimmed lanes (they keep what the last setLevel
    // made): for a gauge, which needs only the picture.
    virtual void presentAtLevel(int32_t level);
    // The surface setLevel(level), other.setLevel(otherLevel) and presentSum(other) give, in one pass
    // from both textures' loaded pixels; neither texture's dimmed lanes are written.
    virtual void presentSumAtLevels(int32_t level, const DimmableBitmap& other, int32_t otherLevel);

    // The device context the surface is selected into: the source of the gauge's copy.
    platform::gdi::DeviceContext deviceContext() const noexcept { return deviceContext_; }
    // The surface's pixel memory (byteCount() bytes, rows as the file stores them), or null.
    const uint8_t* surfacePixels() const noexcept;
    int32_t edge() const noexcept { return edge_; }
    uint32_t byteCount() const noexcept { return byteCount_; }

private:
    void release() noexcept;
    bool fail(const std::u16string& path, int code);

    int32_t edge_ = DEFAULT_EDGE;
    uint32_t byteCount_ = DEFAULT_EDGE * DEFAULT_EDGE * 3;
    platform::gdi::DeviceContext deviceContext_ = nullptr;
    platform::gdi::BitmapHandle surface_ = nullptr;
    int16_t* baseLanes_ = nullptr;
    uint8_t* filePixels_ = nullptr; // the file's pixel bytes, in the base lanes' allocation after the lanes
    int16_t* dimmedLanes_ = nullptr;
    std::unique_ptr<SimpleBitmapDIB> fileBitmap_;
};

} // namespace illumination

#include "illumination/DimmableBitmap.h"

#include "illumination/DimLanes.h"
#include "illumination/ErrorMessage.h"

#include <cstring>
#include <new>

namespace illumination {
namespace {

namespace gdi = platform::gdi;

// Whole cache lines: the vector forms need 16 bytes, and the wide ones run best when no load or store
// straddles two lines.
constexpr std::align_val_t LANE_ALIGNMENT{64};

constexpr int CODE_NO_DEVICE_CONTEXT = 101;
constexpr int CODE_NO_BASE_LANES = 102;
constexpr int CODE_NO_DIMMED_LANES = 103;
constexpr int CODE_NO_SURFACE = 104;
constexpr int CODE_UNREADABLE_FILE = 105;

// `count` lanes, followed by `extraBytes` bytes.
int16_t* allocateLanes(uint32_t count, uint32_t extraBytes = 0) noexcept {
    return static_cast<int16_t*>(
        ::operator new[](size_t{count} * sizeof(int16_t) + extraBytes, LANE_ALIGNMENT, std::nothrow));
}

void freeLanes(int16_t*& lanes) noexcept {
    if (lanes != nullptr) {
        ::operator delete[](lanes, LANE_ALIGNMENT);
    }
    lanes = nullptr;
}

BitmapInfoHeader surfaceHeader(int32_t edge) {
    BitmapInfoHeader header{};
    header.size = sizeof(BitmapInfoHeader);
    header.width = edge;
    header.height = edge; // positive: rows bottom-up, as the texture files store them
    header.planes = 1;
    header.bitCount = 24;
    header.compression = 0;
    return header;
}

} // namespace

DimmableBitmap::DimmableBitmap() noexcept = default;

DimmableBitmap::~DimmableBitmap() { release(); }

void DimmableBitmap::release() noexcept {
    // The file bitmap only borrows the surface's pixels; the surface goes last, after the device context
    // it is selected into.
    fileBitmap_.reset();
    if (deviceContext_ != nullptr) {
        gdi::deleteDC(deviceContext_);
        deviceContext_ = nullptr;
    }
    freeLanes(baseLanes_);
    filePixels_ = nullptr;
    freeLanes(dimmedLanes_);
    if (surface_ != nullptr) {
        gdi::deleteBitmap(surface_);
        surface_ = nullptr;
    }
}

bool DimmableBitmap::fail(const std::u16string& path, int code) {
    showErrorMessage(u"Loading bitmap " + path + u" failed. Code " +
                     decimalText(static_cast<uint32_t>(code)));
    return false;
}

bool DimmableBitmap::load(const std::u16string& path) {
    release();

    fileBitmap_ = std::make_unique<SimpleBitmapDIB>();
    fileBitmap_->setPixelByteCount(byteCount_);
    fileBitmap_->setInfoHeader(surfaceHeader(edge_));

    deviceContext_ = gdi::createMemoryDC();
    if (deviceContext_ == nullptr) {
        return fail(path, CODE_NO_DEVICE_CONTEXT);
    }
    // The loaded pixels in both forms, in one allocation so that they fail together: the base lanes
    // that setLevel scales, and the file's bytes after them, which the gauges' one-pass presents read
    // (half the memory traffic of the lanes).
    baseLanes_ = allocateLanes(byteCount_, byteCount_);
    if (baseLanes_ == nullptr) {
        return fail(path, CODE_NO_BASE_LANES);
    }
    filePixels_ = reinterpret_cast<uint8_t*>(baseLanes_ + byteCount_);
    dimmedLanes_ = allocateLanes(byteCount_);
    if (dimmedLanes_ == nullptr) {
        return fail(path, CODE_NO_DIMMED_LANES);
    }
    void* pixels = nullptr;
    surface_ = gdi::createDIBSection(deviceContext_, fileBitmap_->infoHeader(), &pixels);
    fileBitmap_->setPixels(static_cast<uint8_t*>(pixels));
    if (surface_ == nullptr) {
        return fail(path, CODE_NO_SURFACE);
    }
    gdi::selectBitmap(deviceContext_, surface_);
    // Reading the file writes every page of the surface, and widening and keeping the file's bytes every
    // page of the base block: the frames read the file's bytes and write the surface (presentAtLevel,
    // presentSumAtLevels), so their first-touch page faults are all taken here, at load. The dimmed
    // lanes are written only by setLevel, which the gauges do not call.
    if (!fileBitmap_->load(path)) {
        return fail(path, CODE_UNREADABLE_FILE);
    }
    lanes::widen(fileBitmap_->pixels(), baseLanes_, byteCount_);
    std::memcpy(filePixels_, fileBitmap_->pixels(), byteCount_);
    return true;
}

void DimmableBitmap::setLevel(int32_t level) {
    if (baseLanes_ == nullptr || dimmedLanes_ == nullptr) {
        return;
    }
    // Rows follow one another with no padding (3 x edge bytes is a multiple of 4), so the whole image is
    // one run of lanes here and in the present operations.
    lanes::scale(baseLanes_, dimmedLanes_, byteCount_, level);
}

void DimmableBitmap::present() {
    uint8_t* pixels = fileBitmap_ ? fileBitmap_->pixels() : nullptr;
    if (pixels == nullptr || dimmedLanes_ == nullptr) {
        return;
    }
    lanes::narrow(dimmedLanes_, pixels, byteCount_);
}

void DimmableBitmap::presentSum(const DimmableBitmap& other) {
    uint8_t* pixels = fileBitmap_ ? fileBitmap_->pixels() : nullptr;
    if (pixels == nullptr || dimmedLanes_ == nullptr || other.dimmedLanes_ == nullptr ||
        other.byteCount_ != byteCount_) {
        return;
    }
    lanes::narrowSum(dimmedLanes_, other.dimmedLanes_, pixels, byteCount_);
}

void DimmableBitmap::presentAtLevel(int32_t level) {
    uint8_t* pixels = fileBitmap_ ? fileBitmap_->pixels() : nullptr;
    if (pixels == nullptr || filePixels_ == nullptr) {
        return;
    }
    lanes::dimPixels(filePixels_, pixels, byteCount_, level);
}

void DimmableBitmap::presentSumAtLevels(int32_t level, const DimmableBitmap& other, int32_t otherLevel) {
    uint8_t* pixels = fileBitmap_ ? fileBitmap_->pixels() : nullptr;
    if (pixels == nullptr || filePixels_ == nullptr || other.filePixels_ == nullptr ||
        other.byteCount_ != byteCount_) {
        return;
    }
    lanes::dimPixelsSum(filePixels_, level, other.filePixels_, otherLevel, pixels, byteCount_);
}

const uint8_t* DimmableBitmap::surfacePixels() const noexcept {
    return fileBitmap_ ? fileBitmap_->pixels() : nullptr;
}

} // namespace illumination

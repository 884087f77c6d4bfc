// The report's small pictures on Windows, through GDI+'s own PNG decoder and encoder.
#include "tools/gaugehost/report/Thumbnail.h"

#include "platform/graphics/GdiplusFlat.h"
#include "tools/gaugehost/system/GdiplusSession.h"

#include <windows.h>

#include <shlwapi.h>

#include <algorithm>
#include <cmath>

namespace gaugehost::world {
namespace {

namespace gp = gfx::gdiplus;

constexpr int32_t highQualityBicubic = 7;

// Each handle given back when its owner goes, whatever step failed.
struct Owned {
    IStream* input = nullptr;
    IStream* output = nullptr;
    gp::GpImage* source = nullptr;
    gp::GpImage* small = nullptr;
    gp::GpGraphics* graphics = nullptr;
    // The order matters: the graphics object goes before the bitmap it draws on, and the source
    // image before the input stream, which GDI+ may still read for as long as the image lives.
    // Members a failed step never reached are still null and are skipped.
    ~Owned() {
        if (graphics != nullptr) {
            gp::GdipDeleteGraphics(graphics);
        }
        if (small != nullptr) {
            gp::GdipDisposeImage(small);
        }
        if (source != nullptr) {
            gp::GdipDisposeImage(source);
        }
        if (output != nullptr) {
            output->Release();
        }
        if (input != nullptr) {
            input->Release();
        }
    }
};

// Copies the whole stream into a vector; a failed call or a short read gives nothing rather than a
// partial picture.
std::optional<std::vector<uint8_t>> streamBytes(IStream* stream) {
    STATSTG info{};
    // STATFLAG_NONAME spares a name string that would have to be freed here. The size limit keeps
    // the later cast to ULONG lossless.
    if (stream->Stat(&info, STATFLAG_NONAME) != S_OK || info.cbSize.QuadPart > 0x7FFFFFFF) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(info.cbSize.QuadPart));
    LARGE_INTEGER start{};
    ULONG read = 0;
    // Writing left the position at the end of the data, so it is rewound before reading.
    if (stream->Seek(start, STREAM_SEEK_SET, nullptr) != S_OK ||
        stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read) != S_OK || read != bytes.size()) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace

std::optional<std::vector<uint8_t>> Thumbnail::png(const std::vector<uint8_t>& picture, int maxWidth,
                                                   int maxHeight) {
    // The size limit keeps the cast to UINT below lossless, and GDI+ has to be started before any
    // of its calls.
    if (picture.empty() || picture.size() > 0x7FFFFFFF || !os::GdiplusSession::start()) {
        return std::nullopt;
    }
    Owned o;
    o.input = SHCreateMemStream(picture.data(), static_cast<UINT>(picture.size()));
    if (o.input == nullptr || gp::GdipCreateBitmapFromStream(o.input, &o.source) != 0) {
        return std::nullopt;
    }
    UINT width = 0;
    UINT height = 0;
    if (gp::GdipGetImageWidth(o.source, &width) != 0 || gp::GdipGetImageHeight(o.source, &height) != 0) {
        return std::nullopt;
    }
    // The factor 1.0 keeps small pictures at their size. For 1600 x 1200 into 320 x 200 the ratios
    // are 0.2 and 0.1667, so the height decides and the result is 267 x 200.
    const double scale = std::min({1.0, static_cast<double>(maxWidth) / std::max(width, 1u),
                                   static_cast<double>(maxHeight) / std::max(height, 1u)});
    const int w = std::max(1, static_cast<int>(std::lround(width * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(height * scale)));
    // With stride 0 and no pixel pointer GDI+ allocates the bitmap's memory itself. The source is
    // drawn into the full w x h rectangle, so the rounded size is filled to its edges.
    if (gp::GdipCreateBitmapFromScan0(w, h, 0, gp::PIXEL_FORMAT_32BPP_PARGB, nullptr, &o.small) != 0 ||
        gp::GdipGetImageGraphicsContext(o.small, &o.graphics) != 0 ||
        gp::GdipSetInterpolationMode(o.graphics, highQualityBicubic) != 0 ||
        gp::GdipDrawImageRect(o.graphics, o.source, 0.0F, 0.0F, static_cast<float>(w),
                              static_cast<float>(h)) != 0) {
        return std::nullopt;
    }
    // TRUE makes the stream free its memory block on its last release, which Owned does.
    if (CreateStreamOnHGlobal(nullptr, TRUE, &o.output) != S_OK ||
        gp::GdipSaveImageToStream(o.small, o.output, &os::GdiplusSession::pngEncoder(), nullptr) != 0) {
        return std::nullopt;
    }
    // The bytes are copied out before `o` is destroyed and the stream with it.
    return streamBytes(o.output);
}

} // namespace gaugehost::world

/*
 * Reads, writes and copies uncompressed 24-bit bitmaps, held as two file headers and a pixel
 * buffer that may be owned or borrowed. Loading fills the buffer already in place, and
 * pixelByteCount_ rather than the file decides how much is read, so the buffer must be set up
 * beforehand. Of the methods here, only copyFrom allocates one.
 */
#include "illumination/SimpleBitmap.h"

#include "platform/Platform.h"

#include <cstring>
#include <new>

namespace illumination {
namespace {

// The largest offset both builds can seek to in one step; a texture's pixel data is far below it.
constexpr uint32_t MAX_SEEKABLE_OFFSET = 0x7FFFFFFF;

bool seekTo(std::FILE* file, uint32_t offset) {
    // The range is checked before the cast because long has 32 bits on Windows, where 0x80000000
    // would turn negative.
    return offset <= MAX_SEEKABLE_OFFSET && std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0;
}

template <typename Record> bool readRecord(std::FILE* file, Record& record) {
    return std::fread(&record, 1, sizeof record, file) == sizeof record;
}

template <typename Record> bool writeRecord(std::FILE* file, const Record& record) {
    return std::fwrite(&record, 1, sizeof record, file) == sizeof record;
}

} // namespace

SimpleBitmap::~SimpleBitmap() {
    freeOwnedPixels();
    pixels_ = nullptr;
}

void SimpleBitmap::freeOwnedPixels() noexcept {
    // A borrowed buffer is only forgotten, since its owner frees it.
    if (ownsPixels_) {
        delete[] pixels_;
    }
    pixels_ = nullptr;
    ownsPixels_ = false;
}

bool SimpleBitmap::copyFrom(const SimpleBitmap& other) {
    if (&other == this) {
        return true;
    }
    freeOwnedPixels();
    // Zeroed before allocating, so that a failure leaves a null buffer with a count of 0, which
    // load and save accept as headers only.
    pixelByteCount_ = 0;
    // An empty source still gets one byte, so pixels_ is not null after a successful copy.
    auto* copy = new (std::nothrow) uint8_t[other.pixelByteCount_ == 0 ? 1 : other.pixelByteCount_];
    if (copy == nullptr) {
        return false;
    }
    if (other.pixels_ != nullptr && other.pixelByteCount_ != 0) {
        std::memcpy(copy, other.pixels_, other.pixelByteCount_);
    }
    pixels_ = copy;
    ownsPixels_ = true;
    pixelByteCount_ = other.pixelByteCount_;
    fileHeader_ = other.fileHeader_;
    infoHeader_ = other.infoHeader_;
    return true;
}

bool SimpleBitmap::load(const std::u16string& path) {
    std::FILE* file = platform::openFile(path, "rb");
    if (file == nullptr) {
        return false;
    }
    const bool read = readFrom(file);
    std::fclose(file);
    return read;
}

bool SimpleBitmap::readFrom(std::FILE* file) {
    // The headers are read straight into the members, so a load that fails later has already
    // replaced them.
    if (!readRecord(file, fileHeader_) || !readRecord(file, infoHeader_)) {
        return false;
    }
    if (fileHeader_.type != BITMAP_FILE_TYPE || infoHeader_.compression != 0 || infoHeader_.bitCount != 24) {
        return false;
    }
    if (pixels_ == nullptr && pixelByteCount_ != 0) {
        return false;
    }
    if (!seekTo(file, fileHeader_.pixelDataOffset)) {
        return false;
    }
    // A short read counts as failure, though the buffer may then be partly overwritten.
    return pixelByteCount_ == 0 || std::fread(pixels_, 1, pixelByteCount_, file) == pixelByteCount_;
}

bool SimpleBitmap::save(const std::u16string& path) {
    if (pixels_ == nullptr && pixelByteCount_ != 0) {
        return false;
    }
    // Open an existing file without cutting it; create a missing one. A file that exists but cannot be
    // opened for update is not replaced.
    std::FILE* file = platform::openFile(path, "r+b");
    if (file == nullptr && !platform::pathAttributesReadable(path)) {
        file = platform::openFile(path, "wb");
    }
    if (file == nullptr) {
        return false;
    }
    const bool written = writeTo(file);
    // Closed even after a failed write; the result matters because buffered bytes may only reach
    // the file now.
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

bool SimpleBitmap::writeTo(std::FILE* file) const {
    // Pixels go to the offset named in the header, so in an existing file any bytes between the
    // headers and the pixels stay as they were.
    return writeRecord(file, fileHeader_) && writeRecord(file, infoHeader_) &&
           seekTo(file, fileHeader_.pixelDataOffset) &&
           (pixelByteCount_ == 0 || std::fwrite(pixels_, 1, pixelByteCount_, file) == pixelByteCount_);
}

} // namespace illumination

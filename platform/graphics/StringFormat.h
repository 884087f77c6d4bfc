#pragma once
// How drawString lays out text: horizontal alignment of each line, vertical alignment of the block,
// trimming. Defaults are GDI+'s: near, near, character trimming, no flags, 1/6 em of padding at each
// end of a line.
#include "platform/graphics/GraphicsTypes.h"
#include "platform/graphics/ObjectIdentity.h"

#include <cstdint>

namespace gfx {

class StringFormat {
public:
    explicit StringFormat(int32_t formatFlags = 0, uint16_t language = 0);
    ~StringFormat();
    StringFormat(const StringFormat&) = delete;
    StringFormat& operator=(const StringFormat&) = delete;

    Status setAlignment(StringAlignment alignment);
    StringAlignment alignment() const noexcept { return alignment_; }
    Status setLineAlignment(StringAlignment alignment);
    StringAlignment lineAlignment() const noexcept { return lineAlignment_; }
    Status setTrimming(StringTrimming trimming);
    StringTrimming trimming() const noexcept { return trimming_; }
    int32_t formatFlags() const noexcept { return formatFlags_; }

    // Never shared with another format; it stands for the flags and language, fixed at creation (the
    // alignments and the trimming are read as values).
    uint64_t identity() const noexcept { return identity_; }

    bool isAvailable() const noexcept { return native_ != nullptr; }
    Status lastStatus() const noexcept { return lastStatus_; }
    native::StringFormat* native() const noexcept { return native_; }

private:
    Status record(Status status) noexcept;

    native::StringFormat* native_ = nullptr;
    int32_t formatFlags_;
    StringAlignment alignment_ = StringAlignment::Near;
    StringAlignment lineAlignment_ = StringAlignment::Near;
    StringTrimming trimming_ = StringTrimming::Character;
    Status lastStatus_ = Status::Ok;
    uint64_t identity_ = newObjectIdentity();
};

} // namespace gfx

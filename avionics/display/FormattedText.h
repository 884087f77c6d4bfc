#pragma once
// A device's display text that is formatted again only when what it shows has changed. Formatting a
// number (snprintf and its kind) costs many times what reading it from the host does, and from one
// frame to the next nearly every number a display shows stays the same; so each text keeps the key of
// its last formatting and skips a formatting from an equal key.
//
// The skipped formatting must be one that would have rewritten the same characters: a format writes a
// prefix of the buffer from its key alone (what lies past the prefix may stay), so formatting twice
// from one key leaves what formatting once did. Every other write goes through edit(), assign() or
// clear(), which forget the key, so the next show formats whatever its key.
//
// Each write that may change the text also gives it a new stamp, one no text has had before, so that a
// field copying the text (TextGauge::show) copies it again only when the stamp differs from the one it
// copied: from one frame to the next the copy is skipped as the formatting is.
#include "avionics/display/FormatKey.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace avionics {

// A stamp never given before in this module, never 0.
inline uint64_t nextTextStamp() noexcept {
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

template <std::size_t N> class FormattedText {
    static_assert(N > 0);

public:
    using Buffer = char16_t[N];

    // Calls format(buffer) unless the buffer holds what a format from an equal key wrote and nothing
    // has written it since. Returns whether it formatted.
    template <typename Format> bool show(const FormatKey& key, Format&& format) {
        if (known_ && key == key_) {
            return false;
        }
        std::forward<Format>(format)(buffer_);
        key_ = key;
        known_ = true;
        stamp_ = nextTextStamp();
        return true;
    }

    // The buffer, for a write other than a format, made before the text is next read; the next show
    // formats.
    Buffer& edit() noexcept {
        known_ = false;
        stamp_ = nextTextStamp();
        return buffer_;
    }
    // Makes the text `text` (cut to N - 1 units); the next show formats. The text keeps its stamp when
    // it already read so, as a mode text written again at every frame does.
    void assign(std::u16string_view text) noexcept {
        known_ = false;
        const std::size_t count = text.size() < N ? text.size() : N - 1;
        if (view() == text.substr(0, count)) {
            return;
        }
        for (std::size_t i = 0; i < count; ++i) {
            buffer_[i] = text[i];
        }
        buffer_[count] = u'\0';
        stamp_ = nextTextStamp();
    }
    // Empties the text; the next show formats.
    void clear() noexcept { assign(std::u16string_view()); }

    // The text up to its terminating zero (or the buffer's end when it has none).
    std::u16string_view view() const noexcept {
        std::size_t length = 0;
        while (length < N && buffer_[length] != u'\0') {
            ++length;
        }
        return std::u16string_view(buffer_, length);
    }
    const Buffer& buffer() const noexcept { return buffer_; }
    // Changes whenever the text may have changed.
    uint64_t stamp() const noexcept { return stamp_; }

private:
    Buffer buffer_ = {};
    FormatKey key_;
    bool known_ = false;
    uint64_t stamp_ = nextTextStamp();
};

} // namespace avionics

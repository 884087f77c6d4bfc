#pragma once
// A device's display text that is formatted again only when what it shows has changed. Formatting a
// number (snprintf and its kind) costs many times what reading it from the host does, and from one
// frame to the next nearly every number a display shows stays the same; so each text keeps the key of
// its last formatting and skips a formatting from an equal key.
//
// The skipped formatting must be one that would have rewritten the same characters: a format writes a
// prefix of the buffer from its key alone (what lies past the prefix may stay), so formatting twice
// from one key leaves what formatting once did. Every other write goes through edit() or clear(), which
// forget the key, so the next show formats whatever its key.
#include "avionics/display/FormatKey.h"

#include <cstddef>
#include <string_view>
#include <utility>

namespace avionics {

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
        return true;
    }

    // The buffer, for a write other than a format; the next show formats.
    Buffer& edit() noexcept {
        known_ = false;
        return buffer_;
    }
    // Empties the text; the next show formats.
    void clear() noexcept { edit()[0] = u'\0'; }

    // The text up to its terminating zero (or the buffer's end when it has none).
    std::u16string_view view() const noexcept {
        std::size_t length = 0;
        while (length < N && buffer_[length] != u'\0') {
            ++length;
        }
        return std::u16string_view(buffer_, length);
    }
    const Buffer& buffer() const noexcept { return buffer_; }

private:
    Buffer buffer_ = {};
    FormatKey key_;
    bool known_ = false;
};

} // namespace avionics

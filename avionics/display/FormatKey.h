#pragma once
// What one display text was formatted from: a few numbers compared bit for bit. A double is kept as
// its bit pattern, so that -0.0 (which prints "-0.0") differs from 0.0 although the two compare equal,
// and a NaN equals itself, so a NaN that stays is formatted once rather than at every frame. Integers
// and enumerations are kept as their values. A caller whose text can come from several formats puts
// the format's own tag first, so that two formats of the same number never share a key.
#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace avionics {

class FormatKey {
public:
    static constexpr std::size_t CAPACITY = 6;

    constexpr FormatKey() noexcept = default;
    template <typename... Inputs> constexpr explicit FormatKey(Inputs... inputs) noexcept {
        static_assert(sizeof...(Inputs) <= CAPACITY, "a format key holds at most six inputs");
        (append(inputs), ...);
    }

    constexpr bool operator==(const FormatKey&) const noexcept = default;

private:
    template <typename Input> constexpr void append(Input input) noexcept {
        if constexpr (std::is_same_v<Input, double>) {
            words_[count_] = std::bit_cast<uint64_t>(input);
        } else if constexpr (std::is_same_v<Input, float>) {
            words_[count_] = std::bit_cast<uint32_t>(input);
        } else if constexpr (std::is_enum_v<Input>) {
            words_[count_] = static_cast<uint64_t>(static_cast<std::underlying_type_t<Input>>(input));
        } else {
            static_assert(std::integral<Input>, "a format key holds numbers, enumerations and flags");
            if constexpr (std::is_signed_v<Input>) {
                // Through the unsigned type of the same width: each value keeps its own bits.
                words_[count_] = static_cast<uint64_t>(static_cast<std::make_unsigned_t<Input>>(input));
            } else {
                words_[count_] = static_cast<uint64_t>(input);
            }
        }
        ++count_;
    }

    std::array<uint64_t, CAPACITY> words_{};
    std::size_t count_ = 0;
};

} // namespace avionics

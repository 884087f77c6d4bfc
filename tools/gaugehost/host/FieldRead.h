#pragma once
// A simulation variable read in place from a field of the state: a double as it stands, a whole
// number times a scale, or a flag as 1.0 or 0.0; instance i lies `stride` bytes after instance 0.
// Most of the modules' every-frame reads are of such fields; read this way they need no call
// through a function in a cold corner of the program.
#include <cstddef>
#include <cstdint>

namespace gaugehost {

class FieldRead {
public:
    FieldRead() = default; // not in place: the variable is read through a function
    static FieldRead of(const double* first, size_t stride) noexcept {
        return FieldRead(Kind::Double, first, stride, 1.0);
    }
    static FieldRead of(const int32_t* first, size_t stride, double scale) noexcept {
        return FieldRead(Kind::Whole, first, stride, scale);
    }
    static FieldRead of(const bool* first, size_t stride) noexcept {
        return FieldRead(Kind::Flag, first, stride, 1.0);
    }

    bool inPlace() const noexcept { return kind_ != Kind::None; }
    // Only when in place.
    double operator()(int instance) const noexcept {
        const unsigned char* at = field_ + static_cast<size_t>(instance) * stride_;
        switch (kind_) {
        case Kind::Whole:
            return *reinterpret_cast<const int32_t*>(at) * scale_;
        case Kind::Flag:
            return *reinterpret_cast<const bool*>(at) ? 1.0 : 0.0;
        case Kind::Double:
        case Kind::None:
            break;
        }
        return *reinterpret_cast<const double*>(at);
    }

private:
    enum class Kind : uint8_t { None, Double, Whole, Flag };
    FieldRead(Kind kind, const void* first, size_t stride, double scale) noexcept
        : field_(static_cast<const unsigned char*>(first)), stride_(static_cast<uint32_t>(stride)),
          kind_(kind), scale_(scale) {}

    const unsigned char* field_ = nullptr;
    uint32_t stride_ = 0;
    Kind kind_ = Kind::None;
    double scale_ = 1.0;
};

} // namespace gaugehost

// The lane arithmetic: the worked dimming values, and the vector forms giving the portable forms' bytes.
#include "illumination/DimLanes.h"

#include <gtest/gtest.h>

#include <vector>

namespace illumination_test {
namespace {

namespace lanes = illumination::lanes;

// 16-byte aligned lanes, as the dimmable bitmap allocates them.
struct AlignedLanes {
    explicit AlignedLanes(size_t count) : storage(count + 8), count(count) {}
    int16_t* data() {
        auto address = reinterpret_cast<uintptr_t>(storage.data());
        return reinterpret_cast<int16_t*>((address + 15) / 16 * 16);
    }
    std::vector<int16_t> storage;
    size_t count;
};

int dimmedByte(uint8_t byte, int32_t level) {
    AlignedLanes base(8), dimmed(8);
    std::vector<uint8_t> in(8, byte), out(8);
    lanes::widen(in.data(), base.data(), 8);
    lanes::scale(base.data(), dimmed.data(), 8, level);
    lanes::narrow(dimmed.data(), out.data(), 8);
    return out[0];
}

TEST(DimLanes, WorkedValues) {
    struct Case {
        uint8_t byte;
        int32_t level;
        int expected;
    };
    const Case cases[] = {
        {255, 128, 255}, {255, 64, 128}, {200, 64, 100}, {1, 64, 0},      {255, 4, 8},
        {128, 127, 127}, {200, 0, 0},    {0, 128, 0},    {254, 128, 254}, {255, 127, 254},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dimmedByte(c.byte, c.level), c.expected) << int(c.byte) << " at " << c.level;
    }
}

TEST(DimLanes, SumsClampAt255) {
    const struct {
        uint8_t a, b;
        int32_t level;
        int expected;
    } cases[] = {{200, 100, 100, 234}, {255, 255, 64, 255}, {255, 255, 128, 255}, {10, 20, 128, 30}};
    for (const auto& c : cases) {
        AlignedLanes baseA(8), baseB(8), dimA(8), dimB(8);
        std::vector<uint8_t> inA(8, c.a), inB(8, c.b), out(8);
        lanes::widen(inA.data(), baseA.data(), 8);
        lanes::widen(inB.data(), baseB.data(), 8);
        lanes::scale(baseA.data(), dimA.data(), 8, c.level);
        lanes::scale(baseB.data(), dimB.data(), 8, c.level);
        lanes::narrowSum(dimA.data(), dimB.data(), out.data(), 8);
        EXPECT_EQ(out[7], c.expected) << int(c.a) << "+" << int(c.b);
    }
}

// Every base lane value the bitmap can hold, and lane values beyond, against many levels (the gauges
// pass 0..128, the operation takes any): the vector and portable forms agree byte for byte, also for
// counts that are not a multiple of the vector loop's stride.
TEST(DimLanes, VectorAndPortableFormsAgree) {
    const size_t count = 600;
    AlignedLanes base(count), vectorOut(count), portableOut(count), other(count);
    for (size_t n = 0; n < count; ++n) {
        base.data()[n] = static_cast<int16_t>(n < 257 ? n : (n * 977) % 65536 - 32768);
        other.data()[n] = static_cast<int16_t>((n * 131) % 700 - 100);
    }
    const int32_t levels[] = {0, 1, 4, 63, 64, 100, 127, 128, 129, 255, 256, -1, -128, 40000, 0x10080};
    for (size_t used : {count, size_t{8}, size_t{24}, size_t{600 - 8}}) {
        for (int32_t level : levels) {
            lanes::scale(base.data(), vectorOut.data(), used, level);
            lanes::scalePortable(base.data(), portableOut.data(), used, level);
            ASSERT_TRUE(std::equal(vectorOut.data(), vectorOut.data() + used, portableOut.data())) << level;

            std::vector<uint8_t> vectorBytes(used), portableBytes(used);
            lanes::narrow(vectorOut.data(), vectorBytes.data(), used);
            lanes::narrowPortable(vectorOut.data(), portableBytes.data(), used);
            ASSERT_EQ(vectorBytes, portableBytes) << level;
            lanes::narrowSum(vectorOut.data(), other.data(), vectorBytes.data(), used);
            lanes::narrowSumPortable(vectorOut.data(), other.data(), portableBytes.data(), used);
            ASSERT_EQ(vectorBytes, portableBytes) << level;
        }
    }
}

TEST(DimLanes, ScaleIsFloorOfTheFractionForTheGaugeRange) {
    AlignedLanes base(264), dimmed(264);
    for (int n = 0; n < 264; ++n) {
        base.data()[n] = static_cast<int16_t>(n <= 256 ? n : 256);
    }
    for (int32_t level = 0; level <= 128; ++level) {
        lanes::scale(base.data(), dimmed.data(), 264, level);
        for (int n = 0; n <= 256; ++n) {
            ASSERT_EQ(dimmed.data()[n], n * level / 128) << n << " at " << level;
        }
    }
}

TEST(DimLanes, VectorFormsAreBuiltOnX86_64) {
#if defined(__x86_64__) || defined(_M_X64)
    EXPECT_TRUE(lanes::vectorFormsAvailable());
#else
    GTEST_SKIP() << "portable forms only";
#endif
}

} // namespace
} // namespace illumination_test

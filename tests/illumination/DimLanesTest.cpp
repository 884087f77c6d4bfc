// The lane arithmetic: the worked dimming values, and the vector forms giving the portable forms' bytes.
#include "illumination/DimLanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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

// The surface byte of a file byte at a level, in plain integer arithmetic: 255 counts as 256, the product
// keeps its low 16 bits as a signed value, is halved seven times rounding down and limited to 0..255;
// level 128 gives back the file.
int referenceDimmedByte(int byte, int32_t level) {
    if (level == 128) {
        return byte;
    }
    const int lane = byte == 255 ? 256 : byte;
    const int low16 = static_cast<int>(static_cast<uint32_t>(lane) * static_cast<uint32_t>(level) & 0xFFFFu);
    const int product = low16 >= 32768 ? low16 - 65536 : low16;
    return product < 0 ? 0 : std::min(product / 128, 255);
}

// The surface byte of two file bytes dimmed to their levels and added: the lanes' sum wraps in 16 bits
// before the limit to 0..255.
int referenceSummedByte(int byteA, int32_t levelA, int byteB, int32_t levelB) {
    const auto dimmedLane = [](int byte, int32_t level) {
        const int lane = byte == 255 ? 256 : byte;
        if (level == 128) {
            return lane;
        }
        const int low16 =
            static_cast<int>(static_cast<uint32_t>(lane) * static_cast<uint32_t>(level) & 0xFFFFu);
        return (low16 >= 32768 ? low16 - 65536 : low16) >> 7;
    };
    const int low16 = (dimmedLane(byteA, levelA) + dimmedLane(byteB, levelB)) & 0xFFFF;
    const int sum = low16 >= 32768 ? low16 - 65536 : low16;
    return std::clamp(sum, 0, 255);
}

// Every set of forms this processor runs, every level a byte-wide knob can give and every byte value,
// through widen, scale and narrow, and through the one-pass dimPixels. The bytes rotate with the level
// and the count is not a multiple of any loop's stride, so each value also passes through the narrower
// loops that finish a run.
TEST(DimLanes, EveryFormSetMatchesTheFormulaForEveryLevelAndByte) {
    const size_t count = 3 * 256 + 44;
    AlignedLanes base(count), dimmed(count);
    std::vector<uint8_t> in(count), out(count), fused(count);
    ASSERT_FALSE(lanes::runnableLaneForms().empty());
    for (const lanes::LaneForms& form : lanes::runnableLaneForms()) {
        for (int32_t level = 0; level < 256; ++level) {
            for (size_t n = 0; n < count; ++n) {
                in[n] = static_cast<uint8_t>(n + static_cast<size_t>(level));
            }
            lanes::widen(in.data(), base.data(), count);
            form.scale(base.data(), dimmed.data(), count, level);
            form.narrow(dimmed.data(), out.data(), count);
            form.dimPixels(in.data(), fused.data(), count, level);
            for (size_t n = 0; n < count; ++n) {
                ASSERT_EQ(out[n], referenceDimmedByte(in[n], level))
                    << form.name << ": byte " << int(in[n]) << " at level " << level << ", lane " << n;
                ASSERT_EQ(fused[n], out[n]) << form.name << " dimPixels: byte " << int(in[n]) << " at level "
                                            << level << ", lane " << n;
            }
        }
    }
}

// The one-pass sum, every form, every level of the first texture against a second level that walks
// through 0..255 at another pace (and the full level 128 on either side), every byte value on both.
TEST(DimLanes, EveryFormSetSumsTwoLevelsInOnePassAsTheFormulaSays) {
    const size_t count = 3 * 256 + 44;
    std::vector<uint8_t> inA(count), inB(count), out(count);
    for (const lanes::LaneForms& form : lanes::runnableLaneForms()) {
        for (int32_t levelA = 0; levelA < 256; ++levelA) {
            for (const int32_t levelB : {(levelA * 37 + 11) % 256, 128, 255 - levelA}) {
                for (size_t n = 0; n < count; ++n) {
                    inA[n] = static_cast<uint8_t>(n + static_cast<size_t>(levelA));
                    inB[n] = static_cast<uint8_t>(n * 7 + static_cast<size_t>(levelB));
                }
                form.dimPixelsSum(inA.data(), levelA, inB.data(), levelB, out.data(), count);
                for (size_t n = 0; n < count; ++n) {
                    ASSERT_EQ(out[n], referenceSummedByte(inA[n], levelA, inB[n], levelB))
                        << form.name << ": bytes " << int(inA[n]) << " at " << levelA << " and "
                        << int(inB[n]) << " at " << levelB << ", lane " << n;
                }
            }
        }
    }
}

// Every base lane value the bitmap can hold, and lane values beyond, against many levels (the gauges
// pass 0..128, the operation takes any) and sums beyond 0..255: every set of forms agrees with the
// portable forms byte for byte, also for counts that are not a multiple of a vector loop's stride.
TEST(DimLanes, VectorAndPortableFormsAgree) {
    const size_t count = 600;
    AlignedLanes base(count), vectorOut(count), portableOut(count), other(count);
    for (size_t n = 0; n < count; ++n) {
        base.data()[n] = static_cast<int16_t>(n < 257 ? n : (n * 977) % 65536 - 32768);
        other.data()[n] = static_cast<int16_t>((n * 131) % 700 - 100);
    }
    const int32_t levels[] = {0, 1, 4, 63, 64, 100, 127, 128, 129, 255, 256, -1, -128, 40000, 0x10080};
    for (size_t used : {count, size_t{8}, size_t{24}, size_t{64}, size_t{72}, size_t{600 - 8}}) {
        for (int32_t level : levels) {
            lanes::scalePortable(base.data(), portableOut.data(), used, level);
            std::vector<uint8_t> portableBytes(used + 1), portableSum(used + 1);
            lanes::narrowPortable(portableOut.data(), portableBytes.data(), used);
            lanes::narrowSumPortable(portableOut.data(), other.data(), portableSum.data(), used);
            for (const lanes::LaneForms& form : lanes::runnableLaneForms()) {
                SCOPED_TRACE(::testing::Message() << form.name << " at " << level << " over " << used);
                std::memset(vectorOut.data(), 0x5A, (count + 1) * sizeof(int16_t));
                form.scale(base.data(), vectorOut.data(), used, level);
                ASSERT_TRUE(std::equal(vectorOut.data(), vectorOut.data() + used, portableOut.data()));
                ASSERT_EQ(vectorOut.data()[used], int16_t{0x5A5A}) << "scale wrote past the run";

                // The last byte stays as it was: nothing is written past the run.
                std::vector<uint8_t> bytes(used + 1, 0xA5);
                form.narrow(portableOut.data(), bytes.data(), used);
                portableBytes[used] = 0xA5;
                ASSERT_EQ(bytes, portableBytes);
                std::fill(bytes.begin(), bytes.end(), uint8_t{0xA5});
                form.narrowSum(portableOut.data(), other.data(), bytes.data(), used);
                portableSum[used] = 0xA5;
                ASSERT_EQ(bytes, portableSum);
            }
        }
    }
}

// The one-pass forms against widen, scale and narrow (or narrowSum) done apart by the portable forms:
// every byte value, levels beyond the gauges' 0..128 whose products wrap in 16 bits, counts that are no
// multiple of a vector loop's stride, and nothing written past the run.
TEST(DimLanes, OnePassFormsAgreeWithTheSeparatePassesAtAnyLevel) {
    const size_t count = 600;
    std::vector<uint8_t> pixels(count), otherPixels(count);
    for (size_t n = 0; n < count; ++n) {
        pixels[n] = static_cast<uint8_t>(n);
        otherPixels[n] = static_cast<uint8_t>(n * 131 + 7);
    }
    AlignedLanes base(count), other(count), dimmed(count), otherDimmed(count);
    lanes::widen(pixels.data(), base.data(), count);
    lanes::widen(otherPixels.data(), other.data(), count);
    const int32_t levels[] = {0, 1, 4, 63, 64, 100, 127, 128, 129, 255, 256, -1, -128, 40000, 0x10080};
    for (size_t used : {count, size_t{8}, size_t{16}, size_t{24}, size_t{64}, size_t{72}, size_t{600 - 8}}) {
        for (int32_t level : levels) {
            const int32_t otherLevel = level == 128 ? 77 : 128 - level % 128;
            lanes::scalePortable(base.data(), dimmed.data(), used, level);
            lanes::scalePortable(other.data(), otherDimmed.data(), used, otherLevel);
            std::vector<uint8_t> separate(used + 1, 0xA5), separateSum(used + 1, 0xA5);
            lanes::narrowPortable(dimmed.data(), separate.data(), used);
            lanes::narrowSumPortable(dimmed.data(), otherDimmed.data(), separateSum.data(), used);
            for (const lanes::LaneForms& form : lanes::runnableLaneForms()) {
                SCOPED_TRACE(::testing::Message()
                             << form.name << " at " << level << " and " << otherLevel << " over " << used);
                std::vector<uint8_t> bytes(used + 1, 0xA5);
                form.dimPixels(pixels.data(), bytes.data(), used, level);
                ASSERT_EQ(bytes, separate);
                std::fill(bytes.begin(), bytes.end(), uint8_t{0xA5});
                form.dimPixelsSum(pixels.data(), level, otherPixels.data(), otherLevel, bytes.data(), used);
                ASSERT_EQ(bytes, separateSum);
            }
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
    const auto forms = lanes::runnableLaneForms();
    ASSERT_GE(forms.size(), 2u);
    EXPECT_STREQ(forms[0].name, "portable");
    EXPECT_STREQ(forms[1].name, "sse2");
#else
    GTEST_SKIP() << "portable forms only";
#endif
}

} // namespace
} // namespace illumination_test

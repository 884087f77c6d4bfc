/*
 * Checks the host layer's numeric helpers and panel calls against fixed expected results. The
 * numeric tests compare conversions, tick subtraction and a random sequence with literal values.
 * The panel tests bind an import table built on the stack, make calls that should fall back to
 * zero or do nothing, then bind null so that the binding does not carry over into later tests.
 */
#include "host/HostServices.h"
#include "host/Numeric.h"
#include "host/Panels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(TruncToInt32, MatchesTheShippingConversionForEveryKindOfValue) {
    struct Case {
        double value;
        int32_t expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Fractions drop toward zero, so 2147483647.9 still fits and -2147483648.9 becomes the minimum
    // by plain truncation. From 2147483648.0 down the list, values outside the range, infinities
    // and NaN all expect that same minimum, not saturation.
    const Case cases[] = {
        {0.0, 0},
        {2.9, 2},
        {-2.9, -2},
        {2147483647.0, 2147483647},
        {2147483647.9, 2147483647},
        {-2147483648.0, std::numeric_limits<int32_t>::min()},
        {-2147483648.9, std::numeric_limits<int32_t>::min()},
        {2147483648.0, std::numeric_limits<int32_t>::min()},
        {-2147483649.0, std::numeric_limits<int32_t>::min()},
        {1e300, std::numeric_limits<int32_t>::min()},
        {inf, std::numeric_limits<int32_t>::min()},
        {-inf, std::numeric_limits<int32_t>::min()},
        {std::nan(""), std::numeric_limits<int32_t>::min()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::truncToInt32(c.value), c.expected) << c.value;
    }
}

TEST(TickDifference, IsDefinedAcrossTheWrap) {
    // 0xFFFFFFFB is five ticks before the wrap and 5 is five after it, hence 10; swapping the
    // arguments flips the sign.
    EXPECT_EQ(host::tickDifference(5u, 0xFFFFFFFBu), 10);
    EXPECT_EQ(host::tickDifference(0xFFFFFFFBu, 5u), -10);
    // A gap of exactly half the range has no positive int32_t form, so the minimum is expected.
    EXPECT_EQ(host::tickDifference(0x80000000u, 0u), std::numeric_limits<int32_t>::min());
}

TEST(Random15, GivesTheSameFifteenBitSequenceOnEveryPlatform) {
    host::Random15 generator;
    // First values of the linear congruential generator seeded with 1.
    const int32_t expected[] = {41, 18467, 6334, 26500, 19169};
    // One generator serves the whole loop because each value depends on the state left by the
    // previous call.
    for (int32_t value : expected) {
        EXPECT_EQ(generator.next(), value);
    }
}

TEST(Panels, WithoutATableEveryCallIsHarmless) {
    host::ImportTable table{0x0F, nullptr, 0, nullptr};
    host::bindImportTable(&table);
    EXPECT_EQ(host::panels::register_named_variable("X"), 0);
    EXPECT_EQ(host::panels::get_named_variable_value(3), 0.0);
    host::panels::set_named_variable_value(3, 1.0);
    EXPECT_EQ(host::panels::aircraft_varget(1, 2, 0), 0.0);
    host::ModuleVariable variable{};
    // A nonzero start value shows that the lookup leaves the variable untouched instead of
    // clearing it.
    variable.value = 5.0;
    host::panels::lookup_var(&variable);
    EXPECT_EQ(variable.value, 5.0);
    // From here no table is bound at all, unlike the calls above, which had a table without slots.
    host::bindImportTable(nullptr);
    EXPECT_EQ(host::panels::trigger_key_event(65715, 0), 0);
}

TEST(Panels, ANullSlotIsHarmlessToo) {
    // The size constant is in bytes, so dividing by the pointer size gives the slot count; the
    // empty braces set each slot to null.
    void* slots[host::panels_offset::tableSize / sizeof(void*)] = {};
    host::ImportTable table{0x0F, slots, 0, nullptr};
    host::bindImportTable(&table);
    EXPECT_EQ(host::panels::element_list_query(nullptr), 0);
    host::panels::element_list_plot(nullptr);
    host::bindImportTable(nullptr);
}

} // namespace

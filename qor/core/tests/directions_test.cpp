#include "qor/core/directions.h"
#include "qor/core/float_to_int.h"
#include "qor/core/random.h"
#include "qor/core/rounding.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace {

TEST(Directions, DirectionOfAxesAndWrap) {
    EXPECT_EQ(qor::directionOf(1, 0), 0);
    EXPECT_EQ(qor::directionOf(0, 1), 64);
    EXPECT_EQ(qor::directionOf(-1, 0), 128);
    EXPECT_EQ(qor::directionOf(0, -1), 192);
    EXPECT_EQ(qor::directionOf(1, -0.0001f), 0); // 256 wraps to 0
    EXPECT_EQ(qor::directionOf(1, 1), 32);
    // NaN gives a value outside the integer range: direction 0.
    EXPECT_EQ(qor::directionOf(std::nanf(""), 1), 0);
}

TEST(Directions, VectorTableAxesSymmetryAndFixedBits) {
    struct Case {
        int i;
        float x, y;
    };
    for (Case c : {Case{0, 1, 0}, Case{64, 0, 1}, Case{128, -1, 0}, Case{192, 0, -1}}) {
        auto v = qor::directionVector(static_cast<std::uint8_t>(c.i));
        EXPECT_EQ(v.x, c.x) << c.i;
        EXPECT_EQ(v.y, c.y) << c.i;
        EXPECT_FALSE(std::signbit(v.x == 0 ? v.x : 1.0f)) << c.i;
        EXPECT_FALSE(std::signbit(v.y == 0 ? v.y : 1.0f)) << c.i;
    }
    EXPECT_EQ(std::bit_cast<std::uint32_t>(qor::directionVector(1).y), 0x3CC90AB1u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(qor::directionVector(20).x), 0x3F61C597u);
    // 63 is 1 swapped, 127 is 1 mirrored in x, 255 is 1 mirrored in y.
    EXPECT_EQ(qor::directionVector(63).x, qor::directionVector(1).y);
    EXPECT_EQ(qor::directionVector(127).x, -qor::directionVector(1).x);
    EXPECT_EQ(qor::directionVector(255).y, -qor::directionVector(1).y);
    // The fixed patterns are not what the library gives: the table wins.
    EXPECT_NE(std::bit_cast<std::uint32_t>(static_cast<float>(std::sin(2 * M_PI / 256))), 0x3CC90AB1u);
}

TEST(Directions, StepTableAndOneCellStep) {
    using S = qor::DirectionStep;
    EXPECT_EQ(qor::directionStep16(0), (S{16, 0}));
    EXPECT_EQ(qor::directionStep16(1), (S{16, 0}));
    EXPECT_EQ(qor::directionStep16(2), (S{16, 1}));
    EXPECT_EQ(qor::directionStep16(3), (S{16, 1}));
    EXPECT_EQ(qor::directionStep16(66), (S{0, 16}));
    EXPECT_EQ(qor::directionStep16(68), (S{-1, 16}));
    EXPECT_EQ(qor::directionOffset(128), (S{-15, 0}));
    EXPECT_EQ(qor::directionOffset(192), (S{0, -15}));
    EXPECT_EQ(qor::directionStep(32), (S{1, 1}));
    EXPECT_EQ(qor::directionStep(16), (S{1, 0})); // (15, 6): 6 is not above 6
    // The same answers under round-toward-zero (the simulation's mode).
    qor::RoundingScope zero(true);
    EXPECT_EQ(qor::directionStep16(68), (S{-1, 16}));
}

TEST(Directions, FacingCodes) {
    EXPECT_EQ(qor::facingCode(32), 0x70);  // step (1, 1)
    EXPECT_EQ(qor::facingCode(192), 0x10); // step (0, -1)
    EXPECT_EQ(qor::facingCode(128), 0x30); // step (-1, 0)
    EXPECT_EQ(qor::facingCode(0), 0x40);   // step (1, 0)
    EXPECT_EQ(qor::facingCode(160), 0x00); // step (-1, -1)
}

TEST(FloatToInt, X86AnswerOutsideTheRange) {
    EXPECT_EQ(qor::floatToInt32(2.9), 2);
    EXPECT_EQ(qor::floatToInt32(-2.9), -2);
    EXPECT_EQ(qor::floatToInt32(2147483647.0), 2147483647);
    EXPECT_EQ(qor::floatToInt32(2147483647.9), 2147483647);
    EXPECT_EQ(qor::floatToInt32(-0.7), 0);
    EXPECT_EQ(qor::floatToInt32(-2147483648.5), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(qor::floatToInt32(-2147483648.9), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(qor::floatToInt32(2147483648.0), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(qor::floatToInt32(std::nan("")), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(qor::floatToInt32(-INFINITY), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(qor::floatToInt64(1e19), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(qor::floatToInt64(std::nan("")), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(qor::floatToInt64(-9223372036854775808.0), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(qor::floatToInt64(12345678901.7), 12345678901);
}

TEST(UniformInt, DegenerateRangeStillDraws) {
    std::minstd_rand a(7), b(7);
    EXPECT_EQ(qor::uniformInt(a, 5, 5), 5);
    b();
    EXPECT_EQ(a, b); // exactly one draw (the first draw is below 2^30 + 1 here)
}

TEST(UniformInt, SmallRangeFollowsTheDrawRule) {
    // The rule by hand: 30 bits times the range size, the high bits kept,
    // the biased low tail drawn again.
    std::minstd_rand rule(12345), drawn(12345);
    const std::uint64_t t = ((1ull << 30) - 11) % 11;
    for (int n = 0; n < 200; ++n) {
        std::uint64_t m;
        do {
            std::uint64_t x;
            do
                x = static_cast<std::uint32_t>(rule()) - 1u;
            while (x >= (1u << 30));
            m = x * 11u;
        } while ((m & ((1u << 30) - 1)) < t);
        ASSERT_EQ(qor::uniformInt(drawn, 10, 20), 10 + static_cast<int>(m >> 30)) << n;
    }
    EXPECT_EQ(rule, drawn);
}

TEST(UniformInt, FullAndWideRanges) {
    std::minstd_rand a(99), b(99);
    const int full = qor::uniformInt(a, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    std::uint32_t hi, lo;
    do
        hi = static_cast<std::uint32_t>(b()) - 1u;
    while (hi >= (1u << 30));
    do
        lo = static_cast<std::uint32_t>(b()) - 1u;
    while (lo >= (1u << 30));
    EXPECT_EQ(static_cast<std::uint32_t>(full), 0x80000000u + ((hi << 30) | lo));
    for (int n = 0; n < 1000; ++n) {
        const int v = qor::uniformInt(a, -2000000000, 2000000000);
        ASSERT_GE(v, -2000000000);
        ASSERT_LE(v, 2000000000);
    }
}

TEST(UniformInt, SameSeedSameNumbers) {
    std::minstd_rand a(1), b(1), c(2);
    bool differs = false;
    for (int n = 0; n < 50; ++n) {
        const int x = qor::uniformInt(a, 0, 1000);
        EXPECT_EQ(x, qor::uniformInt(b, 0, 1000));
        differs |= x != qor::uniformInt(c, 0, 1000);
    }
    EXPECT_TRUE(differs);
}

} // namespace

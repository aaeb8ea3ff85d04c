// The quick forms of the choice's arithmetic against the plain one: the
// loudness of a sound at every whole distance short of its range, for every
// range up to 3,000 and a spread of the largest (the quotient taken by
// multiplying with a range's reciprocal is the plain division's), and the pan
// on both sides of where the 32-bit forms stop serving.
#include "server/world/tests/sound_arithmetic.h"
#include "server/world/world_sounds.h"

#include "qor/core/float_to_int.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace qor::server {
namespace {

// The loudness as the plain integer arithmetic gives it, at the whole part of
// the root the choice takes.
std::int32_t plainVolume(std::int32_t r, float distance) {
    const double squared = static_cast<double>(distance) * static_cast<double>(distance) + 0.1;
    const auto whole = static_cast<std::int64_t>(std::sqrt(squared));
    if (whole >= r)
        return 0;
    return static_cast<std::int32_t>(std::min<std::int64_t>((r - whole) * 100 / r, 100));
}

TEST(SoundLoudnessTest, EveryWholeDistanceOfEveryRangeDividesAsThePlainDivision) {
    SoundSetting s;
    for (std::int32_t r = 1; r <= 3000; ++r) {
        s.range = r;
        for (std::int32_t whole = 0; whole < r; ++whole) {
            const float d = static_cast<float>(whole) + 0.5f;
            const std::int32_t expected = std::min<std::int32_t>((r - whole) * 100 / r, 100);
            ASSERT_EQ(soundVolume(s, d, 0, 0, 0), expected) << "range " << r << " at " << whole;
        }
    }
    // Ranges up to and past the largest whose hundredfold fits 32 bits, powers of two among them.
    for (std::int32_t r : {4095, 4096, 65536, 99991, 1 << 20, 10000019, 42949671, 42949672, 42949673, 2000000000}) {
        s.range = r;
        for (float d : {0.0f, 1.0f, 2.5f, 1000.0f, static_cast<float>(r) / 3, static_cast<float>(r) / 2,
                        static_cast<float>(r) - 200, static_cast<float>(r) * 0.999f}) {
            ASSERT_EQ(soundVolume(s, d, 0, 0, 0), plainVolume(r, d)) << "range " << r << " at " << d;
        }
    }
}

TEST(SoundLoudnessTest, PanTruncatesAndDividesAsThePlainArithmetic) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float offsets[] = {0,         0.9f,      -0.9f, 299.99f, -299.99f, 42949672, -42949672, 42949676,
                             -42949676, 999999936, 1e9f,  3e9f,    -3e9f,    inf,      -inf,      nan};
    for (float extent : {0.0f, 1.0f, 300.0f, 7e8f, 1e9f, 3e9f, nan}) {
        for (float dx : offsets) {
            const std::int64_t divisor = std::max<std::int64_t>(qor::floatToInt32(extent), 1);
            const std::int64_t plain = static_cast<std::int64_t>(qor::floatToInt32(dx)) * 50 / divisor;
            EXPECT_EQ(soundPan(dx, extent), static_cast<std::int8_t>(std::clamp<std::int64_t>(plain, -128, 127)))
                << dx << " / " << extent;
        }
    }
}

} // namespace
} // namespace qor::server

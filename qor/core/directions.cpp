#include "qor/core/directions.h"

#include "qor/core/float_to_int.h"
#include "qor/core/rounding.h"

#include <array>
#include <bit>
#include <cmath>
#include <numbers>

namespace qor {

namespace {

constexpr double turnStep = 2.0 * std::numbers::pi / 256.0;

struct Tables {
    std::array<DirectionVector, 256> vectors{};
    std::array<DirectionStep, 256> steps{};
};

Tables buildTables() {
    // Built under round-to-nearest whatever the calling thread does.
    RoundingScope nearest(false);
    Tables t;
    // First octant (and a half): nearest floats, with six components that the
    // game's own table holds one unit in the last place off.
    for (int i = 0; i <= 32; ++i) {
        const double angle = i * turnStep;
        t.vectors[i] = {static_cast<float>(cosNearest(angle)), static_cast<float>(sinNearest(angle))};
    }
    t.vectors[1].y = std::bit_cast<float>(0x3CC90AB1u);
    t.vectors[2].y = std::bit_cast<float>(0x3D48FB2Eu);
    t.vectors[3].y = std::bit_cast<float>(0x3D96A904u);
    t.vectors[5].x = std::bit_cast<float>(0x3F7E1323u);
    t.vectors[12].y = std::bit_cast<float>(0x3E94A032u);
    t.vectors[20].x = std::bit_cast<float>(0x3F61C597u);
    t.vectors[0] = {1.0f, 0.0f};
    for (int i = 0; i <= 31; ++i)
        t.vectors[64 - i] = {t.vectors[i].y, t.vectors[i].x};
    for (int i = 0; i <= 63; ++i)
        t.vectors[128 - i] = {-t.vectors[i].x, t.vectors[i].y};
    for (int i = 1; i <= 127; ++i)
        t.vectors[256 - i] = {t.vectors[i].x, -t.vectors[i].y};
    // Positive zeros only (negating a zero above gives -0).
    for (auto& v : t.vectors) {
        if (v.x == 0.0f)
            v.x = 0.0f;
        if (v.y == 0.0f)
            v.y = 0.0f;
    }
    for (int i = 0; i < 256; ++i) {
        const double angle = i * turnStep;
        t.steps[i] = {static_cast<std::int32_t>(std::trunc(16.0 * cosNearest(angle) + 0.5)),
                      static_cast<std::int32_t>(std::trunc(16.0 * sinNearest(angle) + 0.5))};
    }
    return t;
}

const Tables& tables() {
    static const Tables t = buildTables();
    return t;
}

std::int32_t stepComponent(std::int32_t v) {
    return v > 6 ? 1 : (v < -6 ? -1 : 0);
}

} // namespace

std::uint8_t directionOf(float x, float y) {
    const double sum =
        (std::atan2(static_cast<double>(y), static_cast<double>(x)) + 6.2831854820251465) * 40.7436637878418 + 0.5;
    const float narrowed = static_cast<float>(sum);
    return static_cast<std::uint8_t>(floatToInt32(narrowed) & 0xFF);
}

DirectionVector directionVector(std::uint8_t direction) {
    return tables().vectors[direction];
}

DirectionStep directionStep16(std::uint8_t direction) {
    return tables().steps[direction];
}

DirectionStep directionStep(std::uint8_t facing) {
    const DirectionStep v = directionStep16(facing);
    return {stepComponent(v.x), stepComponent(v.y)};
}

std::uint8_t facingCode(std::uint8_t direction) {
    const DirectionStep s = directionStep(direction);
    const int c = 3 * s.y + s.x;
    return static_cast<std::uint8_t>(16 * (c < 0 ? c + 4 : c + 3));
}

} // namespace qor

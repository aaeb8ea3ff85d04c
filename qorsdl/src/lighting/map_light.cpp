#include "qorsdl/src/lighting/map_light.h"

#include "qorsdl/src/draw/degrees_to_turns.h"

#include "qor/core/float_to_int.h"

#include <cmath>

namespace qorsdl {
namespace {

std::uint16_t turnsOf(std::int64_t degrees) {
    return static_cast<std::uint16_t>(degreesToTurns(degrees));
}

} // namespace

KeyTiming keyTiming(int count, std::uint16_t step, bool loops, double time) {
    KeyTiming t;
    if (count <= 1 || step == 0 || !std::isfinite(time))
        return t;
    const double cycles = time / (static_cast<double>(step) * count);
    const double k = std::floor(cycles);
    const double p = count * (cycles - k);
    int i = static_cast<int>(p);
    if (i >= count) // rounding at a cycle's very end
        i = count - 1;
    if (i < 0)
        i = 0;
    if (loops) {
        t.current = i;
        t.next = i + 1 < count ? i + 1 : 0;
    } else if (std::fmod(k, 2.0) == 0) {
        t.current = i;
        t.next = i + 1 < count - 1 ? i + 1 : count - 1;
    } else {
        t.current = count - 1 - i;
        t.next = t.current == 0 ? 0 : t.current - 1;
    }
    t.frames = static_cast<std::uint8_t>(static_cast<std::int64_t>((p - i) * step));
    t.fraction = static_cast<float>(t.frames) / step;
    t.valid = true;
    return t;
}

float lerpKey(float a, float b, std::uint16_t step, float frames) {
    if (step == 0)
        return a;
    return (b - a) / step * frames + a;
}

MapLight::MapLight(const qor::map::xfer::InvisibleLight& r)
    : omni(r.omni),
      direction(r.direction),
      penumbra(r.cone),
      flags(r.anim),
      coneStep(r.coneStep),
      directionDegrees(static_cast<float>(r.direction) * 360.0f / 65536.0f),
      rotationSpeed(r.rotationSpeed),
      rotationMost(r.rotationMax),
      targetExtent(r.target) {
    for (const auto& c : r.colorKeys)
        animated = animated || c.red != 0 || c.green != 0 || c.blue != 0;
    for (auto v : r.intensityKeys)
        animated = animated || v != 0;
    for (auto v : r.coneKeys) {
        animated = animated || v != 0;
        if (v != 0)
            coneKeys.push_back(v);
    }
}

LightCone MapLight::coneAt(double time, double framesPerSecond, float x, float y) const {
    LightCone c{direction, penumbra, true};
    const bool aiming = (flags & aimsAtTarget) != 0 && hasTarget;
    if (!animated || !aiming) {
        if (omni == 0xFFFF)
            return {};
        if (!animated || omni != 0)
            return c;
    }
    if (auto t = keyTiming(static_cast<int>(coneKeys.size()), coneStep, (flags & keysLoop) != 0, time); t.valid) {
        const float v = lerpKey(coneKeys[static_cast<std::size_t>(t.current)],
                                coneKeys[static_cast<std::size_t>(t.next)], coneStep, t.frames);
        c.penumbra = turnsOf(qor::floatToInt64(v));
    }
    if ((flags & rotates) != 0 && rotationSpeed != 0) {
        const double s = rotationSpeed;
        const double span = (flags & sweeps) != 0 ? rotationMost - static_cast<double>(directionDegrees) : 360.0;
        // A sweep whose limit is its own direction does not move: dividing
        // by its zero period would turn NaN into an angle.
        const double period = span / s * framesPerSecond;
        if (period != 0 && std::isfinite(period) && std::isfinite(time)) {
            const double q = time / period;
            const double phase = q - std::floor(q);
            std::int64_t d = qor::floatToInt64(s / framesPerSecond * period * phase + directionDegrees);
            if (d < 0)
                d += 360;
            else if (d >= 360)
                d -= 360;
            c.direction = turnsOf(d);
        }
    }
    if (hasTarget) {
        const std::int64_t dx = static_cast<std::int64_t>(qor::floatToInt32(targetX)) - qor::floatToInt32(x);
        const std::int64_t dy = static_cast<std::int64_t>(qor::floatToInt32(targetY)) - qor::floatToInt32(y);
        // Targets a map sets can lie 2^32 units away: square in double.
        const double len = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
        double deg = std::acos(static_cast<double>(dx) / len) * 57.2958984375;
        if (dy < 0)
            deg = 360 - deg;
        c.direction = std::isfinite(deg) ? turnsOf(qor::floatToInt64(deg)) : 0;
    }
    return c;
}

} // namespace qorsdl

#pragma once

#include "qor/map/xfer_lights_glyphs_rewards.h"

#include <cstdint>
#include <vector>

namespace qorsdl {

// Where two animation keys stand at a time: the key before, the key after,
// frames into the step and the fraction of the step.
struct KeyTiming {
    int current = 0;
    int next = 0;
    std::uint8_t frames = 0;
    float fraction = 0;
    bool valid = false;
};

// Keys run round when `loops`, else forth and back. Invalid for fewer than
// two keys or a step of 0.
KeyTiming keyTiming(int count, std::uint16_t step, bool loops, double time);
// a + (b - a) / step x frames.
float lerpKey(float a, float b, std::uint16_t step, float frames);

// The cone of a map light at a time: direction and penumbra in turn units
// (65,536 a turn).
struct LightCone {
    std::uint16_t direction = 0;
    std::uint16_t penumbra = 0;
    bool valid = false;
};

// The cone state of a map's light object: its fixed cone, its cone keys,
// rotation and aim.
struct MapLight {
    static constexpr std::uint16_t keysLoop = 0x10;
    static constexpr std::uint16_t aimsAtTarget = 0x40;
    static constexpr std::uint16_t rotates = 0x80;
    static constexpr std::uint16_t sweeps = 0x100;

    std::uint32_t omni = 0xFFFF;
    std::uint16_t direction = 0;
    std::uint16_t penumbra = 0;
    std::uint16_t flags = 0;
    bool animated = false;
    std::vector<std::uint8_t> coneKeys; // degrees
    std::uint16_t coneStep = 0;
    float directionDegrees = 0;
    std::int16_t rotationSpeed = 0;
    std::uint16_t rotationMost = 0;
    std::uint32_t targetExtent = 0;
    float targetX = 0;
    float targetY = 0;
    bool hasTarget = false;

    MapLight() = default;
    explicit MapLight(const qor::map::xfer::InvisibleLight& record);

    // The cone at `time` frames for a light standing at (x, y).
    LightCone coneAt(double time, double framesPerSecond, float x, float y) const;
};

} // namespace qorsdl

#pragma once

#include "qor/core/core_fwd.h"

#include <cstdint>
#include <span>
#include <vector>

namespace qor::map {

// A wall that opens and closes, with the state it was saved in.
struct SecretWall {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t wait = 0; // seconds before it moves again
    // 1 scripted, 2 opens when touched, 4 moves on its own, 8 timer opens it.
    std::uint8_t flags = 0;
    // 0 none stored (old maps), 1 shut, 2 closing, 3 open, 4 opening.
    std::uint8_t state = 0;
    std::uint8_t openAmount = 0; // 0 shut to 23 fully open
    std::uint32_t timer = 0;     // frames on its timer
    std::uint32_t seenBy = 0;    // one bit per player that saw it open

    bool operator==(const SecretWall&) const = default;
};

namespace secret_wall_flags {
inline constexpr std::uint8_t scripted = 0x1;
inline constexpr std::uint8_t opensWhenTouched = 0x2;
inline constexpr std::uint8_t movesOnItsOwn = 0x4;
inline constexpr std::uint8_t timerOpens = 0x8;
} // namespace secret_wall_flags

struct SecretWalls {
    std::uint16_t version = 2; // any value is read
    std::vector<SecretWall> walls;

    bool operator==(const SecretWalls&) const = default;
};

struct WallCell {
    std::uint32_t x = 0;
    std::uint32_t y = 0;

    bool operator==(const WallCell&) const = default;
};

struct DestructableWalls {
    std::uint16_t version = 1; // any value is read
    std::vector<WallCell> walls;

    bool operator==(const DestructableWalls&) const = default;
};

struct WindowWalls {
    std::uint16_t version = 2; // any value is read
    std::vector<WallCell> walls;

    bool operator==(const WindowWalls&) const = default;
};

SecretWalls readSecretWalls(std::span<const std::uint8_t> bytes);
void putSecretWalls(ByteWriter& w, const SecretWalls& walls);
std::vector<std::uint8_t> writeSecretWalls(const SecretWalls& walls);

DestructableWalls readDestructableWalls(std::span<const std::uint8_t> bytes);
void putDestructableWalls(ByteWriter& w, const DestructableWalls& walls);
std::vector<std::uint8_t> writeDestructableWalls(const DestructableWalls& walls);

WindowWalls readWindowWalls(std::span<const std::uint8_t> bytes);
void putWindowWalls(ByteWriter& w, const WindowWalls& walls);
std::vector<std::uint8_t> writeWindowWalls(const WindowWalls& walls);

} // namespace qor::map

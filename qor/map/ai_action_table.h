#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qor::map::xfer {

// One kind of monster AI action (codes 0 to 38) or dependency (40 to 71), the
// condition that holds an action on the stack. Code 39 is an unused row with
// no name. Stored action data names a kind; the AI uses the code.
struct AiActionInfo {
    std::string_view name;
    std::uint8_t argumentCount;
    // Types of argument 0 and 1; 0 where the row has no such argument.
    std::array<std::uint8_t, 2> argumentTypes;
};

inline constexpr std::size_t aiActionCount = 72;

// The row order is the AI's numbering and part of saved data: never reorder.
extern const std::array<AiActionInfo, aiActionCount> aiActionTable;

// Argument types, which decide how many bytes an argument takes when stored.
enum AiArgumentType : std::uint8_t {
    aiArgPoint = 0,    // 8 bytes: two floats, x then y
    aiArgObject = 1,   // 4 bytes: an object number
    aiArgWaypoint = 2, // 4 bytes: a waypoint id
    aiArgNumber = 3,   // 4 bytes
    aiArgDistance = 4, // 4 bytes
    aiArgTime = 5,     // 4 bytes: frames
    aiArgUnused = 6,   // 4 bytes: no kind uses it
    aiArgByte = 7,     // 1 byte: route-class bits
};

// Stored size of an argument type; 0 for a value that is no type.
std::uint8_t aiArgumentSize(std::uint8_t type);

// The code of the kind with exactly this name (letter case counts); the
// nameless row never matches.
std::optional<std::uint8_t> findAiAction(std::string_view name);

} // namespace qor::map::xfer

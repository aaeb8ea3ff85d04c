#pragma once

#include "qor/core/core_fwd.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qor::map::xfer {

// A creature's saved AI state: its stack of actions and conditions with the
// values the AI keeps beside them. The numbered values are the AI's own words,
// carried in order and width.
struct ActionData {
    struct Point {
        float x = 0;
        float y = 0;
        bool operator==(const Point&) const = default;
    };

    struct Argument {
        std::uint8_t type = 0;   // from the action table, by position
        std::uint64_t value = 0; // the stored bytes, little-endian
        bool operator==(const Argument&) const = default;
    };

    struct Entry {
        std::string name; // an action or dependency of aiActionTable
        std::vector<Argument> arguments;
        std::uint32_t flag = 0; // state word; 0 when pushed
        bool operator==(const Entry&) const = default;
    };

    // Stored only in version 4.
    struct Extra {
        std::array<std::uint32_t, 3> extra1{};
        std::uint32_t extra2 = 0;
        std::uint32_t extra3 = 0;
        std::array<std::uint32_t, 4> extra4{};
        std::array<std::uint32_t, 2> extra5{};
        std::uint32_t extra6 = 0;
        std::uint32_t extra7 = 0;
        std::uint8_t extra8 = 0;
        std::uint32_t extra9 = 0;
        std::array<std::uint32_t, 2> extra10{};
        std::uint32_t extra11 = 0;
        std::vector<std::uint32_t> scriptIds;
        bool operator==(const Extra&) const = default;
    };

    struct Body {
        std::uint32_t value1 = 0;
        std::uint32_t value2 = 0;
        std::vector<Point> points;
        std::uint32_t value3 = 0;
        Point point1;
        std::uint32_t value4 = 0;
        std::uint8_t byte1 = 0;
        std::vector<std::uint32_t> waypoints; // waypoint ids
        std::uint32_t value5 = 0;
        Point point2;
        std::uint32_t value6 = 0;
        Point point3;
        std::string sound;
        Point point4;
        std::uint32_t value7 = 0;
        std::array<std::uint8_t, 3> bytes1{};
        std::uint32_t value8 = 0; // versions 0 to 2
        std::uint32_t value9 = 0;
        Point point5;
        std::uint32_t value10 = 0;
        std::uint32_t value11 = 0;
        std::uint32_t value12 = 0;
        std::vector<Entry> stack;           // bottom first
        std::vector<std::uint32_t> objects; // object numbers
        std::uint32_t value13 = 0;
        std::uint32_t value14 = 0;
        std::uint32_t value15 = 0;
        std::uint32_t value16 = 0;
        std::uint8_t byte2 = 0;
        std::uint8_t byte3 = 0;
        std::string text;
        std::optional<Extra> extra;
        bool operator==(const Body&) const = default;
    };

    std::uint16_t version = 4;
    // From version 2: 0 means no body follows; other values are kept.
    std::uint8_t present = 0;
    std::optional<Body> body;

    bool operator==(const ActionData&) const = default;
};

// Limits of the AI's fixed buffers, applied when reading.
inline constexpr std::uint32_t maxActionDataPoints = 32;
inline constexpr std::uint32_t maxActionDataWaypoints = 16;
inline constexpr std::uint32_t maxActionDataObjects = 16;
inline constexpr std::uint32_t maxActionDataScriptIds = 8;
inline constexpr std::size_t maxActionStack = 24;
inline constexpr std::uint16_t maxActionDataVersion = 4;

// Refuses (FormatError) what putActionData refuses: a record whose body does
// not match its version and presence byte, an unknown action or argument type
// on the stack, and anything the reader would refuse (lists longer than the
// game's buffers). Writers call it before writing a byte.
void checkActionDataReadable(const ActionData& data);

ActionData readActionData(ByteReader& r);
// Throws FormatError for records the game could not read back.
void putActionData(ByteWriter& w, const ActionData& data);

// `count` values, after failing with "<label>: more entries than the game's
// buffer holds" when count is above `limit`.
std::vector<std::uint32_t> readU32List(ByteReader& r, std::uint64_t count, std::uint64_t limit, std::string_view label);
// One put per value.
void putU32List(ByteWriter& w, std::span<const std::uint32_t> values);

} // namespace qor::map::xfer

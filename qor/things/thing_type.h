#pragma once

#include "qor/core/core_fwd.h"
#include "qor/things/images.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qor::things {

// A type's draw record, kept undecoded (DrawData decodes it on demand).
struct DrawRecord {
    std::string kindName;
    std::vector<std::uint8_t> bytes;

    bool operator==(const DrawRecord&) const = default;
};

// One object type: its name and its KEY = value lines as stored, with the
// class, subclass and flag bits cached by the database's index build.
struct ThingType {
    std::string name;
    std::vector<std::string> lines; // without the DRAW, MENUICON and PRETTYIMAGE lines
    std::optional<DrawRecord> draw;
    std::optional<ImageRef> menuIcon;
    std::optional<ImageRef> prettyImage;
    std::uint32_t classBitsCache = 0;
    std::uint32_t subclassBitsCache = 0;
    std::uint32_t flagBitsCache = 0;
    bool bitsCached = false;

    // Value of the first (field) or last (lastField) line whose key equals `key`
    // ignoring ASCII case; a matching line without '=' gives an empty value.
    std::optional<std::string_view> field(std::string_view key) const;
    std::optional<std::string_view> lastField(std::string_view key) const;

    // The cached bits when valid, else a fresh parse; never store anything.
    std::uint32_t classBits() const;
    std::uint32_t subclassBits() const;
    std::uint32_t flagBits() const;

    std::uint32_t parseClassBits() const;    // first CLASS line
    std::uint32_t parseSubclassBits() const; // first SUBCLASS line
    std::uint32_t parseFlagBits() const;     // last FLAGS line

    bool operator==(const ThingType&) const = default;
};

// Bit i of the class bits belongs to classNames[i]; the same for flags.
extern const std::array<std::string_view, 32> classNames;
extern const std::array<std::string_view, 32> flagNames;
// Nine groups searched in order; a name's bit is its position within its group.
extern const std::array<std::span<const std::string_view>, 9> subclassNames;

// Key and value of a "KEY = value" line, trimmed of C-locale white space.
std::string_view lineKey(std::string_view line);
std::string_view lineValue(std::string_view line);

// Class bits of a text written like a CLASS value ("MONSTER + IMMOBILE").
std::uint32_t classBitsFromText(std::string_view text);

// Reads one THNG section body. The bit caches are left invalid.
ThingType readThingType(ByteReader& reader);

} // namespace qor::things

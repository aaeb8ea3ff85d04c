#pragma once
// The content tool's fixed table of every key a content pack can change: the
// keys of an object type in thing.bin and of the four text data tables. Each
// row says what kind of value the key takes, its range or names, which side of
// the engine reads it, a help line and the engine files that read it. The rows
// are constant data, valid for the whole run and safe from any thread.

#include <cstdint>
#include <span>
#include <string_view>

namespace videotools::content {

// The kind of a key's value.
enum class FieldKind : std::uint8_t {
    wholeNumber = 0,
    number = 1,
    numberList = 2,
    text = 3,
    stringId = 4,
    thingName = 5,
    soundName = 6,
    flagNames = 7,
    oneName = 8,
    colour = 9,
    colourSlot = 10,
    functionName = 11,
    effect = 12,
    nameList = 13,
};

// Which side of the game engine reads a key.
enum class ReadBy : std::uint8_t {
    none = 0,
    server = 1,
    client = 2,
    both = 3,
};

// One documented key. Every view points into constant text.
struct FieldDoc {
    std::string_view key;
    FieldKind kind = FieldKind::text;
    ReadBy readBy = ReadBy::none;
    std::string_view help;
    // Both 0: the key has no range.
    double min = 0;
    double max = 0;
    // The names a flagNames or oneName value may use, in display order.
    std::span<const std::string_view> choices;
    // The engine files that read the key, as display text; empty when nothing does.
    std::string_view readIn;
    // Host and players must agree on the value (it decides what each side loads).
    bool structural = false;
    // The choices match with their case as written.
    bool exactCase = false;
};

// The 40 keys of an object type in thing.bin, in table order.
std::span<const FieldDoc> thingFieldDocs() noexcept;

// The first row of `rows` whose key equals `key` ignoring ASCII letter case
// (same length, no trimming), or null. An empty key matches nothing.
const FieldDoc* findFieldDocIn(std::span<const FieldDoc> rows, std::string_view key) noexcept;

// The thing.bin row of `key`, or null.
const FieldDoc* findThingFieldDoc(std::string_view key) noexcept;

// The rows of a data table as content packs number them (0 gamedata.bin,
// 184 rules; 1 monster.bin, 29 keys; 2 soundset.bin, 18 keys; 3 modifier.bin);
// `section` picks between the two modifier.bin arrays (exact
// "WEAPON_DEFINITIONS" or "ARMOR_DEFINITIONS", 19 keys; any other section
// 17) and is ignored elsewhere. Any other table: empty.
std::span<const FieldDoc> fieldDocsOf(std::uint8_t table, std::string_view section) noexcept;

// The row of `key` among fieldDocsOf(table, section), or null.
const FieldDoc* findFieldDoc(std::uint8_t table, std::string_view key, std::string_view section = {}) noexcept;

} // namespace videotools::content

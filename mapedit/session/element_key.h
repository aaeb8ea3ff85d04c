#pragma once

// What an edit session locks: one named element of the map. Keys have a
// fixed order and a binary form shared by the lock table and the session
// messages, so that every peer derives, sends and lists the same keys.

#include "mapedit/document/map_document.h"
#include "mapedit/edits/edit.h"

#include <compare>
#include <cstdint>
#include <set>
#include <string>

namespace qor {
class ByteReader;
class ByteWriter;
} // namespace qor

namespace qor::mapedit {

enum class ElementKind : std::uint8_t {
    Object = 0,   // a: the object's top owner
    Wall = 1,     // a, b: the wall cell
    Tile = 2,     // a, b: the floor tile
    Waypoint = 3, // a: the waypoint id
    Polygon = 4,  // a: the polygon key
    Group = 5,    // a: the group key
    Script = 6,   // name: "*" for the whole map script, else one function
    MapInfo = 7,
};

inline constexpr std::uint8_t lastElementKind = 7;

// Ordered by kind (unsigned), a, b (signed), then name byte by byte.
struct ElementKey {
    std::uint8_t kind = 0;
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::string name;

    bool operator==(const ElementKey&) const = default;
    std::strong_ordering operator<=>(const ElementKey&) const = default;
};

using ElementKeys = std::set<ElementKey>;

ElementKey elementKey(ElementKind kind, std::int32_t a = 0, std::int32_t b = 0, std::string name = {});
// The Script key the editor holds while someone types in the map script.
inline ElementKey wholeScriptKey() {
    return elementKey(ElementKind::Script, 0, 0, "*");
}

// "object 12", "wall 12,40", "polygon #3", "the script", "script function
// Spawn", "the map info"; "element" for a kind outside the eight.
std::string elementName(const ElementKey& key);

// kind, a, b, then the name as a u16-counted text (cut at 65,535 bytes).
void putElementKey(ByteWriter& w, const ElementKey& key);
// A key inside a session message: FormatError "map editor session: unknown
// element kind" for a kind above 7.
ElementKey readElementKey(ByteReader& r);
// A key inside the lock table: the reader's "unknown element kind" failure.
ElementKey readLockTableKey(ByteReader& r);

// The keys applying the edit to the document would change, read from the
// document as it stands before the edit. What an edit creates adds no key.
ElementKeys touchedElements(const MapDocument& doc, const Edit& edit);

} // namespace qor::mapedit

#pragma once

// The least of the edit session's element keys and lock table that the
// editor object needs: which elements an edit touches, what they are called,
// which editor holds each, and the keys of a selection. Offline only this
// editor's own locks are in the table, so nothing is refused, but the same
// paths run. The shapes and names follow the session's own keys and table,
// so that the editor can take those in their place.

#include "qorsdl/src/editor/document/map_document.h"
#include "qorsdl/src/editor/edits/edit.h"
#include "qorsdl/src/editor/grid/selection.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace qorsdl::editor {

// Ordered by kind, a, b, then name.
struct ElementKey {
    // 0 object (a: its top owner), 1 wall, 2 tile (a, b: the cell),
    // 3 waypoint, 4 polygon, 5 group (a: the id), 6 script (name: "*" for
    // the whole map script, else one function).
    std::uint8_t kind = 0;
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::string name;

    bool operator==(const ElementKey&) const = default;
    std::strong_ordering operator<=>(const ElementKey&) const = default;
};

using ElementKeys = std::set<ElementKey>;

// "object 12", "wall 12,40", "polygon #3", "the script", "script function
// Spawn".
std::string elementName(const ElementKey& key);

// The outermost object carrying the object (the object itself when it lies
// on the map or is not in the document).
std::uint32_t topOwner(const qor::mapedit::MapDocument& doc, std::uint32_t id);

// The keys applying the edit would change, read from the document as it
// stands before the edit. What an edit creates adds no key of its own.
ElementKeys touchedElements(const qor::mapedit::MapDocument& doc, const qor::mapedit::Edit& edit);

// Objects by their top owner, walls and tiles by cell, waypoints and
// polygons by id.
ElementKeys selectionKeys(const qor::mapedit::MapDocument& doc, const qor::mapedit::Selection& sel);

struct Lock {
    std::uint32_t holder = 0;
    std::uint64_t time = 0;

    bool operator==(const Lock&) const = default;
};

class LockTable;

// A copy of the selection without the members whose keys someone other than
// id holds; how many went is stored through `dropped` when given.
qor::mapedit::Selection dropLockedByOthers(const qor::mapedit::MapDocument& doc, const qor::mapedit::Selection& sel,
                                           const LockTable& table, std::uint32_t id, std::size_t* dropped = nullptr);

class LockTable {
public:
    std::map<ElementKey, Lock> locks;

    std::optional<std::uint32_t> holder(const ElementKey& key) const;
    // The first key, in key order, that someone other than id holds.
    std::optional<std::pair<ElementKey, std::uint32_t>> heldByOthers(std::uint32_t id, const ElementKeys& keys) const;
    // Takes every key that is free or already id's; returns those refused.
    ElementKeys take(std::uint32_t id, const ElementKeys& keys, std::uint64_t time);
    // Drops id's other locks first, then takes.
    ElementKeys holdOnly(std::uint32_t id, const ElementKeys& keys, std::uint64_t time);
    void release(std::uint32_t id, const ElementKeys& keys);
    void releaseAll(std::uint32_t id);
    void touch(std::uint32_t id, std::uint64_t time);

    bool operator==(const LockTable&) const = default;
};

} // namespace qorsdl::editor

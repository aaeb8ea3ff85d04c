#pragma once

// The least of the edit session's element keys and lock table that the
// editor object needs: which elements an edit touches, what they are called
// and which editor holds each. Offline only this editor's own locks are in
// the table, so nothing is refused, but the same paths run.

#include "qorsdl/src/editor/edits/edit.h"

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace qorsdl::editor {

struct ElementKey {
    // 0 object, 1 wall, 2 tile, 3 waypoint, 4 polygon, 5 group, 6 script.
    std::uint8_t kind = 0;
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::string name;

    auto operator<=>(const ElementKey&) const = default;
    bool operator==(const ElementKey&) const = default;
};

using KeySet = std::set<ElementKey>;

std::string elementName(const ElementKey& key);

// The keys of the objects, walls, tiles and waypoints the edit changes.
KeySet touchedElements(const qor::mapedit::MapDocument& doc, const qor::mapedit::Edit& edit);

class LockTable {
public:
    struct Lock {
        std::uint32_t editor = 0;
        std::string holderName;
        std::uint64_t time = 0;
    };

    std::optional<std::uint32_t> holder(const ElementKey& key) const;
    // The first key of the set another editor holds, with its holder.
    std::optional<std::pair<ElementKey, std::uint32_t>> heldByOthers(std::uint32_t editor, const KeySet& keys) const;
    // Takes the free keys and the editor's own; gives back those others hold.
    KeySet take(std::uint32_t editor, const KeySet& keys, std::uint64_t time);
    KeySet holdOnly(std::uint32_t editor, const KeySet& keys, std::uint64_t time);
    void release(std::uint32_t editor, const KeySet& keys);
    void releaseAll(std::uint32_t editor);
    void touch(std::uint32_t editor, std::uint64_t time);

    std::map<ElementKey, Lock> locks;
};

} // namespace qorsdl::editor

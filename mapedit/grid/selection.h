#pragma once

// The editor's selection: five ordered sets of plain keys. A member may name
// something the document no longer has until the selection is pruned.
//
// A selection carries a stamp that every change renews, and that a mirror
// (a copy that says so) shares, so that a selection compared with its
// mirror frame after frame (what a panel last showed) is found equal
// without walking thousands of members. A plain copy takes a stamp of its
// own: it may be changed in any way. Code that changes a mirrored
// selection's sets directly calls changed() after.

#include "mapedit/document/map_document.h"
#include "mapedit/grid/grid_geometry.h"

#include <cstddef>
#include <cstdint>
#include <set>

namespace qor::mapedit {

// A number a move hands on (the moved-from side, like any change and any
// copy, takes a new one) and a mirror shares.
class SelectionStamp {
public:
    SelectionStamp() : value_(next()) {}
    SelectionStamp(const SelectionStamp&) : value_(next()) {}
    SelectionStamp& operator=(const SelectionStamp& other) {
        if (&other != this)
            renew();
        return *this;
    }
    SelectionStamp(SelectionStamp&& other) noexcept : value_(other.value_) { other.renew(); }
    SelectionStamp& operator=(SelectionStamp&& other) noexcept {
        value_ = other.value_;
        if (&other != this)
            other.renew();
        return *this;
    }
    void renew() { value_ = next(); }
    void share(const SelectionStamp& other) { value_ = other.value_; }
    bool operator==(const SelectionStamp&) const = default;

private:
    static std::uint64_t next();
    std::uint64_t value_;
};

struct Selection {
    std::set<std::uint32_t> objects{};
    std::set<Cell> walls{};
    std::set<FloorCell> tiles{};
    std::set<std::uint32_t> waypoints{};
    std::set<std::uint32_t> polygons{};

    bool empty() const;
    // The members of all five sets.
    std::size_t size() const;

    // Drops every member the document no longer has.
    void prune(const MapDocument& doc);
    // Union.
    void add(const Selection& other);
    // Removes every member of the other selection.
    void subtract(const Selection& other);
    // Removes the other's members that are present, adds those that are not.
    void toggle(const Selection& other);

    // After a set was changed directly.
    void changed() { stamp.renew(); }
    // Becomes a copy of `other` that compares equal to it at once while
    // neither changes.
    void mirror(const Selection& other);

    // Equal members; at once when one is an unchanged copy of the other.
    bool operator==(const Selection& other) const;

    SelectionStamp stamp{};
};

} // namespace qor::mapedit

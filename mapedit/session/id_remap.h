#pragma once

// Renumbering between an editor's own numbers and the host's. When the host
// commits an edit it may give new objects, extents and waypoints other
// numbers (and a section merge other polygon keys, group keys and group
// ids); an editor's later edits, made before it saw that commit, still use
// its own numbers and are rewritten through the record. The annotations an
// editor adds for the host (created waypoints, the section before an edit)
// are stripped before anything is committed.

#include "mapedit/edits/edit.h"

#include <cstdint>
#include <map>
#include <utility>

namespace qor::mapedit {

struct IdRemap {
    std::map<std::uint32_t, std::uint32_t> objects;
    // Keyed by the object's new id: the old extent and the new one.
    std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> extents;
    std::map<std::uint32_t, std::uint32_t> waypoints;
    std::map<std::uint32_t, std::uint32_t> polygonKeys;
    std::map<std::uint32_t, std::uint32_t> groupKeys;
    std::map<std::int32_t, std::int32_t> groupIds;

    bool empty() const;
    // Adds every entry of a later remap, its value winning; no chaining.
    void absorb(const IdRemap& later);

    bool operator==(const IdRemap&) const = default;
};

// What the host renumbered in one member's commit, and that commit's number.
struct RemapRecord {
    std::uint32_t sequence = 0;
    IdRemap remap;

    bool operator==(const RemapRecord&) const = default;
};

// The edit without the created flags and the before parts.
Edit stripAnnotations(Edit edit);

// The renumbering that turns an edit as sent into its committed form: new
// object ids, extents of new objects on the map, ids of created waypoints,
// read position by position; empty when the op counts differ.
IdRemap remapFromCommit(const Edit& sent, const Edit& committed);

// Rewrites the numbers the edit uses through the remap. Numbers the edit
// creates itself (its new objects, its created waypoints) stay.
void remapIds(Edit& edit, const IdRemap& remap);

} // namespace qor::mapedit

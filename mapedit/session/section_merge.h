#pragma once

// The three-way merge of the whole-list polygon and group operations: the
// list as the operation's maker saw it (its before part), as the maker
// wants it, and as the document holds it now, matched record by record by
// key. At a commit the maker wins on every record they changed; for a
// session undo what others did since wins and each collision is reported.

#include "mapedit/document/map_document.h"
#include "mapedit/edits/edit.h"
#include "mapedit/session/conflict.h"
#include "mapedit/session/id_remap.h"
#include "mapedit/session/polygon_merge.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qor::mapedit {

enum class MergeMode : std::uint8_t {
    Commit = 0,
    Undo = 1,
};

// The plan for keyed sections (checked valid by the caller). None when a
// record both sides added under one key needs a new key and none is left
// below 0xFFFFFFFF.
std::optional<MergePlan> planMerge(const ResolvedPolygons& before, const ResolvedPolygons& edit,
                                   const ResolvedPolygons& current, MergeMode mode, std::uint32_t nextKey);
std::optional<MergePlan> planMerge(const map::GroupData& before, const std::vector<std::uint32_t>& beforeKeys,
                                   const map::GroupData& edit, const std::vector<std::uint32_t>& editKeys,
                                   const map::GroupData& current, const std::vector<std::uint32_t>& currentKeys,
                                   MergeMode mode, std::uint32_t nextKey);

// Merges every SetPolygons and SetGroups op of the edit against the copies
// of the current sections, which move on op by op, and drops the before
// parts; other ops stay as they are. Returns the number of conflicting
// records; fills the remap's polygon key, group key and group id tables and
// the conflict list when given. A side whose keys are not valid, or a list
// that would need a key or group id past the top, is not merged: the op
// then applies as it is.
std::uint64_t mergeSectionOps(map::Polygons& polygons, std::vector<std::uint32_t>& polygonKeys,
                              std::uint32_t nextPolygonKey, map::GroupData& groups,
                              std::vector<std::uint32_t>& groupKeys, std::uint32_t nextGroupKey, Edit& edit,
                              MergeMode mode, IdRemap* remap, std::vector<Conflict>* conflicts);

// The same against copies of the document's sections, without a conflict
// list: the host's commit calls it in mode Commit with the commit's remap.
std::uint64_t mergeSectionOps(const MapDocument& doc, Edit& edit, MergeMode mode, IdRemap* remap);

} // namespace qor::mapedit

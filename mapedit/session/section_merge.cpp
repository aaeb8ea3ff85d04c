#include "mapedit/session/section_merge.h"

#include "mapedit/session/change_tracking.h"

#include <algorithm>
#include <limits>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <variant>

namespace qor::mapedit {

namespace {

template <class Record>
struct Side {
    const std::vector<std::uint32_t>& keys;
    const std::vector<Record>& records;
    std::unordered_map<std::uint32_t, std::size_t> at;

    Side(const std::vector<std::uint32_t>& k, const std::vector<Record>& r) : keys(k), records(r) {
        at.reserve(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i)
            at.try_emplace(keys[i], i);
    }
    bool has(std::uint32_t k) const { return at.contains(k); }
    const Record& operator[](std::uint32_t k) const { return records[at.at(k)]; }
};

template <class Record, class Same>
std::optional<MergePlan> plan(const Side<Record>& b, const Side<Record>& e, const Side<Record>& c, MergeMode mode,
                              std::uint32_t nextKey, Same same) {
    MergePlan out;
    std::set<std::uint32_t> deleted, changed, added, removed, take;
    for (std::uint32_t k : b.keys) {
        if (!e.has(k))
            deleted.insert(k);
        else if (!same(e[k], b[k]))
            changed.insert(k);
    }
    for (std::uint32_t k : e.keys)
        if (!b.has(k))
            added.insert(k);
    for (std::uint32_t k : deleted) {
        if (!c.has(k))
            continue;
        if (mode == MergeMode::Undo && !same(c[k], b[k]))
            out.conflicts.push_back(k);
        else
            removed.insert(k);
    }
    for (std::uint32_t k : changed) {
        if (mode == MergeMode::Undo) {
            if (!c.has(k) || !same(c[k], b[k]))
                out.conflicts.push_back(k);
            else
                take.insert(k);
        } else {
            take.insert(k);
            if (!c.has(k))
                added.insert(k);
        }
    }
    // In 64 bits, so that a key 0xFFFFFFFF does not wrap to 0 ("none").
    std::uint64_t n = nextKey;
    for (const auto* side : {&b.keys, &e.keys, &c.keys})
        for (std::uint32_t k : *side)
            n = std::max<std::uint64_t>(n, std::uint64_t{k} + 1);
    std::unordered_map<std::uint32_t, std::uint32_t> resultKey;
    for (std::uint32_t k : e.keys) {
        resultKey[k] = k;
        if (added.contains(k) && c.has(k) && !b.has(k)) {
            if (n > std::numeric_limits<std::uint32_t>::max())
                return std::nullopt;
            resultKey[k] = static_cast<std::uint32_t>(n);
            out.renumbered[k] = static_cast<std::uint32_t>(n);
            ++n;
        }
        if (added.contains(k))
            take.insert(k);
    }
    std::vector<std::uint32_t> r;
    for (std::uint32_t k : c.keys)
        if (!removed.contains(k))
            r.push_back(k);
    // The edit's order of the records all three share wins when the edit
    // changed it.
    std::unordered_set<std::uint32_t> common;
    for (std::uint32_t k : r)
        if (e.has(k) && b.has(k))
            common.insert(k);
    const auto inOrder = [&](const std::vector<std::uint32_t>& keys) {
        std::vector<std::uint32_t> s;
        for (std::uint32_t k : keys)
            if (common.contains(k))
                s.push_back(k);
        return s;
    };
    const std::vector<std::uint32_t> byEdit = inOrder(e.keys);
    if (byEdit != inOrder(b.keys) && byEdit != inOrder(r)) {
        std::size_t next = 0;
        for (std::uint32_t& k : r)
            if (common.contains(k))
                k = byEdit[next++];
    }
    std::unordered_set<std::uint32_t> held(r.begin(), r.end());
    for (std::size_t i = 0; i < e.keys.size(); ++i) {
        const std::uint32_t k = e.keys[i];
        if (!added.contains(k))
            continue;
        const std::uint32_t rk = resultKey[k];
        if (held.contains(rk) && !out.renumbered.contains(k))
            continue;
        auto where = r.end();
        for (std::size_t j = i + 1; j < e.keys.size(); ++j) {
            const std::uint32_t follower = resultKey[e.keys[j]];
            if (held.contains(follower)) {
                where = std::find(r.begin(), r.end(), follower);
                break;
            }
        }
        r.insert(where, rk);
        held.insert(rk);
    }
    std::unordered_map<std::uint32_t, std::uint32_t> editKeyOf;
    for (std::uint32_t k : e.keys)
        if (take.contains(k))
            editKeyOf[resultKey[k]] = k;
    for (std::uint32_t k : r) {
        out.resultKeys.push_back(k);
        if (const auto it = editKeyOf.find(k); it != editKeyOf.end()) {
            out.fromEdit.push_back(true);
            out.sourcePositions.push_back(e.at.at(it->second));
        } else {
            out.fromEdit.push_back(false);
            out.sourcePositions.push_back(c.at.at(k));
        }
    }
    return out;
}

bool sameRecord(const ResolvedPolygon& a, const ResolvedPolygon& b) {
    return samePolygon(a, b);
}

void report(const MergePlan& p, ElementKind kind, std::uint64_t& count, std::vector<Conflict>* conflicts) {
    count += p.conflicts.size();
    for (std::uint32_t k : p.conflicts)
        addConflict(conflicts, elementKey(kind, static_cast<std::int32_t>(k)), "changed since");
}

void mergePolygonsOp(PolygonsOp& op, map::Polygons& polygons, std::vector<std::uint32_t>& keys, std::uint32_t nextKey,
                     MergeMode mode, IdRemap* remap, std::vector<Conflict>* conflicts, std::uint64_t& count) {
    if (!op.base) {
        polygons = sectionOf(op);
        if (!op.ids.empty())
            keys = op.ids;
        return;
    }
    if (!(samePolygons(*op.base, polygons) && op.baseIds == keys)) {
        const ResolvedPolygons before = resolvePolygons(*op.base, op.baseIds);
        const map::Polygons wanted = sectionOf(op);
        const ResolvedPolygons edit = resolvePolygons(wanted, op.ids);
        const ResolvedPolygons current = resolvePolygons(polygons, keys);
        if (keysValid(before) && keysValid(edit) && keysValid(current))
            if (const auto p = planMerge(before, edit, current, mode, nextKey)) {
                map::Polygons merged = mergePolygons(polygons, wanted, *p);
                op.version = merged.version;
                op.points = std::move(merged.points);
                op.polygons = std::move(merged.polygons);
                op.ids = p->resultKeys;
                report(*p, ElementKind::Polygon, count, conflicts);
                if (remap)
                    for (const auto& [from, to] : p->renumbered)
                        remap->polygonKeys[from] = to;
            }
    }
    op.base.reset();
    op.baseIds.clear();
    polygons = sectionOf(op);
    if (!op.ids.empty())
        keys = op.ids;
}

void mergeGroupsOp(GroupsOp& op, map::GroupData& groups, std::vector<std::uint32_t>& keys, std::uint32_t nextKey,
                   MergeMode mode, IdRemap* remap, std::vector<Conflict>* conflicts, std::uint64_t& count) {
    if (!op.base) {
        groups = sectionOf(op);
        if (!op.ids.empty())
            keys = op.ids;
        return;
    }
    if (!(sameGroups(*op.base, groups) && op.baseIds == keys)) {
        const map::GroupData wanted = sectionOf(op);
        if (keysValid(*op.base, op.baseIds) && keysValid(wanted, op.ids) && keysValid(groups, keys))
            if (const auto p = planMerge(*op.base, op.baseIds, wanted, op.ids, groups, keys, mode, nextKey)) {
                // Group ids are signed 32-bit numbers; counted in 64 bits so
                // that the largest one does not overflow.
                std::set<std::int32_t> usedNow, usedBefore;
                std::int64_t largest = std::numeric_limits<std::int32_t>::min();
                bool any = false;
                for (const map::Group& g : groups.groups) {
                    usedNow.insert(static_cast<std::int32_t>(g.id));
                    largest = std::max<std::int64_t>(largest, static_cast<std::int32_t>(g.id));
                    any = true;
                }
                for (const map::Group& g : op.base->groups)
                    usedBefore.insert(static_cast<std::int32_t>(g.id));
                for (const map::Group& g : op.groups) {
                    largest = std::max<std::int64_t>(largest, static_cast<std::int32_t>(g.id));
                    any = true;
                }
                std::int64_t nextId = any ? largest + 1 : 1;
                const std::unordered_set<std::uint32_t> beforeKeys(op.baseIds.begin(), op.baseIds.end());
                std::vector<map::Group> rebuilt;
                std::map<std::int32_t, std::int32_t> newIds;
                bool ranOut = false;
                for (std::size_t i = 0; i < p->resultKeys.size() && !ranOut; ++i) {
                    const auto at = static_cast<std::size_t>(p->sourcePositions[i]);
                    if (!p->fromEdit[i]) {
                        rebuilt.push_back(groups.groups[at]);
                        continue;
                    }
                    map::Group g = op.groups[at];
                    const auto id = static_cast<std::int32_t>(g.id);
                    if (!beforeKeys.contains(op.ids[at]) && usedNow.contains(id) && !usedBefore.contains(id)) {
                        if (nextId > std::numeric_limits<std::int32_t>::max()) {
                            ranOut = true;
                            break;
                        }
                        const auto fresh = static_cast<std::int32_t>(nextId++);
                        newIds[id] = fresh;
                        g.id = static_cast<std::uint32_t>(fresh);
                    }
                    rebuilt.push_back(std::move(g));
                }
                if (!ranOut) {
                    op.groups = std::move(rebuilt);
                    op.version = groups.version;
                    op.ids = p->resultKeys;
                    report(*p, ElementKind::Group, count, conflicts);
                    if (remap) {
                        for (const auto& [from, to] : p->renumbered)
                            remap->groupKeys[from] = to;
                        for (const auto& [from, to] : newIds)
                            remap->groupIds[from] = to;
                    }
                }
            }
    }
    op.base.reset();
    op.baseIds.clear();
    groups = sectionOf(op);
    if (!op.ids.empty())
        keys = op.ids;
}

} // namespace

std::optional<MergePlan> planMerge(const ResolvedPolygons& before, const ResolvedPolygons& edit,
                                   const ResolvedPolygons& current, MergeMode mode, std::uint32_t nextKey) {
    return plan(Side<ResolvedPolygon>(before.keys, before.polygons), Side<ResolvedPolygon>(edit.keys, edit.polygons),
                Side<ResolvedPolygon>(current.keys, current.polygons), mode, nextKey, sameRecord);
}

std::optional<MergePlan> planMerge(const map::GroupData& before, const std::vector<std::uint32_t>& beforeKeys,
                                   const map::GroupData& edit, const std::vector<std::uint32_t>& editKeys,
                                   const map::GroupData& current, const std::vector<std::uint32_t>& currentKeys,
                                   MergeMode mode, std::uint32_t nextKey) {
    return plan(Side<map::Group>(beforeKeys, before.groups), Side<map::Group>(editKeys, edit.groups),
                Side<map::Group>(currentKeys, current.groups), mode, nextKey,
                [](const map::Group& a, const map::Group& b) { return a == b; });
}

std::uint64_t mergeSectionOps(map::Polygons& polygons, std::vector<std::uint32_t>& polygonKeys,
                              std::uint32_t nextPolygonKey, map::GroupData& groups,
                              std::vector<std::uint32_t>& groupKeys, std::uint32_t nextGroupKey, Edit& edit,
                              MergeMode mode, IdRemap* remap, std::vector<Conflict>* conflicts) {
    std::uint64_t count = 0;
    for (Op& op : edit.ops) {
        if (auto* p = std::get_if<PolygonsOp>(&op))
            mergePolygonsOp(*p, polygons, polygonKeys, nextPolygonKey, mode, remap, conflicts, count);
        else if (auto* g = std::get_if<GroupsOp>(&op))
            mergeGroupsOp(*g, groups, groupKeys, nextGroupKey, mode, remap, conflicts, count);
    }
    return count;
}

std::uint64_t mergeSectionOps(const MapDocument& doc, Edit& edit, MergeMode mode, IdRemap* remap) {
    map::Polygons polygons = doc.polygons;
    std::vector<std::uint32_t> polygonKeys = doc.polygonIds;
    map::GroupData groups = doc.groupData;
    std::vector<std::uint32_t> groupKeys = doc.groupIds;
    return mergeSectionOps(polygons, polygonKeys, doc.nextPolygonId, groups, groupKeys, doc.nextGroupId, edit, mode,
                           remap, nullptr);
}

} // namespace qor::mapedit

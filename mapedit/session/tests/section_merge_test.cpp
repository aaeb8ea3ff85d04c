// Polygons resolved and compared by their corners' places, keyed lists
// merged three ways, and the merge of the whole-list operations at a commit
// and for an undo.
#include "mapedit/session/section_merge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace qor::mapedit;
namespace map = qor::map;

Polygon polygon(std::string name, std::vector<std::uint32_t> corners) {
    Polygon p;
    p.name = std::move(name);
    p.minimapGroup = 100;
    p.corners = std::move(corners);
    return p;
}

map::Polygons section(std::vector<map::PolygonPoint> points, std::vector<Polygon> polygons) {
    return map::Polygons{4, std::move(points), std::move(polygons)};
}

map::Group group(std::string name, std::uint32_t id = 1) {
    map::Group g;
    g.name = std::move(name);
    g.kind = map::groupOfObjects;
    g.id = id;
    return g;
}

map::GroupData groupData(std::vector<map::Group> groups) {
    map::GroupData d;
    d.groups = std::move(groups);
    return d;
}

std::vector<std::string> names(const std::vector<map::Group>& groups) {
    std::vector<std::string> out;
    for (const map::Group& g : groups)
        out.push_back(g.name);
    return out;
}

// A SetGroups op wanting `wanted` after `before`.
GroupsOp groupsOp(std::vector<map::Group> wanted, std::vector<std::uint32_t> keys, std::vector<map::Group> before,
                  std::vector<std::uint32_t> beforeKeys) {
    GroupsOp op;
    op.groups = std::move(wanted);
    op.ids = std::move(keys);
    op.base = groupData(std::move(before));
    op.baseIds = std::move(beforeKeys);
    return op;
}

// The current lists a merge runs against.
struct Current {
    map::Polygons polygons;
    std::vector<std::uint32_t> polygonKeys;
    map::GroupData groups;
    std::vector<std::uint32_t> groupKeys;
    std::uint32_t nextKey = 1;

    std::uint64_t merge(Edit& edit, MergeMode mode, IdRemap* remap = nullptr,
                        std::vector<Conflict>* conflicts = nullptr) {
        return mergeSectionOps(polygons, polygonKeys, nextKey, groups, groupKeys, nextKey, edit, mode, remap,
                               conflicts);
    }
};

TEST(PolygonResolution, CornersComparedByPlaceNotByPointId) {
    const auto a = resolvePolygons(section({{3, 10, 20}, {4, 30, 40}}, {polygon("hall", {3, 4})}), {1});
    const auto b = resolvePolygons(section({{8, 10, 20}, {9, 30, 40}}, {polygon("hall", {8, 9})}), {1});
    EXPECT_TRUE(samePolygon(a.polygons[0], b.polygons[0]));
    const auto renamed = resolvePolygons(section({{8, 10, 20}, {9, 30, 40}}, {polygon("yard", {8, 9})}), {1});
    EXPECT_FALSE(samePolygon(a.polygons[0], renamed.polygons[0]));
    const auto moved = resolvePolygons(section({{8, 10, 20}, {9, 31, 40}}, {polygon("hall", {8, 9})}), {1});
    EXPECT_FALSE(samePolygon(a.polygons[0], moved.polygons[0]));
    // A corner without a point resolves to (-1, -1); a NaN never matches.
    const auto missing = resolvePolygons(section({}, {polygon("hall", {7})}), {1});
    EXPECT_EQ(missing.polygons[0].corners, (std::vector<std::pair<float, float>>{{-1.0f, -1.0f}}));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto odd = resolvePolygons(section({{1, nan, 0}}, {polygon("hall", {1})}), {1});
    EXPECT_FALSE(samePolygon(odd.polygons[0], odd.polygons[0]));
    const auto zero = resolvePolygons(section({{1, 0.0f, 0}}, {polygon("hall", {1})}), {1});
    const auto negativeZero = resolvePolygons(section({{1, -0.0f, 0}}, {polygon("hall", {1})}), {1});
    EXPECT_TRUE(samePolygon(zero.polygons[0], negativeZero.polygons[0]));
}

TEST(PolygonResolution, KeyListsAndPositions) {
    const map::Polygons two = section({}, {polygon("a", {}), polygon("b", {})});
    const struct {
        std::vector<std::uint32_t> keys;
        bool valid;
    } cases[] = {{{1, 2}, true}, {{0, 2}, false}, {{3, 3}, false}, {{1}, false}, {{1, 2, 3}, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(keysValid(resolvePolygons(two, c.keys)), c.valid) << c.keys.size();
        EXPECT_EQ(keysValid(groupData({group("a"), group("b")}), c.keys), c.valid);
    }
    EXPECT_TRUE(keysValid(resolvePolygons(section({}, {}), {})));
    EXPECT_TRUE(keysValid(groupData({}), {}));
    EXPECT_EQ(keyPosition({4, 9, 9}, 9), 1u);
    EXPECT_EQ(keyPosition({4, 9}, 5), std::nullopt);
}

MergePlan fromEdit(std::vector<std::uint32_t> keys, std::vector<std::uint64_t> positions) {
    MergePlan p;
    p.resultKeys = std::move(keys);
    p.fromEdit.assign(p.resultKeys.size(), true);
    p.sourcePositions = std::move(positions);
    return p;
}

TEST(PolygonMerge, ReusesAPointAtTheSamePlaceAndRenumbersOneThatMoved) {
    const map::Polygons current = section({{5, 10, 20}, {6, 0, 0}}, {polygon("a", {5, 6})});
    const map::Polygons same = section({{5, 10, 20}, {6, 0, 0}}, {polygon("b", {5, 6})});
    map::Polygons merged = mergePolygons(current, same, fromEdit({1}, {0}));
    EXPECT_EQ(merged.points, current.points);
    EXPECT_EQ(merged.polygons[0].corners, (std::vector<std::uint32_t>{5, 6}));

    // Point 5 stands elsewhere in the edit: one new point, used by both.
    const map::Polygons moved = section({{5, 11, 20}, {6, 0, 0}}, {polygon("b", {5, 6}), polygon("c", {6, 5})});
    merged = mergePolygons(current, moved, fromEdit({1, 2}, {0, 1}));
    ASSERT_EQ(merged.points.size(), 2u); // 5 is no longer used and goes
    EXPECT_EQ(merged.points[0], (map::PolygonPoint{6, 0, 0}));
    EXPECT_EQ(merged.points[1], (map::PolygonPoint{7, 11, 20}));
    EXPECT_EQ(merged.polygons[0].corners, (std::vector<std::uint32_t>{7, 6}));
    EXPECT_EQ(merged.polygons[1].corners, (std::vector<std::uint32_t>{6, 7}));
}

TEST(PolygonMerge, NewPointIdsStartAtOneAndNeverTakeOneInUse) {
    const map::Polygons edit = section({{5, 1, 1}, {6, 2, 2}}, {polygon("a", {5, 6})});
    map::Polygons merged = mergePolygons(section({}, {}), edit, fromEdit({1}, {0}));
    EXPECT_EQ(merged.polygons[0].corners, (std::vector<std::uint32_t>{1, 2}));
    // One above 0xFFFFFFFF starts again low, past the ids in use.
    const map::Polygons high = section({{0xFFFFFFFFu, 9, 9}, {1, 8, 8}}, {});
    merged = mergePolygons(high, edit, fromEdit({1}, {0}));
    EXPECT_EQ(merged.polygons[0].corners, (std::vector<std::uint32_t>{2, 3}));
    EXPECT_EQ(merged.points.size(), 4u);
}

TEST(PolygonMerge, DropsOnlyCornersOfDroppedPolygons) {
    // Point 3 only the dropped polygon used; point 9 no polygon used.
    const map::Polygons current =
        section({{1, 0, 0}, {2, 1, 0}, {3, 2, 0}, {9, 5, 5}}, {polygon("kept", {1, 2}), polygon("gone", {2, 3})});
    MergePlan keepFirst;
    keepFirst.resultKeys = {1};
    keepFirst.fromEdit = {false};
    keepFirst.sourcePositions = {0};
    map::Polygons merged = mergePolygons(current, section({}, {}), keepFirst);
    EXPECT_EQ(merged.points, (std::vector<map::PolygonPoint>{{1, 0, 0}, {2, 1, 0}, {9, 5, 5}}));
    merged = mergePolygons(current, section({}, {}), MergePlan{});
    EXPECT_TRUE(merged.polygons.empty());
    EXPECT_EQ(merged.points, (std::vector<map::PolygonPoint>{{9, 5, 5}}));
}

TEST(SectionMerge, EditsWithoutListsOrWithTheirBeforeStillCurrentPassUnchanged) {
    Current now;
    now.groups = groupData({group("a")});
    now.groupKeys = {1};
    Edit plain{"Move", {MoveObjectsOp{{{3, 1, 2}}}}};
    const Edit copy = plain;
    EXPECT_EQ(now.merge(plain, MergeMode::Undo), 0u);
    EXPECT_EQ(plain, copy);

    Edit edit{"Groups", {groupsOp({group("a"), group("b")}, {1, 2}, {group("a")}, {1})}};
    std::vector<Conflict> conflicts;
    EXPECT_EQ(now.merge(edit, MergeMode::Undo, nullptr, &conflicts), 0u);
    const auto& op = std::get<GroupsOp>(edit.ops[0]);
    EXPECT_EQ(names(op.groups), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(op.base);
    EXPECT_TRUE(op.baseIds.empty());
    EXPECT_TRUE(conflicts.empty());
    // The copies moved on: the list is the op's now.
    EXPECT_EQ(now.groupKeys, (std::vector<std::uint32_t>{1, 2}));
}

// Before {a:1, b:2, c:3}; others since changed b and removed c (current {a:1, b':2}).
struct ThreeWay : ::testing::Test {
    Current now;
    std::vector<map::Group> before{group("a"), group("b"), group("c")};
    std::vector<std::uint32_t> beforeKeys{1, 2, 3};

    ThreeWay() {
        map::Group changed = group("b");
        changed.members = {40};
        now.groups = groupData({group("a"), changed});
        now.groupKeys = {1, 2};
        now.nextKey = 4;
    }
    GroupsOp run(std::vector<map::Group> wanted, std::vector<std::uint32_t> keys, MergeMode mode,
                 std::vector<Conflict>& conflicts, std::uint64_t& count) {
        Edit edit{"Groups", {groupsOp(std::move(wanted), std::move(keys), before, beforeKeys)}};
        count = now.merge(edit, mode, nullptr, &conflicts);
        return std::get<GroupsOp>(edit.ops[0]);
    }
};

TEST_F(ThreeWay, CommitTakesTheAuthorsSideOnEveryRecordTheyChanged) {
    std::vector<Conflict> conflicts;
    std::uint64_t count = 9;
    // The author removed b (others changed it) and changed c (others removed it).
    map::Group c2 = group("c");
    c2.members = {7};
    const GroupsOp op = run({group("a"), c2}, {1, 3}, MergeMode::Commit, conflicts, count);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(conflicts.empty());
    EXPECT_EQ(op.ids, (std::vector<std::uint32_t>{1, 3}));
    EXPECT_EQ(op.groups[1].members, (std::vector<std::uint32_t>{7}));
}

TEST_F(ThreeWay, UndoLeavesWhatOthersDidAndReportsIt) {
    std::vector<Conflict> conflicts;
    std::uint64_t count = 0;
    map::Group c2 = group("c");
    c2.members = {7};
    map::Group b2 = group("b");
    b2.members = {8};
    // Removing b (changed by others): stays. Changing c (removed by others):
    // stays removed.
    GroupsOp op = run({group("a"), c2}, {1, 3}, MergeMode::Undo, conflicts, count);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(op.ids, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(op.groups[1].members, (std::vector<std::uint32_t>{40}));
    ASSERT_EQ(conflicts.size(), 2u);
    EXPECT_EQ(conflicts[0], (Conflict{elementKey(ElementKind::Group, 2), "changed since"}));
    EXPECT_EQ(conflicts[1], (Conflict{elementKey(ElementKind::Group, 3), "changed since"}));
    // Changing b (also changed by others): their version stays.
    conflicts.clear();
    op = run({group("a"), b2, group("c")}, {1, 2, 3}, MergeMode::Undo, conflicts, count);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(op.groups[1].members, (std::vector<std::uint32_t>{40}));
}

TEST(SectionMerge, BothSidesAddingOneKeyKeepBothAndTheRemapRecordsIt) {
    Current now;
    now.groups = groupData({group("a", 1), group("theirs", 2)});
    now.groupKeys = {1, 7};
    now.nextKey = 8;
    Edit edit{"Groups", {groupsOp({group("a", 1), group("mine", 3)}, {1, 7}, {group("a", 1)}, {1})}};
    IdRemap remap;
    EXPECT_EQ(now.merge(edit, MergeMode::Commit, &remap), 0u);
    const auto& op = std::get<GroupsOp>(edit.ops[0]);
    EXPECT_EQ(op.ids, (std::vector<std::uint32_t>{1, 7, 8}));
    EXPECT_EQ(names(op.groups), (std::vector<std::string>{"a", "theirs", "mine"}));
    EXPECT_EQ(remap.groupKeys, (std::map<std::uint32_t, std::uint32_t>{{7, 8}}));
    EXPECT_TRUE(remap.groupIds.empty()); // group id 3 was free
}

TEST(SectionMerge, OrderFollowsTheEditAndAddedRecordsLandBeforeTheirFollower) {
    Current now;
    now.groups = groupData({group("a"), group("b"), group("theirs"), group("c")});
    now.groupKeys = {1, 2, 9, 3};
    now.nextKey = 10;
    // The author swapped a and c and put "new" before b.
    Edit edit{"Groups",
              {groupsOp({group("c"), group("new"), group("b"), group("a")}, {3, 5, 2, 1},
                        {group("a"), group("b"), group("c")}, {1, 2, 3})}};
    now.merge(edit, MergeMode::Commit);
    const auto& op = std::get<GroupsOp>(edit.ops[0]);
    EXPECT_EQ(names(op.groups), (std::vector<std::string>{"c", "new", "b", "theirs", "a"}));
    EXPECT_EQ(op.ids, (std::vector<std::uint32_t>{3, 5, 2, 9, 1}));
    // An added record with no follower present goes to the end.
    Current later;
    later.groups = groupData({group("a")});
    later.groupKeys = {1};
    Edit tail{"Groups", {groupsOp({group("a"), group("z")}, {1, 6}, {group("a")}, {1})}};
    later.merge(tail, MergeMode::Commit);
    EXPECT_EQ(std::get<GroupsOp>(tail.ops[0]).ids, (std::vector<std::uint32_t>{1, 6}));
}

TEST(SectionMerge, AGroupIdTakenMeanwhileIsRenumberedIntoTheRemap) {
    Current now;
    now.groups = groupData({group("a", 1), group("theirs", 5)});
    now.groupKeys = {1, 2};
    now.nextKey = 3;
    Edit edit{"Groups", {groupsOp({group("a", 1), group("mine", 5)}, {1, 3}, {group("a", 1)}, {1})}};
    IdRemap remap;
    now.merge(edit, MergeMode::Commit, &remap);
    const auto& op = std::get<GroupsOp>(edit.ops[0]);
    EXPECT_EQ(op.groups.back().name, "mine");
    EXPECT_EQ(op.groups.back().id, 6u);
    EXPECT_EQ(remap.groupIds, (std::map<std::int32_t, std::int32_t>{{5, 6}}));
}

TEST(SectionMerge, ListsThatCannotBeMergedApplyAsTheyAre) {
    // Invalid keys on one side, a key or a group id with none left above it.
    struct Case {
        const char* what;
        std::vector<std::uint32_t> currentKeys;
        std::uint32_t theirId;
        std::vector<std::uint32_t> editKeys;
    } cases[] = {
        {"zero key", {1, 2}, 2, {1, 0}},
        {"repeated key", {1, 2}, 2, {1, 1}},
        {"too few keys", {1, 2}, 2, {1}},
        {"current key at the top", {1, 0xFFFFFFFFu}, 2, {1, 0xFFFFFFFFu}},
        {"group id at the top", {1, 2}, 0x7FFFFFFFu, {1, 3}},
    };
    for (const Case& c : cases) {
        Current now;
        now.groups = groupData({group("a", 1), group("theirs", c.theirId)});
        now.groupKeys = c.currentKeys;
        now.nextKey = 3;
        GroupsOp wanted = groupsOp({group("a", 1), group("mine", c.theirId)}, c.editKeys, {group("a", 1)}, {1});
        Edit edit{"Groups", {wanted}};
        IdRemap remap;
        EXPECT_EQ(now.merge(edit, MergeMode::Commit, &remap), 0u) << c.what;
        const auto& op = std::get<GroupsOp>(edit.ops[0]);
        EXPECT_EQ(names(op.groups), (std::vector<std::string>{"a", "mine"})) << c.what;
        EXPECT_EQ(op.ids, c.editKeys) << c.what;
        EXPECT_FALSE(op.base) << c.what;
        EXPECT_TRUE(remap.empty()) << c.what;
    }
}

TEST(SectionMerge, PolygonsMergeByKeyWithFreshCorners) {
    // Others added polygon 2 since; the author changed polygon 1, whose new
    // corner took point id 2, which the current list uses elsewhere.
    Current now;
    now.polygons = section({{1, 0, 0}, {2, 50, 50}}, {polygon("one", {1}), polygon("theirs", {2})});
    now.polygonKeys = {1, 2};
    now.nextKey = 3;
    PolygonsOp op;
    op.points = {{1, 0, 0}, {2, 9, 9}};
    op.polygons = {polygon("one", {1, 2})};
    op.ids = {1};
    op.base = section({{1, 0, 0}}, {polygon("one", {1})});
    op.baseIds = {1};
    Edit edit{"Polygons", {op}};
    EXPECT_EQ(now.merge(edit, MergeMode::Commit), 0u);
    const auto& merged = std::get<PolygonsOp>(edit.ops[0]);
    EXPECT_EQ(merged.ids, (std::vector<std::uint32_t>{1, 2}));
    ASSERT_EQ(merged.polygons.size(), 2u);
    EXPECT_EQ(merged.polygons[0].corners, (std::vector<std::uint32_t>{1, 3}));
    EXPECT_EQ(merged.polygons[1].corners, (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(merged.points.back(), (map::PolygonPoint{3, 9, 9}));
    // The document form reads its copies from the document.
    MapDocument doc;
    doc.polygons = now.polygons;
    doc.polygonIds = now.polygonKeys;
    Edit again = edit;
    EXPECT_EQ(mergeSectionOps(doc, again, MergeMode::Commit, nullptr), 0u);
}

} // namespace

// Random marker commands on random, hostile marker sections (repeated ids,
// links to missing waypoints, cyclic and empty groups of groups, corners
// without points, id lists of any length): each command gives the empty
// edit, one of the commands' own refusals, or an edit that applies, whose
// inverse gives the document back and whose result the map writer takes.
#include "marker_fixture.h"

#include "mapedit/commands/group_checks.h"
#include "mapedit/commands/group_commands.h"
#include "mapedit/commands/marker_ids.h"
#include "mapedit/commands/polygon_commands.h"
#include "mapedit/commands/polygon_queries.h"
#include "mapedit/commands/waypoint_commands.h"
#include "mapedit/document/write_document.h"
#include "mapedit/edits/apply_edit.h"

#include "qor/core/format_error.h"
#include "qor/things/thing_db.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <limits>
#include <random>
#include <unordered_set>

namespace {

using namespace qor::mapedit;
using namespace qor::mapedit::testing;
namespace qm = qor::map;

// A group's member numbers taken out, as the Groups panel's removals make
// them: a random edit of the group list.
Edit removeMembers(const MapDocument& doc, std::uint32_t groupId, const std::vector<std::uint32_t>& numbers) {
    const std::vector<std::uint32_t> ids = groupIds(doc);
    const auto at = std::find(ids.begin(), ids.end(), groupId);
    const auto index = static_cast<std::size_t>(at - ids.begin());
    if (at == ids.end() || index >= doc.groupData.groups.size())
        return {};
    qm::Group copy = doc.groupData.groups[index];
    std::erase_if(copy.members,
                  [&](std::uint32_t n) { return std::find(numbers.begin(), numbers.end(), n) != numbers.end(); });
    return editGroup(doc, groupId, copy, "Remove members from group " + copy.name);
}

class Random {
public:
    explicit Random(std::uint32_t seed) : engine_(seed) {}
    std::uint32_t below(std::uint32_t n) { return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(engine_); }
    bool chance(std::uint32_t inN) { return below(inN) == 0; }
    // Small numbers mostly, sometimes one from the edges of the range.
    std::uint32_t number() {
        switch (below(10)) {
            case 0:
                return 0;
            case 1:
                return 0xFFFFFFFFu - below(3);
            case 2:
                return 0x7FFFFFFFu - below(2);
            case 3:
                return static_cast<std::uint32_t>(-static_cast<std::int32_t>(below(4)));
            default:
                return below(9);
        }
    }
    float coordinate() {
        switch (below(12)) {
            case 0:
                return std::numeric_limits<float>::quiet_NaN();
            case 1:
                return -50;
            case 2:
                return 9000;
            default:
                return static_cast<float>(below(6000));
        }
    }
    // Stored positions leave NaN out, so that documents compare equal.
    float stored() {
        const float v = coordinate();
        return v == v ? v : 7.5f;
    }
    std::string name(std::size_t longest) { return std::string(below(static_cast<std::uint32_t>(longest + 1)), 'n'); }
    std::set<std::uint32_t> ids(std::uint32_t top) {
        std::set<std::uint32_t> out;
        for (std::uint32_t k = below(4); k > 0; --k)
            out.insert(below(top));
        return out;
    }

private:
    std::mt19937 engine_;
};

// Ids the edit session would send: none repeated or 0, of any length.
std::vector<std::uint32_t> storedIds(Random& r, std::size_t records) {
    std::vector<std::uint32_t> out;
    std::unordered_set<std::uint32_t> seen;
    for (std::uint32_t k = r.below(static_cast<std::uint32_t>(records + 3)); k > 0; --k)
        if (const std::uint32_t id = 1 + r.below(20); seen.insert(id).second)
            out.push_back(id);
    return out;
}

MapDocument hostileDocument(Random& r) {
    MapDocument doc = MapDocument::blank();
    for (std::uint32_t k = r.below(7); k > 0; --k) {
        qm::Waypoint& w = addWaypoint(doc, r.below(7), r.stored(), r.stored(), {}, r.below(4));
        w.name = r.name(8);
        const std::uint32_t links = r.chance(12) ? 254 + r.below(2) : r.below(4);
        for (std::uint32_t l = 0; l < links; ++l)
            w.links.push_back({r.below(9), static_cast<std::uint8_t>(r.below(256))});
    }
    for (std::uint32_t k = r.below(6); k > 0; --k) {
        qm::Group& g = addGroupRecord(doc, r.name(80), static_cast<std::uint8_t>(r.below(4)), r.number());
        g.nameHasNul = !r.chance(4);
        for (std::uint32_t m = r.below(5); m > 0; --m)
            g.members.push_back(r.number());
        for (std::uint32_t m = r.below(3); m > 0; --m)
            g.wallMembers.push_back(
                {static_cast<std::int32_t>(r.below(300)) - 10, static_cast<std::int32_t>(r.below(8))});
    }
    for (std::uint32_t k = r.below(14); k > 0; --k)
        doc.polygons.points.push_back({1 + r.below(12), r.stored(), r.stored()});
    for (std::uint32_t k = r.below(5); k > 0; --k) {
        Polygon p;
        p.name = r.name(12);
        for (std::uint32_t c = r.below(7); c > 0; --c)
            p.corners.push_back(r.below(15));
        doc.polygons.polygons.push_back(std::move(p));
    }
    if (r.chance(10))
        doc.polygons.points.push_back({0xFFFFFFFFu - r.below(2), 1, 1});
    doc.walls[Cell{static_cast<std::uint8_t>(r.below(4)), static_cast<std::uint8_t>(r.below(4))}] = qm::Wall{};
    doc.groupIds = storedIds(r, doc.groupData.groups.size());
    doc.polygonIds = storedIds(r, doc.polygons.polygons.size());
    doc.nextGroupId = r.number();
    doc.nextPolygonId = r.number();
    return doc;
}

qm::Waypoint mutatedWaypoint(Random& r, const MapDocument& doc) {
    qm::Waypoint w;
    if (!doc.wayPoints.waypoints.empty())
        w = doc.wayPoints.waypoints[r.below(static_cast<std::uint32_t>(doc.wayPoints.waypoints.size()))];
    switch (r.below(6)) {
        case 0:
            w.id = r.below(9);
            break;
        case 1:
            w.name = r.name(257);
            break;
        case 2:
            w.links.push_back({r.below(9), 0x80});
            break;
        case 3:
            w.links.assign(255 + r.below(2), qm::WaypointLink{w.id, 1});
            break;
        case 4:
            w.x = r.coordinate();
            break;
        default:
            w.flags ^= 1;
            break;
    }
    return w;
}

// Any id of the kind, present or not.
std::uint32_t someId(Random& r, const std::vector<std::uint32_t>& ids) {
    if (ids.empty() || r.chance(5))
        return r.below(25);
    return ids[r.below(static_cast<std::uint32_t>(ids.size()))];
}

Edit randomCommand(Random& r, const MapDocument& doc) {
    const std::vector<std::uint32_t> groups = groupIds(doc), polygons = polygonIds(doc);
    const auto classes = static_cast<std::uint8_t>(r.below(256));
    const Selection sel{.objects = r.ids(4),
                        .walls = {Cell{static_cast<std::uint8_t>(r.below(4)), static_cast<std::uint8_t>(r.below(4))}},
                        .waypoints = r.ids(9),
                        .polygons = r.ids(25)};
    std::vector<std::uint32_t> numbers;
    for (std::uint32_t k = r.below(4); k > 0; --k)
        numbers.push_back(r.number());
    switch (r.below(24)) {
        case 0:
            return linkWaypoints(doc, r.below(9), r.below(9), r.chance(2), classes);
        case 1:
            return unlinkWaypoints(doc, r.below(9), r.below(9), r.chance(2));
        case 2:
            return setLinkFlags(doc, r.below(9), r.below(9), classes);
        case 3:
            return enableWaypoints(doc, r.ids(9), r.chance(2));
        case 4:
            return setWaypointFlag(doc, r.ids(9), r.below(4), r.chance(2));
        case 5:
            return updateWaypoints(doc, {mutatedWaypoint(r, doc), mutatedWaypoint(r, doc)}, "Update");
        case 6:
            return placeWaypoint(doc, r.name(257), nullptr, r.coordinate(), r.coordinate());
        case 7:
            return placeLinkedWaypoint(doc, r.below(9), r.chance(2), classes, nullptr, r.coordinate(), r.coordinate());
        case 8:
            return editWaypoint(doc, mutatedWaypoint(r, doc));
        case 9:
            return addGroup(doc, r.name(80), static_cast<std::uint8_t>(r.below(4)));
        case 10: {
            qm::Group g;
            if (!doc.groupData.groups.empty())
                g = doc.groupData.groups[r.below(static_cast<std::uint32_t>(doc.groupData.groups.size()))];
            g.kind = static_cast<std::uint8_t>(r.below(4));
            g.nameHasNul = r.chance(2);
            return editGroup(doc, someId(r, groups), g);
        }
        case 11:
            return addSelectionToGroup(doc, someId(r, groups), sel);
        case 12:
            return removeSelectionFromGroup(doc, someId(r, groups), sel);
        case 13:
            return addGroupMembers(doc, someId(r, groups), numbers);
        case 14:
            return removeMembers(doc, someId(r, groups), numbers);
        case 15:
            return deleteGroup(doc, someId(r, groups));
        case 16: {
            std::vector<CornerPosition> corners(r.chance(8) ? r.below(3) : 3 + r.below(4));
            for (CornerPosition& c : corners)
                c = {r.coordinate(), r.coordinate()};
            return addPolygon(doc, corners, newPolygon(doc));
        }
        case 17: {
            Polygon p = newPolygon(doc);
            p.flags = r.below(2);
            return editPolygon(doc, someId(r, polygons), p);
        }
        case 18:
            return moveCorner(doc, someId(r, polygons), r.below(8), r.coordinate(), r.coordinate());
        case 19:
            return addCorner(doc, someId(r, polygons),
                             r.chance(4) ? std::numeric_limits<std::size_t>::max() : r.below(8), r.coordinate(),
                             r.coordinate());
        case 20:
            return removeCorner(doc, someId(r, polygons), r.below(8));
        case 21:
            return reorderPolygon(doc, someId(r, polygons), r.below(6));
        case 22:
            return deletePolygons(doc, sel.polygons);
        default:
            return movePolygons(doc, sel.polygons, r.coordinate() - 3000, r.coordinate() - 3000);
    }
}

bool ownRefusal(const std::string& text) {
    static const std::vector<std::string> fixed = {
        "map editor: a waypoint holds at most 255 links", "map editor: a waypoint name holds at most 255 bytes",
        "map editor: a polygon needs at least 3 corners", "map editor: too many corners",
        "map editor: no free corner point id"};
    if (std::find(fixed.begin(), fixed.end(), text) != fixed.end())
        return true;
    const std::string link = "map editor: a link to waypoint ";
    return text.starts_with(link) && text.ends_with(", which doesn't exist");
}

bool writes(const MapDocument& doc, const qor::things::ThingDb& things) {
    try {
        writeSections(doc, things);
        return true;
    } catch (const qor::FormatError&) {
        return false;
    }
}

// Every query answers on the hostile sections.
void askEverything(const MapDocument& doc) {
    for (std::uint32_t id = 0; id < 9; ++id) {
        offeredClasses(doc, id);
        linksInto(doc, id);
        findGroup(doc, id);
        groupReaches(doc, id, 8 - id);
    }
    nextWaypointId(doc);
    nextGroupNumber(doc);
    for (std::size_t i = 0; i <= doc.groupData.groups.size(); ++i) {
        checkGroup(doc, i);
        if (i < doc.groupData.groups.size())
            groupSelection(doc, doc.groupData.groups[i]);
    }
    for (std::size_t i = 0; i <= doc.polygons.polygons.size(); ++i)
        polygonContains(doc, i, 100, 100);
    polygonAt(doc, 100, 100);
    nearestEdge(doc, std::nullopt, 100, 100, 50);
    nearestCorner(doc, std::nullopt, 100, 100, 50);
    snapToCorner(doc, 100, 100, 50, 1u);
}

TEST(MarkerProperty, RandomCommandsOnHostileSections) {
    const qor::things::ThingDb things;
    Random r(0x5EED1234u);
    std::size_t empty = 0, refused = 0, applied = 0;
    for (int round = 0; round < 4000; ++round) {
        const MapDocument doc = hostileDocument(r);
        askEverything(doc);
        Edit edit;
        try {
            edit = randomCommand(r, doc);
        } catch (const qor::FormatError& e) {
            ASSERT_TRUE(ownRefusal(e.what())) << e.what();
            ++refused;
            continue;
        }
        if (edit.empty()) {
            ++empty;
            continue;
        }
        ASSERT_FALSE(edit.label.empty());
        ASSERT_EQ(edit.ops.size(), 1u) << edit.label;
        MapDocument live = doc;
        Edit undo;
        ASSERT_NO_THROW(undo = apply(live, edit)) << edit.label;
        if (writes(doc, things)) {
            ASSERT_TRUE(writes(live, things)) << edit.label;
        }
        ASSERT_NO_THROW(apply(live, undo)) << edit.label;
        MapDocument expected = doc;
        // The op of a kind leaves that kind's ids completed.
        if (std::holds_alternative<GroupsOp>(edit.ops[0]))
            expected.groupIds = groupIds(doc);
        if (std::holds_alternative<PolygonsOp>(edit.ops[0]))
            expected.polygonIds = polygonIds(doc);
        expected.nextGroupId = live.nextGroupId;
        expected.nextPolygonId = live.nextPolygonId;
        ASSERT_TRUE(live == expected) << edit.label;
        ++applied;
    }
    std::cout << "marker commands: " << applied << " applied, " << empty << " empty, " << refused << " refused\n";
    EXPECT_GT(applied, 1000u);
    EXPECT_GT(refused, 50u);
    EXPECT_GT(empty, 500u);
}

} // namespace

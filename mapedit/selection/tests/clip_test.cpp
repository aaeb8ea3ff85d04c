// Copy, the clipboard text and paste: anchors, the text's exact form and
// what its reader refuses, carried items, extents, script names, waypoint
// ids and links, the map's edges, and the numbers a paste hands out.
#include "selection_fixture.h"

#include "mapedit/edits/edit_codec.h"
#include "mapedit/selection/base64.h"
#include "mapedit/selection/clipboard_text.h"
#include "mapedit/selection/paste.h"
#include "mapedit/selection/script_names.h"
#include "qor/core/format_error.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace qor::mapedit;
using namespace qor::mapedit::testing;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

Clip copyAll(const MapDocument& doc, const Selection& sel) {
    return copySelection(doc, sel, true, true, true, true);
}

std::string textOf(const Edit& edit) {
    return std::string(clipTextHeader) + base64Lines(encodeEdit(edit, fixtureThings()));
}

TEST(ClipText, EmptyClipHasFourEmptyOps) {
    const MapDocument doc = blankDoc();
    const Clip clip = copyAll(doc, Selection{});
    EXPECT_TRUE(clip.empty());
    const std::string text = clipboardText(clip, fixtureThings());
    EXPECT_EQ(text, "QoR Core map clip 1\nUVhPUAMDADAgMAQAAAAAAAAAAAEAAAAAAgAAAAAGAAAAAA==");
    const auto back = parseClipboardText(text, fixtureThings());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, clip);
    Selection out{.objects = {1}};
    const Edit paste = pasteClip(doc, *back, 10, 10, &out);
    EXPECT_EQ(paste.label, "Paste 0 items");
    EXPECT_TRUE(paste.ops.empty());
    EXPECT_TRUE(out.empty());
}

TEST(ClipText, LinesOfSeventySixAndWhatTheReaderRefuses) {
    MapDocument doc = blankDoc();
    Selection sel;
    for (std::uint8_t x = 10; x < 40; ++x) {
        wall(doc, x, 20);
        sel.walls.insert(Cell{x, 20});
    }
    const Clip clip = copyAll(doc, sel);
    const std::string text = clipboardText(clip, fixtureThings());
    const std::string body = text.substr(clipTextHeader.size());
    ASSERT_GT(body.size(), 152u);
    for (std::size_t at = 76; at < body.size(); at += 77)
        EXPECT_EQ(body[at], '\n') << at;
    EXPECT_NE(body.back(), '\n');

    std::string crlf = std::string(clipTextHeader);
    for (char c : body)
        crlf += c == '\n' ? std::string("\r\n  \t") : std::string(1, c);
    EXPECT_EQ(parseClipboardText(crlf, fixtureThings()), clip);

    std::string bang = text;
    bang.insert(clipTextHeader.size() + 8, "!");
    EXPECT_FALSE(parseClipboardText(bang, fixtureThings()));
    EXPECT_FALSE(parseClipboardText("QoR Core map clip 2\n" + body, fixtureThings()));
    EXPECT_FALSE(parseClipboardText("QoR Core map clip 1\r\n" + body, fixtureThings()));
    EXPECT_FALSE(parseClipboardText(text.substr(0, 19), fixtureThings()));

    const Edit three{"0 0", {WallsOp{}, TilesOp{}, AddObjectsOp{}}};
    const Edit reordered{"0 0", {TilesOp{}, WallsOp{}, AddObjectsOp{}, WaypointsOp{}}};
    const Edit wrongKind{"0 0", {WallsOp{}, TilesOp{}, ReplaceObjectsOp{}, WaypointsOp{}}};
    for (const Edit& e : {three, reordered, wrongKind})
        EXPECT_FALSE(parseClipboardText(textOf(e), fixtureThings())) << e.ops.size();
    // The label: two decimal numbers in 0..255 and one byte between them;
    // a huge number saturates instead of wrapping into range.
    for (const char* label : {"256 0", "0", "-1 4", "x 4", "4294967300 0", "18446744073709551620 2"})
        EXPECT_FALSE(parseClipboardText(textOf(Edit{label, {WallsOp{}, TilesOp{}, AddObjectsOp{}, WaypointsOp{}}}),
                                        fixtureThings()))
            << label;
    const auto anchored = parseClipboardText(
        textOf(Edit{"12,34 and more", {WallsOp{}, TilesOp{}, AddObjectsOp{}, WaypointsOp{}}}), fixtureThings());
    ASSERT_TRUE(anchored);
    EXPECT_EQ(anchored->anchorX, 12);
    EXPECT_EQ(anchored->anchorY, 34);
}

TEST(ClipAnchor, FromTheBoundsCentreOntoTheLattice) {
    struct Case {
        float x, y;
        std::uint8_t ax, ay;
    } cases[] = {
        {100, 100, 4, 4},
        {5 * 23 + 5, 4 * 23 + 5, 6, 4},
        {5887.5f, 10, 254, 0},
    };
    for (const Case& c : cases) {
        MapDocument doc = blankDoc();
        const std::uint32_t id = put(doc, "Barrel", c.x, c.y);
        const Clip clip = copyAll(doc, Selection{.objects = {id}});
        EXPECT_EQ(clip.anchorX, c.ax) << c.x;
        EXPECT_EQ(clip.anchorY, c.ay) << c.x;
    }
    MapDocument doc = blankDoc();
    const std::uint32_t id = put(doc, "Barrel", 100, 100);
    const Clip clip = copyAll(doc, Selection{.objects = {id}});
    Selection out;
    const Edit paste = pasteClip(doc, clip, 6, 4, &out);
    EXPECT_EQ(paste.label, "Paste 1 item");
    ASSERT_EQ(paste.ops.size(), 1u);
    const auto& added = std::get<AddObjectsOp>(paste.ops[0]).objects;
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].object.header.x, 146);
    EXPECT_EQ(added[0].object.header.y, 100);
    EXPECT_EQ(out, (Selection{.objects = {added[0].id}}));
    // An odd target moves right onto the lattice, or left at the edge.
    EXPECT_EQ(std::get<AddObjectsOp>(pasteClip(doc, clip, 5, 4, nullptr).ops[0]).objects[0].object.header.x, 146);
}

// A wall whose cell the lists name more than once is copied with every
// entry, through the clipboard's text too, and pasted with them all.
TEST(Paste, AWallWithEveryEntryOfItsCell) {
    MapDocument doc = blankDoc();
    wall(doc, 10, 10);
    const auto record = [](std::uint32_t x, std::uint32_t wait) {
        qor::map::SecretWall s;
        s.x = s.y = x;
        s.wait = wait;
        return s;
    };
    doc.secretWalls.walls = {record(10, 1), record(10, 2)};
    doc.destructableWalls.walls = {{10, 10}, {10, 10}};
    doc.windowWalls.walls = {{10, 10}};
    const Clip clip = copyAll(doc, Selection{.walls = {Cell{10, 10}}});
    const auto back = parseClipboardText(clipboardText(clip, fixtureThings()), fixtureThings());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, clip);
    apply(doc, pasteClip(doc, *back, 20, 20, nullptr));
    ASSERT_TRUE(doc.walls.contains(Cell{20, 20}));
    EXPECT_EQ(doc.secretWalls.walls,
              (std::vector<qor::map::SecretWall>{record(10, 1), record(10, 2), record(20, 1), record(20, 2)}));
    EXPECT_EQ(doc.destructableWalls.walls, (std::vector<qor::map::WallCell>{{10, 10}, {10, 10}, {20, 20}, {20, 20}}));
    EXPECT_EQ(doc.windowWalls.walls, (std::vector<qor::map::WallCell>{{10, 10}, {20, 20}}));
}

TEST(Paste, ChestsWithTheirItems) {
    MapDocument doc = blankDoc();
    const std::uint32_t chest = put(doc, "Chest", 200, 200);
    const std::uint32_t sword = put(doc, "RedPotion", 200, 200, chest);
    put(doc, "BluePotion", 200, 200, chest);
    const Clip clip = copyAll(doc, Selection{.objects = {chest, sword}});
    ASSERT_EQ(clip.objects.size(), 3u);
    EXPECT_EQ(clip.objectCount(), 1u);
    EXPECT_EQ(clip.objects[0].id, chest);
    EXPECT_EQ(clip.objects[1].id, sword);
    const auto back = parseClipboardText(clipboardText(clip, fixtureThings()), fixtureThings());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, clip);

    std::vector<std::uint32_t> chests;
    for (int round = 0; round < 2; ++round) {
        Selection out;
        const Edit paste = pasteClip(doc, *back, 12, 10, &out);
        EXPECT_EQ(paste.label, "Paste 1 item");
        apply(doc, paste);
        ASSERT_EQ(out.objects.size(), 1u);
        chests.push_back(*out.objects.begin());
    }
    ASSERT_NE(chests[0], chests[1]);
    std::set<std::uint32_t> extents;
    for (std::uint32_t c : chests) {
        const auto items = doc.carriedBy(c);
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(doc.objects.at(items[0]).typeName, "RedPotion");
        for (std::uint32_t id : {c, items[0], items[1]})
            EXPECT_TRUE(extents.insert(doc.objects.at(id).header.extent).second);
    }
    // The first top-level object pasted into a map without any takes order 0.
    MapDocument empty = blankDoc();
    const Clip two = copyAll(doc, Selection{.objects = {chests[0], chests[1]}});
    const Edit pasted = pasteClip(empty, two, 12, 10, nullptr);
    const auto& added = std::get<AddObjectsOp>(pasted.ops.at(0)).objects;
    std::vector<std::uint64_t> orders;
    for (const ObjectEntry& e : added)
        if (e.object.carrier == 0)
            orders.push_back(e.object.order);
    EXPECT_EQ(orders, (std::vector<std::uint64_t>{0, 1}));
}

TEST(Paste, ExtentLinksFollowThePastedTarget) {
    MapDocument doc = blankDoc();
    DocObject a = record("Chest", 100, 100), b = record("Chest", 200, 100);
    a.xfer = qor::map::xfer::Transporter{};
    b.xfer = qor::map::xfer::Transporter{};
    const std::uint32_t ia = put(doc, a), ib = put(doc, b);
    std::get<qor::map::xfer::Transporter>(doc.objects.at(ia).xfer).target = doc.objects.at(ib).header.extent;
    const std::uint32_t oldTarget = doc.objects.at(ib).header.extent;

    const auto both =
        std::get<AddObjectsOp>(pasteClip(doc, copyAll(doc, {.objects = {ia, ib}}), 20, 20, nullptr).ops[0]);
    EXPECT_EQ(std::get<qor::map::xfer::Transporter>(both.objects[0].object.xfer).target,
              both.objects[1].object.header.extent);
    EXPECT_NE(both.objects[1].object.header.extent, oldTarget);
    const auto alone = std::get<AddObjectsOp>(pasteClip(doc, copyAll(doc, {.objects = {ia}}), 20, 20, nullptr).ops[0]);
    EXPECT_EQ(std::get<qor::map::xfer::Transporter>(alone.objects[0].object.xfer).target, oldTarget);
}

TEST(ScriptNames, UniqueNamesAndReferences) {
    struct Case {
        const char* name;
        std::set<std::string> used;
        const char* result;
    } cases[] = {
        {"Guard", {"Guard"}, "Guard_2"},
        {"Guard_7", {"Guard_7"}, "Guard_2"},
        {"Guard_x", {"Guard_x"}, "Guard_x_2"},
        {"Map:Guard", {"Guard"}, "Map:Guard_2"},
        {"Guard", {"Guard", "Guard_2", "Guard_3"}, "Guard_4"},
        {"Guard_", {"Guard_"}, "Guard__2"},
        {"Free", {"Guard"}, "Free"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(uniqueName(c.name, c.used), c.result) << c.name;
    // Never past the 255 bytes the map stores: the base gives way.
    const std::string full(255, 'a');
    const std::string fresh = uniqueName("M:" + full.substr(2), {full.substr(2)});
    EXPECT_EQ(fresh.size(), 255u);
    EXPECT_TRUE(fresh.ends_with("a_2"));
    EXPECT_TRUE(fresh.starts_with("M:"));

    const std::map<std::string, std::string> renamings{{"Guard", "Guard_2"}, {"Map:Boss", "Map:Boss_2"}};
    struct Ref {
        const char* before;
        const char* after;
    } refs[] = {{"Guard", "Guard_2"},   {"Boss", "Boss_2"}, {"Map:Boss", "Map:Boss_2"}, {"Map:Guard", "Map:Guard"},
                {"**Guard", "**Guard"}, {"", ""},           {"Other", "Other"}};
    for (const Ref& r : refs) {
        std::string s = r.before;
        renameReference(s, renamings);
        EXPECT_EQ(s, r.after) << r.before;
    }
}

TEST(Paste, RenamesAndTheEscortFollows) {
    MapDocument doc = blankDoc();
    DocObject guard = record("Wolf", 100, 100);
    withName(guard, "Guard");
    put(doc, guard);
    DocObject follower = record("Wolf", 120, 100);
    follower.xfer = qor::map::xfer::Monster{};
    std::get<qor::map::xfer::Monster>(follower.xfer).escort = "Guard";
    withName(follower, "Follower");
    const std::uint32_t g = put(doc, guard), f = put(doc, follower);
    const auto added =
        std::get<AddObjectsOp>(pasteClip(doc, copyAll(doc, {.objects = {g, f}}), 20, 20, nullptr).ops[0]).objects;
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].object.header.details->scriptName, "Guard_2");
    EXPECT_EQ(added[1].object.header.details->scriptName, "Follower_2");
    EXPECT_EQ(std::get<qor::map::xfer::Monster>(added[1].object.xfer).escort, "Guard_2");
}

TEST(Paste, WaypointIdsFromOneAndLinks) {
    MapDocument doc = blankDoc();
    waypoint(doc, 1, 50, 50, "Start");
    waypoint(doc, 3, 60, 50).links = {{1, 0x80}, {4, 0}};
    waypoint(doc, 4, 70, 50).links = {{3, 0}};
    const Clip clip = copyAll(doc, Selection{.waypoints = {3, 4}});
    ASSERT_EQ(clip.waypoints.size(), 2u);
    EXPECT_EQ(clip.waypoints[0].links, (std::vector<qor::map::WaypointLink>{{4, 0}})); // cut at copy time
    Selection out;
    const Edit paste = pasteClip(doc, clip, 12, 12, &out);
    const auto& changes = std::get<WaypointsOp>(paste.ops.at(0)).changes;
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].id, 2u);
    EXPECT_EQ(changes[1].id, 5u);
    EXPECT_EQ(changes[0].waypoint->links, (std::vector<qor::map::WaypointLink>{{5, 0}}));
    EXPECT_EQ(changes[0].index, -1);
    EXPECT_EQ(out.waypoints, (std::set<std::uint32_t>{2, 5}));

    // A crafted clip's link to a waypoint outside it would point into this map.
    Clip crafted;
    qor::map::Waypoint w;
    w.id = 9;
    w.x = w.y = 30;
    w.name = "Start";
    w.links = {{1, 0}, {9, 0}};
    crafted.waypoints = {w};
    const auto placed = placePasted(doc, crafted, 0, 0, nullptr);
    ASSERT_EQ(placed.waypoints.size(), 1u);
    EXPECT_EQ(placed.waypoints[0].waypoint->links, (std::vector<qor::map::WaypointLink>{{2, 0}}));
    EXPECT_EQ(placed.waypoints[0].waypoint->name, "Start_2");
}

TEST(Paste, WhatLeavesTheMapIsDropped) {
    MapDocument doc = blankDoc();
    wall(doc, 10, 10);
    wall(doc, 11, 10);
    Clip clip = copyAll(doc, Selection{.walls = {Cell{10, 10}, Cell{11, 10}}});
    clip.anchorX = clip.anchorY = 10;
    // At 254 the second wall would reach x 255.
    Selection out;
    const Edit paste = pasteClip(doc, clip, 254, 10, &out);
    EXPECT_EQ(paste.label, "Paste 1 item");
    const auto& walls = std::get<WallsOp>(paste.ops.at(0)).changes;
    ASSERT_EQ(walls.size(), 1u);
    EXPECT_EQ(walls[0].cell, (Cell{254, 10}));
    EXPECT_EQ(out.walls, (std::set<Cell>{Cell{254, 10}}));
    EXPECT_EQ(walls[0].state->wall.x, 254); // the record takes its new cell
    EXPECT_EQ(walls[0].secretIndex, -1);

    Clip objects;
    objects.objects = {{1, record("Barrel", 10, 10)},
                       {2, record("Barrel", nan, 10)},
                       {3, record("Barrel", 5000, 10)},
                       {4, record("RedPotion", 0, 0, 2)}};
    objects.waypoints = {qor::map::Waypoint{5, nan, 0, "", 0, {}}, qor::map::Waypoint{6, 10, 10, "", 0, {}}};
    Selection placed;
    const Edit at = pasteClipAt(doc, objects, 1000, 0, &placed);
    EXPECT_EQ(at.label, "Paste 2 items"); // the barrel at 10 and the waypoint at 10
    EXPECT_EQ(placed.objects.size(), 1u);
    EXPECT_EQ(placed.waypoints.size(), 1u);
    EXPECT_EQ(std::get<AddObjectsOp>(at.ops.at(0)).objects.size(), 1u);
}

TEST(Paste, RefusesWhenNumbersRunOut) {
    Clip clip;
    clip.objects = {{1, record("Barrel", 10, 10)}, {2, record("Barrel", 20, 10)}};
    MapDocument ids = blankDoc();
    ids.nextObjectId = 0xFFFFFFFEu;
    EXPECT_EQ(formatErrorOf([&] { pasteClipAt(ids, clip, 0, 0, nullptr); }), "map editor: no free object id");
    MapDocument extents = blankDoc();
    put(extents, "Barrel", 5, 5);
    extents.objects.begin()->second.header.extent = 0xFFFFFFFEu;
    EXPECT_EQ(formatErrorOf([&] { pasteClipAt(extents, clip, 0, 0, nullptr); }), "map editor: no free extent");
    Selection out{.objects = {7}};
    // One object still fits: the paste goes ahead.
    clip.objects.pop_back();
    EXPECT_NO_THROW(pasteClipAt(extents, clip, 0, 0, &out));
    EXPECT_EQ(out.objects.size(), 1u);
}

TEST(Copy, CarryingCircleIsWalkedOnce) {
    MapDocument doc = blankDoc();
    const std::uint32_t a = put(doc, "Chest", 10, 10);
    const std::uint32_t b = put(doc, "Chest", 10, 10, a);
    doc.objects.at(a).carrier = b; // a carries b carries a
    EXPECT_FALSE(hasSelectedContainer(doc, a, {a}));
    EXPECT_TRUE(hasSelectedContainer(doc, a, {b}));
    const Clip one = copyAll(doc, Selection{.objects = {a}});
    ASSERT_EQ(one.objects.size(), 2u);
    EXPECT_EQ(one.objects[0].object.carrier, 0u);
    EXPECT_TRUE(copyAll(doc, Selection{.objects = {a, b}}).objects.empty());
}

} // namespace

#include "editor_fixture.h"

#include "mapedit/check/map_checker.h"

namespace qorsdl::editor::testing {
namespace {

qor::mapedit::Edit addWalls(std::initializer_list<qor::mapedit::Cell> cells) {
    qor::mapedit::WallsOp op;
    for (const auto c : cells) {
        qor::mapedit::WallState s;
        s.wall.x = c.x;
        s.wall.y = c.y;
        s.wall.minimapGroup = 100;
        op.changes.push_back({c, s, -1, -1, -1});
    }
    return {"Add walls", {op}};
}

// An object id of the document that was not there before.
std::uint32_t newObject(const MapEditor& e, const std::set<std::uint32_t>& before) {
    for (const auto& [id, o] : e.document.objects)
        if (!before.contains(id))
            return id;
    return 0;
}

std::set<std::uint32_t> ids(const MapEditor& e) {
    std::set<std::uint32_t> out;
    for (const auto& [id, o] : e.document.objects)
        out.insert(id);
    return out;
}

class ClipboardTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        SDL_SetClipboardText("");
    }
};

TEST_F(ClipboardTest, CopyCountsCarriedItemsAndPutsTheClipOnTheSystemClipboard) {
    MapEditor& e = open();
    e.apply(addObject(e.document));
    for (std::uint32_t id : {2u, 3u}) {
        qor::mapedit::DocObject carried = object("Crate");
        carried.carrier = 1;
        e.apply({"Add", {qor::mapedit::AddObjectsOp{{{id, carried}}}}});
    }
    Selection one;
    one.objects = {1};
    e.select(one);
    e.registry.run("edit.copy");
    EXPECT_EQ(e.statusText, "Copied 3 items");
    ASSERT_TRUE(e.clip);
    char* text = SDL_GetClipboardText();
    EXPECT_TRUE(std::string(text).starts_with("QoR Core map clip 1\n"));
    SDL_free(text);
}

TEST_F(ClipboardTest, CutOfNothingDeletesNothing) {
    MapEditor& e = open();
    e.apply(addObject(e.document));
    e.copyOrCut(true);
    EXPECT_EQ(e.statusText, "Nothing selected to copy");
    EXPECT_EQ(e.document.objects.size(), 1u);
    EXPECT_EQ(e.history.position, 1u);
}

TEST_F(ClipboardTest, AnotherProgramsTextLeavesTheEditorsOwnClipToPaste) {
    MapEditor& e = open();
    e.apply(addObject(e.document, "Crate", 100, 100));
    Selection one;
    one.objects = {1};
    e.select(one);
    e.copyOrCut(false);
    SDL_SetClipboardText("hello from another program");
    // The mouse is over no map view: the paste lands at the view centre's cell.
    const auto before = ids(e);
    e.paste();
    EXPECT_EQ(e.statusText, "Paste 1 item");
    const std::uint32_t pasted = newObject(e, before);
    ASSERT_NE(pasted, 0u);
    const float shift = static_cast<float>(128 - e.clip->anchorX) * 23;
    EXPECT_FLOAT_EQ(e.document.objects.at(pasted).header.x, 100 + shift);
    EXPECT_EQ(e.selection.objects, std::set<std::uint32_t>{pasted});
}

TEST_F(ClipboardTest, ABrokenClipOnTheClipboardPastesNothing) {
    MapEditor& e = open();
    for (const char* text :
         {"QoR Core map clip 1\n", "QoR Core map clip 1\n!!!!", "QoR Core map clip 1\nAAAA", "not a clip at all"}) {
        SDL_SetClipboardText(text);
        e.paste();
        EXPECT_EQ(e.statusText, "Nothing to paste") << text;
        EXPECT_EQ(e.history.position, 0u);
    }
}

TEST_F(ClipboardTest, DuplicateKeepsOnTheMapAtItsLowerRightCorner) {
    MapEditor& e = open();
    // The anchor cell is (253, 253): x goes to 254, y to 255, which the
    // lattice moves back to x 253.
    e.apply(addObject(e.document, "Crate", 253 * 23 + 11.5f, 253 * 23 + 11.5f));
    Selection one;
    one.objects = {1};
    e.select(one);
    const auto before = ids(e);
    e.registry.run("edit.duplicate");
    EXPECT_EQ(e.statusText, "Duplicate 1 item");
    const std::uint32_t copy = newObject(e, before);
    ASSERT_NE(copy, 0u);
    EXPECT_FLOAT_EQ(e.document.objects.at(copy).header.x, 253 * 23 + 11.5f);
    EXPECT_FLOAT_EQ(e.document.objects.at(copy).header.y, 255 * 23 + 11.5f);
    EXPECT_EQ(e.selection.objects, std::set<std::uint32_t>{copy});
}

TEST_F(ClipboardTest, DeleteLabelsWallsByTheirRemovalAndMixesByTheirCount) {
    MapEditor& e = open();
    e.apply(addWalls({{10, 10}, {12, 10}}));
    Selection walls;
    walls.walls = {{10, 10}, {12, 10}};
    e.select(walls);
    e.registry.run("edit.delete");
    EXPECT_EQ(e.statusText, "Remove 2 walls");
    EXPECT_TRUE(e.document.walls.empty());
    EXPECT_TRUE(e.selection.empty());

    e.apply(addWalls({{10, 10}, {12, 10}}));
    e.apply(addObject(e.document));
    Selection mixed = walls;
    mixed.objects = {e.document.objects.begin()->first};
    e.select(mixed);
    e.registry.run("edit.delete");
    EXPECT_EQ(e.statusText, "Delete 3 items");
    EXPECT_TRUE(e.document.walls.empty());
    EXPECT_TRUE(e.document.objects.empty());
    e.undo();
    EXPECT_EQ(e.document.walls.size(), 2u);
    EXPECT_EQ(e.document.objects.size(), 1u);
}

// A map may name one cell twice in its window, breakable or secret lists;
// deleting the wall takes every entry of the cell, and undo gives every
// list back as it was, order included.
TEST_F(ClipboardTest, DeletingAWallTakesEveryEntryOfItsCell) {
    MapEditor& e = open();
    e.apply(addWalls({{10, 10}, {12, 10}}));
    auto& doc = e.document;
    doc.windowWalls.walls = {{12, 10}, {10, 10}, {12, 10}, {10, 10}};
    doc.destructableWalls.walls = {{10, 10}, {10, 10}};
    qor::map::SecretWall secret;
    secret.x = secret.y = 10;
    secret.wait = 7;
    qor::map::SecretWall other = secret;
    other.x = 12;
    qor::map::SecretWall second = secret;
    second.wait = 9;
    doc.secretWalls.walls = {other, secret, second};
    const auto before = doc;
    Selection wall;
    wall.walls = {{10, 10}};
    e.select(wall);
    e.registry.run("edit.delete");
    EXPECT_EQ(e.statusText, "Remove 1 wall");
    EXPECT_FALSE(doc.walls.contains({10, 10}));
    const auto cellsOf = [](const auto& list) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
        for (const auto& w : list)
            out.emplace_back(w.x, w.y);
        return out;
    };
    using Cells = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    EXPECT_EQ(cellsOf(doc.windowWalls.walls), (Cells{{12, 10}, {12, 10}}));
    EXPECT_TRUE(doc.destructableWalls.walls.empty());
    EXPECT_EQ(cellsOf(doc.secretWalls.walls), (Cells{{12, 10}}));
    // Nothing the checker would call a special wall without its wall.
    for (const auto& issue : qor::mapedit::checkMap(doc, things()))
        EXPECT_EQ(issue.text.find("10,10"), std::string::npos) << issue.where << ": " << issue.text;

    e.undo();
    EXPECT_TRUE(doc.walls.contains({10, 10}));
    EXPECT_EQ(cellsOf(doc.windowWalls.walls), (Cells{{12, 10}, {10, 10}, {12, 10}, {10, 10}}));
    EXPECT_EQ(cellsOf(doc.destructableWalls.walls), (Cells{{10, 10}, {10, 10}}));
    ASSERT_EQ(cellsOf(doc.secretWalls.walls), (Cells{{12, 10}, {10, 10}, {10, 10}}));
    EXPECT_EQ(doc.secretWalls.walls[1].wait, 7u);
    EXPECT_EQ(doc.secretWalls.walls[2].wait, 9u);
    EXPECT_TRUE(doc == before);
}

TEST_F(ClipboardTest, NudgesMoveTheSelectionOrPanTheView) {
    MapEditor& e = open();
    e.zoom = 2;
    e.registry.run("edit.nudgeLeft");
    EXPECT_FLOAT_EQ(e.viewCentre[0], 2944 - 32);
    e.registry.run("edit.nudgeCellDown");
    EXPECT_FLOAT_EQ(e.viewCentre[1], 2944 + 128);
    e.viewCentre = {10, 5880};
    e.nudge(-1, 1, true);
    EXPECT_EQ(e.viewCentre, (std::array<float, 2>{0, 5888}));
    EXPECT_EQ(e.history.position, 0u);

    e.apply(addObject(e.document, "Crate", 100, 100));
    Selection one;
    one.objects = {1};
    e.select(one);
    e.registry.run("edit.nudgeCellRight");
    e.registry.run("edit.nudgeUp");
    EXPECT_FLOAT_EQ(e.document.objects.at(1).header.x, 123);
    EXPECT_FLOAT_EQ(e.document.objects.at(1).header.y, 99);
    EXPECT_EQ(e.selection.objects, std::set<std::uint32_t>{1});
}

TEST_F(ClipboardTest, EscapeEndsTheDragThenTheAreaCopyThenTheSelection) {
    MapEditor& e = open();
    e.apply(addObject(e.document));
    Selection one;
    one.objects = {1};
    e.select(one);
    e.dragMode = 2;
    e.areaCopyArmed = true;
    e.registry.run("select.none");
    EXPECT_EQ(e.dragMode, 0);
    EXPECT_TRUE(e.areaCopyArmed);
    EXPECT_FALSE(e.selection.empty());
    e.registry.run("select.none");
    EXPECT_FALSE(e.areaCopyArmed);
    EXPECT_EQ(e.statusText, "Copy area cancelled");
    EXPECT_FALSE(e.selection.empty());
    e.registry.run("select.none");
    EXPECT_TRUE(e.selection.empty());
}

// Escape with nothing to cancel leaves any other tool for Select, keeping
// the selection, whichever tool was used before; the next one deselects,
// and Previous Tool goes back to the tool that was left.
TEST_F(ClipboardTest, EscapeLeavesAnyToolForSelectThenDeselects) {
    using T = MapEditor::Tool;
    for (const T left : {T::Wall, T::Floor, T::Edge, T::Object, T::Waypoint, T::Polygon}) {
        SCOPED_TRACE(static_cast<int>(left));
        MapEditor& e = open();
        e.apply(addObject(e.document));
        Selection one;
        one.objects = {1};
        e.select(one);
        e.chooseTool(left == T::Wall ? T::Object : T::Wall);
        e.chooseTool(left); // the tool before it is Wall or Object, not Select
        e.registry.run("select.none");
        EXPECT_EQ(e.tool, T::Select);
        EXPECT_FALSE(e.selection.empty());
        e.registry.run("select.none");
        EXPECT_EQ(e.tool, T::Select);
        EXPECT_TRUE(e.selection.empty());
        e.registry.run("tool.toggle");
        EXPECT_EQ(e.tool, left);
    }
}

TEST_F(ClipboardTest, SelectAllInvertAndSameType) {
    MapEditor& e = open();
    e.apply(addObject(e.document, "Crate", 100, 100));
    e.apply(addObject(e.document, "Crate", 200, 100));
    e.apply(addObject(e.document, "PlayerStart", 300, 100));
    e.apply(addWalls({{20, 20}}));
    e.select({});
    e.registry.run("select.all");
    EXPECT_EQ(e.selection.objects.size(), 3u);
    EXPECT_EQ(e.selection.walls.size(), 1u);
    Selection first;
    first.objects = {1};
    e.select(first);
    e.registry.run("select.sameType");
    EXPECT_EQ(e.selection.objects, (std::set<std::uint32_t>{1, 2}));
    e.registry.run("select.invert");
    EXPECT_EQ(e.selection.objects, std::set<std::uint32_t>{3});
    EXPECT_EQ(e.selection.walls.size(), 1u);
    // With only walls selected there is no type to follow.
    Selection wall;
    wall.walls = {{20, 20}};
    e.select(wall);
    e.selectSameType();
    EXPECT_TRUE(e.selection.empty());
}

TEST_F(ClipboardTest, RecomputeEdgesWithoutTilesHasNothingToChange) {
    MapEditor& e = open();
    e.registry.run("edges.recompute");
    EXPECT_EQ(e.statusText, "Edges: nothing to change");
    EXPECT_EQ(e.history.position, 0u);
}

TEST_F(ClipboardTest, AnIssueShowsTheElementItNames) {
    MapEditor& e = open();
    e.apply(addObject(e.document, "Crate", 500, 600));
    e.document.objects.at(1).header.extent = 17;
    e.apply(addWalls({{30, 40}}));
    e.showIssue({0, "object 17 (Crate) 99", "bad"});
    EXPECT_EQ(e.selection.objects, std::set<std::uint32_t>{1});
    EXPECT_FLOAT_EQ(e.viewCentre[0], 500);
    e.showIssue({0, "wall 30,40", "bad"});
    EXPECT_EQ(e.selection.walls.size(), 1u);
    e.showIssue({0, "extent 17", "bad"});
    EXPECT_EQ(e.selection.objects, std::set<std::uint32_t>{1});
    for (const char* where : {"object 99 (Crate)", "map", "wall 7", "WayPoints #4"}) {
        e.showIssue({0, where, "bad"});
        EXPECT_EQ(e.statusText, std::string(where) + ": nothing on the map to show");
    }
}

} // namespace
} // namespace qorsdl::editor::testing

// The decisions the menu bar, the toolbar, the status bar and the palette
// make apart from drawing: which layouts are listed and where they are
// written, where the theme choice goes, a member's role, the snap step, the
// status texts and the description of a point.

#include "qorsdl/src/editor/ui/command_palette.h"
#include "qorsdl/src/editor/ui/hover_description.h"
#include "qorsdl/src/editor/ui/menu_bar.h"
#include "qorsdl/src/editor/ui/toolbar.h"

#include "mapedit/document/map_document.h"
#include "qorsdl/src/map_view/tests/scene_fixture.h"
#include "testdata/temp_folder.h"

#include "qor/core/files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace qorsdl::editor {
namespace {

std::string textOf(const std::filesystem::path& p) {
    const auto bytes = qor::readFile(p);
    return {bytes.begin(), bytes.end()};
}

TEST(SavedLayouts, OnlyIniFilesInByteOrderAndNothingForAMissingFolder) {
    qor::testdata::TempFolder user{"qor-layouts"};
    const auto folder = user.path() / "layouts";
    EXPECT_TRUE(savedLayoutNames(folder).empty());
    std::filesystem::create_directories(folder / "d.ini"); // a folder counts by its name too
    for (const char* name : {"b.ini", "a.ini", "c.txt", "B.ini"})
        qor::writeFile(folder / name, "x", 1);
    EXPECT_EQ(savedLayoutNames(folder), (std::vector<std::string>{"B", "a", "b", "d"}));
}

TEST(SavedLayouts, SavingWritesReplacesAndRefusesNamesThatAreNotPlain) {
    qor::testdata::TempFolder user{"qor-layouts"};
    const auto folder = user.path() / "deep" / "layouts";
    EXPECT_EQ(saveLayoutFile(folder, "one", "[Window][A]\n"), "Layout saved as one");
    EXPECT_EQ(textOf(folder / "one.ini"), "[Window][A]\n");
    EXPECT_EQ(saveLayoutFile(folder, "one", "[Window][B]\n"), "Layout saved as one");
    EXPECT_EQ(textOf(folder / "one.ini"), "[Window][B]\n");

    struct Case {
        const char* name;
    };
    for (const Case c : {Case{"../x"}, Case{"a/b"}, Case{".."}, Case{"c:d"}, Case{"tab\there"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(layoutNameProblem(c.name).empty());
        const std::string status = saveLayoutFile(folder, c.name, "y");
        EXPECT_EQ(status.rfind(std::string("Layout ") + c.name + " not saved: ", 0), 0u) << status;
    }
    EXPECT_FALSE(std::filesystem::exists(user.path() / "deep" / "x.ini"));
    EXPECT_TRUE(layoutNameProblem("my layout##2").empty());
}

TEST(SavedLayouts, AFailedWriteSaysSoAndKeepsWhatWasThere) {
    qor::testdata::TempFolder user{"qor-layouts"};
    const auto folder = user.path() / "layouts";
    std::filesystem::create_directories(folder / "busy.ini");
    const std::string status = saveLayoutFile(folder, "busy", "z");
    EXPECT_EQ(status.rfind("Layout busy not saved: ", 0), 0u) << status;
    EXPECT_TRUE(std::filesystem::is_directory(folder / "busy.ini"));
    // A file where the folder should be.
    qor::writeFile(user.path() / "blocked", "q", 1);
    EXPECT_EQ(saveLayoutFile(user.path() / "blocked", "n", "z").rfind("Layout n not saved: ", 0), 0u);
    EXPECT_EQ(textOf(user.path() / "blocked"), "q");
}

TEST(ThemeChoice, EndsAtTheRightEdgeUnlessTheMenusReachIt) {
    struct Case {
        float window, cursor;
        std::optional<float> x;
    };
    // Padding 4, combo 90, spacing 8, label 40: the label starts at width - 146.
    for (const Case c : {Case{1280, 300, 1134.0f}, Case{400, 200, 254.0f}, Case{400, 237, 254.0f},
                         Case{400, 238, std::nullopt}, Case{300, 280, std::nullopt}}) {
        SCOPED_TRACE(c.window);
        EXPECT_EQ(themeChoiceX(c.window, 4, 90, 8, 40, c.cursor), c.x);
    }
}

TEST(Toolbar, RoleNamesForEveryByteAndTheSnapStepClamped) {
    for (const auto& [role, name] : std::vector<std::pair<int, std::string>>{
             {0, "Viewer"}, {1, "Viewer"}, {2, "Editor"}, {3, "Host"}, {4, "Viewer"}, {255, "Viewer"}, {-1, "Viewer"}})
        EXPECT_EQ(roleName(role), name) << role;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float edited, before, kept;
    };
    for (const Case c : {Case{12, 8, 12}, Case{0, 8, 1}, Case{-5, 8, 1}, Case{500, 8, 230}, Case{nan, 17, 17},
                         Case{std::numeric_limits<float>::infinity(), 8, 230}, Case{nan, nan, 1}})
        EXPECT_EQ(keptSnapStep(c.edited, c.before), c.kept) << c.edited << " " << c.before;
}

TEST(Palette, ArrowKeysStayInsideTheResults) {
    struct Case {
        int row, results;
        PaletteKey key;
        int after;
    };
    for (const Case c :
         {Case{0, 0, PaletteKey::Down, -1}, Case{-1, 0, PaletteKey::Up, 0}, Case{0, 5, PaletteKey::Down, 1},
          Case{4, 5, PaletteKey::Down, 4}, Case{0, 5, PaletteKey::Up, 0}, Case{3, 5, PaletteKey::Up, 2}})
        EXPECT_EQ(paletteRowAfter(c.row, c.results, c.key), c.after) << c.row << " of " << c.results;
}

TEST(StatusBar, TheLeftTextByPointAndCopyArea) {
    struct Case {
        int tool;
        bool copyArea;
        std::optional<std::array<float, 2>> point;
        std::string description;
        std::string text;
    };
    const std::vector<Case> cases = {
        {0, false, std::nullopt, "", "Select"},
        {0, true, std::nullopt, "", "Select (copy area)"},
        {6, false, std::nullopt, "ignored", "Polygon"},
        {1, false, std::array<float, 2>{-10, 50}, "", "Wall  -10, 50"},
        {0, false, std::array<float, 2>{50, 60}, "", "Select  50, 60  wall 2,2  tile 1,1"},
        {2, false, std::array<float, 2>{50, 60}, "floor Plain var 0",
         "Floor  50, 60  wall 2,2  tile 1,1  |  floor Plain var 0"},
        {0, false, std::array<float, 2>{6000, 10}, "", "Select  6000, 10"},
        // A fraction short of a cell's corner reads as the cell it is in.
        {1, false, std::array<float, 2>{2989.6f, 2851.6f}, "", "Wall  2989, 2851  wall 129,123  tile 130,122"},
        // A cell off the wall lattice names the cell the Wall tool draws on.
        {1, false, std::array<float, 2>{3355, 2965}, "", "Wall  3355, 2965  wall 145,129  tile 145,127"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(statusLeftText(c.tool, c.copyArea, c.point, c.description), c.text);
}

TEST(StatusBar, TheRightTextByStateAndMessageAge) {
    struct Case {
        StatusFacts facts;
        std::string text;
    };
    const auto facts = [](auto change) {
        StatusFacts f;
        change(f);
        return f;
    };
    const std::vector<Case> cases = {
        {facts([](StatusFacts&) {}), "New map"},
        {facts([](StatusFacts& f) { f.atSavedPoint = false; }), "Unsaved changes"},
        {facts([](StatusFacts& f) { f.hasPath = true; }), "No unsaved changes"},
        {facts([](StatusFacts& f) { f.selected = 3; }), "3 selected   New map"},
        {facts([](StatusFacts& f) {
             f.inSession = true;
             f.sessionMap = "Estate";
             f.sending = 2;
             f.atSavedPoint = false;
         }),
         "Session Estate  (2 sending)"},
        {facts([](StatusFacts& f) {
             f.inSession = true;
             f.sessionMap = "Estate";
         }),
         "Session Estate"},
        {facts([](StatusFacts& f) { f.validating = true; }), "New map   Validating..."},
        {facts([](StatusFacts& f) {
             f.message = "Saved 50%";
             f.messageAge = 7999;
         }),
         "Saved 50%     New map"},
        {facts([](StatusFacts& f) {
             f.message = "Saved";
             f.messageAge = 8000;
         }),
         "New map"},
        // A joiner whose map is on its way hears so, not that the empty
        // document can't be drawn.
        {facts([](StatusFacts& f) {
             f.inSession = true;
             f.loadingMap = true;
             f.message = "The map can't be drawn: map has no FloorMap section";
         }),
         "Loading the session's map...     Session "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(statusRightText(c.facts), c.text);
}

class Description : public ::testing::Test {
protected:
    void SetUp() override {
        doc = qor::mapedit::MapDocument::blank();
        qor::mapedit::DocObject barrel;
        barrel.typeName = "Barrel";
        barrel.header.extent = 7;
        barrel.header.x = 100;
        barrel.header.y = 100;
        barrel.header.details = qor::map::ObjectDetails{};
        barrel.header.details->scriptName = "Keg";
        doc.addObject(barrel);
        qor::map::Waypoint w;
        w.id = 3;
        w.x = 103;
        w.y = 100;
        w.name = "Gate";
        w.links = {{1, 0x80}, {2, 0x80}};
        doc.wayPoints.waypoints.push_back(w);
    }
    qor::mapedit::MapDocument doc;
    qor::things::ThingDb things = test::sceneThings();
};

TEST_F(Description, AWaypointWinsOverAnObjectWithinTheRadius) {
    EXPECT_EQ(describePoint(doc, &things, 101, 100, 1), "waypoint 3 \"Gate\" (off), 2 links");
    doc.wayPoints.waypoints[0].flags = qor::map::waypoint_flags::enabled;
    doc.wayPoints.waypoints[0].name.clear();
    EXPECT_EQ(describePoint(doc, &things, 101, 100, 1), "waypoint 3, 2 links");
    doc.wayPoints.waypoints.clear();
    EXPECT_EQ(describePoint(doc, &things, 101, 100, 1), "Barrel #7 \"Keg\"");
    EXPECT_EQ(describePoint(doc, &things, 400, 400, 1), "");
}

TEST_F(Description, ThePickRadiusFollowsTheZoomButNeverUnderSix) {
    EXPECT_EQ(pickRadius(4), 6);
    EXPECT_EQ(pickRadius(1), 10);
    EXPECT_EQ(pickRadius(0.125f), 80);
    doc.wayPoints.waypoints.clear();
    // 9 units away: found at zoom 1, not at zoom 4.
    EXPECT_EQ(describePoint(doc, &things, 109, 100, 1), "Barrel #7 \"Keg\"");
    EXPECT_EQ(describePoint(doc, &things, 109, 100, 4), "");
    EXPECT_EQ(describePoint(doc, &things, 170, 100, 0.125f), "Barrel #7 \"Keg\"");
}

TEST_F(Description, WallsAndTilesByNameOrNumber) {
    doc = qor::mapedit::MapDocument::blank();
    qor::map::Wall wall;
    wall.x = 2;
    wall.y = 2;
    wall.facing = 0x81;
    wall.material = 0;
    wall.variant = 2;
    doc.setWall(wall);
    doc.windowWalls.walls = {{2, 2}};
    qor::map::FloorTile tile;
    tile.tile = 1;
    tile.variation = 0xFFFF;
    doc.setTile(1, 1, tile);
    EXPECT_EQ(describePoint(doc, &things, 50, 60, 1), "wall Stone dir 1 var 2 window  |  floor Sand var -1");
    wall.material = 9;
    doc.setWall(wall);
    tile.tile = 7;
    tile.edges = {{0, 0, 0, 3}, {0, 0, 5, 1}};
    doc.setTile(1, 1, tile);
    EXPECT_EQ(describePoint(doc, &things, 50, 60, 1),
              "wall 9 dir 1 var 2 window  |  floor 7 var -1, edges: Blend/3 5/1");
    EXPECT_EQ(describePoint(doc, nullptr, 50, 60, 1), "wall 9 dir 1 var 2 window  |  floor 7 var -1, edges: 0/3 5/1");
    // Off the map: neither a wall nor a tile.
    EXPECT_EQ(describePoint(doc, &things, -3, -3, 1), "");
}

} // namespace
} // namespace qorsdl::editor

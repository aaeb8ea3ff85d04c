// The marker tools' automation steps: which texts each form takes, what it
// does, and the numbers and names it refuses.

#include "qorsdl/src/editor/markers/tests/marker_fixture.h"

#include "testdata/string_table_writer.h"

namespace qorsdl::markers::testing {
namespace {

class MarkerStepsTest : public MarkerTest {
protected:
    bool step(const std::string& text) { return tools->runStep(*editor, text); }
    const qor::map::Group* groupNamed(const std::string& name) const {
        for (const auto& g : editor->document.groupData.groups)
            if (g.name == name)
                return &g;
        return nullptr;
    }
};

TEST_F(MarkerStepsTest, FormsNeedTheirCountOfNumbers) {
    const struct {
        const char* text;
        bool recognised;
    } cases[] = {
        {"wpsel:", false},         {"wpsel:7,3,7", true},        {"minimap-zoom:x", false},
        {"minimap-zoom:9", true},  {"polygon:1,2,3,4,5", false}, {"wplink:1", false},
        {"poly-dump:99", true},    {"waypoints-open", true},     {"waypoints-open2", false},
        {"mapinfo-picall:", true}, {"nothing:1,2", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(step(c.text), c.recognised) << c.text;
}

TEST_F(MarkerStepsTest, WaypointsAreSelectedLinkedAndUnlinked) {
    addWaypoint(3, 100, 100);
    addWaypoint(7, 200, 100);
    EXPECT_TRUE(step("wpsel:7,3,7"));
    EXPECT_EQ(editor->selection.waypoints, (std::set<std::uint32_t>{3, 7}));
    EXPECT_EQ(tools->linkAnchor, 7u);
    EXPECT_TRUE(step("wplink2:3,7"));
    EXPECT_TRUE(links(3, 7));
    EXPECT_TRUE(links(7, 3));
    EXPECT_TRUE(step("wpunlink:7,3"));
    EXPECT_FALSE(links(7, 3));
    EXPECT_TRUE(links(3, 7));
    // Ids that are no number, or beyond an id's range, name nothing.
    const std::uint64_t before = steps();
    EXPECT_TRUE(step("wplink:3,5e12"));
    EXPECT_TRUE(step("wplink:-3,7"));
    EXPECT_EQ(steps(), before);
    EXPECT_TRUE(step("waypoint:500,600"));
    EXPECT_EQ(editor->document.wayPoints.waypoints.size(), 3u);
    EXPECT_TRUE(step("wpmode:connect"));
    EXPECT_EQ(tools->waypointMode, 1u);
    EXPECT_EQ(editor->tool, MapEditor::Tool::Waypoint);
}

TEST_F(MarkerStepsTest, PolygonsAreMadeDumpedAndLit) {
    EXPECT_TRUE(step("polygon:0,0,100,0,100,100,5"));
    ASSERT_EQ(editor->document.polygons.polygons.size(), 1u);
    const std::uint32_t id = editor->document.polygonIds[0];
    EXPECT_EQ(corners(id).size(), 3u);
    EXPECT_EQ(editor->selection.polygons, (std::set<std::uint32_t>{id}));
    EXPECT_TRUE(step("polyambient:" + std::to_string(id) + ",300,-5,128"));
    EXPECT_EQ(editor->document.polygons.polygons[0].ambient, (std::array<std::uint8_t, 3>{255, 0, 128}));
    EXPECT_TRUE(step("polyinsert:" + std::to_string(id) + ",0,50,-10"));
    EXPECT_EQ(corners(id)[1], (std::array<float, 2>{50, 0}));
    EXPECT_TRUE(step("polymove:" + std::to_string(id) + ",0,10,10"));
    EXPECT_EQ(corners(id)[0], (std::array<float, 2>{10, 10}));
    EXPECT_TRUE(step("polycorner:" + std::to_string(id) + ",2"));
    EXPECT_TRUE(tools->pickedCorner.picked);
    EXPECT_EQ(tools->pickedCorner.index, 2u);
    EXPECT_TRUE(step("polydraw:300,300"));
    EXPECT_EQ(tools->polygonDrawing, 1);
    EXPECT_EQ(tools->drawnCorners.size(), 1u);
}

TEST_F(MarkerStepsTest, GroupNamesSplitAtTheLastCommaAndKeepTheGamesBuffer) {
    const struct {
        const char* text;
        const char* name;
        std::uint8_t kind;
    } cases[] = {{"group-new:Guards,WALLS", "Guards", 2},
                 {"group-new:a,b,waypoints", "a,b", 1},
                 {"group-new:Gate", "Gate", 0},
                 {"group-new:Set,3", "Set", 3},
                 {"group-new:Odd,nonsense", "Odd", 0}};
    for (const auto& c : cases) {
        EXPECT_TRUE(step(c.text)) << c.text;
        const qor::map::Group* g = groupNamed(c.name);
        ASSERT_TRUE(g) << c.text;
        EXPECT_EQ(g->kind, c.kind) << c.text;
    }
    EXPECT_TRUE(tools->groupsWindowOpen);
    const std::size_t count = editor->document.groupData.groups.size();
    for (const std::string& bad : {std::string("group-new:"), "group-new:" + std::string(76, 'n')}) {
        EXPECT_TRUE(step(bad));
        EXPECT_EQ(editor->statusText, "group-new: a group name is 1 to 75 bytes");
    }
    EXPECT_EQ(editor->document.groupData.groups.size(), count);
    EXPECT_TRUE(step("group-new:" + std::string(75, 'n')));
    EXPECT_EQ(editor->document.groupData.groups.size(), count + 1);

    addWaypoint(1, 100, 100);
    EXPECT_TRUE(step("group-open:a,b"));
    EXPECT_TRUE(step("wpsel:1"));
    EXPECT_TRUE(step("group-addsel"));
    EXPECT_EQ(groupNamed("a,b")->members, (std::vector<std::uint32_t>{1}));
}

TEST_F(MarkerStepsTest, MapInfoVersionsAreKeptToWhatTheMapReads) {
    editor->document.info.version = 3;
    const std::uint64_t before = steps();
    EXPECT_TRUE(step("mapinfo-version:3"));
    EXPECT_EQ(steps(), before);
    EXPECT_TRUE(step("mapinfo-version:9"));
    EXPECT_EQ(editor->statusText, "mapinfo-version: the map info holds versions 0 to 3");
    EXPECT_TRUE(step("mapinfo-version:-1"));
    EXPECT_EQ(editor->document.info.version, 3);
    EXPECT_TRUE(step("mapinfo-version: 2"));
    EXPECT_EQ(editor->document.info.version, 2);
    EXPECT_EQ(editor->statusText, "Map info: version 2");
    // "nan" is no number: two numbers are too few.
    EXPECT_FALSE(step("mapinfo-ambient:10,nan,999"));
    EXPECT_TRUE(step("mapinfo-ambient:10,-4,999"));
    EXPECT_EQ(editor->document.ambientData.red, 10u);
    EXPECT_EQ(editor->document.ambientData.green, 0u);
    EXPECT_EQ(editor->document.ambientData.blue, 255u);
    EXPECT_TRUE(step("mapinfo-picall:1"));
    EXPECT_TRUE(tools->everyNamedImage);
    EXPECT_TRUE(step("mapinfo-picall:"));
    EXPECT_FALSE(tools->everyNamedImage);
    EXPECT_TRUE(step("mapinfo-pictures"));
    EXPECT_TRUE(tools->mapInfoWindowOpen);
    EXPECT_TRUE(tools->questPicturesWindowOpen);
}

TEST_F(MarkerStepsTest, TheMinimapZoomIsClampedAndGameTextsSelectTheFirstMatch) {
    EXPECT_TRUE(step("minimap-zoom:9"));
    EXPECT_EQ(tools->minimapZoom, 4);
    EXPECT_TRUE(step("minimap-zoom:0"));
    EXPECT_EQ(tools->minimapZoom, 2);
    EXPECT_TRUE(tools->minimapWindowOpen);

    EXPECT_TRUE(step("strings-open"));
    EXPECT_EQ(tools->gameTexts.selected, -1);
    qor::testdata::CsfWriter w(3, 2, 2);
    w.label("A:First", 1).text(u"one");
    w.label("B:Kills", 1).text(u"two");
    tools->strings.emplace(w.out.b.data(), w.out.b.size());
    EXPECT_TRUE(step("strings-open"));
    EXPECT_EQ(tools->gameTexts.selected, 0);
    EXPECT_TRUE(step("strings-open:KILL"));
    EXPECT_EQ(tools->gameTexts.selected, 1);
    EXPECT_STREQ(tools->gameTexts.search.data(), "KILL");
}

} // namespace
} // namespace qorsdl::markers::testing

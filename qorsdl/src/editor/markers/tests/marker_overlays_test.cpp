// The marker tools' feedback over the map: the shown group's members (and
// a group of groups' members in the second colour), and the Waypoint
// tool's link and placement previews.

#include "qorsdl/src/editor/markers/tests/marker_fixture.h"

#include "mapedit/commands/group_commands.h"

namespace qorsdl::markers::testing {
namespace {

constexpr ImU32 member = IM_COL32(255, 80, 230, 240);
constexpr ImU32 nested = IM_COL32(255, 140, 240, 160);
constexpr ImU32 cursor = IM_COL32(255, 230, 120, 220);
constexpr ImU32 placeLink = IM_COL32(120, 255, 160, 150);

class MarkerOverlaysTest : public MarkerTest {
protected:
    void SetUp() override {
        MarkerTest::SetUp();
        inputAt.reset();
    }
    std::uint32_t group(std::uint8_t kind, std::vector<std::uint32_t> members,
                        std::vector<qor::map::GroupWall> walls = {}) {
        std::uint32_t key = 0;
        EXPECT_TRUE(editor->apply(qor::mapedit::addGroup(editor->document, "G", kind, &key)));
        qor::map::Group g = editor->document.groupData.groups[*editor->document.groupIndex(key)];
        g.members = std::move(members);
        g.wallMembers = std::move(walls);
        editor->apply(qor::mapedit::editGroup(editor->document, key, g));
        return key;
    }
    void show(std::uint32_t key) {
        tools->groupsWindowOpen = true;
        tools->groupSelected = true;
        tools->selectedGroup = key;
    }
};

TEST_F(MarkerOverlaysTest, TheShownGroupsMembersAreRingedAndMissingOnesSkipped) {
    addWaypoint(1, 900, 900);
    editor->document.setWall(qor::map::Wall{40, 40, 0, 0, 0, 100, 0});
    const std::uint32_t key = group(1, {1, 99});
    show(key);
    drawMap();
    EXPECT_TRUE(drewColour(member));
    EXPECT_FALSE(drewColour(nested));
    const std::uint32_t walls = group(2, {}, {{40, 40}, {41, 41}});
    show(walls);
    drawMap();
    EXPECT_TRUE(drewColour(IM_COL32(255, 80, 230, 60)));
    // Closed window: nothing.
    tools->groupsWindowOpen = false;
    drawMap();
    EXPECT_FALSE(drewColour(member));
}

TEST_F(MarkerOverlaysTest, AGroupOfGroupsShowsOnlyItsMemberGroupsMembers) {
    addWaypoint(1, 900, 900);
    const std::uint32_t inner = group(1, {1});
    const std::uint32_t innerId = editor->document.groupData.groups[*editor->document.groupIndex(inner)].id;
    show(group(3, {innerId, 4242}));
    drawMap();
    EXPECT_TRUE(drewColour(nested));
    EXPECT_FALSE(drewColour(member));
}

TEST_F(MarkerOverlaysTest, TheWaypointToolsPreviews) {
    editor->tool = MapEditor::Tool::Waypoint;
    addWaypoint(1, 900, 900);
    addWaypoint(2, 1100, 900);
    // Connect without a link start, over a waypoint: nothing.
    tools->waypointMode = 1;
    ui->mouse = std::array<float, 2>{1100, 900};
    drawMap();
    EXPECT_FALSE(drewColour(IM_COL32(80, 240, 255, 230)));
    tools->selectWaypoints({1}, 1);
    drawMap();
    EXPECT_TRUE(drewColour(IM_COL32(80, 240, 255, 230)));

    // Place with Place linked and no selected waypoint: the cursor only.
    tools->waypointMode = 0;
    tools->placeLinked = true;
    editor->select({}, true);
    tools->linkAnchor.reset();
    ui->mouse = std::array<float, 2>{1300, 1300};
    drawMap();
    EXPECT_TRUE(drewColour(cursor));
    EXPECT_FALSE(drewColour(placeLink));
    tools->selectWaypoints({2}, 2);
    drawMap();
    EXPECT_TRUE(drewColour(placeLink));
    // Over a waypoint: nothing of the placement.
    ui->mouse = std::array<float, 2>{900, 900};
    drawMap();
    EXPECT_FALSE(drewColour(cursor));
}

} // namespace
} // namespace qorsdl::markers::testing

// The Groups window on the real editor: making groups within the game's
// name buffer, the list's marks and search, kind changes, fresh ids, the
// member pick and its messages, member names and places, the shown group's
// lock and what another editor's lock does.

#include "qorsdl/src/editor/markers/tests/marker_fixture.h"

#include "mapedit/commands/group_commands.h"
#include "mapedit/commands/marker_ids.h"
#include "mapedit/session/element_key.h"

namespace qorsdl::markers::testing {
namespace {

class GroupWindowsTest : public MarkerTest {
protected:
    void SetUp() override {
        MarkerTest::SetUp();
        inputAt.reset();
    }
    std::uint32_t group(const std::string& name, std::uint8_t kind, std::vector<std::uint32_t> members = {}) {
        std::uint32_t key = 0;
        EXPECT_TRUE(editor->apply(qor::mapedit::addGroup(editor->document, name, kind, &key)));
        if (!members.empty()) {
            qor::map::Group g = current(key);
            g.members = std::move(members);
            EXPECT_TRUE(editor->apply(qor::mapedit::editGroup(editor->document, key, g)));
        }
        return key;
    }
    qor::map::Group current(std::uint32_t key) const {
        return editor->document.groupData.groups[*editor->document.groupIndex(key)];
    }
    void open() {
        tools->groupsWindowOpen = true;
        frame();
        frame([] {
            ImGui::SetWindowPos("Groups", ImVec2(0, 0));
            ImGui::SetWindowSize("Groups", ImVec2(900, 1200));
        });
        frame();
    }
    void show(std::uint32_t key) {
        tools->openGroup(*editor, key);
        frame();
        frame();
    }
    void typeName(const std::string& text) {
        nameAt = where("Newgroup'sname");
        clickScreen(nameAt);
        typeText(text, ImGuiKey_None);
        frame();
    }
    // Opens the shown group's Kind combo and picks an item of it.
    void chooseKind(const std::string& item) {
        const ImVec2 label = where("Kind");
        clickScreen(ImVec2(label.x + 130, label.y));
        frame();
        clickScreen(where(item, true));
        frame();
    }
    ImVec2 nameAt{-100, -100};
    qor::mapedit::ElementKey keyOf(std::uint32_t key) const {
        return qor::mapedit::elementKey(qor::mapedit::ElementKind::Group, static_cast<std::int32_t>(key));
    }
};

TEST_F(GroupWindowsTest, ANameOf75BytesMakesAGroupAndLongerOrEmptyCannot) {
    open();
    typeName(std::string(76, 'g'));
    EXPECT_TRUE(drewText("Longerthanthegame's75-bytenamebuffer."));
    clickScreen(where("Create"));
    EXPECT_TRUE(editor->document.groupData.groups.empty());
    clickScreen(nameAt);
    ImGui::GetIO().AddKeyEvent(ImGuiKey_End, true);
    frame();
    ImGui::GetIO().AddKeyEvent(ImGuiKey_End, false);
    ImGui::GetIO().AddKeyEvent(ImGuiKey_Backspace, true);
    frame();
    ImGui::GetIO().AddKeyEvent(ImGuiKey_Backspace, false);
    frame();
    frame();
    EXPECT_FALSE(drewText("Longerthan"));
    clickScreen(where("Create"));
    ASSERT_EQ(editor->document.groupData.groups.size(), 1u);
    EXPECT_EQ(editor->document.groupData.groups[0].name, std::string(75, 'g'));
    EXPECT_TRUE(tools->groupSelected);
    EXPECT_EQ(tools->newGroupName[0], '\0');
    // Empty: disabled, no message.
    idle();
    const std::size_t before = editor->document.groupData.groups.size();
    clickScreen(where("Create"));
    EXPECT_EQ(editor->document.groupData.groups.size(), before);
    EXPECT_FALSE(drewText("Longerthan"));
}

TEST_F(GroupWindowsTest, TwinNamesAreBothListedAndMarkedAndTheSearchIgnoresCase) {
    group("Guards", 1);
    group("Guards", 1);
    group("", 0);
    group("Gate##hidden", 2);
    open();
    int guards = 0, marks = 0;
    for (const DrawnText& run : glyphRuns) {
        guards += run.text.find("Guards") != std::string::npos;
        marks += run.text == "!";
    }
    EXPECT_EQ(guards, 2);
    EXPECT_GE(marks, 3); // both twins, the unnamed one
    EXPECT_TRUE(drewText("(noname)"));
    EXPECT_TRUE(drewText("Gate##hidden"));
    clickScreen(where("Searchgroups"));
    typeText("GUARD", ImGuiKey_None);
    frame();
    EXPECT_TRUE(drewText("Guards"));
    EXPECT_FALSE(drewText("(noname)"));
    EXPECT_FALSE(drewText("Gate"));
}

TEST_F(GroupWindowsTest, AKindChangesAtOnceWithoutMembersAndAsksWithThem) {
    const std::uint32_t empty = group("Empty", 0);
    const std::uint32_t full = group("Full", 1, {1, 2});
    open();
    show(empty);
    chooseKind("Waypoints");
    EXPECT_EQ(current(empty).kind, 1);
    EXPECT_EQ(editor->statusText, "Group Empty kind Waypoints");

    show(full);
    chooseKind("Walls");
    EXPECT_TRUE(tools->kindChangePending);
    EXPECT_TRUE(drewText("Fullhas2members.ChangingitskindtoWallsclearsthem."));
    clickScreen(where("Cancel"));
    EXPECT_FALSE(tools->kindChangePending);
    EXPECT_EQ(current(full).kind, 1);
    EXPECT_EQ(current(full).members.size(), 2u);
}

TEST_F(GroupWindowsTest, AFreshIdIsOfferedOnlyWhileAnotherGroupSharesTheId) {
    const std::uint32_t a = group("A", 0);
    const std::uint32_t b = group("B", 0);
    qor::map::Group copy = current(b);
    copy.id = current(a).id;
    ASSERT_TRUE(editor->apply(qor::mapedit::editGroup(editor->document, b, copy)));
    group("C", 0);
    open();
    show(b);
    clickScreen(where("Giveitafreshid"));
    EXPECT_EQ(current(b).id, qor::mapedit::nextGroupNumber(editor->document) - 1);
    frame();
    EXPECT_FALSE(drewText("Giveitafreshid"));
}

TEST_F(GroupWindowsTest, AddAGroupNeverOffersItselfAGroupThatHoldsItOrAMember) {
    const std::uint32_t inner = group("Inner", 3);
    const std::uint32_t outer = group("Outer", 3, {current(inner).id});
    const std::uint32_t top = group("Top", 3, {current(outer).id});
    group("Free", 0);
    const std::uint32_t member = group("Member", 0);
    qor::map::Group g = current(inner);
    g.members = {current(member).id};
    ASSERT_TRUE(editor->apply(qor::mapedit::editGroup(editor->document, inner, g)));
    (void)top;
    open();
    show(inner);
    clickScreen(where("Addagroup..."));
    frame();
    EXPECT_TRUE(drewText("Free(Objects,id"));
    EXPECT_FALSE(drewText("Outer(Groups"));
    EXPECT_FALSE(drewText("Top(Groups"));
    EXPECT_FALSE(drewText("Inner(Groups"));
    EXPECT_FALSE(drewText("Member(Objects"));
    clickScreen(where("Free(Objects,id"));
    EXPECT_EQ(current(inner).members.size(), 2u);
}

TEST_F(GroupWindowsTest, APickTellsWhenItChangesNothing) {
    const std::uint32_t chest = editor->document.addObject(crate(500, 500));
    const std::uint32_t extent = editor->document.objects.at(chest).header.extent;
    const std::uint32_t key = group("Boxes", 0, {extent});
    open();
    show(key);
    clickScreen(where("PickontheMap"));
    ASSERT_TRUE(editor->pickRequest);
    EXPECT_TRUE(tools->pickingMembers);
    EXPECT_EQ(editor->pickRequest->tag, "group.members");
    MapEditor::PickResult result;
    result.hasObject = true;
    result.objectId = chest;
    result.found = true;
    const std::uint64_t before = steps();
    editor->pickRequest->callback(result);
    EXPECT_EQ(editor->statusText, "Already a member");
    qor::mapedit::DocObject other = crate(600, 600);
    other.header.extent = 44;
    result.objectId = editor->document.addObject(other);
    result.shift = true;
    editor->pickRequest->callback(result);
    EXPECT_EQ(editor->statusText, "Not a member");
    EXPECT_EQ(steps(), before);
    result.shift = false;
    editor->pickRequest->callback(result);
    EXPECT_EQ(current(key).members.size(), 2u);

    // Closing the window stops the pick; opening it again shows the group.
    tools->groupsWindowOpen = false;
    frame();
    EXPECT_FALSE(editor->pickRequest);
    EXPECT_FALSE(tools->pickingMembers);
    tools->groupsWindowOpen = true;
    frame();
    frame();
    EXPECT_TRUE(drewText("Group:Boxes"));
}

TEST_F(GroupWindowsTest, MembersAreNamedEvenWhereTheyCannotBeShown) {
    const std::uint32_t chest = editor->document.addObject(crate(500, 500));
    qor::mapedit::DocObject inside = crate(0, 0);
    inside.carrier = chest;
    inside.header.extent = 9;
    editor->document.addObject(inside);
    addWaypoint(3, 70, 80);
    const std::uint32_t objects = group("Things", 0, {9, 123});
    const std::uint32_t waypoints = group("Route", 1, {3, 4});
    const qor::map::Group o = current(objects), w = current(waypoints);
    EXPECT_EQ(tools->memberName(o, 0), "Crate #9");
    EXPECT_EQ(tools->memberName(o, 1), "#123 (no object has it)");
    EXPECT_FALSE(tools->memberPosition(o, 0)); // only carried
    EXPECT_EQ(tools->memberName(w, 1), "Waypoint 4 (missing)");
    EXPECT_EQ(tools->memberPosition(w, 0), (std::array<float, 2>{70, 80}));
    qor::map::Group walls;
    walls.kind = 2;
    walls.wallMembers = {{3, 4}, {-1, 300}};
    EXPECT_EQ(tools->memberName(walls, 0), "Wall 3,4 (no wall)");
    EXPECT_EQ(tools->memberName(walls, 1), "Wall -1,300");
    EXPECT_EQ(tools->memberPosition(walls, 0), (std::array<float, 2>{80.5f, 103.5f}));
}

TEST_F(GroupWindowsTest, DeletingTheShownGroupHidesItAndUndoDoesNotShowItAgain) {
    const std::uint32_t key = group("Doomed", 1);
    open();
    show(key);
    EXPECT_TRUE(editor->heldElements.contains(keyOf(key)));
    clickScreen(where("DeleteGroup"));
    EXPECT_FALSE(tools->groupSelected);
    EXPECT_TRUE(editor->document.groupData.groups.empty());
    frame();
    EXPECT_FALSE(editor->heldElements.contains(keyOf(key)));
    editor->undo();
    frame();
    EXPECT_TRUE(drewText("Doomed"));
    EXPECT_FALSE(drewText("Group:Doomed"));
}

TEST_F(GroupWindowsTest, AGroupAnotherEditorHoldsIsMarkedAndCannotStayShown) {
    const std::uint32_t key = group("Held", 1);
    const std::uint32_t other = editor->ownEditorId + 3;
    ASSERT_TRUE(editor->lockTable.take(other, {keyOf(key)}, ticks).empty());
    editor->statusText.clear();
    open();
    EXPECT_TRUE(drewText("(beingeditedbyeditor" + std::to_string(other) + ")"));
    clickScreen(where("Held"));
    frame();
    EXPECT_FALSE(tools->groupSelected);
    EXPECT_FALSE(editor->heldElements.contains(keyOf(key)));
    EXPECT_FALSE(drewText("Group:Held"));
}

} // namespace
} // namespace qorsdl::markers::testing

// The Content Browser's Floors, Walls, Edges and Prefabs sections and its
// details card, with the painting tools' picks held by a stand-in.

#include "qorsdl/src/editor/object_tools/tests/imgui_fixture.h"

#include <algorithm>

namespace qorsdl::objects::testing {
namespace {

class PicksUi : public editor::EditorUi {
public:
    editor::PaintPicks picks;
    std::vector<std::pair<int, int>> thumbsAsked;
    editor::PaintPicks paintPicks(const MapEditor&) const override { return picks; }
    void setPaintPicks(MapEditor&, const editor::PaintPicks& p) override { picks = p; }
    SDL_Texture* sectionThumb(MapEditor&, int kind, int index) override {
        thumbsAsked.emplace_back(kind, index);
        return nullptr;
    }
};

class SectionsTest : public WindowsTest {
protected:
    void openWithUi() {
        open();
        auto fake = std::make_unique<PicksUi>();
        ui = fake.get();
        editor->ui = std::move(fake);
    }
    void search(const char* text) {
        tools->searchText.fill(0);
        std::snprintf(tools->searchText.data(), tools->searchText.size(), "%s", text);
    }
    std::vector<std::string> floorNames() const {
        std::vector<std::string> out;
        for (const std::size_t i : tools->sectionList("Floors"))
            out.push_back(tables().things.floors[i].name);
        return out;
    }
    PicksUi* ui = nullptr;
};

TEST_F(SectionsTest, FloorsAreFoundByOnePieceOfText) {
    openWithUi();
    const auto& floors = tables().things.floors;
    ASSERT_FALSE(floors.empty());
    search("");
    EXPECT_EQ(tools->sectionList("Floors").size(), floors.size());
    search("STONEDARK");
    EXPECT_EQ(floorNames(), std::vector<std::string>{"DungeonStoneDark"});
    // Two words must stand as they are typed, blank included.
    search("stone dark");
    EXPECT_TRUE(floorNames().empty());
    search("cobblestone");
    for (const std::string& n : floorNames())
        EXPECT_NE(n.find("Cobblestone"), std::string::npos) << n;
    EXPECT_GE(floorNames().size(), 2u);
    EXPECT_TRUE(tools->sectionList("Prefabs").empty());
    // Drawn: the cells ask the painting tools for their pictures.
    tools->showFolder("Floors");
    search("stonedark");
    frame();
    EXPECT_TRUE(showed("Floors")) << shown;
    // Only the shown cell asks the painting tools for its picture.
    EXPECT_EQ(ui->thumbsAsked,
              (std::vector<std::pair<int, int>>{{0, static_cast<int>(tools->sectionList("Floors")[0])}}));
}

TEST_F(SectionsTest, APickSetsTheToolAndItsRange) {
    openWithUi();
    const auto& things = tables().things;
    tools->pickSectionItem("Floors", 1);
    EXPECT_EQ(ui->picks.floor, 1);
    EXPECT_EQ(editor->tool, MapEditor::Tool::Floor);
    EXPECT_EQ(status(), "Floor brush: " + things.floors[1].name);
    for (std::size_t i = 0; i < things.walls.size(); ++i) {
        ui->picks.variationFrom = 5;
        ui->picks.variationTo = 9;
        tools->pickSectionItem("Walls", static_cast<int>(i));
        EXPECT_EQ(ui->picks.wallMaterial, static_cast<int>(i));
        EXPECT_EQ(ui->picks.variationFrom, 0);
        EXPECT_EQ(ui->picks.variationTo, std::max(0, things.walls[i].randomVariations - 1));
    }
    EXPECT_EQ(editor->tool, MapEditor::Tool::Wall);
    EXPECT_EQ(editor->previousTool, MapEditor::Tool::Floor);
    ASSERT_FALSE(things.edges.empty());
    tools->pickSectionItem("Edges", 0);
    EXPECT_EQ(ui->picks.edgeSet, 0);
    EXPECT_EQ(status(), "Edge set: " + things.edges[0].name);
    // Outside the lists, or another folder: nothing.
    const editor::PaintPicks before = ui->picks;
    tools->pickSectionItem("Floors", -1);
    tools->pickSectionItem("Walls", static_cast<int>(things.walls.size()));
    tools->pickSectionItem("Prefabs", 0);
    EXPECT_EQ(ui->picks.floor, before.floor);
    EXPECT_EQ(ui->picks.wallMaterial, before.wallMaterial);
    EXPECT_EQ(editor->tool, MapEditor::Tool::Edge);
}

TEST_F(SectionsTest, PrefabHintsCountTopObjectsAndWholeCells) {
    qor::mapedit::Prefab walls{"walls only", {}};
    walls.clip.walls.resize(2);
    EXPECT_EQ(prefabHint(walls),
              "walls only\n0 objects, 2 walls, 0 floor tiles, 0 waypoints\n"
              "(placed by whole cells: it holds walls or floor)");
    qor::mapedit::Prefab carried{"ogre", {}};
    carried.clip.objects.resize(2);
    carried.clip.objects[0].id = 1;
    carried.clip.objects[1].id = 2;
    carried.clip.objects[1].object.carrier = 1;
    carried.clip.waypoints.resize(1);
    EXPECT_EQ(prefabHint(carried), "ogre\n1 object, 0 walls, 0 floor tiles, 1 waypoint");
}

TEST_F(SectionsTest, TheCardShowsThePickThenThePrefabThenTheType) {
    openWithUi();
    ui->picks.floor = 0;
    tools->browserFolder = "Floors";
    frame();
    EXPECT_TRUE(showed("Floor brush: " + tables().things.floors[0].name)) << shown;
    EXPECT_TRUE(showed("A click picks it for its tool and switches to that tool.")) << shown;
    ui->picks.floor = 999;
    frame();
    EXPECT_FALSE(showed("Floor brush:")) << shown;
    EXPECT_TRUE(showed("A click picks it for its tool")) << shown;

    tools->browserFolder = "Monsters";
    frame();
    EXPECT_TRUE(showed("Pick a type to see it here; click on the map to place it (Object tool).")) << shown;
    selectIds({add("TreeAspen", 2944, 2944)});
    tools->savePrefab("grove");
    ASSERT_EQ(tools->prefabs.size(), 1u);
    tools->browserFolder = "Prefabs";
    frame();
    EXPECT_FALSE(showed("No prefabs yet")) << shown;
    tools->armPrefab(0);
    EXPECT_EQ(editor->tool, MapEditor::Tool::Object);
    frame();
    EXPECT_TRUE(showed("Prefab grove")) << shown;
    EXPECT_TRUE(showed("1 object, 0 walls, 0 tiles, 0 waypoints")) << shown;
    tools->armedPrefab = 5; // gone
    frame();
    EXPECT_TRUE(showed("Pick a type to see it here")) << shown;

    // A type disarms the prefab and the card shows the type, without a worker.
    tools->armPrefab(0);
    tools->pickType("Ogre");
    EXPECT_EQ(tools->armedPrefab, -1);
    tools->browserFolder = "Monsters";
    frame();
    EXPECT_TRUE(showed("Star")) << shown;
    EXPECT_TRUE(showed("CLASS ")) << shown;
    EXPECT_FALSE(showed("Prefab grove")) << shown;
}

TEST_F(SectionsTest, NoPrefabsSaysHowToMakeOne) {
    openWithUi();
    tools->browserFolder = "Prefabs";
    frame();
    EXPECT_TRUE(showed("No prefabs yet: select things on the map, then Save Selection as Prefab.")) << shown;
}

} // namespace
} // namespace qorsdl::objects::testing

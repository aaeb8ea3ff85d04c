// The Object tool's and the scatter brush's options in the Tool Options
// window, drawn in a Dear ImGui context of the test's own.

#include "qorsdl/src/editor/object_tools/tests/imgui_fixture.h"

#include <algorithm>

namespace qorsdl::objects::testing {
namespace {

class OptionsTest : public WindowsTest {
protected:
    void options() {
        ImGui::NewFrame();
        ImGui::LogToBuffer(0);
        ImGui::Begin("Tool Options");
        tools->drawObjectOptions();
        ImGui::End();
        shown = ImGui::GetCurrentContext()->LogBuffer.c_str();
        ImGui::LogFinish();
        ImGui::Render();
    }
};

TEST_F(OptionsTest, ScatterModeHidesThePlaceControls) {
    open();
    options();
    for (const char* text : {"Facing", "Random from the folder", "Right click deletes", "New objects",
                             "Pick a type in the Content Browser (or drag one onto the map)."})
        EXPECT_TRUE(showed(text)) << text << "\n" << shown;
    tools->toolMode = 1;
    options();
    for (const char* text : {"Facing", "Random from the folder", "Right click deletes"})
        EXPECT_FALSE(showed(text)) << text;
    for (const char* text : {"New objects", "Radius", "(empty: the browser's type)"})
        EXPECT_TRUE(showed(text)) << text;
}

TEST_F(OptionsTest, TheListTakesATypeOnceAndAFoldersPlaceableTypes) {
    open();
    EXPECT_FALSE(tools->addScatterType(""));
    tools->pickType("TreeAspen");
    EXPECT_TRUE(tools->addScatterType(tools->selectedType));
    EXPECT_FALSE(tools->addScatterType(tools->selectedType));
    ASSERT_EQ(tools->scatter.entries.size(), 1u);
    tools->scatter.entries[0].weight = 7;

    tools->browserFolder = "Decorations";
    tools->subFolders = true;
    std::vector<std::string> placeable;
    for (const auto* e : tools->palette.inFolder("Decorations", true))
        if (e->hasImage)
            placeable.push_back(e->name);
    ASSERT_GE(placeable.size(), 2u);
    const bool treeThere = std::find(placeable.begin(), placeable.end(), "TreeAspen") != placeable.end();
    EXPECT_EQ(tools->addScatterFolder(), placeable.size() - (treeThere ? 1 : 0));
    EXPECT_EQ(tools->scatter.entries[0].weight, 7); // kept
    for (std::size_t i = 1; i < tools->scatter.entries.size(); ++i)
        EXPECT_EQ(tools->scatter.entries[i].weight, 1);
    tools->browserFolder = "Favourites";
    EXPECT_EQ(tools->addScatterFolder(), 0u);
}

TEST_F(OptionsTest, AnArmedPrefabIsShownUntilAPickDisarmsIt) {
    open();
    selectIds({add("TreeAspen", 2944, 2944)});
    tools->savePrefab("grove");
    tools->armPrefab(0);
    options();
    EXPECT_TRUE(showed("Placing prefab grove")) << shown;
    tools->pickType("Ogre");
    options();
    EXPECT_FALSE(showed("Placing prefab")) << shown;
    EXPECT_TRUE(showed("Ogre")) << shown;
}

} // namespace
} // namespace qorsdl::objects::testing

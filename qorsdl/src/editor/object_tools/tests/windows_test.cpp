// The Save Prefab dialog and the Object List window drawn in a Dear ImGui
// context of the test's own, with keys and text fed to it.

#include "qorsdl/src/editor/object_tools/tests/imgui_fixture.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>

namespace qorsdl::objects::testing {
namespace {

TEST_F(WindowsTest, TheDialogSavesOnlyANamedPrefab) {
    open();
    tools->objectListOpen = false;
    selectIds({add("TreeAspen", 2944, 2944)});
    std::snprintf(tools->prefabName.data(), tools->prefabName.size(), "old");
    ASSERT_TRUE(editor->registry.run("prefab.save"));
    EXPECT_EQ(tools->prefabName[0], 0);
    frame();
    frame();
    EXPECT_TRUE(dialogOpen());
    EXPECT_NE(shown.find("1 selected: they're saved with their places relative to each other,"), std::string::npos)
        << shown;
    ImGui::GetIO().AddInputCharactersUTF8("grove");
    frame();
    EXPECT_STREQ(tools->prefabName.data(), "grove");
    key(ImGuiKey_Enter);
    EXPECT_FALSE(dialogOpen());
    ASSERT_EQ(tools->prefabs.size(), 1u);
    EXPECT_EQ(tools->prefabs[0].name, "grove");

    // Enter does nothing without a name; Escape closes it without saving.
    editor->registry.run("prefab.save");
    frame();
    frame();
    key(ImGuiKey_Enter);
    EXPECT_TRUE(dialogOpen());
    EXPECT_EQ(tools->prefabs.size(), 1u);
    key(ImGuiKey_Escape);
    key(ImGuiKey_Escape);
    EXPECT_FALSE(dialogOpen());
    EXPECT_EQ(tools->prefabs.size(), 1u);
}

TEST_F(WindowsTest, TheObjectListCountsWhatItLists) {
    open();
    editor->viewCentre = {2944, 2944};
    editor->zoom = 1;
    editor->viewSize = {200, 200};
    const std::size_t before = editor->document.objects.size();
    add("Ogre", 2944, 2944);
    add("Ogre", 2844, 2944); // on the view's left edge
    add("TreeAspen", 100, 100);
    const std::size_t total = before + 3;
    frame();
    std::size_t onMap = 0;
    for (const auto& [id, o] : editor->document.objects)
        onMap += o.carrier == 0 ? 1 : 0;
    EXPECT_EQ(total, editor->document.objects.size());
    EXPECT_NE(shown.find("of " + std::to_string(onMap) + " objects"), std::string::npos) << shown;
    EXPECT_EQ(tools->objectListRows.size(), onMap);
    step("objlist-search:OGRE");
    frame();
    EXPECT_NE(shown.find("2 of " + std::to_string(onMap) + " objects"), std::string::npos) << shown;
    tools->objectListInView = false;
    step("objlist-search:tree");
    frame();
    EXPECT_NE(shown.find("1 of " + std::to_string(onMap) + " objects"), std::string::npos) << shown;
    // A new revision rebuilds the rows.
    add("TreeAspen", 200, 200);
    frame();
    EXPECT_NE(shown.find("2 of " + std::to_string(onMap + 1) + " objects"), std::string::npos) << shown;
}

} // namespace
} // namespace qorsdl::objects::testing

// The User Categories section and its "Edit categories" panel driven with
// keys and text in a Dear ImGui context of the test's own.

#include "qorsdl/src/editor/object_tools/tests/imgui_fixture.h"

namespace qorsdl::objects::testing {
namespace {

class CategoriesTest : public WindowsTest {
protected:
    void openSection(std::vector<qor::mapedit::Category> list) {
        open();
        tools->categories = std::move(list);
        tools->browserFolder = "User Categories";
        frame();
        for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
            if (std::string(w->Name).find("##grid") != std::string::npos)
                grid = w;
        ASSERT_NE(grid, nullptr);
    }
    ImGuiID nodeId(int category) const {
        return ImHashStr("##cat", 0, ImHashData(&category, sizeof category, grid->ID));
    }
    ImGuiID ruleFieldId(int category, int rule, const char* field) const {
        return ImHashStr(field, 0, ImHashData(&rule, sizeof rule, nodeId(category)));
    }
    void openNode(int category) {
        grid->StateStorage.SetInt(nodeId(category), 1);
        frame();
    }
    // Activates a text field, selects all and types the text (empty: the
    // field emptied).
    void typeInto(ImGuiID id, const char* text) {
        ImGui::NewFrame();
        ImGui::ActivateItemByID(id);
        tools->drawWindows();
        ImGui::Render();
        frame();
        ImGuiIO& io = ImGui::GetIO();
        io.AddKeyEvent(ImGuiMod_Ctrl, true);
        io.AddKeyEvent(ImGuiKey_A, true);
        frame();
        io.AddKeyEvent(ImGuiKey_A, false);
        io.AddKeyEvent(ImGuiMod_Ctrl, false);
        io.AddKeyEvent(ImGuiKey_Delete, true);
        frame();
        io.AddKeyEvent(ImGuiKey_Delete, false);
        if (*text)
            io.AddInputCharactersUTF8(text);
        frame();
    }
    void leaveField() {
        ImGui::NewFrame();
        ImGui::ClearActiveID();
        tools->drawWindows();
        ImGui::Render();
        frame();
    }
    std::string file() const { return readText(user.path() / "categories.xml"); }

    ImGuiWindow* grid = nullptr;
};

TEST_F(CategoriesTest, NewCategoriesTakeTheFirstFreeName) {
    open();
    struct Case {
        std::vector<std::string> names;
        std::string expected;
    } cases[] = {{{}, "New Category"},
                 {{"New Category", "New Category 2"}, "New Category 3"},
                 {{"New Category 2"}, "New Category"},
                 {{"new category"}, "New Category"}};
    for (const Case& c : cases) {
        tools->categories.clear();
        for (const std::string& n : c.names)
            tools->categories.push_back({n, {}});
        EXPECT_EQ(tools->uniqueCategoryName("New Category"), c.expected);
    }
}

TEST_F(CategoriesTest, AnEmptiedNameIsKeptAndTheFileIsWrittenOnLeavingTheField) {
    openSection({{"Trees", {{true, "NAME_BEGIN", "Tree"}}}});
    EXPECT_TRUE(showed("1 category")) << shown;
    openNode(0);
    const ImGuiID name = ImHashStr("Name", 0, nodeId(0));
    typeInto(name, "");
    EXPECT_EQ(tools->categories[0].name, "Trees");
    typeInto(name, "Woods");
    EXPECT_EQ(tools->categories[0].name, "Woods");
    EXPECT_EQ(file(), ""); // not yet: the field still has the focus
    leaveField();
    EXPECT_NE(file().find("Woods"), std::string::npos) << file();
    EXPECT_EQ(status(), "Saved 1 categories (categories.xml)");
}

TEST_F(CategoriesTest, TheCountFollowsTheTypingAndAnythingHidesTheValue) {
    openSection({{"Mine", {{true, "NAME_EQUAL", "Ogre"}}}});
    openNode(0);
    EXPECT_TRUE(showed("Mine  (1)")) << shown;
    EXPECT_TRUE(showed("{ Ogre }")) << shown;
    typeInto(ruleFieldId(0, 0, "##pattern"), "TreeAspen");
    EXPECT_EQ(tools->categories[0].rules[0].value, "TreeAspen");
    frame();
    EXPECT_TRUE(showed("Mine  (1)")) << shown;
    typeInto(ruleFieldId(0, 0, "##pattern"), "NoSuchType");
    frame();
    EXPECT_TRUE(showed("Mine  (0)")) << shown;
    EXPECT_EQ(file(), "");

    leaveField();
    EXPECT_NE(file().find("NoSuchType"), std::string::npos) << file();

    // ANYTHING has no value field.
    tools->categories[0].rules[0] = {true, "OBJECT_CLASS", "x"};
    frame();
    EXPECT_TRUE(showed("{ OBJECT_CLASS } { x }")) << shown;
    tools->categories[0].rules[0] = {true, "ANYTHING", "x"};
    frame();
    EXPECT_FALSE(showed("{ x }")) << shown;
}

TEST_F(CategoriesTest, AFailedImportChangesNothing) {
    openSection({{"Mine", {{true, "NAME_EQUAL", "Ogre"}}}});
    tools->saveCategories();
    const std::string before = file();
    const auto list = tools->categories;
    writeText(maps.path() / "bad.xml", "<nothing/>");
    for (const std::string& path : {(maps.path() / "bad.xml").string(), (maps.path() / "missing.xml").string()}) {
        EXPECT_TRUE(step("categories:" + path));
        EXPECT_EQ(status().rfind("categories.xml: ", 0), 0u) << status();
        EXPECT_EQ(tools->categories, list);
        EXPECT_EQ(file(), before);
    }
    // An empty path does nothing at all.
    tools->categoryImportPath.fill(0);
    frame();
    EXPECT_EQ(tools->categories, list);
}

} // namespace
} // namespace qorsdl::objects::testing

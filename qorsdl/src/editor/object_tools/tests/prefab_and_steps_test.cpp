// Prefabs, the user's files and the object tools' automation steps on a real
// editor.

#include "qorsdl/src/editor/object_tools/tests/tools_fixture.h"

#include "mapedit/commands/new_objects.h"

namespace qorsdl::objects::testing {
namespace {

TEST_F(ToolsTest, PrefabsNeedSomethingTheyCanHold) {
    open();
    const auto* command = editor->registry.find("prefab.save");
    ASSERT_NE(command, nullptr);
    EXPECT_FALSE(editor->registry.enabled("prefab.save"));
    // A polygon alone is nothing a prefab can hold.
    qor::mapedit::Selection polygonOnly;
    polygonOnly.polygons.insert(1);
    editor->selection = polygonOnly;
    EXPECT_FALSE(editor->registry.enabled("prefab.save"));
    EXPECT_TRUE(step("prefab-save:poly"));
    EXPECT_EQ(status(), "Select what the prefab holds first");
    EXPECT_FALSE(std::filesystem::exists(user.path() / "prefabs"));
}

TEST_F(ToolsTest, APrefabOfAMonsterCountsWhatItCarriesNot) {
    open();
    const std::uint32_t ogre = add("Ogre", 2944, 2944);
    add("StaffLong", 2944, 2944, ogre);
    add("StaffLong", 2944, 2944, ogre);
    selectIds({ogre});
    EXPECT_TRUE(editor->registry.enabled("prefab.save"));
    tools->savePrefab("guard");
    const auto path = user.path() / "prefabs" / "guard.qxprefab";
    EXPECT_EQ(status(), "Saved prefab guard (1 object) to " + path.string());
    EXPECT_TRUE(std::filesystem::exists(path));
    ASSERT_EQ(tools->prefabs.size(), 1u);

    // Placing it again and again keeps it armed.
    EXPECT_TRUE(step("prefab-place:guard,2000,2000"));
    EXPECT_TRUE(step("place:2100,2100"));
    EXPECT_EQ(objectsOf("Ogre").size(), 3u);
    EXPECT_EQ(objectsOf("StaffLong").size(), 6u);
    EXPECT_EQ(tools->armedPrefab, 0);
    EXPECT_EQ(tools->placements, 2u);
    EXPECT_EQ(editor->history.steps.back().edit.label, "Place prefab guard");
}

TEST_F(ToolsTest, TheArmedPrefabIsKeptByNameWhenTheListGrows) {
    open();
    const std::uint32_t tree = add("TreeAspen", 2944, 2944);
    selectIds({tree});
    tools->savePrefab("m");
    EXPECT_TRUE(step("prefab:m"));
    EXPECT_EQ(editor->tool, MapEditor::Tool::Object);
    ASSERT_EQ(tools->armedPrefab, 0);
    // "a" sorts before "m".
    tools->savePrefab("a");
    ASSERT_EQ(tools->prefabs.size(), 2u);
    ASSERT_GE(tools->armedPrefab, 0);
    EXPECT_EQ(tools->prefabs[static_cast<std::size_t>(tools->armedPrefab)].name, "m");
    // Gone from the folder: nothing is armed.
    std::filesystem::remove_all(user.path() / "prefabs");
    tools->reloadPrefabs();
    EXPECT_EQ(tools->armedPrefab, -1);
}

TEST_F(ToolsTest, PrefabsOfAnAutomationRunStayInMemory) {
    open(true);
    const std::uint32_t tree = add("TreeAspen", 2944, 2944);
    selectIds({tree});
    EXPECT_TRUE(step("prefab-save:keep"));
    EXPECT_EQ(status(), "Prefab keep kept for this session (no user folder to save it in)");
    EXPECT_EQ(tools->prefabs.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(user.path() / "prefabs"));
}

TEST_F(ToolsTest, APrefabThatCantBeWrittenIsReported) {
    // The prefabs folder is a file.
    writeText(user.path() / "prefabs", "x");
    open();
    const std::uint32_t tree = add("TreeAspen", 2944, 2944);
    selectIds({tree});
    tools->savePrefab("p");
    EXPECT_TRUE(status().starts_with("Prefab not saved: ")) << status();
    EXPECT_TRUE(tools->prefabs.empty());
}

TEST_F(ToolsTest, PrefabStepsByName) {
    open(true);
    const std::uint32_t tree = add("TreeAspen", 2944, 2944), ogre = add("Ogre", 3000, 3000);
    selectIds({tree});
    step("prefab-save:twin");
    selectIds({ogre});
    step("prefab-save:twin");
    // "prefab:" arms the later of two with one name, "prefab-place:" the first.
    EXPECT_TRUE(step("prefab:twin"));
    EXPECT_EQ(tools->armedPrefab, 1);
    EXPECT_TRUE(step("prefab-place:twin,2000,2000"));
    EXPECT_EQ(tools->armedPrefab, 0);
    EXPECT_EQ(objectsOf("TreeAspen").size(), 2u);
    EXPECT_TRUE(step("prefab:nothing"));
    EXPECT_EQ(tools->armedPrefab, 0);
    // Too few numbers: the row still holds the step.
    for (const char* s : {"prefab-place:twin,2000", "prefab-place:none,1,2"}) {
        EXPECT_TRUE(step(s));
        EXPECT_TRUE(status().starts_with("No prefab ")) << s;
    }
    EXPECT_EQ(status(), "No prefab none");
    // A chosen type drops the armed prefab.
    step("object:Ogre");
    EXPECT_EQ(tools->armedPrefab, -1);
}

TEST_F(ToolsTest, StepsAndTheirArguments) {
    open();
    EXPECT_TRUE(step("object:Nope"));
    EXPECT_EQ(status(), "No object type Nope");
    EXPECT_TRUE(wasLogged("map editor: No object type Nope"));
    EXPECT_TRUE(step("object:WoodenDoor"));
    EXPECT_EQ(tools->selectedType, "WoodenDoor");
    EXPECT_FLOAT_EQ(tools->facing, 90);
    EXPECT_TRUE(step("facing:400"));
    EXPECT_FLOAT_EQ(tools->facing, 400);
    EXPECT_TRUE(step("facing:nan,10"));
    EXPECT_FLOAT_EQ(tools->facing, 10);
    EXPECT_FALSE(step("facing:nan"));
    // A single number is no place step.
    EXPECT_FALSE(step("place:100"));
    EXPECT_TRUE(step("place:x100y200"));
    ASSERT_EQ(objectsOf("WoodenDoor").size(), 1u);
    EXPECT_EQ(objectsOf("WoodenDoor")[0]->header.x, 92);
    EXPECT_TRUE(step("mode:Scatter"));
    EXPECT_EQ(tools->toolMode, 0);
    EXPECT_TRUE(step("mode:scatter"));
    EXPECT_EQ(tools->toolMode, 1);
    EXPECT_TRUE(step("showall:1"));
    EXPECT_TRUE(tools->showAll);
    EXPECT_TRUE(step("showall:yes"));
    EXPECT_FALSE(tools->showAll);
    EXPECT_TRUE(step("randomfolder:1"));
    EXPECT_TRUE(tools->randomFromFolder);
    EXPECT_TRUE(step("search:" + std::string(300, 'q')));
    EXPECT_EQ(std::string(tools->searchText.data()).size(), 127u);
    tools->objectListOpen = false;
    EXPECT_TRUE(step("objlist-search:ogre guard"));
    EXPECT_EQ(std::string(tools->objectListSearch.data()), "ogre guard");
    EXPECT_TRUE(tools->objectListOpen);
    EXPECT_TRUE(step("browse:Walls"));
    EXPECT_EQ(tools->browserFolder, "Walls");
    EXPECT_TRUE(tools->revealFolder);
    EXPECT_EQ(std::string(tools->searchText.data()), "");
    EXPECT_FALSE(step("scatter:1,2"));
    EXPECT_FALSE(step("scatterstroke:1,2,3,4"));
    EXPECT_FALSE(step("nothing:at all"));
}

TEST_F(ToolsTest, EquipItemTakesOnlyAnIndexInRange) {
    open();
    const std::uint32_t ogre = add("Ogre", 2944, 2944);
    add("StaffLong", 2944, 2944, ogre);
    selectIds({ogre});
    const std::uint64_t before = undoSteps();
    for (const char* s : {"equip-item:-1", "equip-item:1", "equip-item:99999999999999999999"}) {
        EXPECT_TRUE(step(s));
        EXPECT_EQ(undoSteps(), before) << s;
    }
    EXPECT_TRUE(step("equip-item:x"));
    EXPECT_EQ(undoSteps(), before + 1);
}

TEST_F(ToolsTest, ContentFileIsReadAtStartAndWrittenAtTheEnd) {
    writeText(user.path() / "content.txt", "favourite=Ogre\nfavourite=Nope\nrecent=TreeAspen\ncell=12\r\n");
    open();
    EXPECT_EQ(tools->favourites, (std::set<std::string>{"Ogre"}));
    EXPECT_EQ(tools->cellSize, 40);
    tools->pickType("WoodenDoor");
    click(2944, 2944);
    close();
    EXPECT_EQ(readText(user.path() / "content.txt"), "favourite=Ogre\nrecent=WoodenDoor\nrecent=TreeAspen\ncell=40\n");
}

TEST_F(ToolsTest, AnAutomationRunWritesNoUserFile) {
    open(true);
    tools->favourites.insert("Ogre");
    step("category-rule:Trees,NAME_BEGIN,Tree");
    EXPECT_EQ(tools->categories.size(), 1u);
    close();
    EXPECT_FALSE(std::filesystem::exists(user.path() / "content.txt"));
    EXPECT_FALSE(std::filesystem::exists(user.path() / "categories.xml"));
}

TEST_F(ToolsTest, AContentFileThatCantBeWrittenIsLoggedAndKept) {
    writeText(user.path() / "content.txt", "cell=50\n");
    writeText(user.path() / "blocked", "a file, not a folder");
    open();
    tools->cellSize = 90;
    tools->saveDir = user.path() / "blocked";
    tools->saveContent();
    EXPECT_EQ(readText(user.path() / "blocked"), "a file, not a folder");
    bool found = false;
    for (const std::string& l : logged)
        found = found || l.starts_with("map editor: content.txt not written: ");
    EXPECT_TRUE(found);
    // The categories' save says so in the status bar.
    tools->saveCategories();
    EXPECT_EQ(status(), "categories.xml couldn't be written");
    tools->saveDir = user.path();
    close();
    EXPECT_EQ(readText(user.path() / "content.txt"), "cell=90\n");
}

TEST_F(ToolsTest, CategoriesImportRulesAndNames) {
    open();
    const auto file = user.path() / "elsewhere" / "mine.xml";
    writeText(file,
              "<ThemeCategories><Category Name=\"Trees\"><Include Rule=\"NAME_BEGIN\">Tree</Include>"
              "</Category></ThemeCategories>");
    EXPECT_TRUE(step("categories:" + file.string()));
    EXPECT_EQ(status(), "Read 1 category");
    EXPECT_EQ(readText(user.path() / "categories.xml"), readText(file));
    // A file that is no categories file changes nothing.
    writeText(file, "<nothing/>");
    EXPECT_TRUE(step("categories:" + file.string()));
    EXPECT_EQ(status(), "categories.xml: categories.xml: no ThemeCategories element");
    EXPECT_EQ(tools->categories.size(), 1u);
    EXPECT_TRUE(step("categories:" + (user.path() / "missing.xml").string()));
    EXPECT_TRUE(status().starts_with("categories.xml: ")) << status();
    // A file read but not kept (its copy can't be written) is not taken either.
    writeText(file,
              "<ThemeCategories><Category Name=\"A\"/><Category Name=\"B\"/><Category Name=\"C\"/>"
              "</ThemeCategories>");
    const std::string kept = readText(user.path() / "categories.xml");
    std::filesystem::rename(user.path() / "categories.xml", user.path() / "kept.xml");
    std::filesystem::create_directories(user.path() / "categories.xml" / "in the way");
    EXPECT_TRUE(step("categories:" + file.string()));
    EXPECT_TRUE(status().starts_with("categories.xml: ")) << status();
    EXPECT_EQ(tools->categories.size(), 1u);
    std::filesystem::remove_all(user.path() / "categories.xml");
    std::filesystem::rename(user.path() / "kept.xml", user.path() / "categories.xml");
    EXPECT_EQ(readText(user.path() / "categories.xml"), kept);

    EXPECT_TRUE(step("category-rule:Trees"));
    EXPECT_EQ(tools->categories[0].rules.size(), 1u);
    EXPECT_TRUE(step("category-rule:Rocks,NAME_EQUAL,A,B"));
    ASSERT_EQ(tools->categories.size(), 2u);
    EXPECT_EQ(tools->categories[1].rules[0], (qor::mapedit::CategoryRule{true, "NAME_EQUAL", "A,B"}));
    EXPECT_EQ(status(), "Saved 2 categories (categories.xml)");
    close();
    open();
    EXPECT_EQ(tools->categories.size(), 2u);

    tools->categories = {{"New Category", {}}, {"New Category 2", {}}};
    EXPECT_EQ(tools->uniqueCategoryName("New Category"), "New Category 3");
    tools->categories = {{"New Category 2", {}}};
    EXPECT_EQ(tools->uniqueCategoryName("New Category"), "New Category");
}

TEST_F(ToolsTest, CommandsAndTheLentMaker) {
    open();
    for (const char* id : {"window.browser", "window.objectList", "object.rotateLeft", "object.rotateRight",
                           "object.scatter", "object.random", "prefab.save", "view.triggers", "view.lightRings"})
        EXPECT_NE(editor->registry.find(id), nullptr) << id;
    EXPECT_EQ(qor::mapedit::formatChord(editor->registry.find("object.rotateLeft")->defaultChord), "Q");
    EXPECT_EQ(qor::mapedit::formatChord(editor->registry.find("window.objectList")->defaultChord), "Ctrl+Shift+J");
    editor->registry.run("object.scatter");
    EXPECT_EQ(tools->toolMode, 1);
    EXPECT_EQ(editor->tool, MapEditor::Tool::Object);
    const bool triggers = editor->settings.layers.triggers;
    editor->registry.run("view.triggers");
    EXPECT_NE(editor->settings.layers.triggers, triggers);
    ASSERT_NE(tools->newObjects(*editor), nullptr);
    EXPECT_EQ(tools->newObjects(*editor)->newObject("TreeAspen", 5, 6).header.x, 5);
    EXPECT_EQ(tools->typePalette(*editor), &tools->palette);
    tools->selectedType = "Ogre";
    EXPECT_EQ(tools->browserType(*editor), "Ogre");
}

} // namespace
} // namespace qorsdl::objects::testing

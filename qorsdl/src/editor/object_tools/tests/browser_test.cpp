// The Content Browser on the real editor: its lists, filters, tree, cell
// captions, drops and picks, drawn in a Dear ImGui context of the test's own.

#include "qorsdl/src/editor/object_tools/tests/imgui_fixture.h"
#include "qorsdl/src/imgui_host/panel_helpers.h"

#include <algorithm>
#include <cstring>

namespace qorsdl::objects::testing {
namespace {

class BrowserTest : public WindowsTest {
protected:
    void search(const char* text) {
        tools->searchText.fill(0);
        std::snprintf(tools->searchText.data(), tools->searchText.size(), "%s", text);
    }
    std::vector<std::string> listed() const {
        std::vector<std::string> names;
        for (const auto* e : tools->browserList())
            names.push_back(e->name);
        return names;
    }
    bool lists(const std::string& name) const {
        const auto names = listed();
        return std::find(names.begin(), names.end(), name) != names.end();
    }
    const qor::mapedit::TypePalette::Entry* entry(const std::string& name) const { return tools->palette.find(name); }
};

TEST_F(BrowserTest, ASearchLooksThroughEveryFolderButFavouritesKeepTheirOwn) {
    open();
    const auto* potion = entry("RedPotion");
    ASSERT_TRUE(potion && potion->hasImage);
    ASSERT_NE(potion->folder, "Monsters");
    tools->browserFolder = "Monsters";
    EXPECT_FALSE(lists("RedPotion"));
    for (const auto* e : tools->browserList())
        EXPECT_EQ(e->folder.rfind("Monsters", 0), 0u) << e->name;
    frame();
    EXPECT_TRUE(showed("Monsters"));

    // Both words, any order and letter case.
    for (const char* query : {"potion health", "HEALTH Potion"}) {
        search(query);
        EXPECT_TRUE(lists("RedPotion")) << query;
        EXPECT_FALSE(lists("BluePotion")) << query;
    }
    frame();
    EXPECT_TRUE(showed("Search results")) << shown;
    search("potion health qqzzxx");
    EXPECT_TRUE(listed().empty());
    frame();
    EXPECT_TRUE(showed("Nothing matches.")) << shown;

    tools->browserFolder = "Favourites";
    tools->showAll = true;
    search("");
    frame();
    EXPECT_TRUE(showed("No favourites: right click a thumbnail to star it.")) << shown;
    tools->favourites = {"BluePotion", "RedPotion", "NoSuchType"};
    EXPECT_EQ(listed(), (std::vector<std::string>{"BluePotion", "RedPotion"}));
    search("health");
    EXPECT_EQ(listed(), (std::vector<std::string>{"RedPotion"}));
    search("qqzzxx");
    frame();
    EXPECT_TRUE(showed("Nothing matches.")) << shown;
    tools->browserFolder = "Recently Used";
    tools->recent = {"RedPotion", "BluePotion"};
    search("");
    EXPECT_EQ(listed(), (std::vector<std::string>{"RedPotion", "BluePotion"}));
}

// The Monsters folder offers the creatures the Type box does: a search for
// the Wolf finds it, and so does the folder with its sub-folders.
TEST_F(BrowserTest, TheMonstersHoldEveryCreature) {
    open();
    search("Wolf");
    EXPECT_TRUE(lists("Wolf"));
    search("");
    tools->browserFolder = "Monsters";
    tools->subFolders = true;
    for (const char* creature : {"Wolf", "Bat", "Imp", "Skeleton", "Ogre", "Bear"})
        EXPECT_TRUE(lists(creature)) << creature;
}

// Keys and armour are filed under their folders, placeable, without Show
// all, as the game's inventory items are.
TEST_F(BrowserTest, KeysAndArmourAreInTheirFolders) {
    open();
    tools->subFolders = true;
    for (const auto& [name, folder] : {std::pair{"SilverKey", "Keys, Treasure & Flags"},
                                       std::pair{"WoodenShield", "Armour"}, std::pair{"StreetShirt", "Armour"}}) {
        SCOPED_TRACE(name);
        const auto* e = entry(name);
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(e->hasImage);
        EXPECT_TRUE(e->folder.starts_with(folder)) << e->folder;
        tools->browserFolder = folder;
        search("");
        EXPECT_TRUE(lists(name));
        search(name);
        EXPECT_TRUE(lists(name));
    }
}

// The type a search names exactly leads the results, in any letter case;
// the rest keep the palette's order.
TEST_F(BrowserTest, TheExactNameComesFirst) {
    open();
    for (const char* query : {"Imp", "imp", "IMP"}) {
        search(query);
        const std::vector<std::string> names = listed();
        ASSERT_FALSE(names.empty()) << query;
        EXPECT_EQ(names.front(), "Imp") << query;
    }
    search("potion");
    std::vector<std::string> palette;
    for (const auto& e : tools->palette.entries)
        if (tools->passesFilters(&e))
            palette.push_back(e.name);
    EXPECT_EQ(listed(), palette);
}

TEST_F(BrowserTest, TypesWithoutAMenuIconAndTheHiddenFoldersShowOnlyWithShowAll) {
    open();
    const auto hidden = std::find_if(tools->palette.entries.begin(), tools->palette.entries.end(),
                                     [](const auto& e) { return !e.hasImage; });
    ASSERT_NE(hidden, tools->palette.entries.end());
    const auto hiddenFolder = std::find_if(tools->palette.folders.begin(), tools->palette.folders.end(),
                                           [](const std::string& f) { return f == "Hidden"; });
    ASSERT_NE(hiddenFolder, tools->palette.folders.end());
    search(hidden->name.c_str());
    EXPECT_FALSE(lists(hidden->name));
    tools->browserFolder = hidden->folder;
    search("");
    EXPECT_FALSE(lists(hidden->name));
    frame();
    const std::string hiddenLabel = "Hidden  (";
    EXPECT_FALSE(showed(hiddenLabel)) << shown;
    tools->showAll = true;
    EXPECT_TRUE(lists(hidden->name));
    frame();
    // The count is of every entry, whatever the filters.
    const std::string label = hiddenLabel + std::to_string(tools->palette.inFolder("Hidden", true).size()) + ")";
    EXPECT_TRUE(showed(label)) << shown;
}

TEST_F(BrowserTest, ClassButtonsAddAndDropTheirBits) {
    open();
    constexpr std::uint32_t creatures = 0x2, lights = 0x80000;
    std::uint32_t filter = classFilterAfterClick(0, creatures);
    filter = classFilterAfterClick(filter, lights);
    EXPECT_EQ(filter, creatures | lights);
    tools->classFilter = filter;
    tools->browserFolder = "";
    bool sawMonster = false;
    for (const auto& e : tools->palette.entries)
        if (e.hasImage && (e.classBits & (creatures | lights)) != 0) {
            search(e.name.c_str());
            EXPECT_TRUE(lists(e.name)) << e.name;
            sawMonster |= (e.classBits & creatures) != 0;
        }
    EXPECT_TRUE(sawMonster);
    search("");
    filter = classFilterAfterClick(filter, creatures);
    EXPECT_EQ(filter, lights);
    tools->classFilter = filter;
    search("Ogre");
    EXPECT_FALSE(lists("Ogre"));
    EXPECT_EQ(classFilterAfterClick(filter, lights), 0u);
    // The "Items" button is down only while all its bits are in.
    EXPECT_EQ(classFilterAfterClick(0x10, 0xB001150), 0xB001150u);
}

TEST_F(BrowserTest, CaptionsAreShortenedToTheCell) {
    open();
    frame();
    ImGui::NewFrame();
    struct Case {
        std::string name;
        float width;
        bool shortened;
    } cases[] = {{"TwentyCharacterName!", 40, true}, {"Ok", 40, false}, {"WW", 1, false}, {"ABCDEFGH", 1000, false}};
    for (const Case& c : cases) {
        const std::string caption = editor::cellCaption(c.name, c.width);
        if (c.shortened) {
            EXPECT_LT(caption.size(), c.name.size());
            EXPECT_EQ(caption.back(), '~') << caption;
            EXPECT_LE(ImGui::CalcTextSize(caption.c_str()).x, c.width);
        } else if (c.name.size() <= 2 || c.width >= 1000) {
            EXPECT_TRUE(caption == c.name || caption.size() <= 2) << caption;
            EXPECT_EQ(caption.find('~'), std::string::npos) << caption;
        }
    }
    // Cut to two characters: no "~".
    const float twoWide = ImGui::CalcTextSize("WW").x;
    EXPECT_EQ(editor::cellCaption("WWWWWW", twoWide), "WW");
    ImGui::EndFrame();
}

TEST_F(BrowserTest, ADropPlacesAtTheSnappedPointAndPicksTheType) {
    open();
    const auto* tree = entry("TreeAspen");
    ASSERT_TRUE(tree);
    const std::size_t before = objectsOf("TreeAspen").size();
    EXPECT_FALSE(tools->dropAt(static_cast<std::int32_t>(tree->typeIndex), std::nullopt));
    EXPECT_FALSE(
        tools->dropAt(static_cast<std::int32_t>(tools->palette.entries.size()), std::array<float, 2>{2944, 2944}));
    EXPECT_FALSE(tools->dropAt(~7, std::array<float, 2>{2944, 2944})); // no prefab 7
    EXPECT_EQ(objectsOf("TreeAspen").size(), before);
    EXPECT_TRUE(tools->selectedType.empty());

    editor->settings.snap = 1;
    const auto expected = tools->placementPoint(2950.3f, 2941.7f);
    ASSERT_TRUE(tools->dropAt(static_cast<std::int32_t>(tree->typeIndex), std::array<float, 2>{2950.3f, 2941.7f}));
    EXPECT_EQ(tools->selectedType, "TreeAspen");
    EXPECT_EQ(editor->tool, MapEditor::Tool::Object);
    const auto trees = objectsOf("TreeAspen");
    ASSERT_EQ(trees.size(), before + 1);
    bool atPoint = false;
    for (const auto* o : trees)
        atPoint |= o->header.x == expected.x && o->header.y == expected.y;
    EXPECT_TRUE(atPoint);
}

TEST_F(BrowserTest, PicksAndShowItsFolder) {
    open();
    tools->pickType("NoSuchThing");
    EXPECT_EQ(status(), "No object type NoSuchThing");
    EXPECT_TRUE(tools->selectedType.empty());

    // A door rounds the facing to a quarter turn.
    tools->facing = 100;
    tools->pickType("CryptDoor");
    EXPECT_EQ(tools->selectedType, "CryptDoor");
    EXPECT_FLOAT_EQ(tools->facing, 90);

    const auto* potion = entry("RedPotion");
    ASSERT_TRUE(potion);
    search("potion");
    tools->browserFolder = "Monsters";
    frame();
    tools->showFolder(potion->folder);
    EXPECT_EQ(tools->searchText[0], 0);
    EXPECT_TRUE(tools->revealFolder);
    frame();
    EXPECT_FALSE(tools->revealFolder);
    EXPECT_EQ(tools->browserFolder, potion->folder);
    EXPECT_TRUE(lists("RedPotion"));
}

TEST_F(BrowserTest, CategoryNamesAreShownAsTextAndCellsAddToThem) {
    open();
    tools->categories = {{"Spooky##hidden", {{true, "NAME_EQUAL", "Ogre"}}}, {"New Category", {}}};
    tools->showFolder("User Categories/Spooky##hidden");
    frame();
    EXPECT_TRUE(showed("Spooky##hidden")) << shown;
    EXPECT_FALSE(tools->revealFolder);
    EXPECT_EQ(listed(), std::vector<std::string>{"Ogre"});
    tools->browserFolder = "User Categories/Nobody";
    EXPECT_TRUE(listed().empty());

    tools->addToCategory(0, "TreeAspen");
    tools->addToCategory(5, "TreeAspen");
    ASSERT_EQ(tools->categories.size(), 3u);
    EXPECT_EQ(tools->categories[2].name, "New Category 2");
    EXPECT_EQ(tools->categories[0].rules.back(), (qor::mapedit::CategoryRule{true, "NAME_EQUAL", "TreeAspen"}));
    const std::string file = readText(user.path() / "categories.xml");
    EXPECT_NE(file.find("New Category 2"), std::string::npos) << file;
}

} // namespace
} // namespace qorsdl::objects::testing

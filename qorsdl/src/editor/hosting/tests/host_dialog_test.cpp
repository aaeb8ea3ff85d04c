// The Host dialog opened the editor's way and drawn through its hook: the
// maps listed, the record loaded, the name proposed and checked, the
// options' limits, and the record handed over once.

#include "qorsdl/src/editor/hosting/tests/hosting_fixture.h"

#include "mapedit/document/map_names.h"
#include "qorsdl/src/editor/hosting/host_dialog.h"

#include <algorithm>
#include <cstring>

namespace qorsdl::editor::testing {
namespace {

std::vector<std::string> names(const std::vector<MapListEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(e.name);
    return out;
}

TEST_F(HostingTest, TheGameMapsAreListedAfterTheOwnOnesUnlessTheNameIsThereExactly) {
    mapFolder(maps, "mine", "mine.map");
    mapFolder(game, "maps/mine", "MINE.MAP");     // listed already under exactly this name
    mapFolder(game, "maps/Mine", "mine.map");     // differs in case: listed again
    mapFolder(game, "maps/Estate", "estate.MAP"); // a stock map, its file in other case
    mapFolder(game, "maps/Empty", "other.map");   // no map named like the folder
    mapFolder(game, "maps/a##b", "a##b.map");
    openDialog();
    const HostSessionDialog& d = hosting->dialog;
    ASSERT_TRUE(d.visible);
    std::vector<std::string> listed = names(d.entries);
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[0], "mine");
    std::sort(listed.begin() + 1, listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"mine", "Estate", "Mine", "a##b"}));
    for (const auto& e : d.entries) {
        EXPECT_EQ(e.stock, e.name == "Estate") << e.name;
        std::error_code ec;
        EXPECT_TRUE(std::filesystem::is_regular_file(e.path, ec)) << e.path;
    }
    // The rows show names as they are, "##" and all; a stock row says so.
    frames(2);
    EXPECT_TRUE(shows("a##b")) << shownText;
    EXPECT_TRUE(shows("Estate   (stock: copied under a new name)"));
}

// The map open in the editor is the one chosen as the dialog opens: an own
// map by its saved name, a stock one (never saved, so unnamed) by the
// document's, with the copy's name proposed; nothing open, nothing chosen.
TEST_F(HostingTest, TheOpenMapIsChosenAsTheDialogOpens) {
    mapFolder(maps, "mine", "mine.map");
    mapFolder(game, "maps/Estate", "Estate.map");
    struct Case {
        const char* what;
        std::string mapName, documentName;
        std::string chosen, proposed;
    };
    const Case cases[] = {
        {"an own map", "mine", "mine", "mine", "mine"},
        {"a stock map", "", "Estate", "Estate", "ed_estat"},
        {"nothing open", "", "", "", ""},
        {"a map not in the list", "gone", "gone", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        editor->mapName = c.mapName;
        editor->document.name = c.documentName;
        openDialog();
        const HostSessionDialog& d = hosting->dialog;
        ASSERT_TRUE(d.visible);
        if (c.chosen.empty()) {
            EXPECT_EQ(d.selected, -1);
        } else {
            ASSERT_GE(d.selected, 0);
            EXPECT_EQ(d.entries[static_cast<std::size_t>(d.selected)].name, c.chosen);
        }
        EXPECT_EQ(d.typedName(), c.proposed);
    }
}

TEST_F(HostingTest, TheGameMapsFolderThatIsTheMapsFolderIsListedOnce) {
    mapFolder(game, "maps/mine", "mine.map");
    mapFolder(game, "maps/Estate", "Estate.map");
    editor->context.mapsFolder = game / "maps";
    openDialog();
    EXPECT_EQ(hosting->dialog.entries.size(), 2u);
}

TEST_F(HostingTest, OpeningLoadsTheRecordWithinItsLimits) {
    const std::vector<MapListEntry> list = {{"Estate", "e", true}, {"mine", "m", false}, {"toolongname", "t", false}};
    struct Case {
        const char* name;
        std::function<void(SessionSetup&)> change;
        int selected;
        std::string nameText;
        std::string password;
        int limit;
    };
    const Case cases[] = {
        {"defaults", [](SessionSetup&) {}, -1, "", "", 16},
        {"limit 40", [](SessionSetup& s) { s.playerLimit = 40; }, -1, "", "", 32},
        {"limit 0", [](SessionSetup& s) { s.playerLimit = 0; }, -1, "", "", 2},
        {"start map in other case", [](SessionSetup& s) { s.startMap = "MINE"; }, 1, "mine", "", 16},
        {"a stock start map", [](SessionSetup& s) { s.startMap = "estate"; }, 0, "ed_estat", "", 16},
        {"an unusable own name", [](SessionSetup& s) { s.startMap = "toolongname"; }, 2, "ed_toolo", "", 16},
        {"a new blank map", [](SessionSetup& s) { s.newBlankMap = true, s.startMap = "mine"; }, -1, "newmap", "", 16},
        {"a given name", [](SessionSetup& s) { s.startMap = "mine", s.sessionMapName = "given"; }, 1, "given", "", 16},
        {"12-character password", [](SessionSetup& s) { s.password = "abcdefghijkl"; }, -1, "", "abcdefgh", 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionSetup s;
        c.change(s);
        HostSessionDialog d;
        d.closedWithoutHosting = true;
        d.open(list, s, "note", true);
        EXPECT_EQ(d.selected, c.selected);
        EXPECT_EQ(d.typedName(), c.nameText);
        EXPECT_EQ(std::string(d.passwordText.data()), c.password);
        EXPECT_EQ(d.setup.playerLimit, c.limit);
        EXPECT_TRUE(d.visible && d.openRequested && !d.closedWithoutHosting);
        EXPECT_EQ(d.gameListNote, "note");
    }
}

TEST_F(HostingTest, TheProposals) {
    const std::vector<MapListEntry> list = {{"Estate", "e", true}, {"mine", "m", false}, {"con1x", "c", false}};
    EXPECT_EQ(suggestSessionMapName(list, 0, true), "newmap");
    EXPECT_EQ(suggestSessionMapName(list, -1, false), "");
    EXPECT_EQ(suggestSessionMapName(list, 3, false), "");
    EXPECT_EQ(suggestSessionMapName(list, 0, false), "ed_estat");
    EXPECT_EQ(suggestSessionMapName(list, 1, false), "mine");
    EXPECT_EQ(suggestSessionMapName(list, 2, false), qor::mapedit::suggestMapName("con1x"));
    EXPECT_EQ(flooredAreaLabel(0), "No floor");
    EXPECT_EQ(flooredAreaLabel(64), "64 x 64 cells");
}

TEST_F(HostingTest, TheEditorsNewMapOptionsAndNoteGoIntoTheRecord) {
    editor->newMapOptions.flooredSize = 32;
    editor->newMapOptions.title = "Mine";
    editor->newMapOptions.startInMiddle = false;
    editor->gameListNote = "Not listed";
    editor->gameListWarning = true;
    openDialog();
    const HostSessionDialog& d = hosting->dialog;
    EXPECT_EQ(d.setup.newMap.flooredArea, 32);
    EXPECT_EQ(d.setup.newMap.title, "Mine");
    EXPECT_FALSE(d.setup.newMap.playerStart);
    EXPECT_EQ(d.gameListNote, "Not listed");
    EXPECT_TRUE(d.gameListWarning);
    frames(2);
    EXPECT_TRUE(shows("Game list"));
    EXPECT_TRUE(shows("Not listed"));
}

TEST_F(HostingTest, OnlyTheSecondOpeningsCallbacksAreKept) {
    int first = 0, second = 0;
    editor->openHostSessionDialog({}, [&] { ++first; });
    editor->openHostSessionDialog({}, [&] { ++second; });
    frames(2);
    key(ImGuiKey_Escape);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(hosting->dialog.visible);
    EXPECT_FALSE(hosting->dialog.closedWithoutHosting);
}

TEST_F(HostingTest, AnEmptyListOffersABlankMapAndNoHost) {
    openDialog();
    frames(2);
    EXPECT_TRUE(shows("New blank map"));
    EXPECT_TRUE(shows("No maps found."));
    EXPECT_TRUE(shows("Choose a map to start from."));
    EXPECT_EQ(hosting->dialog.problem, "Choose a map to start from.");
    click(where("Host"));
    EXPECT_TRUE(handed.empty());
    EXPECT_TRUE(hosting->dialog.visible);
}

TEST_F(HostingTest, ASearchThatMatchesNothingKeepsTheBlankMap) {
    mapFolder(maps, "mine", "mine.map");
    openDialog();
    frames(2);
    EXPECT_TRUE(shows("mine"));
    // The search field has the keyboard when the dialog opens.
    ImGui::GetIO().AddInputCharactersUTF8("zz");
    frames(2);
    EXPECT_TRUE(shows("No map matches.")) << shownText;
    EXPECT_TRUE(shows("New blank map"));
    EXPECT_FALSE(shows("No maps found."));
    key(ImGuiKey_Backspace);
    key(ImGuiKey_Backspace);
    ImGui::GetIO().AddInputCharactersUTF8("IN");
    frames(2);
    EXPECT_EQ(std::string(hosting->dialog.searchText.data()), "IN");
    EXPECT_TRUE(shows("mine"));
    EXPECT_FALSE(shows("No map matches."));
}

TEST_F(HostingTest, ChoosingProposesAndTellsWhatHostingWrites) {
    mapFolder(maps, "mine", "mine.map");
    mapFolder(maps, "other", "other.map");
    mapFolder(game, "maps/Estate", "Estate.map");
    openDialog();
    HostSessionDialog& d = hosting->dialog;
    click("mine");
    EXPECT_EQ(d.typedName(), "mine");
    EXPECT_TRUE(shows("Edits mine itself: publishing writes over it.")) << shownText;
    click("Estate");
    EXPECT_EQ(d.typedName(), "ed_estat");
    EXPECT_TRUE(shows("Writes ed_estat/ed_estat.map")) << shownText;
    // A name of another listed map warns.
    std::strcpy(d.nameText.data(), "Other");
    frames(1);
    EXPECT_TRUE(shows("A map with this name is there: hosting replaces it."));
    // A typed name stays through later choices; an untouched proposal goes.
    click("mine");
    EXPECT_EQ(d.typedName(), "Other");
    click("New blank map");
    EXPECT_EQ(d.typedName(), "Other");
    EXPECT_TRUE(d.setup.newBlankMap);
    EXPECT_TRUE(shows("Floored area"));
    d.nameText.fill('\0');
    click("other");
    EXPECT_EQ(d.typedName(), "other");
    click("New blank map");
    EXPECT_EQ(d.typedName(), "newmap");
    EXPECT_EQ(d.selected, -1);
}

TEST_F(HostingTest, AnOwnMapWithAnUnusableNameIsCopied) {
    mapFolder(maps, "con1x", "con1x.map");
    openDialog();
    click("con1x");
    EXPECT_TRUE(shows("con1x can't be published under its own name (")) << shownText;
    EXPECT_TRUE(shows("): the session copies it under a new one."));
}

TEST_F(HostingTest, ANineCharacterNameBlocksHost) {
    openDialog();
    click("New blank map");
    std::strcpy(hosting->dialog.nameText.data(), "ninechars");
    frames(2);
    EXPECT_EQ(hosting->dialog.problem, *qor::mapedit::checkMapName("ninechars"));
    EXPECT_TRUE(shows("map names are at most 8 characters"));
    click(where("Host"));
    EXPECT_TRUE(handed.empty());
}

TEST_F(HostingTest, TheOptionsKeepTheirLimits) {
    openDialog();
    HostSessionDialog& d = hosting->dialog;
    frames(2);
    for (const auto& [typed, kept] : {std::pair{99, 32}, {1, 2}, {20, 20}}) {
        d.setup.playerLimit = typed;
        frames(1);
        EXPECT_EQ(d.setup.playerLimit, kept);
    }
    // A mode outside the table previews Arena and stays as it is.
    d.setup.playTestMode = 0x7;
    frames(2);
    EXPECT_TRUE(shows("Arena"));
    EXPECT_EQ(d.setup.playTestMode, 0x7);
    // Its list offers the modes, none highlighted.
    click("Arena");
    EXPECT_TRUE(shows("Flag Ball")) << shownText;
    click(where("The game"));
    EXPECT_EQ(d.setup.playTestMode, 0x7);
    // "...and creatures" doesn't change while live players are hidden.
    d.setup.showLivePlayers = false;
    click("...and creatures");
    EXPECT_TRUE(d.setup.showLiveCreatures);
    d.setup.showLivePlayers = true;
    click("...and creatures");
    EXPECT_FALSE(d.setup.showLiveCreatures);
    // The two choices of who may edit leave 0 or 1.
    d.setup.whoMayEdit = 7;
    frames(1);
    EXPECT_EQ(d.setup.whoMayEdit, 1);
}

TEST_F(HostingTest, HostHandsTheRecordOverOnce) {
    mapFolder(maps, "mine", "mine.map");
    editor->newMapOptions.title = "";
    openDialog();
    HostSessionDialog& d = hosting->dialog;
    click("New blank map");
    std::strcpy(d.passwordText.data(), "secret");
    d.setup.playerLimit = 8;
    frames(1);
    click(where("Host"));
    ASSERT_EQ(handed.size(), 1u);
    const SessionSetup& s = handed[0];
    EXPECT_TRUE(s.newBlankMap);
    EXPECT_EQ(s.startMap, "");
    EXPECT_EQ(s.sessionMapName, "newmap");
    EXPECT_EQ(s.newMap.title, "newmap");
    EXPECT_EQ(s.password, "secret");
    EXPECT_EQ(s.playerLimit, 8);
    EXPECT_TRUE(s.modFolder.empty());
    EXPECT_FALSE(d.visible);
    EXPECT_FALSE(d.closedWithoutHosting);
    frames(3);
    EXPECT_EQ(handed.size(), 1u);
    EXPECT_EQ(cancels, 0);
    EXPECT_FALSE(shows("Host a map editor session"));

    // A listed map is handed by its name as listed.
    openDialog();
    click("mine");
    click(where("Host"));
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[1].startMap, "mine");
    EXPECT_FALSE(handed[1].newBlankMap);
}

TEST_F(HostingTest, CancelAndEscapeCloseWithoutHosting) {
    mapFolder(maps, "mine", "mine.map");
    openDialog();
    click("mine");
    click(where("Cancel"));
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(hosting->dialog.visible);
    openDialog();
    click("mine");
    key(ImGuiKey_Escape);
    EXPECT_EQ(cancels, 2);
    EXPECT_TRUE(handed.empty());
}

} // namespace
} // namespace qorsdl::editor::testing

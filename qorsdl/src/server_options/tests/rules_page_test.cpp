// The advanced rules page over the recording fake: how it is built from its
// four files, the rules-file page's buttons and what each sends, the typed
// name that must stay one plain file name, scrolling, and OK and closing.
#include "qorsdl/src/server_options/tests/rules_pages_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qorsdl::test {
namespace {

using RulesPageTest = RulesPagesTest;

TEST_F(RulesPageTest, OpensModalOverTheWindowOnTheFilesPage) {
    host.rules.weapons = 0x1234;
    ServerOptions& o = openRules();
    EXPECT_EQ(o.windows.modal, o.advancedPage);
    EXPECT_EQ(o.windows.focus, nullptr);
    EXPECT_TRUE(o.advancedPage->has(gui::status::kAbove));
    EXPECT_EQ(o.advancedPageIndex, 0);
    EXPECT_TRUE(shown(10169));
    EXPECT_FALSE(shown(1100));
    EXPECT_FALSE(shown(1500));
    EXPECT_TRUE(checked(10167));
    EXPECT_EQ(host.last("rulesFiles"), "Arena1");
    EXPECT_EQ(rows(10170), host.ruleFiles);
    EXPECT_EQ(o.editedRules, o.loadedRules);
    EXPECT_EQ(o.editedRules.weapons, 0x1234u);
    // Every sub-page's controls report to the page, however deep.
    EXPECT_TRUE(static_cast<bool>(at(10169).onMessage));
    EXPECT_TRUE(static_cast<bool>(at(1100).onMessage));
    const gui::Window& slider = at(10179);
    EXPECT_EQ(slider.enabledImage, "UISlider");
    EXPECT_EQ(slider.hiliteImage, "UISliderLit");
    EXPECT_TRUE(slider.has(gui::status::kImage));
    // The restriction lists drop the row height of their file (14).
    for (std::uint32_t id : {1110u, 1112u, 1510u})
        EXPECT_EQ(std::get<gui::ListBoxData>(at(id).data).rowHeight, 0) << id;
    // Nothing selected, nothing typed: only the tabs and OK work.
    for (std::uint32_t id : {10172u, 10173u, 10174u, 10175u})
        EXPECT_FALSE(enabled(id)) << id;
}

TEST_F(RulesPageTest, AFileThatCannotBeReadLeavesThePageClosed) {
    for (const char* name : {"advanced.wnd", "rulelist.wnd", "spelllst.wnd", "objlst.wnd"}) {
        SCOPED_TRACE(name);
        qor::testdata::writeServerOptionsWindows(folder.path());
        std::filesystem::remove(folder.path() / name);
        ServerOptions& o = make();
        const std::size_t before = o.windows.windows.size();
        o.openAdvanced();
        EXPECT_EQ(o.advancedPage, nullptr);
        EXPECT_EQ(o.windows.windows.size(), before);
    }
    // Without the host's map rules the page never opens.
    qor::testdata::writeServerOptionsWindows(folder.path());
    make().callbacks.mapRules = nullptr;
    options->openAdvanced();
    EXPECT_EQ(options->advancedPage, nullptr);
}

TEST_F(RulesPageTest, TheSaveButtonRefusesTheHostsOwnNames) {
    host.settings.mapName = "LongMapName";
    host.maps.push_back({"LongMapName", ServerOptions::kArena, 2, 8});
    openRules();
    ASSERT_EQ(options->settings.mapName, "LongMapName");
    // The map's own file is named by the map's first 8 bytes, the player's by "user".
    const std::pair<std::u16string, bool> cases[] = {
        {u"", false},         {u"user", false},       {u"USER", false},   {u"User", false},
        {u"longmapn", false}, {u"LONGMAPN", false},   {u"users", true},   {u"longmapna", true},
        {u"LongMap", true},   {u"LongMapName", true}, {u"tourney", true},
    };
    for (const auto& [typed, usable] : cases) {
        type(10171, typed);
        EXPECT_EQ(enabled(10172), usable) << qor::strings::toUtf8(typed);
    }
}

TEST_F(RulesPageTest, SavingATypedNameSendsTheRulesAndListsTheNameOnce) {
    ServerOptions& o = openRules();
    o.editedRules.weapons = 0xF0;
    host.forget();
    type(10171, u"ALPHA");
    click(10172);
    EXPECT_EQ(host.last("saveRulesFile"), "Arena1 ALPHA 256");
    ASSERT_EQ(host.rulesSaved.size(), 1u);
    EXPECT_EQ(host.rulesSaved[0].weapons, 0xF0u);
    EXPECT_EQ(o.loadedRules.weapons, 0xF0u);
    // The window state goes with the edit, and it carries the edited rules.
    ASSERT_FALSE(host.edits.empty());
    ASSERT_TRUE(host.edits.back().window.has_value());
    EXPECT_EQ(host.edits.back().window->weapons, 0xF0u);
    // "alpha" is listed already, in another case.
    EXPECT_EQ(rows(10170), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_TRUE(at(10171).entryText.empty());
    EXPECT_FALSE(enabled(10172));

    type(10171, u"gamma");
    click(10172);
    EXPECT_EQ(host.last("saveRulesFile"), "Arena1 gamma 256");
    EXPECT_EQ(rows(10170), (std::vector<std::string>{"alpha", "beta", "gamma"}));
}

// A typed name becomes <map folder>/<name>.rul: only one plain file name may.
TEST_F(RulesPageTest, ATypedNameThatIsNoPlainFileNameSavesNothing) {
    ServerOptions& o = openRules();
    for (const std::u16string name : {u"../x", u"a/b", u"a\\b", u"c:d", u"..", u"tab\tname"}) {
        SCOPED_TRACE(qor::strings::toUtf8(name));
        host.forget();
        type(10171, name);
        click(10172);
        EXPECT_EQ(host.count("saveRulesFile"), 0);
        EXPECT_TRUE(host.edits.empty());
        EXPECT_NE(o.notice, nullptr);
        EXPECT_EQ(rows(10170), host.ruleFiles);
        // The name stays for mending.
        EXPECT_EQ(at(10171).entryText, name);
        key(SDLK_ESCAPE);
        EXPECT_EQ(o.notice, nullptr);
    }
    // An empty entry does nothing at all, not even a notice.
    host.forget();
    at(10171).entryText.clear();
    click(10172);
    EXPECT_EQ(host.count("saveRulesFile"), 0);
    EXPECT_EQ(o.notice, nullptr);
    // A plain name with a space and a dot is saved.
    type(10171, u"my rules.v2");
    click(10172);
    EXPECT_EQ(host.last("saveRulesFile"), "Arena1 my rules.v2 256");
    EXPECT_EQ(o.notice, nullptr);
}

TEST_F(RulesPageTest, SaveOverLoadAndDeleteActOnTheSelectedRow) {
    ServerOptions& o = openRules();
    clickRow(10170, 1);
    for (std::uint32_t id : {10173u, 10174u, 10175u})
        EXPECT_TRUE(enabled(id)) << id;
    click(10173);
    EXPECT_EQ(host.last("saveRulesFile"), "Arena1 beta 256");
    EXPECT_EQ(at(10170).selectedRow, -1);
    EXPECT_FALSE(enabled(10173));

    // Loading replaces both rule sets, names and all, and tells the host at once.
    host.rules.weapons = 0x5;
    host.rules.spells[1] = 0;
    host.rules.otherLines = {"; from the file"};
    host.forget();
    clickRow(10170, 0);
    click(10174);
    EXPECT_EQ(host.last("mapRules"), "Arena1 256 alpha.rul");
    EXPECT_EQ(o.loadedRules, host.rules);
    EXPECT_EQ(o.editedRules, host.rules);
    ASSERT_EQ(host.edits.size(), 1u);
    EXPECT_EQ(host.edits[0].rules, host.rules);
    EXPECT_TRUE(host.edits[0].markChanged);
    EXPECT_EQ(at(10170).selectedRow, -1);

    clickRow(10170, 0);
    click(10175);
    EXPECT_EQ(host.last("deleteRulesFile"), "Arena1 alpha");
    EXPECT_EQ(rows(10170), (std::vector<std::string>{"beta"}));
    EXPECT_FALSE(enabled(10175));

    // Without a selected row none of them calls the host.
    host.forget();
    for (std::uint32_t id : {10173u, 10174u, 10175u})
        click(id);
    EXPECT_EQ(host.count("saveRulesFile") + host.count("mapRules") + host.count("deleteRulesFile"), 0);
}

TEST_F(RulesPageTest, ScrollingAndDeletingKeepTheListFull) {
    host.ruleFiles = {"a", "b", "c", "d", "e", "f", "g"};
    ServerOptions& o = openRules();
    gui::Window& list = at(10170);
    ASSERT_EQ(o.visibleRows(list), 5);
    // The slider's maximum stands for the first row, its minimum for the last page.
    for (const auto& [value, top] : {std::pair{100, 0}, std::pair{0, 2}, std::pair{50, 1}, std::pair{150, 0}}) {
        slide(10179, value);
        EXPECT_EQ(list.topRow, top) << value;
    }
    for (int i = 0; i < 4; ++i)
        click(10178);
    EXPECT_EQ(list.topRow, 2);
    clickRow(10170, 6);
    click(10175);
    EXPECT_EQ(list.topRow, 1);
    click(10177);
    click(10177);
    EXPECT_EQ(list.topRow, 0);
}

TEST_F(RulesPageTest, OkCommitsTheWordsAndClosingDropsThem) {
    host.rules.otherLines = {"; kept"};
    ServerOptions& o = openRules();
    o.loadedRules.otherLines = {"; kept"};
    o.editedRules.otherLines.clear();
    tab(10165);
    click(1516); // every weapon off
    host.forget();
    sounds.clear();
    click(10171); // a click on the name entry is no button's
    click(10148);
    EXPECT_EQ(sounds, std::vector<std::uint32_t>{ServerOptions::kSoundClick});
    EXPECT_NE(o.advancedPage, nullptr); // the commit waits for the frame
    frame();
    EXPECT_EQ(o.advancedPage, nullptr);
    EXPECT_EQ(o.windows.modal, nullptr);
    EXPECT_EQ(o.loadedRules.weapons, 0u);
    EXPECT_EQ(o.loadedRules.otherLines, std::vector<std::string>{"; kept"});
    ASSERT_EQ(host.edits.size(), 1u);
    ASSERT_TRUE(host.edits[0].rules.has_value());
    EXPECT_EQ(host.edits[0].rules->weapons, 0u);
    EXPECT_EQ(host.edits[0].rules->otherLines, std::vector<std::string>{"; kept"});
    EXPECT_FALSE(host.edits[0].gameName.has_value());

    // Edits dropped with the whole window are gone at the next opening,
    // which starts again from the host's rules of the map.
    host.rules.weapons = 0x77;
    o.close();
    open();
    click(10152);
    frame();
    EXPECT_EQ(o.editedRules.weapons, 0x77u);
    tab(10165);
    click(1515);
    EXPECT_EQ(o.editedRules.weapons, 0xFFFFFFFFu);
    host.forget();
    o.close();
    EXPECT_EQ(o.advancedPage, nullptr);
    for (const auto& edit : host.edits)
        EXPECT_FALSE(edit.rules.has_value());
    open();
    click(10152);
    frame();
    EXPECT_EQ(o.editedRules.weapons, 0x77u);
}

TEST_F(RulesPageTest, WithoutAMapNameNoFileIsListedOrWritten) {
    host.maps.clear(); // no map of the mode: the window names none
    ServerOptions& o = openRules();
    ASSERT_TRUE(o.settings.mapName.empty());
    EXPECT_EQ(host.count("rulesFiles"), 0);
    EXPECT_TRUE(rows(10170).empty());
    o.editedRules.armor = 7;
    type(10171, u"mine");
    click(10172);
    EXPECT_EQ(host.count("saveRulesFile"), 0);
    // The rules are still taken locally and sent live.
    EXPECT_EQ(o.loadedRules.armor, 7u);
    EXPECT_FALSE(host.edits.empty());
}

} // namespace
} // namespace qorsdl::test

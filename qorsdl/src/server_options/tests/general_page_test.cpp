#include "qorsdl/src/server_options/tests/server_options_fixture.h"

#include "testdata/gui/window_file_writer.h"

#include <gtest/gtest.h>

namespace qorsdl::test {
namespace {

using SO = ServerOptions;

// A chat game at opening: the game type button is offered.
struct ChatGameFixture : ServerOptionsFixture {
    ChatGameFixture() {
        host.settings.modeFlags = SO::kChat;
        host.settings.mapName = "Lobby";
        open();
    }
    // The type list's rows: CTF, Arena, Highlander, KotR, Flagball, chat.
    void chooseType(int row) {
        click(10119);
        frame();
        clickRow(10120, row);
        frame();
    }
};

TEST(GeneralPageTest, TypedLimitsAreClampedToTheirFields) {
    struct Case {
        std::uint32_t entry;
        std::u16string typed;
        std::int32_t sent;
        std::u16string shown;
    };
    for (const Case& c : {Case{10135, u"300", 255, u"255"}, Case{10135, u"0", 0, u"0"}, Case{10135, u"-5", 0, u"-5"},
                          Case{10135, u"42", 42, u"42"}, Case{10134, u"-1", 0, u"-1"},
                          Case{10134, u"99999", 65535, u"99999"}, Case{10134, u"12abc", 12, u"12abc"}}) {
        SCOPED_TRACE(static_cast<int>(c.entry));
        ServerOptionsFixture f;
        f.open();
        f.host.forget();
        f.type(c.entry, c.typed);
        EXPECT_EQ(f.at(c.entry).entryText, c.shown);
        ASSERT_EQ(f.host.edits.size(), 1u);
        const SO::SettingsEdit& e = f.host.edits[0];
        EXPECT_EQ(c.entry == 10135 ? e.timeLimit : e.lessonLimit, std::optional<std::int32_t>(c.sent));
        EXPECT_FALSE(c.entry == 10135 ? e.lessonLimit : e.timeLimit);
        EXPECT_FALSE(e.markChanged);
        EXPECT_FALSE(e.mode || e.mapName || e.rules || e.gameName);
        // The host hears the window state before the edit.
        EXPECT_EQ(f.host.sequence(), (std::vector<std::string>{"editSettings"}));
        EXPECT_EQ(f.host.calls.front().member, "windowChanged");
    }
}

TEST(GeneralPageTest, AnEmptyLimitEntrySendsNothing) {
    ServerOptionsFixture f;
    f.open();
    f.host.forget();
    f.type(10135, u"");
    EXPECT_TRUE(f.host.edits.empty());
}

TEST(GeneralPageTest, ALongGameNameStaysTypedButGoesOutAsFifteenBytes) {
    ServerOptionsFixture f;
    f.open();
    f.type(10101, u"ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(f.at(10101).entryText, u"ABCDEFGHIJKLMNOPQRST");
    ASSERT_EQ(f.host.edits.size(), 1u);
    EXPECT_EQ(f.host.edits[0].gameName, std::optional<std::string>("ABCDEFGHIJKLMNO"));
    EXPECT_EQ(f.options->settings.gameName, "ABCDEFGHIJKLMNO");

    // Never half a character: 14 letters and an accented one are 16 bytes.
    f.type(10101, u"ABCDEFGHIJKLMN\u00e9");
    EXPECT_EQ(f.host.edits.back().gameName, std::optional<std::string>("ABCDEFGHIJKLMN"));
}

TEST(GeneralPageTest, WithoutEditsTheNameGoesThroughSetGameName) {
    ServerOptionsFixture f;
    f.make().callbacks.editSettings = nullptr;
    f.open();
    f.type(10101, u"Other");
    EXPECT_EQ(f.host.last("setGameName"), "Other");
}

TEST(GeneralPageTest, FlagballRefillsTheMapList) {
    ChatGameFixture f;
    EXPECT_TRUE(f.rows(10114).empty());
    EXPECT_TRUE(f.shown(10119));
    f.chooseType(0); // CTF: Arena1 and Field
    EXPECT_EQ(f.options->settings.mapName, "Arena1");
    f.host.forget();

    f.chooseType(4); // Flagball: only Field
    EXPECT_FALSE(f.shown(10120));
    EXPECT_EQ(f.rows(10114), std::vector<std::string>{"Field\t4-16"});
    EXPECT_EQ(f.at(10114).selectedRow, 0);
    EXPECT_EQ(f.options->settings.mapName, "Field");
    EXPECT_EQ(f.at(10119).text, "Flagball");
    EXPECT_EQ(f.at(10121).text, "Settings: Field");
    ASSERT_EQ(f.host.edits.size(), 1u);
    const SO::SettingsEdit& e = f.host.edits[0];
    EXPECT_EQ(e.mode, std::optional<std::uint16_t>(SO::kFlagball));
    EXPECT_EQ(e.mapName, std::optional<std::string>("Field"));
    EXPECT_TRUE(e.rules);
    EXPECT_TRUE(e.markChanged);
    EXPECT_EQ(f.host.last("mapRules"), "Field 64");
    EXPECT_EQ(f.host.last("modeLimits"), "64");
}

TEST(GeneralPageTest, TheTypeInForceKeepsItsMapButIsSentAgain) {
    ChatGameFixture f;
    f.chooseType(0);
    f.clickRow(10114, 1); // Field
    f.host.forget();
    f.chooseType(0);
    EXPECT_EQ(f.options->settings.mapName, "Field");
    EXPECT_EQ(f.at(10114).selectedRow, 1);
    ASSERT_EQ(f.host.edits.size(), 1u);
    EXPECT_EQ(f.host.edits[0].mode, std::optional<std::uint16_t>(SO::kCtf));
    EXPECT_FALSE(f.host.edits[0].mapName);
    EXPECT_FALSE(f.host.edits[0].rules);
}

TEST(GeneralPageTest, AChoiceOfNoRowOnlyHidesTheTypeList) {
    ChatGameFixture f;
    f.host.forget();
    f.chooseType(-1);
    EXPECT_FALSE(f.shown(10120));
    EXPECT_EQ(f.options->windows.modal, nullptr);
    EXPECT_TRUE(f.host.edits.empty());
}

TEST(GeneralPageTest, TheTypeListHidesWhenThePointerLeavesIt) {
    ChatGameFixture f;
    f.click(10119);
    f.frame();
    ASSERT_TRUE(f.shown(10120));
    EXPECT_EQ(f.options->windows.modal, &f.at(10120));
    EXPECT_EQ(f.rows(10120),
              (std::vector<std::string>{"CTF", "Arena", "Highlander", "KotR", "Flagball", "Rovudude.c:Chat"}));
    SDL_Event e{};
    e.type = SDL_EVENT_MOUSE_MOTION;
    e.motion.x = 5; // far left of the window at the top right
    e.motion.y = 5;
    f.options->handleEvent(nullptr, e, 800, 600);
    EXPECT_FALSE(f.shown(10120));
    EXPECT_EQ(f.options->windows.modal, nullptr);
}

TEST(GeneralPageTest, AMapRowIsReadFromTheNamesNotFromItsText) {
    // Without a row format every row reads "RecPlayers": the names still hold.
    ServerOptionsFixture f(std::vector<std::pair<std::string, std::u16string>>{});
    f.open();
    EXPECT_EQ(f.rows(10114), (std::vector<std::string>{"RecPlayers", "RecPlayers"}));
    f.host.forget();
    f.clickRow(10114, 1);
    EXPECT_EQ(f.options->settings.mapName, "Field");
    ASSERT_EQ(f.host.edits.size(), 1u);
    EXPECT_EQ(f.host.edits[0].mapName, std::optional<std::string>("Field"));
    EXPECT_TRUE(f.host.edits[0].markChanged);
    EXPECT_EQ(f.options->selectedMap(), "Field");

    f.host.forget();
    f.clickRow(10114, 7); // no such row
    EXPECT_TRUE(f.host.edits.empty());
    EXPECT_EQ(f.options->settings.mapName, "Field");
}

TEST(GeneralPageTest, TheMapInForceIsSelectedWhereverItIsListed) {
    ServerOptionsFixture f;
    f.host.settings.mapName = "Field";
    f.open();
    EXPECT_EQ(f.at(10114).selectedRow, 1);
    EXPECT_EQ(f.options->settings.mapName, "Field");
    EXPECT_EQ(f.host.last("mapRules"), "Field 32");
}

TEST(GeneralPageTest, TheMapListScrollsWithinItsRows) {
    struct Case {
        int maps;
        int asked;
        int top;
        int slider;
    };
    for (const Case c : {Case{7, 3, 0, 100}, Case{3, -2, 0, 100}, Case{10, 2, 2, 34}, Case{10, 9, 3, 0},
                         Case{10, -1, 0, 100}, Case{8, 1, 1, 0}}) {
        SCOPED_TRACE(c.maps * 100 + c.asked);
        ServerOptionsFixture f;
        f.host.maps.clear();
        for (int i = 0; i < c.maps; ++i)
            f.host.maps.push_back({"Map" + std::to_string(i), SO::kCtf, 2, 4});
        f.open();
        f.options->scrollMapList(c.asked);
        EXPECT_EQ(f.at(10114).topRow, c.top);
        EXPECT_EQ(f.at(10182).value, c.slider);
    }
}

TEST(GeneralPageTest, TheRowButtonsScrollByOne) {
    ServerOptionsFixture f;
    f.host.maps.clear();
    for (int i = 0; i < 9; ++i)
        f.host.maps.push_back({"Map" + std::to_string(i), SO::kCtf, 2, 4});
    f.open();
    f.click(10181);
    f.click(10181);
    f.click(10181);
    EXPECT_EQ(f.at(10114).topRow, 2);
    f.click(10180);
    EXPECT_EQ(f.at(10114).topRow, 1);
}

TEST(GeneralPageTest, TheChatBoxSwitchesTheMapAndLimitsOff) {
    ServerOptionsFixture f;
    f.open();
    f.host.forget();
    f.click(10122);
    EXPECT_FALSE(f.at(10183).enabled());
    EXPECT_FALSE(f.at(10114).enabled());
    EXPECT_FALSE(f.at(10135).enabled());
    ASSERT_EQ(f.host.edits.size(), 1u);
    EXPECT_TRUE(f.host.edits[0].markChanged);
    EXPECT_EQ(f.options->windowState().flagByte, 1);
    f.click(10122);
    EXPECT_TRUE(f.at(10114).enabled());
    EXPECT_FALSE(f.options->chatGame);
}

TEST(GeneralPageTest, DefaultsRestoreTheLimitsAndDropTheUserRules) {
    ServerOptionsFixture f;
    f.open();
    f.host.forget();
    f.click(10141);
    EXPECT_EQ(f.at(10134).entryText, u"20");
    EXPECT_EQ(f.at(10135).entryText, u"30");
    EXPECT_EQ(f.host.last("deleteRulesFile"), "Arena1 user");
    EXPECT_EQ(f.host.sequence(),
              (std::vector<std::string>{"defaultLimits", "deleteRulesFile", "mapRules", "editSettings"}));
    ASSERT_EQ(f.host.edits.size(), 1u);
    EXPECT_TRUE(f.host.edits[0].rules);
    EXPECT_TRUE(f.host.edits[0].markChanged);
}

TEST(GeneralPageTest, TheLimitEntryIsNamedByTheGameType) {
    ServerOptionsFixture f;
    f.open();
    EXPECT_EQ(f.at(10134).text, "Servopts.wnd:CaptureLimit");
    f.options->settings.modeFlags = SO::kHighlander;
    f.options->refreshTexts();
    EXPECT_EQ(f.at(10134).text, "Servopts.wnd:DeathLimit");
    f.options->settings.modeFlags = SO::kKotr;
    f.options->refreshTexts();
    EXPECT_EQ(f.at(10134).text, "Servopts.wnd:KillLimit");
}

TEST(GeneralPageTest, GameTypeNamesFollowTheTypeBits) {
    ServerOptionsFixture f;
    f.make();
    EXPECT_EQ(f.options->gameTypeName(SO::kCtf | 0x8000), "CTF");
    EXPECT_EQ(f.options->gameTypeName(SO::kQuest), "Quest");
    EXPECT_EQ(f.options->gameTypeName(SO::kChat), "Rovudude.c:Chat");
    EXPECT_EQ(f.options->gameTypeName(SO::kCtf | SO::kArena), "Arena"); // no single type
    EXPECT_EQ(f.options->gameTypeName(0), "Arena");
}

TEST(GeneralPageTest, MissingControlsAreSkipped) {
    ServerOptionsFixture f;
    gui::WindowDesc bare = qor::testdata::wnd::user(10000, 420, 0, 220, 440);
    bare.children.push_back(qor::testdata::wnd::button(10145, 10, 412, 60, 20));
    qor::testdata::writeWindowFileTo(f.folder.path(), "servopts.wnd", bare);
    f.open();
    ASSERT_TRUE(f.options->isOpen());
    f.options->showGameTypeList(true);
    f.options->chooseGameType(0, {SO::kArena});
    f.options->scrollMapList(3);
    f.options->applyLimit(10135);
    f.options->applyGameName();
    EXPECT_EQ(f.options->selectedMap(), "");
    f.click(10145);
    f.frame();
    EXPECT_FALSE(f.options->isOpen());
    EXPECT_EQ(f.host.count("startGame"), 1); // the host's map stands
}

} // namespace
} // namespace qorsdl::test

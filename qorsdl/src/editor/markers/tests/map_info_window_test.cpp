// The Map Info window on the real editor, driven through Dear ImGui: the
// 8-bit text fields' counting, cutting and replacing, the version switch,
// the players, the ambient colour as one edit per gesture, the quest
// picture's warning, the game types and the map information's lock.

#include "qorsdl/src/editor/markers/tests/marker_fixture.h"

#include "mapedit/session/element_key.h"

#include <cstring>

namespace qorsdl::markers::testing {
namespace {

class MapInfoTest : public MarkerTest {
protected:
    void SetUp() override {
        MarkerTest::SetUp();
        inputAt.reset();
    }
    void open() {
        tools->mapInfoWindowOpen = true;
        frame();
        frame([] {
            ImGui::SetWindowPos("Map Info", ImVec2(0, 0));
            ImGui::SetWindowSize("Map Info", ImVec2(700, 3000));
        });
        frame();
    }
    // The field right of a row's label.
    ImVec2 fieldOf(const std::string& label) {
        const ImVec2 p = where(label);
        return ImVec2(p.x + 130, p.y);
    }
    void retype(const std::string& label, const std::string& text, ImGuiKey end = ImGuiKey_Enter) {
        clickScreen(fieldOf(label));
        selectAllText();
        typeText(text, end);
    }
    std::string title() const {
        const auto& t = editor->document.info.title;
        return std::string(t.data(), strnlen(t.data(), t.size()));
    }
    ImU32 palette(int i) const { return ImGui::ColorConvertFloat4ToU32(editor->themeColour(i)); }
    qor::mapedit::ElementKey infoKey() const { return qor::mapedit::elementKey(qor::mapedit::ElementKind::MapInfo); }
};

TEST_F(MapInfoTest, ALongTitleCountsInTheErrorColourAndIsCutWhenTheEditEnds) {
    open();
    const std::uint64_t before = steps();
    retype("Title", std::string(70, 'x'), ImGuiKey_None);
    EXPECT_EQ(colourOf("70/63"), palette(0));
    EXPECT_EQ(title(), "Untitled"); // nothing stored while typing
    ImGui::GetIO().AddKeyEvent(ImGuiKey_Enter, true);
    frame();
    ImGui::GetIO().AddKeyEvent(ImGuiKey_Enter, false);
    frame();
    EXPECT_EQ(title(), std::string(63, 'x'));
    EXPECT_EQ(editor->document.info.title[63], '\0');
    EXPECT_EQ(editor->statusText, "Cut to 63 bytes (the field's room in the map)");
    EXPECT_EQ(steps(), before + 1);
    frame();
    EXPECT_TRUE(drewText("63/63"));
    EXPECT_NE(colourOf("63/63"), palette(0));
}

TEST_F(MapInfoTest, TitlesAreStoredInTheMapsEightBitText) {
    struct Case {
        const char* typed;
        std::string stored;
        bool marked;
        const char* status;
    };
    const Case cases[] = {
        {"Caf\xC3\xA9", "Caf\xE9", false, "Map info: Title"},
        {"A\xE2\x86\x92"
         "B",
         "A?B", true, "Characters the map's 8-bit text can't hold became '?'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        open();
        retype("Title", c.typed, ImGuiKey_None);
        EXPECT_EQ(drewText("(?)"), c.marked);
        EXPECT_TRUE(drewText(std::to_string(c.stored.size()) + "/63"));
        ImGui::GetIO().AddKeyEvent(ImGuiKey_Enter, true);
        frame();
        ImGui::GetIO().AddKeyEvent(ImGuiKey_Enter, false);
        frame();
        frame();
        EXPECT_EQ(title(), c.stored);
        EXPECT_EQ(editor->statusText.rfind(c.status, 0), 0u) << editor->statusText;
        idle();
    }
}

TEST_F(MapInfoTest, TheSameTextOrNothingMakesNoEdit) {
    open();
    const std::uint64_t before = steps();
    retype("Title", "Untitled");
    clickScreen(fieldOf("Title"));
    typeText("");
    EXPECT_EQ(steps(), before);
    // A stored byte the code page leaves undefined shows as "(?)" before any
    // edit.
    editor->document.info.title = {};
    std::memcpy(editor->document.info.title.data(), "Ab\x81", 3);
    frame();
    frame();
    EXPECT_TRUE(drewText("(?)"));
    EXPECT_EQ(steps(), before);
}

TEST_F(MapInfoTest, VersionTwoToThreeKeepsThePlayersAndShowsTheQuestIntro) {
    editor->document.info.version = 2;
    editor->document.info.minPlayers = 3;
    editor->document.info.maxPlayers = 9;
    open();
    EXPECT_TRUE(drewText("Minplayers"));
    EXPECT_TRUE(drewText("Thequestintrotitleandpicturearestoredonlyinversion3."));
    clickScreen(where("2:recommendedplayers"));
    frame();
    clickScreen(where("3:questintro", true));
    frame();
    EXPECT_EQ(editor->document.info.version, 3);
    EXPECT_EQ(editor->document.info.minPlayers, 3);
    EXPECT_EQ(editor->document.info.maxPlayers, 9);
    EXPECT_EQ(editor->statusText, "Map info: version 3");
    EXPECT_TRUE(drewText("Questintro"));
    EXPECT_TRUE(drewText("Recommendedplayersarestoredonlyinversion2"));

    // A version the window doesn't know is shown as stored.
    editor->document.info.version = 1;
    frame();
    EXPECT_TRUE(drewText("1(asstored)"));
}

TEST_F(MapInfoTest, PlayersAreClampedAndAnInvertedRangeIsShown) {
    editor->document.info.version = 2;
    editor->document.info.minPlayers = 8;
    editor->document.info.maxPlayers = 4;
    open();
    EXPECT_EQ(colourOf("Theminimumisabovethemaximum."), palette(1));
    retype("Max players", "300");
    frame();
    EXPECT_EQ(editor->document.info.maxPlayers, 255);
    EXPECT_EQ(editor->statusText, "Map info: max players 255");
    EXPECT_TRUE(drewText("255"));
    EXPECT_FALSE(drewText("Theminimumisabovethemaximum."));
}

TEST_F(MapInfoTest, DraggingAnAmbientComponentMakesOneEditAndLargeValuesShowAs255) {
    editor->document.ambientData = {1, 300, 20, 30};
    open();
    EXPECT_TRUE(drewText("R:255"));
    const std::uint64_t before = steps();
    ImGuiIO& io = ImGui::GetIO();
    const ImVec2 g = where("G:20");
    io.AddMousePosEvent(g.x, g.y);
    frame();
    io.AddMouseButtonEvent(0, true);
    frame();
    for (int i = 1; i <= 10; ++i) {
        io.AddMousePosEvent(g.x + 4.0f * i, g.y);
        frame();
    }
    EXPECT_EQ(steps(), before);
    io.AddMouseButtonEvent(0, false);
    frame();
    frame();
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(editor->statusText, "Map ambient light");
    const auto& a = editor->document.ambientData;
    EXPECT_EQ(a.version, 1);
    EXPECT_EQ(a.red, 255u);
    EXPECT_GT(a.green, 20u);
    EXPECT_EQ(a.blue, 30u);
}

TEST_F(MapInfoTest, AQuestPictureTheGameLacksIsWarnedOfAndKept) {
    editor->document.info.version = 3;
    const struct {
        const char* picture;
        bool warned;
    } cases[] = {{"QuestCastle", false}, {"NoSuchPicture", true}, {"", false}, {"questcastle", true}};
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        editor->document.info.questPicture = c.picture;
        frame();
        frame();
        EXPECT_EQ(drewText("Notoneofthegame'snamedimages:itshowsWarriorChapterBegin8."), c.warned);
        EXPECT_EQ(editor->document.info.questPicture, c.picture);
    }
    clickScreen(where("Pictures..."));
    EXPECT_TRUE(tools->questPicturesWindowOpen);
}

TEST_F(MapInfoTest, TextsOpensTheGameTextsOnTheTitleAndAPickIsCutSilently) {
    editor->document.info.version = 3;
    editor->document.info.questTitle = "Con01:Intro";
    open();
    clickScreen(where("Texts..."));
    EXPECT_TRUE(tools->gameTextsWindowOpen);
    EXPECT_EQ(tools->gameTexts.current, "Con01:Intro");
    ASSERT_TRUE(tools->gameTexts.target);
    editor->statusText.clear();
    auto target = tools->gameTexts.target;
    target("Briefing.c:AVeryLongLabelOfMoreThan31Bytes");
    EXPECT_EQ(editor->document.info.questTitle, "Briefing.c:AVeryLongLabelOfMore");
    EXPECT_EQ(editor->document.info.questTitle.size(), 31u);
    EXPECT_EQ(editor->statusText, "Map info: quest intro");
}

TEST_F(MapInfoTest, ChatAddsTheTopGameTypeBit) {
    editor->document.info.gameTypes = 0x4;
    open();
    clickScreen(where("Chat(0x80000000)"));
    EXPECT_EQ(editor->document.info.gameTypes, 0x80000004u);
    EXPECT_EQ(editor->statusText, "Map info: add game type 0x80000000");
    clickScreen(where("Arena(0x4)"));
    EXPECT_EQ(editor->document.info.gameTypes, 0x80000000u);
    EXPECT_EQ(editor->statusText, "Map info: remove game type 0x4");
}

TEST_F(MapInfoTest, TheWindowHoldsTheLockWhileOpenAndReleasesItClosed) {
    open();
    EXPECT_TRUE(editor->heldElements.contains(infoKey()));
    EXPECT_EQ(editor->lockTable.holder(infoKey()), editor->ownEditorId);
    EXPECT_FALSE(drewText("Beingeditedby"));
    tools->mapInfoWindowOpen = false;
    frame();
    EXPECT_FALSE(editor->heldElements.contains(infoKey()));
    EXPECT_FALSE(editor->lockTable.holder(infoKey()));
}

TEST_F(MapInfoTest, AnotherEditorsLockDisablesEveryFieldWithoutAStatusLineEachFrame) {
    const std::uint32_t other = editor->ownEditorId + 5;
    ASSERT_TRUE(editor->lockTable.take(other, {infoKey()}, ticks).empty());
    editor->statusText.clear();
    open();
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_TRUE(drewText("Beingeditedbyeditor" + std::to_string(other) + "."));
    EXPECT_EQ(colourOf("Beingeditedby"), palette(2));
    EXPECT_EQ(editor->statusText, "");
    EXPECT_FALSE(editor->heldElements.contains(infoKey()));
    const std::uint64_t before = steps();
    retype("Title", "Mine");
    EXPECT_EQ(title(), "Untitled");
    EXPECT_EQ(steps(), before);

    // Let go, the window takes it on the next frame.
    editor->lockTable.release(other, {infoKey()});
    frame();
    frame();
    EXPECT_TRUE(editor->heldElements.contains(infoKey()));
    EXPECT_FALSE(drewText("Beingeditedby"));
}

TEST_F(MapInfoTest, IntroTextAndTheUnusedFieldUnderAdvanced) {
    editor->document.mapIntro = {5, "Hello", 0};
    std::memcpy(editor->document.info.unusedText.data(), "old", 3);
    open();
    const ImVec2 intro = where("Hello");
    clickScreen(intro);
    typeText("!", ImGuiKey_None);
    // A multi-line box ends on a click elsewhere, not on Enter.
    clickScreen(where("Introtext(shownwhenthemapstarts)"));
    EXPECT_EQ(editor->document.mapIntro.text.size(), 6u);
    EXPECT_EQ(editor->document.mapIntro.version, 5);
    EXPECT_EQ(editor->statusText, "Map intro text");
    clickScreen(where("Advanced"));
    frame();
    EXPECT_TRUE(drewText("(3bytesset)."));
    EXPECT_TRUE(drewText("Text:old"));
    EXPECT_TRUE(drewText("Rawflags:0x"));
}

} // namespace
} // namespace qorsdl::markers::testing

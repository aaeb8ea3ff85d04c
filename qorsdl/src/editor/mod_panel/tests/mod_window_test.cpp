// The Mod window: the form's fields, their limits and clamps, the options
// list, the verdict and the unsaved state it shows.

#include "qorsdl/src/editor/mod_panel/tests/mod_panel_fixture.h"

#include "qorsdl/src/imgui_host/panel_helpers.h"

namespace qorsdl::mods::testing {
namespace {

class ModWindowTest : public ModPanelTest {
protected:
    void SetUp() override {
        ModPanelTest::SetUp();
        step("mod-new:p,P");
        ASSERT_TRUE(panel->modOpen());
        panel->filesShown = panel->codeShown = panel->referenceShown = false;
        show(2);
    }
    void show(int n = 1) {
        for (int i = 0; i < n; ++i)
            frame([&] {
                ImGui::SetWindowPos("Mod", ImVec2(0, 0));
                ImGui::SetWindowSize("Mod", ImVec2(700, 1150));
                panel->frame();
                panel->drawWindows();
            });
    }
    // Clicks into the field of a form row, to the right of its label.
    void focusField(const std::string& label) {
        const ImVec2 at = where(label);
        ImGui::GetIO().AddMousePosEvent(at.x + 200, at.y);
        show();
        ImGui::GetIO().AddMouseButtonEvent(0, true);
        show();
        ImGui::GetIO().AddMouseButtonEvent(0, false);
        show();
    }
    void type(const std::string& text) {
        for (char ch : text) {
            ImGui::GetIO().AddInputCharacter(static_cast<unsigned char>(ch));
            show();
        }
    }
    void key(ImGuiKey k) {
        ImGui::GetIO().AddKeyEvent(k, true);
        show();
        ImGui::GetIO().AddKeyEvent(k, false);
        show();
    }
};

TEST_F(ModWindowTest, ALetterTypedAndDeletedTogglesTheChangedLine) {
    EXPECT_FALSE(shows("Changed: Save writes mode.json"));
    focusField("Name");
    type("x");
    EXPECT_EQ(panel->description.name, "Px");
    show();
    EXPECT_TRUE(shows("Changed: Save writes mode.json (a running test takes it at its next start).")) << shownText;
    EXPECT_TRUE(panel->hasUnsavedChanges());
    key(ImGuiKey_Backspace);
    EXPECT_EQ(panel->description.name, "P");
    show();
    EXPECT_FALSE(shows("Changed:"));
    EXPECT_FALSE(panel->hasUnsavedChanges());
    // Save is off while nothing is unsaved: a click writes nothing.
    editor->statusText.clear();
    click(where("Save"));
    EXPECT_EQ(editor->statusText, "");
}

TEST_F(ModWindowTest, ThePrefixTakesThreeCapitalsAndTheIdNoBlank) {
    focusField("Map prefix");
    type("ab c d");
    EXPECT_EQ(panel->description.mapPrefix, "ABC");
    key(ImGuiKey_Escape);
    focusField("Id");
    type(" q");
    EXPECT_EQ(panel->description.id, "pq");
    show();
    EXPECT_TRUE(shows("The folder is mods/p: the game lists the mode as \"pq\".")) << shownText;
    // Away from the field, an id equal to the folder's name says nothing.
    key(ImGuiKey_Enter);
    panel->description.id = "p";
    show();
    EXPECT_FALSE(shows("The folder is mods")) << panel->description.id << "\n" << shownText;
}

TEST_F(ModWindowTest, NumbersAreClampedAsTheyAreStored) {
    struct Players {
        int fewest, most, storedFewest, storedMost;
    } players[] = {{0, 40, 1, 32}, {10, 5, 10, 10}, {-7, -7, 1, 1}, {33, 1, 32, 32}};
    for (const Players& p : players) {
        panel->setPlayers(p.fewest, p.most);
        EXPECT_EQ(panel->description.playersMin, p.storedFewest) << p.fewest << "," << p.most;
        EXPECT_EQ(panel->description.playersMax, p.storedMost) << p.fewest << "," << p.most;
    }
    qor::mapedit::ModeDescription::Option option;
    ModPanel::setRange(option, 10, 5);
    EXPECT_EQ(std::make_pair(option.min, option.max), std::make_pair(10, 10));
    ModPanel::setRange(option, -3, 8);
    EXPECT_EQ(std::make_pair(option.min, option.max), std::make_pair(-3, 8));
}

TEST_F(ModWindowTest, ChoicesLoseTheirOuterSpacesAndEmptyPieces) {
    EXPECT_EQ(ModPanel::splitChoices("  Red , Blue,, Green  ,"), (std::vector<std::string>{"Red", "Blue", "Green"}));
    EXPECT_EQ(ModPanel::splitChoices("a\tb , c"), (std::vector<std::string>{"a\tb", "c"}));
    EXPECT_TRUE(ModPanel::splitChoices(" , ").empty());
}

TEST_F(ModWindowTest, OptionsStopAtThirtyTwoAndANewOneTakesTheNewCount) {
    for (int i = 0; i < 40; ++i)
        panel->addOption();
    ASSERT_EQ(panel->description.options.size(), 32u);
    EXPECT_EQ(panel->description.options[31].key, "option32");
    panel->description.options.erase(panel->description.options.begin() + 3);
    panel->addOption();
    EXPECT_EQ(panel->description.options.back().key, "option32");
    EXPECT_EQ(panel->description.options.back().label, "Option 32");
    EXPECT_EQ(panel->description.options.back().max, 100);
    // The list shows each by its label, the key when it has none.
    panel->description.options.resize(2);
    panel->description.options[1].label.clear();
    show();
    EXPECT_TRUE(shows("Option 1")) << shownText;
    EXPECT_TRUE(shows("option2")) << shownText;
    EXPECT_FALSE(shows("Option 2")) << shownText;
}

TEST_F(ModWindowTest, TheGamesVerdictOnTheFormIsShown) {
    panel->description.id = "Not An Id";
    show();
    const std::string error = panel->verdict();
    ASSERT_FALSE(error.empty());
    EXPECT_TRUE(shows(error)) << shownText;
    EXPECT_FALSE(shows("Changed:"));
    panel->description.id = "p";
    EXPECT_TRUE(panel->verdict().empty());
}

TEST_F(ModWindowTest, TheSessionsModShowsItsPendingSavesAndPublishForTheHost) {
    panel->sessionMod = true;
    session.memberRole = 3;
    panel->sentFiles["server/main.luau"] = {"return 1\n", 0};
    show();
    EXPECT_TRUE(shows("The session's mod: saves go to the session (1 pending)")) << shownText;
    // Publish waits for the host's answers.
    click(where("Publish Mod"));
    EXPECT_TRUE(session.sent.empty());
    panel->sentFiles.clear();
    show();
    ASSERT_TRUE(editor->registry.enabled("mod.publish"));
    const ImVec2 publish = where("Publish Mod");
    ImGui::GetIO().AddMousePosEvent(publish.x, publish.y);
    show();
    ImGui::GetIO().AddMouseButtonEvent(0, true);
    show();
    ImGui::GetIO().AddMouseButtonEvent(0, false);
    show();
    EXPECT_EQ(session.sent, (std::vector<std::string>{"publish"}));
    session.memberRole = 2;
    show();
    EXPECT_FALSE(shows("Publish Mod"));
}

TEST(InputString, ShowsTheFirstBytesAndKeepsTheWholeTextTillEdited) {
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(400, 300);
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    std::string text(40, 'a');
    bool edited = true;
    for (int i = 0; i < 2; ++i) {
        ImGui::NewFrame();
        ImGui::Begin("w");
        edited = editor::inputString("##t", text, 8);
        ImGui::End();
        ImGui::Render();
    }
    EXPECT_FALSE(edited);
    EXPECT_EQ(text.size(), 40u);
    ImGui::DestroyContext(context);
}

} // namespace
} // namespace qorsdl::mods::testing

// The Problems section and the Script and Play menus drawn in headless Dear
// ImGui frames, read back as the text they logged.

#include "qorsdl/src/editor/script_panel/tests/script_fixture.h"

#include "qor/script/builtin_table.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>

namespace qorsdl::script_panel::testing {
namespace {

class ScriptPanelDrawnTest : public ScriptPanelTest {
protected:
    void SetUp() override {
        ScriptPanelTest::SetUp();
        context_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1280, 800);
        io.DeltaTime = 1.0f / 60;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    }
    void TearDown() override {
        ImGui::DestroyContext(context_);
        ScriptPanelTest::TearDown();
    }
    std::string frame(const std::function<void()>& body) {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1000, 700));
        ImGui::Begin("Problems", nullptr, ImGuiWindowFlags_MenuBar);
        ImGui::LogToBuffer(0);
        body();
        std::string text = ImGui::GetCurrentContext()->LogBuffer.c_str();
        ImGui::LogFinish();
        ImGui::End();
        ImGui::Render();
        return text;
    }
    ImGuiContext* context_ = nullptr;
};

TEST_F(ScriptPanelDrawnTest, TheProblemsSectionShowsOnlyWhenThereIsSomethingToShow) {
    EXPECT_EQ(frame([this] { panel->problems(); }), "");
    type("void MapInitialize() { x = 1; }");
    panel->runCheck();
    const std::string shown = frame([this] { panel->problems(); });
    EXPECT_NE(shown.find("Script"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Error"), std::string::npos) << shown;
    EXPECT_NE(shown.find("script 1:24"), std::string::npos) << shown;
}

TEST_F(ScriptPanelDrawnTest, MenusDrawWithoutBeingOpened) {
    const std::string shown = frame([this] {
        ImGui::BeginMenuBar();
        panel->menus();
        ImGui::EndMenuBar();
    });
    EXPECT_NE(shown.find("Script"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Play"), std::string::npos) << shown;
}

TEST_F(ScriptPanelDrawnTest, AHandlerNamingAMissingFunctionSaysSoAndNoneEmptiesIt) {
    std::string handler = "Missing";
    bool changed = false;
    const std::string shown = frame([&] { changed = panel->handlerFunctionField("Stepped on", handler); });
    EXPECT_NE(shown.find("Missing  (not in the script)"), std::string::npos) << shown;
    EXPECT_FALSE(changed);
    handler.clear();
    EXPECT_NE(frame([&] { panel->handlerFunctionField("Stepped on", handler); }).find("(none)"), std::string::npos);
    // Objects that differ show no one's name, nor a caution about it.
    handler = "Missing";
    const std::string mixed = frame([&] { panel->handlerFunctionField("Stepped on", handler, true); });
    EXPECT_EQ(mixed.find("Missing"), std::string::npos) << mixed;
    EXPECT_NE(mixed.find("-"), std::string::npos) << mixed;
}

TEST_F(ScriptPanelDrawnTest, FunctionInfoNamesTheUnnamedBuiltinsByTheirOlderNames) {
    for (const unsigned n : {184u, 185u, 196u}) {
        panel->showBuiltinInfo(static_cast<std::int32_t>(n), false);
        const std::string shown = frame([this] { panel->functionInfoWindow(); });
        const std::string older(*qor::script::placeholderBuiltinName(n));
        EXPECT_NE(shown.find("builtin " + std::to_string(n) + " (the community tools' " + older + ")"),
                  std::string::npos)
            << shown;
    }
}

TEST_F(ScriptPanelDrawnTest, ACappedCompletionListCountsWithAPlus) {
    panel->gameSets.emplace();
    std::vector<qor::script::ValueSet::Entry> entries(1500);
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i].name = "Sound" + std::to_string(i);
    qor::script::ValueSet set(1, qor::script::MatchMode::exact, std::move(entries));
    qor::script::publishList(*panel->gameSets, set);
    panel->source.setText("AudioEvent(\"");
    panel->source.moveEnd(true, false);
    panel->source.insert("S");
    panel->updateCompletion(true);
    ASSERT_TRUE(panel->completion.active);
    const std::string shown = frame([this] { panel->drawCompletion(); });
    EXPECT_NE(shown.find("1000+  (Enter/Tab insert, Esc close)"), std::string::npos) << shown;
}

TEST_F(ScriptPanelDrawnTest, EnterInTheFindFieldSearchesOnShiftEnterBackAndEscapeClosesIt) {
    panel->source.setText("ab x ab y ab\n");
    panel->findOpen = true;
    panel->findFocus = true;
    panel->setFindText("ab");
    const auto bar = [this] { panel->findBar(); };
    frame(bar);
    EXPECT_NE(frame(bar).find("3 matches"), std::string::npos);
    ImGuiIO& io = ImGui::GetIO();
    const auto press = [&](ImGuiKey key, bool shift) {
        // The field asks for the keyboard again after Enter: a frame to take it.
        frame(bar);
        io.AddKeyEvent(ImGuiMod_Shift, shift);
        io.AddKeyEvent(key, true);
        frame(bar);
        io.AddKeyEvent(key, false);
        io.AddKeyEvent(ImGuiMod_Shift, false);
        frame(bar);
    };
    panel->source.goTo(1, 12);
    press(ImGuiKey_Enter, true);
    EXPECT_EQ(panel->source.cursorPos().column, 7);
    press(ImGuiKey_Enter, false);
    EXPECT_EQ(panel->source.cursorPos().column, 12);
    EXPECT_TRUE(panel->findOpen);
    press(ImGuiKey_Escape, false);
    EXPECT_FALSE(panel->findOpen);
}

} // namespace
} // namespace qorsdl::script_panel::testing

namespace qorsdl::script_panel::testing {
namespace {

// A name typed the moment New function... opens is the name: the letters
// that come before the box takes the keys are kept, in order, and replace
// the proposal as the rest do, whichever frame the typing starts in.
TEST_F(ScriptPanelDrawnTest, ANewFunctionsNameTypedAsTheBoxOpensKeepsItsFirstLetters) {
    const std::string typed = "OpenGate";
    for (int start = 0; start <= 3; ++start) {
        for (const int perFrame : {1, 3}) {
            SCOPED_TRACE(::testing::Message() << "from frame " << start << ", " << perFrame << " a frame");
            std::string handler;
            const std::string proposal = ScriptPanel::proposedFunctionName("Stepped on");
            panel->newFunctionName.fill('\0');
            std::copy(proposal.begin(), proposal.end(), panel->newFunctionName.begin());
            panel->newFunctionRequested = true;
            std::size_t next = 0;
            for (int f = 0; f < 16; ++f) {
                for (int k = 0; f >= start && k < perFrame && next < typed.size(); ++k)
                    ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(typed[next++]));
                frame([&] { panel->handlerFunctionField("Stepped on", handler); });
            }
            EXPECT_EQ(std::string(panel->newFunctionName.data()), typed);
            for (const bool down : {true, false}) {
                ImGui::GetIO().AddKeyEvent(ImGuiKey_Escape, down);
                frame([&] { panel->handlerFunctionField("Stepped on", handler); });
            }
            frame([&] { panel->handlerFunctionField("Stepped on", handler); });
        }
    }
}

} // namespace
} // namespace qorsdl::script_panel::testing

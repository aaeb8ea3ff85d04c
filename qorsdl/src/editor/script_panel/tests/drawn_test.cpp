// The Problems section and the Script and Play menus drawn in headless Dear
// ImGui frames, read back as the text they logged.

#include "qorsdl/src/editor/script_panel/tests/script_fixture.h"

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

} // namespace
} // namespace qorsdl::script_panel::testing

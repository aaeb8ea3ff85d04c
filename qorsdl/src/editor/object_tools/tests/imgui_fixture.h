#pragma once

// The object tools' windows drawn in a Dear ImGui context of the test's
// own, with the text every frame showed captured.

#include "qorsdl/src/editor/object_tools/tests/tools_fixture.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

namespace qorsdl::objects::testing {

class WindowsTest : public ToolsTest {
protected:
    void SetUp() override {
        ToolsTest::SetUp();
        imgui = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1280, 1000);
        io.DeltaTime = 1.0f / 60;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
        io.ConfigInputTrickleEventQueue = false;
    }
    void TearDown() override {
        ToolsTest::TearDown();
        ImGui::DestroyContext(imgui);
    }
    void frame() {
        ImGui::NewFrame();
        ImGui::LogToBuffer(0);
        tools->drawWindows();
        shown = ImGui::GetCurrentContext()->LogBuffer.c_str();
        ImGui::LogFinish();
        ImGui::Render();
    }
    void key(ImGuiKey k) {
        ImGui::GetIO().AddKeyEvent(k, true);
        frame();
        ImGui::GetIO().AddKeyEvent(k, false);
        frame();
    }
    bool dialogOpen() const { return ImGui::GetCurrentContext()->OpenPopupStack.Size > 0; }
    bool showed(const std::string& text) const { return shown.find(text) != std::string::npos; }

    ImGuiContext* imgui = nullptr;
    std::string shown;
};

} // namespace qorsdl::objects::testing

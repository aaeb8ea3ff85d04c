#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <string_view>

// A Dear ImGui context without a renderer, for frames whose windows are
// looked at, not shown.
class HeadlessGui {
public:
    HeadlessGui() {
        context_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(800, 600);
        io.DeltaTime = 1.0f / 60;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
        io.ConfigInputTrickleEventQueue = false;
        frame([] {});
    }
    ~HeadlessGui() { ImGui::DestroyContext(context_); }
    HeadlessGui(const HeadlessGui&) = delete;
    HeadlessGui& operator=(const HeadlessGui&) = delete;

    void frame(const std::function<void()>& body) {
        ImGui::NewFrame();
        body();
        ImGui::EndFrame();
        ImGui::Render();
    }
    // A frame with the key held down (pressed in this frame), then released.
    void frameWithKey(ImGuiKey key, const std::function<void()>& body) {
        ImGui::GetIO().AddKeyEvent(key, true);
        frame(body);
        ImGui::GetIO().AddKeyEvent(key, false);
        frame(body);
    }
    // A click (move, press, release over three frames) at the point.
    void click(ImVec2 at, const std::function<void()>& body) {
        ImGui::GetIO().AddMousePosEvent(at.x, at.y);
        frame(body);
        ImGui::GetIO().AddMouseButtonEvent(0, true);
        frame(body);
        ImGui::GetIO().AddMouseButtonEvent(0, false);
        frame(body);
    }
    // Where the first button under one line of text of a popup sits.
    static ImVec2 firstButtonUnderText(const char* title) {
        const ImGuiWindow* window = ImGui::FindWindowByName(title);
        if (!window)
            return {-1, -1};
        const ImGuiStyle& style = ImGui::GetStyle();
        return {window->DC.CursorStartPos.x + 4,
                window->DC.CursorStartPos.y + ImGui::GetFontSize() + 2 * style.ItemSpacing.y + 4};
    }
    // Whether a popup of that title is open anywhere.
    static bool popupOpen(const char* title) {
        const ImGuiContext& g = *ImGui::GetCurrentContext();
        for (const ImGuiPopupData& popup : g.OpenPopupStack)
            if (popup.Window && std::string_view(popup.Window->Name).starts_with(title))
                return true;
        return false;
    }

private:
    ImGuiContext* context_;
};

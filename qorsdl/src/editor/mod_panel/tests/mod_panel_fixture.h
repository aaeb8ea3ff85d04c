#pragma once

// The mod panel on a real map editor without a window: a mods folder of
// the test's own, a clock the test moves, a session the test fills, and a
// Dear ImGui context of the test's own whose frames run the panel's tick
// and windows, record the text drawn and where each glyph went, so that a
// test can read the panel and click on it.

#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/mod_panel/mod_panel.h"
#include "qorsdl/src/imgui_host/tests/drawn_text.h"
#include "testdata/temp_folder.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qorsdl::mods::testing {

// The session's side as the panel sees it, with what it was sent.
struct FakeSession : editor::ModSessionLink {
    bool carries = true;
    std::map<std::string, editor::SessionModFile> table;
    std::uint32_t own = 1;
    std::uint8_t memberRole = 2;
    std::vector<std::string> sent;  // "save name" or "delete name"
    std::vector<std::string> locks; // "lock name" or "free name"

    bool carriesMod() const override { return carries; }
    std::optional<editor::SessionModFile> modFile(std::string_view name) const override {
        const auto found = table.find(std::string(name));
        if (found == table.end())
            return std::nullopt;
        return found->second;
    }
    std::vector<std::pair<std::string, editor::SessionModFile>> modFiles() const override {
        return {table.begin(), table.end()};
    }
    std::uint32_t ownId() const override { return own; }
    std::uint8_t role() const override { return memberRole; }
    std::string memberName(std::uint32_t id) const override { return "member " + std::to_string(id); }
    void lockModFile(const std::string& name, bool lock, bool) override {
        locks.push_back((lock ? "lock " : "free ") + name);
    }
    void sendFile(const std::string& name, const std::optional<std::string>& text) override {
        sent.push_back((text ? "save " : "delete ") + name);
    }
    void publishMod() override { sent.push_back("publish"); }

    // The session's mod as the client holds it: its id, change counter and
    // whether every file's content is in.
    std::string id = "shared";
    std::uint64_t changes = 0;
    bool complete = false;
    std::string modId() const override { return id; }
    std::uint64_t modChanges() const override { return changes; }
    bool modComplete() const override { return complete; }
    // A file's content arriving at a revision (0: its deletion), written by a member.
    void arrive(const std::string& name, std::optional<std::string> text, std::uint32_t revision,
                std::uint32_t by = 7) {
        editor::SessionModFile& f = table[name];
        f.current = revision;
        f.savedBy = by;
        f.content = std::move(text);
        f.contentRevision = revision;
        ++f.changes;
        ++changes;
    }
};

using editor::testing::DrawnText;

class ModPanelTest : public ::testing::Test {
protected:
    void SetUp() override { start(mods.path()); }
    void TearDown() override {
        if (imgui)
            ImGui::DestroyContext(imgui);
        editor.reset();
    }

    void start(const std::filesystem::path& modsFolder) {
        if (imgui)
            ImGui::DestroyContext(imgui);
        editor.reset();
        editor::EditorContext c;
        c.mapsFolder = maps.path();
        c.userFolder = user.path();
        c.clock = [this] { return ticks; };
        c.modPanel = [this, modsFolder](MapEditor& e) {
            auto p = std::make_unique<ModPanel>(e, modsFolder);
            p->sessionLink = [this] { return &session; };
            return p;
        };
        editor = std::make_unique<MapEditor>(std::move(c));
        panel = static_cast<ModPanel*>(editor->modPanel.get());
        imgui = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1600, 1200);
        io.DeltaTime = 1.0f / 60;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
        io.ConfigInputTrickleEventQueue = false;
        std::string ascii;
        for (char ch = ' '; ch < 127; ++ch)
            ascii += ch;
        const auto bake = [&] {
            ImGui::Begin("bake");
            ImGui::TextUnformatted(ascii.c_str());
            ImGui::End();
        };
        frame(bake);
        frame(bake);
    }

    // A mod folder with a "mode.json" and the given files.
    std::filesystem::path writeMod(const std::string& folder, const std::string& manifest,
                                   const std::map<std::string, std::string>& files = {}) {
        mods.write(folder + "/mode.json", manifest);
        for (const auto& [name, text] : files)
            mods.write(folder + "/" + name, text);
        return mods / folder;
    }

    // One frame: the panel's tick, then `body` (its windows by default).
    void frame(const std::function<void()>& body) {
        ImGui::NewFrame();
        ImGui::LogToBuffer(0);
        body();
        shownText = ImGui::GetCurrentContext()->LogBuffer.c_str();
        ImGui::LogFinish();
        ImGui::Render();
        glyphRuns = editor::testing::drawnGlyphRuns();
    }
    void frame() {
        frame([this] {
            // Side by side, so that none covers another's buttons.
            ImGui::SetWindowPos("Mod", ImVec2(0, 0));
            ImGui::SetWindowSize("Mod", ImVec2(400, 200));
            ImGui::SetWindowPos("Mod Files", ImVec2(0, 220));
            ImGui::SetWindowSize("Mod Files", ImVec2(400, 500));
            ImGui::SetWindowPos("Mod Code", ImVec2(420, 0));
            ImGui::SetWindowSize("Mod Code", ImVec2(900, 700));
            ImGui::SetWindowPos("Mod Reference", ImVec2(1330, 0));
            ImGui::SetWindowSize("Mod Reference", ImVec2(270, 1200));
            panel->frame();
            panel->drawWindows();
        });
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            frame();
    }
    bool shows(const std::string& text) const { return shownText.find(text) != std::string::npos; }
    // Frames until the analysis asked for has answered and is idle again
    // (ten seconds at most); whether it did.
    bool analyse() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!panel->analysed && std::chrono::steady_clock::now() < end) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        while (panel->analysis.busy() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        frames(2);
        return panel->analysed && !panel->analysis.busy();
    }
    bool step(const std::string& text) { return panel->runStep(*editor, text); }

    // Where a text was drawn (blanks ignored), a run that is the whole text
    // first ("Save" beside "Don't Save"); fails the test when nowhere.
    ImVec2 where(const std::string& wanted) const {
        return editor::testing::whereDrawn(glyphRuns, wanted, editor::testing::Pick::WholeRunThenLast);
    }
    void click(ImVec2 p) {
        ImGuiIO& io = ImGui::GetIO();
        io.AddMousePosEvent(p.x, p.y);
        frame();
        io.AddMouseButtonEvent(0, true);
        frame();
        io.AddMouseButtonEvent(0, false);
        frame();
    }
    // A window that sizes itself shows from its second frame.
    void click(const std::string& text) {
        frames(2);
        click(where(text));
    }
    // Frames with the mouse still, long enough for a tooltip.
    void hover(const std::string& text) {
        ImGui::GetIO().AddMousePosEvent(where(text).x, where(text).y);
        frames(60);
    }

    qor::testdata::TempFolder mods{"qor-modpanel-mods"};
    qor::testdata::TempFolder user{"qor-modpanel-user"};
    qor::testdata::TempFolder maps{"qor-modpanel-maps"};
    std::uint64_t ticks = 100000;
    FakeSession session;
    std::unique_ptr<MapEditor> editor;
    ModPanel* panel = nullptr;
    ImGuiContext* imgui = nullptr;
    std::string shownText;
    std::vector<DrawnText> glyphRuns;
};

} // namespace qorsdl::mods::testing

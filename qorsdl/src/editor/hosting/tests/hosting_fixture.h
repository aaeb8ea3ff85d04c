#pragma once

// The real map editor without a window, with its hosting made by the
// context's maker, a maps folder and a game folder of the test's own, and a
// Dear ImGui context of the test's own whose frames run the editor's
// host-dialog hook, record the text drawn and where each glyph went, so that
// a test can read the dialog and click on it.

#include "mapedit/tests/document_fixture.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/hosting/editor_hosting.h"
#include "qorsdl/src/imgui_host/tests/drawn_text.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qorsdl::editor::testing {

class HostingTest : public ::testing::Test {
protected:
    void SetUp() override {
        qor::testdata::installTestKeyTable();
        start();
    }
    void TearDown() override {
        if (imgui)
            ImGui::DestroyContext(imgui);
        editor.reset();
    }

    void start() {
        if (imgui)
            ImGui::DestroyContext(imgui);
        imgui = nullptr;
        editor.reset();
        EditorContext c;
        c.things = &qor::mapedit::testing::fixtureThings();
        c.mapsFolder = maps.path();
        c.userFolder = user.path();
        c.gameFolder = game.path();
        c.screenshotRun = true;
        c.clock = [this] { return ticks; };
        useHosting(c);
        editor = std::make_unique<MapEditor>(std::move(c));
        hosting = dynamic_cast<SessionHosting*>(editor->hosting.get());
        imgui = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1600, 1400);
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

    // A map folder "<name>/<file>" holding some bytes.
    static void mapFolder(const qor::testdata::TempFolder& where, const std::string& name, const std::string& file) {
        where.write(name + "/" + file, "not read");
    }

    // The dialog opened the editor's way, with callbacks that count.
    void openDialog() {
        editor->openHostSessionDialog([this](SessionSetup s) { handed.push_back(std::move(s)); },
                                      [this] { ++cancels; });
    }

    void frame(const std::function<void()>& body) {
        ImGui::NewFrame();
        ImGui::LogToBuffer(0);
        body();
        shownText = ImGui::GetCurrentContext()->LogBuffer.c_str();
        ImGui::LogFinish();
        ImGui::Render();
        glyphRuns = drawnGlyphRuns();
    }
    void frame() {
        frame([this] { editor->context.hostSessionDialog(*editor); });
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            frame();
    }
    bool shows(const std::string& text) const { return shownText.find(text) != std::string::npos; }

    // Where a text was drawn (blanks ignored); fails the test when nowhere.
    ImVec2 where(const std::string& wanted) const { return whereDrawn(glyphRuns, wanted, Pick::WholeRunThenLast); }
    void click(ImVec2 p) {
        ImGuiIO& io = ImGui::GetIO();
        io.AddMousePosEvent(p.x, p.y);
        frame();
        io.AddMouseButtonEvent(0, true);
        frame();
        io.AddMouseButtonEvent(0, false);
        frame();
    }
    void click(const std::string& text) {
        frames(2);
        click(where(text));
    }
    void key(ImGuiKey k) {
        ImGuiIO& io = ImGui::GetIO();
        io.AddKeyEvent(k, true);
        frame();
        io.AddKeyEvent(k, false);
        frame();
    }

    qor::testdata::TempFolder maps{"qor-hosting-maps"};
    qor::testdata::TempFolder user{"qor-hosting-user"};
    qor::testdata::TempFolder game{"qor-hosting-game"};
    std::uint64_t ticks = 100000;
    std::unique_ptr<MapEditor> editor;
    SessionHosting* hosting = nullptr;
    ImGuiContext* imgui = nullptr;
    std::string shownText;
    std::vector<DrawnText> glyphRuns;
    std::vector<SessionSetup> handed;
    int cancels = 0;
};

} // namespace qorsdl::editor::testing

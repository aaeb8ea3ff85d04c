#pragma once

// The real map editor without a window, with its hosting made by the
// context's maker, a maps folder and a game folder of the test's own, and a
// Dear ImGui context of the test's own whose frames run the editor's
// host-dialog hook, record the text drawn and where each glyph went, so that
// a test can read the dialog and click on it.

#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/hosting/editor_hosting.h"
#include "qorsdl/src/editor/tests/document_fixture.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qorsdl::editor::testing {

struct DrawnText {
    std::string text;
    std::vector<ImVec2> glyphs;
};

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
        collectGlyphs();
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
    ImVec2 where(const std::string& wanted) const {
        std::string squeezed;
        for (char ch : wanted)
            if (ch != ' ')
                squeezed += ch;
        for (auto run = glyphRuns.rbegin(); run != glyphRuns.rend(); ++run)
            if (run->text == squeezed)
                return ImVec2(run->glyphs[0].x + 2, run->glyphs[0].y + 6);
        for (auto run = glyphRuns.rbegin(); run != glyphRuns.rend(); ++run) {
            const std::size_t found = run->text.find(squeezed);
            if (found != std::string::npos)
                return ImVec2(run->glyphs[found].x + 2, run->glyphs[found].y + 6);
        }
        std::string runs;
        for (const DrawnText& run : glyphRuns)
            runs += run.text + " | ";
        ADD_FAILURE() << "not drawn: " << wanted << "\n" << runs;
        return ImVec2(-100, -100);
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

private:
    // Runs of glyphs as the draw lists hold them: a glyph's quad starts with
    // its top-left corner at the glyph's first texture corner.
    void collectGlyphs() {
        glyphRuns.clear();
        ImFontBaked* baked = ImGui::GetIO().Fonts->Fonts[0]->GetFontBaked(ImGui::GetStyle().FontSizeBase);
        for (const ImDrawList* list : ImGui::GetDrawData()->CmdLists) {
            DrawnText run;
            float lastX = -1e9f, lastY = -1e9f;
            const auto& v = list->VtxBuffer;
            for (int i = 0; i + 1 < v.Size; ++i) {
                for (const ImFontGlyph& g : baked->Glyphs) {
                    if (!g.Visible || v[i].uv.x != g.U0 || v[i].uv.y != g.V0 || v[i + 1].uv.x != g.U1)
                        continue;
                    const bool follows = std::abs(v[i].pos.y - g.Y0 - lastY) < 1 && v[i].pos.x - lastX < 12;
                    if (!follows && !run.text.empty()) {
                        glyphRuns.push_back(run);
                        run = {};
                    }
                    run.glyphs.push_back(ImVec2(v[i].pos.x, v[i].pos.y - g.Y0));
                    run.text += static_cast<char>(g.Codepoint < 128 ? g.Codepoint : '?');
                    lastX = v[i + 1].pos.x;
                    lastY = v[i].pos.y - g.Y0;
                    break;
                }
            }
            if (!run.text.empty())
                glyphRuns.push_back(run);
        }
    }
};

} // namespace qorsdl::editor::testing

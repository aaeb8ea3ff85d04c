// A fixture script drawn by the code editor through the editor's Dear ImGui
// host on the software renderer, under SDL's offscreen driver: the theme's
// keyword, string and comment colours show at their glyphs.
#include "mapedit/code_text/code_tokenizer.h"
#include "qorsdl/src/editor/code/code_editor.h"
#include "qorsdl/src/editor/code/token_colour.h"
#include "qorsdl/src/imgui_host/imgui_host.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdlib>

namespace qorsdl::editor {

using qor::mapedit::TokenClass;
namespace {

struct Rgb {
    int r, g, b;
};

Rgb rgbOf(ImU32 c) {
    return {static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF)};
}

class SoftwareRenderer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        window = SDL_CreateWindow("code", 1000, 500, 0);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        renderer = SDL_CreateRenderer(window, "software");
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
    }
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
};

TEST_F(SoftwareRenderer, TheThemesColoursShowAtTheirGlyphs) {
    for (int theme : {themeDark, themeMedium, themeLight}) {
        SCOPED_TRACE(themeName(theme));
        ImGuiHost host;
        host.init(window, renderer, "", theme, false, 1.0f, true);
        CodeEditor editor;
        editor.setText("// hello\nif (x) { s = \"text\"; }");
        const auto frame = [&] {
            host.newFrame();
            ImGui::SetNextWindowPos(ImVec2(40, 40));
            ImGui::SetNextWindowSize(ImVec2(920, 400));
            ImGui::Begin("Script", nullptr, ImGuiWindowFlags_NoDecoration);
            ImGui::PushFont(nullptr, 40.0f);
            editor.render("code", host.fixedFont);
            ImGui::PopFont();
            ImGui::End();
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            SDL_RenderClear(renderer);
            host.render();
        };
        frame();
        frame();
        SDL_Surface* shot = SDL_RenderReadPixels(renderer, nullptr);
        ASSERT_NE(shot, nullptr) << SDL_GetError();

        const float left = editor.caretScreenPos().x;
        const float top = editor.caretScreenPos().y - editor.lineHeight();
        // Pixels in a token's cell span that match a colour within 3.
        const auto count = [&](int line, int from, int to, TokenClass cls) {
            const Rgb want = rgbOf(tokenColour(static_cast<std::uint8_t>(cls), theme));
            int n = 0;
            const int y0 = static_cast<int>(top + line * editor.lineHeight());
            const int x0 = static_cast<int>(left + from * editor.charWidth());
            const int x1 = static_cast<int>(left + to * editor.charWidth());
            for (int y = y0; y < y0 + static_cast<int>(editor.lineHeight()); ++y)
                for (int x = x0; x < x1; ++x) {
                    Uint8 r, g, b, a;
                    SDL_ReadSurfacePixel(shot, x, y, &r, &g, &b, &a);
                    n += std::abs(r - want.r) <= 3 && std::abs(g - want.g) <= 3 && std::abs(b - want.b) <= 3;
                }
            return n;
        };
        EXPECT_GT(count(1, 0, 2, TokenClass::Keyword), 20) << "\"if\"";
        EXPECT_GT(count(1, 13, 19, TokenClass::String), 20) << "the string";
        EXPECT_GT(count(0, 0, 8, TokenClass::Comment), 20) << "the comment";
        EXPECT_EQ(count(1, 0, 2, TokenClass::String), 0);
        EXPECT_EQ(count(1, 13, 19, TokenClass::Keyword), 0);
        SDL_DestroySurface(shot);
        host.shutdown();
    }
}

} // namespace
} // namespace qorsdl::editor

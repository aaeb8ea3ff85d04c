#include "qorcontent/compare/image_compare.h"

#include "qorsdl/src/imgui_host/imgui_host.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

namespace {

using namespace videotools::gui;

// Pixels strictly between black and white with equal channels: what a
// linear blend of a black and white checker leaves and nearest never does.
int greys(SDL_Surface* shot, int cx, int cy) {
    int count = 0;
    for (int y = cy - 12; y < cy + 12; ++y)
        for (int x = cx - 12; x < cx + 12; ++x) {
            Uint8 r, g, b, a;
            SDL_ReadSurfacePixel(shot, x, y, &r, &g, &b, &a);
            if (r == g && g == b && r > 20 && r < 235)
                ++count;
        }
    return count;
}

TEST(CompareSampling, VideoBagPixelsStayHardAndHdPixelsBlend) {
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("compare", 400, 200, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    SDL_Renderer* renderer = SDL_CreateRenderer(window, "software");
    ASSERT_NE(renderer, nullptr);
    {
        qorsdl::editor::ImGuiHost host;
        host.init(window, renderer, "", qorsdl::editor::themeDark, false, 1.0f, true);
        Settings settings;
        settings.compare = 0;
        settings.zoom = 8;
        settings.background = 1; // black
        Session session{window, renderer, settings, 1.0f};
        ImageCompare compare{session};
        compare.fit = false;

        const Uint32 checker[4] = {0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFFFFFFFF};
        SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 2, 2);
        ASSERT_NE(texture, nullptr);
        SDL_UpdateTexture(texture, nullptr, checker, 8);
        SDL_SetTextureScaleMode(texture, SDL_SCALEMODE_LINEAR);
        CachedImage image;
        image.texture = texture;
        image.width = image.height = 2;
        ComparePane bag;
        bag.title = "video.bag";
        bag.frame = &image;
        ComparePane hd;
        hd.title = "HD (image pack)";
        hd.frame = &image;
        hd.hd = true;

        for (int frame = 0; frame < 2; ++frame) {
            host.newFrame();
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(400, 200));
            ImGui::Begin("panes", nullptr, ImGuiWindowFlags_NoDecoration);
            compare.draw(bag, hd, ImVec2(384, 184));
            ImGui::End();
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            SDL_RenderClear(renderer);
            host.render();
        }
        SDL_Surface* shot = SDL_RenderReadPixels(renderer, nullptr);
        ASSERT_NE(shot, nullptr);
        EXPECT_EQ(greys(shot, 102, 100), 0);
        EXPECT_GT(greys(shot, 298, 100), 0);
        SDL_DestroySurface(shot);
        image.releaseTextures();
        host.shutdown();
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
}

} // namespace

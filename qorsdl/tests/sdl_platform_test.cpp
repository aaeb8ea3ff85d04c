// The front end's platform: SDL's offscreen video driver with a software
// renderer, Dear ImGui through its SDL3 backends, and the dummy audio driver.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_impl_sdl3.h>
#include <imgui_impl_sdlrenderer3.h>

namespace {

class OffscreenRenderer : public ::testing::Test {
protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        ASSERT_TRUE(SDL_CreateWindowAndRenderer("test", 64, 48, 0, &window, &renderer)) << SDL_GetError();
    }
    void TearDown() override {
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
    }
    // RGBA of one pixel of what the renderer drew.
    SDL_Color pixel(int x, int y) {
        SDL_Surface* shot = SDL_RenderReadPixels(renderer, nullptr);
        EXPECT_NE(shot, nullptr) << SDL_GetError();
        SDL_Color c{};
        if (shot) {
            SDL_ReadSurfacePixel(shot, x, y, &c.r, &c.g, &c.b, &c.a);
            SDL_DestroySurface(shot);
        }
        return c;
    }
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
};

TEST_F(OffscreenRenderer, DrawsAndReadsBackPixels) {
    EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "offscreen");
    SDL_SetRenderDrawColor(renderer, 0, 0, 255, 255);
    SDL_RenderClear(renderer);
    SDL_SetRenderDrawColor(renderer, 255, 0, 0, 255);
    SDL_FRect rect{10, 10, 20, 20};
    SDL_RenderFillRect(renderer, &rect);

    SDL_Color inside = pixel(15, 15);
    SDL_Color outside = pixel(40, 40);
    EXPECT_EQ(inside.r, 255);
    EXPECT_EQ(inside.b, 0);
    EXPECT_EQ(outside.r, 0);
    EXPECT_EQ(outside.b, 255);
}

TEST_F(OffscreenRenderer, ImGuiFrameDrawsThroughTheSdlBackends) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ASSERT_TRUE(ImGui_ImplSDL3_InitForSDLRenderer(window, renderer));
    ASSERT_TRUE(ImGui_ImplSDLRenderer3_Init(renderer));

    // Two frames: the first builds the font atlas, the second draws with it.
    int drawn = 0;
    for (int frame = 0; frame < 2; ++frame) {
        ImGui_ImplSDLRenderer3_NewFrame();
        ImGui_ImplSDL3_NewFrame();
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(64, 48));
        ImGui::Begin("panel");
        ImGui::Text("qor");
        ImGui::End();
        ImGui::Render();
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        ImGui_ImplSDLRenderer3_RenderDrawData(ImGui::GetDrawData(), renderer);
        drawn = ImGui::GetDrawData()->TotalVtxCount;
    }
    EXPECT_GT(drawn, 0);

    SDL_Surface* shot = SDL_RenderReadPixels(renderer, nullptr);
    ASSERT_NE(shot, nullptr) << SDL_GetError();
    int lit = 0;
    for (int y = 0; y < shot->h; ++y)
        for (int x = 0; x < shot->w; ++x) {
            Uint8 r, g, b, a;
            SDL_ReadSurfacePixel(shot, x, y, &r, &g, &b, &a);
            if (r || g || b)
                ++lit;
        }
    SDL_DestroySurface(shot);
    EXPECT_GT(lit, 100) << "the ImGui window left the clear colour everywhere";

    ImGui_ImplSDLRenderer3_Shutdown();
    ImGui_ImplSDL3_Shutdown();
    ImGui::DestroyContext();
}

TEST(SdlAudio, DummyDriverOpensAPlaybackStream) {
    SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy");
    ASSERT_TRUE(SDL_Init(SDL_INIT_AUDIO)) << SDL_GetError();
    EXPECT_STREQ(SDL_GetCurrentAudioDriver(), "dummy");
    SDL_AudioSpec format{SDL_AUDIO_S16, 2, 22050};
    SDL_AudioStream* stream = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &format, nullptr, nullptr);
    ASSERT_NE(stream, nullptr) << SDL_GetError();
    Sint16 silence[256] = {};
    EXPECT_TRUE(SDL_PutAudioStreamData(stream, silence, sizeof silence));
    SDL_DestroyAudioStream(stream);
    SDL_Quit();
}

} // namespace

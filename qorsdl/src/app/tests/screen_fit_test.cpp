// The game's logical screen fitted into the window: letterboxed with the
// zoom that fills the letterbox while a game is live, the window used whole
// otherwise; and the window-size setting's black bands round the game.
#include "qorsdl/src/app/screen_fit.h"
#include "qorsdl/src/app/app.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace qorsdl {
namespace {

TEST(ScreenFit, TheLogicalScreenIsLetterboxedIntoTheWindow) {
    struct Case {
        int windowW, windowH, logicalW, logicalH;
        SDL_FRect area;
        bool letterboxed;
    };
    for (const Case& c : {
             // The default mode in the default window: bars above and below.
             Case{1280, 800, 1024, 576, {0, 40, 1280, 720}, true},
             // 640 x 480 there: bars left and right.
             Case{1280, 800, 640, 480, {106, 0, 1067, 800}, true},
             Case{1920, 1080, 640, 480, {240, 0, 1440, 1080}, true},
             // One pixel wider than the scaled game keeps the whole window.
             Case{1025, 576, 1024, 576, {0, 0, 1025, 576}, false},
             Case{1024, 577, 1024, 576, {0, 0, 1024, 577}, false},
             // Two pixels are bars.
             Case{1026, 576, 1024, 576, {1, 0, 1024, 576}, true},
             // No logical size: the window whole.
             Case{800, 600, 0, 480, {0, 0, 800, 600}, false},
         }) {
        const ScreenFit fit = fitScreen(c.windowW, c.windowH, c.logicalW, c.logicalH);
        SCOPED_TRACE(::testing::Message()
                     << c.windowW << "x" << c.windowH << " for " << c.logicalW << "x" << c.logicalH);
        EXPECT_EQ(fit.letterboxed, c.letterboxed);
        EXPECT_EQ((std::array<float, 4>{fit.area.x, fit.area.y, fit.area.w, fit.area.h}),
                  (std::array<float, 4>{c.area.x, c.area.y, c.area.w, c.area.h}));
        EXPECT_EQ(fit.width, static_cast<int>(c.area.w));
        EXPECT_EQ(fit.height, static_cast<int>(c.area.h));
    }
}

class WindowFit : public ::testing::Test {
public:
    void window(int w, int h) {
        if (app.process.renderer)
            SDL_DestroyRenderer(app.process.renderer);
        if (surface)
            SDL_DestroySurface(surface);
        surface = SDL_CreateSurface(w, h, SDL_PIXELFORMAT_RGBA32);
        app.process.renderer = SDL_CreateSoftwareRenderer(surface);
    }
    ~WindowFit() override {
        SDL_DestroyRenderer(app.process.renderer);
        app.process.renderer = nullptr;
        SDL_DestroySurface(surface);
    }
    SDL_Surface* surface = nullptr;
    App app;
};

// The world is drawn at the zoom that fills the letterbox: at 1280 x 800 a
// view 484 pixels wide at zoom 1 is about 605 wide in the default mode and
// about 807 wide in 640 x 480.
TEST_F(WindowFit, ALiveGamesZoomFillsItsLetterbox) {
    window(1280, 800);
    struct Case {
        int logicalW, logicalH;
        float zoom;
        float drawn484;
    };
    for (const Case& c : {Case{1024, 576, 1.25f, 605}, Case{640, 480, 800.0f / 480, 807}}) {
        app.process.logicalWidth = c.logicalW;
        app.process.logicalHeight = c.logicalH;
        app.process.zoom = 1;
        app.process.fitToWindow(true);
        EXPECT_TRUE(app.process.letterboxed) << c.logicalW;
        EXPECT_NEAR(app.process.zoom, c.zoom, 0.002f) << c.logicalW;
        EXPECT_NEAR(std::round(484 * app.process.zoom), c.drawn484, 1.0f) << c.logicalW;
        // Between frames too, the windows lay out in the letterbox.
        EXPECT_EQ(app.process.outputSize(), (std::array<int, 2>{app.process.screenWidth, app.process.screenHeight}));
    }
    // The menus and the map viewer: the whole window at the viewer's zoom.
    app.process.zoom = 2;
    app.process.fitToWindow(false);
    EXPECT_FALSE(app.process.letterboxed);
    EXPECT_EQ(app.process.zoom, 2);
    EXPECT_EQ((std::array<int, 2>{app.process.screenWidth, app.process.screenHeight}), (std::array<int, 2>{1280, 800}));
    EXPECT_EQ(app.process.outputSize(), (std::array<int, 2>{1280, 800}));
}

// Below 100 % the world outside the window-size rectangle is black, drawn
// over whatever was there with blending off; at 100 % nothing is drawn.
TEST_F(WindowFit, ASmallerWindowSizeBlacksOutTheBandsRoundIt) {
    window(1280, 800);
    app.process.fitToWindow(false);
    auto paintWhite = [&] {
        SDL_SetRenderDrawColor(app.process.renderer, 255, 255, 255, 255);
        SDL_RenderClear(app.process.renderer);
        // Blending on, as the HUD leaves it.
        SDL_SetRenderDrawBlendMode(app.process.renderer, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(app.process.renderer, 10, 20, 30, 0);
    };
    auto pixel = [&](int x, int y) {
        SDL_FlushRenderer(app.process.renderer);
        std::uint8_t r = 0, g = 0, b = 0, a = 0;
        SDL_ReadSurfacePixel(surface, x, y, &r, &g, &b, &a);
        return std::array<int, 3>{r, g, b};
    };
    constexpr std::array<int, 3> black{0, 0, 0}, white{255, 255, 255};

    app.process.videoSizePercent = 100;
    paintWhite();
    app.process.drawVideoSizeBands();
    EXPECT_EQ(pixel(5, 5), white);

    // 65 % of 1280 x 800: 832 x 520 at (224, 140).
    app.process.videoSizePercent = 65;
    paintWhite();
    app.process.drawVideoSizeBands();
    using Points = std::vector<std::pair<int, int>>;
    for (const auto& [x, y] : Points{{640, 139}, {640, 660}, {223, 400}, {1056, 400}, {0, 0}, {1279, 799}})
        EXPECT_EQ(pixel(x, y), black) << x << "," << y;
    for (const auto& [x, y] : Points{{640, 140}, {640, 659}, {224, 400}, {1055, 400}, {640, 400}})
        EXPECT_EQ(pixel(x, y), white) << x << "," << y;
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    SDL_GetRenderDrawBlendMode(app.process.renderer, &mode);
    EXPECT_EQ(mode, SDL_BLENDMODE_BLEND) << "the caller's blending is given back";
}

} // namespace
} // namespace qorsdl

// The weather on the "gpu" renderer: made with the shader set, an all-zero
// order without a mode, rain and a storm with a flash drawn through the
// application's weather step over a grey world, and nothing on a renderer
// without the weather state.
#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/weather_frame.h"
#include "qorsdl/src/gpu/tests/xvfb/gpu_window.h"

#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

constexpr int kW = 320, kH = 240;

struct WeatherApp {
    testing::GpuWindow window{kW, kH};
    qor::testdata::TempFolder folder{"qor-gpu-weather"};
    App app;

    WeatherApp() {
        const auto files = qor::testdata::imageBagOf({qor::testdata::drawSolidImage(8, 8, 0x7FFF, -4, -4)});
        app.process.imageBag = std::make_unique<qor::video::ImageBag>(folder.write("video.bag", files.bag),
                                                                      folder.write("video.idx", files.index));
        app.process.renderer = window.renderer;
        app.process.sprites = std::make_unique<SpriteCache>(app.process.renderer, *app.process.imageBag);
        app.makeShaderSet();
    }
    ~WeatherApp() {
        app.process.sprites.reset();
        app.releaseShaderSet();
        app.process.renderer = nullptr;
    }

    // A grey world, the weather stepped `frames` times by 1/30 s with the
    // order, then drawn through the application.
    std::vector<std::uint8_t> frame(const WeatherOrder& order, int frames, float flash) {
        const Camera camera{1000, 1000, 1, kW, kH};
        for (int i = 0; i < frames; ++i) {
            ticks += 1000000000ull / 30;
            app.game.weather->update(order, ticks, camera, 0);
        }
        app.game.weather->flash = flash;
        app.game.weatherRunning = true;
        SDL_SetRenderDrawColor(app.process.renderer, 100, 100, 100, 255);
        SDL_RenderClear(app.process.renderer);
        drawWeather(app.game, camera, false, nullptr);
        return window.read({0, 0, kW, kH});
    }
    std::uint64_t ticks = 1000000000ull;
};

double mean(const std::vector<std::uint8_t>& px, int channel) {
    double sum = 0;
    for (std::size_t i = static_cast<std::size_t>(channel); i < px.size(); i += 4)
        sum += px[i];
    return sum / static_cast<double>(px.size() / 4);
}

TEST(WeatherGpu, RainAndAStormWithAFlashOverTheWorld) {
    WeatherApp w;
    App& app = w.app;
    ASSERT_NE(app.process.shaders, nullptr);
    ASSERT_NE(app.game.weather, nullptr);
    EXPECT_EQ(app.game.weather->renderState, app.process.shaders->weather);
    // Without a mode's UI client the order is all zero.
    const WeatherOrder none = weatherOrder(app.game);
    EXPECT_EQ(none.kind | none.strength | none.windSpeed | none.windAngle | none.fadeFrames, 0);
    EXPECT_EQ(none.serial, 0u);

    const auto calm = w.frame(none, 3, 0);
    EXPECT_NEAR(mean(calm, 0), 100, 0.5);

    WeatherOrder rain;
    rain.kind = 1;
    rain.strength = 255;
    rain.windAngle = 16384;
    rain.windSpeed = 60;
    rain.serial = 1;
    const auto wet = w.frame(rain, 10, 0);
    ASSERT_FALSE(app.game.weather->raindrops.empty());
    // Darkened toward blue, with brighter streaks and splashes here and
    // there.
    EXPECT_LT(mean(wet, 0), 97);
    EXPECT_GT(mean(wet, 2), mean(wet, 0));
    int bright = 0;
    for (std::size_t i = 0; i < wet.size(); i += 4)
        bright += wet[i + 2] > 110 ? 1 : 0;
    EXPECT_GT(bright, 50);

    WeatherOrder storm = rain;
    storm.kind = 3;
    storm.serial = 2;
    const auto dark = w.frame(storm, 3, 0);
    const auto lit = w.frame(storm, 1, 1);
    EXPECT_LT(mean(dark, 0), mean(wet, 0));
    // The flash adds 0.38 of blue-white over the whole picture.
    EXPECT_GT(mean(lit, 2), mean(dark, 2) + 80);
    EXPECT_GT(mean(lit, 2), mean(lit, 0));
}

TEST(WeatherGpu, NoneOnTheSoftwareRenderer) {
    SDL_Surface* surface = SDL_CreateSurface(64, 64, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr);
    App app;
    app.process.renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(app.process.renderer, nullptr);
    app.makeShaderSet();
    EXPECT_EQ(app.game.weather, nullptr);
    const Camera camera{0, 0, 1, 64, 64};
    weatherFrame(app.game, app.front, camera);
    EXPECT_FALSE(app.game.weatherRunning);
    EXPECT_EQ(weatherTint(app.game, 0x123456u), 0x123456u);
    drawWeather(app.game, camera, false, nullptr);
    app.releaseShaderSet();
    SDL_DestroyRenderer(app.process.renderer);
    app.process.renderer = nullptr;
    SDL_DestroySurface(surface);
}

} // namespace
} // namespace qorsdl

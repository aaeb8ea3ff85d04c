// The weather without a renderer: orders faded by serial, the lightning's
// timing, the light tint, the sounds, the particles' targets and the frame's
// draws as a recording canvas sees them.
#include "qorsdl/src/weather/weather.h"

#include "qor/audio/sound_names.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace qorsdl {
namespace {

constexpr std::uint64_t kSecond = 1000000000ull;

Camera view(float w = 1024, float h = 768, float zoom = 1) {
    Camera c;
    c.x = 1000;
    c.y = 1000;
    c.zoom = zoom;
    c.width = static_cast<std::int32_t>(w);
    c.height = static_cast<std::int32_t>(h);
    return c;
}

WeatherOrder order(std::uint8_t kind, std::uint8_t strength, std::uint32_t serial, std::uint16_t fade = 0,
                   std::uint16_t angle = 0, std::uint8_t speed = 0) {
    WeatherOrder o;
    o.kind = kind;
    o.strength = strength;
    o.windAngle = angle;
    o.windSpeed = speed;
    o.fadeFrames = fade;
    o.serial = serial;
    return o;
}

std::vector<std::string>* captured = nullptr;
void SDLCALL keepLine(void*, int, SDL_LogPriority, const char* message) {
    if (captured)
        captured->push_back(message);
}

struct LogCapture {
    std::vector<std::string> lines;
    LogCapture() {
        captured = &lines;
        SDL_SetLogOutputFunction(keepLine, nullptr);
    }
    ~LogCapture() {
        SDL_SetLogOutputFunction(SDL_GetDefaultLogOutputFunction(), nullptr);
        captured = nullptr;
    }
};

struct Recorder : WeatherCanvas {
    struct Draw {
        std::array<float, 4> uniforms{};
        std::vector<SDL_Vertex> vertices;
        std::vector<int> indices;
    };
    std::vector<Draw> draws;
    std::vector<std::pair<SDL_FColor, SDL_BlendMode>> fills;
    void geometry(const std::array<float, 4>& u, const std::vector<SDL_Vertex>& v, const std::vector<int>& i) override {
        draws.push_back({u, v, i});
    }
    void fill(SDL_FColor c, SDL_BlendMode m) override { fills.emplace_back(c, m); }
    const Draw* shape(float s) const {
        for (const Draw& d : draws)
            if (d.uniforms[0] == s)
                return &d;
        return nullptr;
    }
};

struct Sounds : WeatherSounds {
    std::vector<std::tuple<std::uint64_t, std::uint32_t, std::int32_t>> loops;
    std::vector<std::pair<std::uint32_t, std::int32_t>> once;
    void keepLoop(std::uint64_t key, std::uint32_t sound, std::int32_t volume) override {
        loops.emplace_back(key, sound, volume);
    }
    void playOnce(std::uint32_t sound, std::int32_t volume) override { once.emplace_back(sound, volume); }
};

TEST(WeatherState, FadesBySerialAndLogsEveryNewOrderButAQuietFirst) {
    LogCapture log;
    Weather w(nullptr, nullptr);
    const Camera c = view();
    w.update(order(0, 0, 0), kSecond, c, 0);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_FALSE(w.active());
    // Rain over 30 frames: half way (k 0.5) after 0.5 s.
    w.update(order(1, 255, 7, 30), kSecond, c, 0);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "weather: kind 1, strength 255, wind 0/65536 of a turn at 0, over 30 frames");
    for (int i = 1; i <= 5; ++i)
        w.update(order(1, 255, 7, 30), kSecond + static_cast<std::uint64_t>(i) * kSecond / 10, c, 0);
    EXPECT_NEAR(w.current.rain, 0.5f, 1e-4f);
    // The same order again changes nothing; a later all-zero one logs.
    for (int i = 6; i <= 12; ++i)
        w.update(order(1, 255, 7, 30), kSecond + static_cast<std::uint64_t>(i) * kSecond / 10, c, 0);
    EXPECT_NEAR(w.current.rain, 1.0f, 1e-5f);
    EXPECT_EQ(log.lines.size(), 1u);
    w.update(order(0, 0, 8), 2 * kSecond, c, 0);
    EXPECT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(w.current.rain, 0.0f);
}

TEST(WeatherState, OrderValuesByKindAndWind) {
    struct Case {
        WeatherOrder o;
        float rain, snow, storm, windX, windY;
    };
    const Case cases[] = {
        {order(1, 255, 1), 1, 0, 0, 0, 0},
        {order(2, 51, 1), 0, 0.2f, 0, 0, 0},
        {order(3, 255, 1), 1, 0, 1, 0, 0},
        {order(9, 255, 1), 0, 0, 0, 0, 0},
        // Angle 0 blows up the map, a quarter turn toward larger x.
        {order(0, 0, 1, 0, 0, 255), 0, 0, 0, 0, -1},
        {order(0, 0, 1, 0, 16384, 102), 0, 0, 0, 0.4f, 0},
    };
    for (const Case& k : cases) {
        const Weather::Values v = Weather::orderValues(k.o);
        EXPECT_NEAR(v.rain, k.rain, 1e-6f);
        EXPECT_NEAR(v.snow, k.snow, 1e-6f);
        EXPECT_NEAR(v.storm, k.storm, 1e-6f);
        EXPECT_NEAR(v.windX, k.windX, 1e-6f);
        EXPECT_NEAR(v.windY, k.windY, 1e-6f);
    }
}

TEST(WeatherState, FrameGapsAreCappedAndBackwardClocksStandStill) {
    Weather w(nullptr, nullptr);
    const Camera c = view();
    w.update(order(1, 255, 1, 300), kSecond, c, 0);
    w.update(order(1, 255, 1, 300), 5 * kSecond, c, 0);
    EXPECT_NEAR(w.elapsed, 0.1, 1e-9);
    w.update(order(1, 255, 1, 300), 2 * kSecond, c, 0);
    EXPECT_NEAR(w.elapsed, 0.1, 1e-9);
}

TEST(WeatherLightning, AFullStormStrikesEveryFourToElevenSecondsOverOnePointTwo) {
    Weather w(nullptr, nullptr);
    const Camera c = view(400, 300);
    std::uint64_t t = kSecond;
    w.update(order(3, 255, 1), t, c, 0);
    EXPECT_FLOAT_EQ(w.current.storm, 1.0f);
    std::vector<double> strikes;
    bool wasFlashing = false;
    for (int i = 0; i < 30 * 200; ++i) {
        t += kSecond / 30;
        w.update(order(3, 255, 1), t, c, 0);
        const bool flashing = w.flashTime >= 0;
        if (flashing && !wasFlashing) {
            strikes.push_back(static_cast<double>(t) / 1e9);
            EXPECT_GE(w.nextStrike, 4 / 1.2f - 1e-4f);
            EXPECT_LE(w.nextStrike, 11 / 1.2f + 1e-4f);
            EXPECT_TRUE(w.thunderWaiting);
            EXPECT_GE(w.thunderDelay, 0.35f);
            EXPECT_LE(w.thunderDelay, 2.4f);
        }
        wasFlashing = flashing;
        EXPECT_TRUE(std::isfinite(w.flash));
        EXPECT_LE(w.flash, 1.0f);
    }
    ASSERT_GE(strikes.size(), 10u);
    // The first after 4 s; later ones 4/1.2 to 11/1.2 s after the previous
    // flash ended (the wait counts while no flash runs).
    EXPECT_NEAR(strikes[0] - 1.0, 4.0, 0.05);
    for (std::size_t i = 1; i < strikes.size(); ++i) {
        const double gap = strikes[i] - strikes[i - 1];
        EXPECT_GE(gap, 4 / 1.2 - 0.05);
        EXPECT_LE(gap, 11 / 1.2 + 1.35 + 0.05);
    }
}

TEST(WeatherLightning, FlashShapes) {
    EXPECT_FLOAT_EQ(Weather::flashBrightness(0.03f, 0.8f, false, false), 0.8f);
    EXPECT_FLOAT_EQ(Weather::flashBrightness(0.1f, 0.8f, true, false), 0.16f);
    EXPECT_FLOAT_EQ(Weather::flashBrightness(0.15f, 0.8f, true, false), 0.72f);
    EXPECT_NEAR(Weather::flashBrightness(0.3f, 1, true, false), std::exp(-0.65f), 1e-6f);
    EXPECT_NEAR(Weather::flashBrightness(0.16f, 1, false, false), std::exp(-0.65f), 1e-6f);
    // Reduced: a soft rise with no flicker, at most 0.45.
    EXPECT_NEAR(Weather::flashBrightness(0.075f, 1, true, true), 0.225f, 1e-6f);
    EXPECT_NEAR(Weather::flashBrightness(0.15f, 1, true, true), 0.45f, 1e-6f);
}

TEST(WeatherLight, TintsByRainSnowStormAndFlash) {
    Weather w(nullptr, nullptr);
    const Camera c = view();
    // Calm: unchanged, brightness from the brightest channel.
    EXPECT_EQ(w.tintLight(0x00804020u), 0x00804020u);
    EXPECT_NEAR(w.brightness, 128.0f / 255, 1e-6f);
    w.update(order(3, 255, 1), kSecond, c, 0);
    // A full storm: g = 0.55, no rain beyond the storm.
    const std::uint32_t t = w.tintLight(0xFFC8C8C8u);
    EXPECT_EQ(t & 0xFF, static_cast<std::uint32_t>(std::lround(200 * 0.55 * 0.94)));
    EXPECT_EQ((t >> 8) & 0xFF, static_cast<std::uint32_t>(std::lround(200 * 0.55 * 0.97)));
    EXPECT_EQ((t >> 16) & 0xFF, static_cast<std::uint32_t>(std::lround(200 * 0.55)));
    EXPECT_EQ(t >> 24, 0xFFu);
    // A full flash whitens toward blue-white.
    w.flash = 1;
    const std::uint32_t f = w.tintLight(0x000000u);
    EXPECT_EQ(f & 0xFF, 204u);
    EXPECT_EQ((f >> 8) & 0xFF, 219u);
    EXPECT_EQ((f >> 16) & 0xFF, 242u);
    // Off leaves the light alone.
    w.update(order(3, 255, 1), kSecond, c, 2);
    EXPECT_EQ(w.tintLight(0x00102030u), 0x00102030u);
}

TEST(WeatherSound, WindLoopAndThunderOnce) {
    Weather w(nullptr, nullptr);
    const Camera c = view(400, 300);
    Sounds s;
    w.playSounds(s);
    EXPECT_TRUE(s.loops.empty());
    w.update(order(3, 255, 1, 0, 16384, 255), kSecond, c, 0);
    w.thunderDue = true;
    w.thunderClose = true;
    w.thunderVolume = 100;
    w.playSounds(s);
    ASSERT_EQ(s.loops.size(), 1u);
    EXPECT_EQ(std::get<0>(s.loops[0]), (std::uint64_t{0x57494E44} << 32) | 1);
    EXPECT_EQ(std::get<1>(s.loops[0]), *qor::audio::soundId("LoopAmbWindWL1"));
    // Full wind at the clock's start (gust 0.9) and a full storm.
    EXPECT_EQ(std::get<2>(s.loops[0]), 97);
    ASSERT_EQ(s.once.size(), 1u);
    EXPECT_EQ(s.once[0].first, *qor::audio::soundId("EarthRumbleMajor"));
    EXPECT_EQ(s.once[0].second, 100);
    EXPECT_FALSE(w.thunderDue);
    // Off: no loop kept (so it stops), thunder dropped.
    w.update(order(3, 255, 1, 0, 16384, 255), kSecond, c, 2);
    w.thunderDue = true;
    w.playSounds(s);
    EXPECT_EQ(s.loops.size(), 1u);
    EXPECT_EQ(s.once.size(), 1u);
    EXPECT_FALSE(w.thunderDue);
}

void run(Weather& w, const WeatherOrder& o, const Camera& c, int setting, int frames) {
    for (int i = 0; i < frames; ++i)
        w.update(o, kSecond + static_cast<std::uint64_t>(i) * kSecond / 30, c, setting);
}

TEST(WeatherParticles, RaindropTargets) {
    struct Case {
        WeatherOrder o;
        int setting;
        std::size_t drops;
    };
    const Case cases[] = {
        {order(1, 255, 1), 0, 2400},
        {order(1, 255, 1), 1, 1080},
        {order(3, 255, 1), 0, 3840},
        {order(1, 0, 1), 0, 0},
    };
    for (const Case& k : cases) {
        Weather w(nullptr, nullptr);
        run(w, k.o, view(), k.setting, 2);
        EXPECT_EQ(w.raindrops.size(), k.drops) << int{k.o.kind} << " " << k.setting;
        EXPECT_TRUE(w.snowflakes.empty());
    }
    // A big view at zoom 0.25 is capped by the density factor and the limit.
    Weather big(nullptr, nullptr);
    run(big, order(3, 255, 1), view(1920, 1080, 0.25f), 0, 2);
    EXPECT_EQ(big.raindrops.size(), Weather::kMaxRaindrops);
}

TEST(WeatherParticles, NoSplashOutsideTheViewAndNoWindNoMotesOrStreaks) {
    Weather w(nullptr, nullptr);
    const Camera c = view();
    run(w, order(1, 255, 1), c, 0, 60);
    EXPECT_FALSE(w.splashes.empty());
    for (const auto& s : w.splashes) {
        EXPECT_GE(s.x, c.left());
        EXPECT_LE(s.x, c.right());
        EXPECT_GE(s.y, c.top());
        EXPECT_LE(s.y, c.bottom());
    }
    EXPECT_LE(w.splashes.size(), Weather::kMaxSplashes);
    EXPECT_TRUE(w.motes.empty());
    EXPECT_TRUE(w.streaks.empty());
    // Wind brings both.
    Weather windy(nullptr, nullptr);
    run(windy, order(0, 0, 1, 0, 16384, 255), c, 0, 60);
    EXPECT_FALSE(windy.motes.empty());
    EXPECT_FALSE(windy.streaks.empty());
    EXPECT_LE(windy.streaks.size(), Weather::kMaxStreaks);
}

TEST(WeatherParticles, AZeroSizedViewSpawnsAndWrapsNothing) {
    Weather w(nullptr, nullptr);
    run(w, order(3, 255, 1, 0, 1000, 200), view(0, 0), 0, 10);
    EXPECT_TRUE(w.raindrops.empty());
    EXPECT_TRUE(w.snowflakes.empty());
    EXPECT_TRUE(w.motes.empty());
    EXPECT_TRUE(w.streaks.empty());
    Camera bad = view();
    bad.zoom = std::nanf("");
    run(w, order(2, 255, 2), bad, 0, 10);
    EXPECT_TRUE(w.snowflakes.empty());
    // A zoom near 0: a view wider than floats hold is taken as none.
    bad.zoom = 4.7e-37f;
    run(w, order(3, 255, 3), bad, 0, 10);
    EXPECT_TRUE(w.raindrops.empty());
}

TEST(WeatherParticles, SnowLiesAndFadesAndOffClearsEverything) {
    Weather w(nullptr, nullptr);
    run(w, order(2, 255, 1), view(), 0, 90);
    EXPECT_EQ(w.snowflakes.size(), 2600u);
    bool lying = false;
    for (const auto& f : w.snowflakes)
        lying = lying || f.rest >= 0;
    EXPECT_TRUE(lying);
    // A lying flake with 0.2 s left draws at 0.3 of its alpha.
    w.snowflakes.assign(1, Weather::Snowflake{1000, 1000, 0, 50, 2, 0, 0.2f});
    Recorder r;
    w.drawTo(r, view(), true, nullptr);
    const Recorder::Draw* dots = nullptr;
    for (const auto& d : r.draws)
        if (d.uniforms[0] == 1 && d.vertices.size() == 4)
            dots = &d;
    ASSERT_NE(dots, nullptr);
    EXPECT_NEAR(dots->vertices[0].color.a, (0.13f * 2 + 0.5f) * 0.3f, 1e-5f);
    run(w, order(2, 255, 1), view(), 2, 1);
    EXPECT_TRUE(w.snowflakes.empty());
    EXPECT_TRUE(w.raindrops.empty() && w.motes.empty());
    run(w, order(2, 255, 1), view(), 2, 3);
    EXPECT_TRUE(w.snowflakes.empty());
}

TEST(WeatherDraw, AStormFrameDrawsEachKindOnceWithFiniteVertices) {
    Weather w(nullptr, nullptr);
    const Camera c = view();
    run(w, order(3, 255, 1, 0, 8000, 160), c, 0, 20);
    w.flash = 0.8f;
    Recorder r;
    w.drawTo(r, c, false, nullptr);
    // Darkening first (multiplied), the flash last (added).
    ASSERT_EQ(r.fills.size(), 2u);
    EXPECT_EQ(r.fills[0].second, SDL_BLENDMODE_MOD);
    EXPECT_NEAR(r.fills[0].first.b, 0.6f, 1e-6f);
    EXPECT_EQ(r.fills[1].second, SDL_BLENDMODE_ADD);
    EXPECT_NEAR(r.fills[1].first.b, 0.8f * 0.38f, 1e-6f);
    for (float s : {0.0f, 3.0f, 4.0f})
        EXPECT_NE(r.shape(s), nullptr) << s;
    for (const auto& d : r.draws) {
        EXPECT_EQ(d.indices.size() % 3, 0u);
        for (int i : d.indices)
            ASSERT_LT(static_cast<std::size_t>(i), d.vertices.size());
        for (const auto& v : d.vertices) {
            ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y));
            ASSERT_GE(v.color.a, 0.0f);
            ASSERT_LE(v.color.r, 1.0f);
        }
    }
    // Lit frames leave the darkening to the light.
    Recorder lit;
    w.drawTo(lit, c, true, nullptr);
    ASSERT_EQ(lit.fills.size(), 1u);
    EXPECT_EQ(lit.fills[0].second, SDL_BLENDMODE_ADD);
}

TEST(WeatherDraw, ALayerZoomedFarOutKeepsItsGridBounded) {
    Weather w(nullptr, nullptr);
    Camera c = view();
    run(w, order(3, 255, 1, 0, 8000, 160), c, 0, 5);
    const auto layerPoints = [&](float zoom) {
        c.zoom = zoom;
        Recorder r;
        w.drawTo(r, c, true, nullptr);
        const Recorder::Draw* layer = r.shape(4);
        return layer ? layer->vertices.size() : 0u;
    };
    // At the usual zooms a point every 40 world units; zoomed out so far that
    // the view spans a million units, the grid coarsens rather than growing.
    const std::size_t usual = layerPoints(1);
    EXPECT_EQ(usual, static_cast<std::size_t>((std::floor(c.width / 40.0f) + 2) * (std::floor(c.height / 40.0f) + 2)));
    for (float zoom : {0.25f, 0.01f, 0.0013f}) {
        const std::size_t points = layerPoints(zoom);
        EXPECT_GT(points, 0u) << zoom;
        EXPECT_LE(points, static_cast<std::size_t>(Weather::kMaxLayerCells) * 2) << zoom;
    }
}

// A sight that sees only the left half of the world.
struct HalfSight : MapSight {
    bool visibleAt(float x, float) const override { return x < 1000; }
    int drawableVisibility(const TypeArt*, std::uint32_t, int, DrawnSize, float x, float, float) const override {
        return x < 1000 ? 1 : 0;
    }
    std::optional<std::array<std::uint8_t, 4>> cellAt(int, int) const override { return std::nullopt; }
    WallSpan wallSpan(int, int, std::uint8_t, bool) const override { return {}; }
    void drawShadow(SDL_Renderer*, const Camera&) const override {}
};

TEST(WeatherDraw, UnseenParticlesAreLeftOutAndUnseenLayerPointsClear) {
    Weather w(nullptr, nullptr);
    const Camera c = view();
    run(w, order(1, 255, 1), c, 0, 5);
    HalfSight sight;
    Recorder r;
    w.drawTo(r, c, true, &sight);
    const Recorder::Draw* drops = r.shape(0);
    ASSERT_NE(drops, nullptr);
    EXPECT_LT(drops->vertices.size() / 4, w.raindrops.size() * 3 / 4);
    const Recorder::Draw* layer = r.shape(4);
    ASSERT_NE(layer, nullptr);
    for (const auto& v : layer->vertices) {
        if (v.tex_coord.x * 256 >= 1000.5f) {
            EXPECT_EQ(v.color.a, 0.0f);
        }
    }
}

} // namespace
} // namespace qorsdl

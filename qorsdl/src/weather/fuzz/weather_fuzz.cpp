// Random order sequences, frame gaps, settings and cameras through the
// weather's update, light tint and particle step, and the frame's draws on a
// recording canvas: no NaN in the state or the light, every list within its
// limit, every index inside its vertices.
#include "qorsdl/src/weather/weather.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

struct Canvas : qorsdl::WeatherCanvas {
    void geometry(const std::array<float, 4>& uniforms, const std::vector<SDL_Vertex>& vertices,
                  const std::vector<int>& indices) override {
        for (float u : uniforms)
            if (!std::isfinite(u))
                std::abort();
        for (int i : indices)
            if (i < 0 || static_cast<std::size_t>(i) >= vertices.size())
                std::abort();
    }
    void fill(SDL_FColor c, SDL_BlendMode) override {
        if (!std::isfinite(c.r) || !std::isfinite(c.a))
            std::abort();
    }
};

struct Sounds : qorsdl::WeatherSounds {
    void keepLoop(std::uint64_t, std::uint32_t, std::int32_t volume) override {
        if (volume < 0 || volume > 100)
            std::abort();
    }
    void playOnce(std::uint32_t, std::int32_t volume) override {
        if (volume < 0 || volume > 100)
            std::abort();
    }
};

void check(const qorsdl::Weather& w) {
    const float values[] = {w.current.rain, w.current.snow, w.current.storm, w.current.windX, w.current.windY,
                            w.flash,        w.gust,         w.brightness,    w.nextStrike};
    for (float v : values)
        if (!std::isfinite(v))
            std::abort();
    if (w.raindrops.size() > 5000 || w.splashes.size() > 800 || w.snowflakes.size() > 4000 || w.motes.size() > 900 ||
        w.streaks.size() > 90)
        std::abort();
    for (const auto& d : w.raindrops)
        if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.height))
            std::abort();
    for (const auto& f : w.snowflakes)
        if (!std::isfinite(f.x) || !std::isfinite(f.y) || !std::isfinite(f.height))
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qorsdl::Weather w(nullptr, nullptr);
    Canvas canvas;
    Sounds sounds;
    std::uint64_t ticks = 1000000000ull;
    // Sixteen bytes a frame: the order, the gap, the setting and the camera.
    for (std::size_t at = 0; at + 16 <= size && at < 16 * 400; at += 16) {
        const std::uint8_t* p = data + at;
        qorsdl::WeatherOrder o;
        o.kind = p[0];
        o.strength = p[1];
        o.windAngle = static_cast<std::uint16_t>(p[2] | (p[3] << 8));
        o.windSpeed = p[4];
        o.fadeFrames = static_cast<std::uint16_t>(p[5] | (p[6] << 8));
        o.serial = p[7] & 3;
        const std::uint64_t gap = static_cast<std::uint64_t>(p[8]) * 2000000ull * (p[9] & 0x10 ? 100 : 1);
        ticks = p[9] & 0x20 ? ticks - std::min(ticks, gap) : ticks + gap;
        qorsdl::Camera c;
        float zoom = 0;
        std::memcpy(&zoom, p + 10, 4);
        c.zoom = p[9] & 0x40 ? zoom : 0.25f + static_cast<float>(p[10] & 7) * 0.25f;
        c.x = static_cast<float>(p[14]) * 40;
        c.y = static_cast<float>(p[15]) * 40;
        c.width = (p[9] & 0x80) ? 0 : 320 + (p[11] & 3) * 320;
        c.height = (p[9] & 0x80) ? 0 : 240 + (p[12] & 3) * 240;
        w.update(o, ticks, c, p[9] & 3);
        const std::uint32_t light = w.tintLight(static_cast<std::uint32_t>(p[13]) * 0x010101u);
        (void)light;
        check(w);
        w.playSounds(sounds);
        if (p[13] & 1)
            w.drawTo(canvas, c, (p[13] & 2) != 0, nullptr);
    }
    return 0;
}

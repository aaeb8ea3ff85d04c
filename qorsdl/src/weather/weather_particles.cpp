// The weather's particles: raindrops with their splashes, snowflakes that lie
// a moment, motes carried by the wind and wind streaks, kept in ground
// coordinates around the camera and wrapped into the area around the view as
// it moves.
#include "qorsdl/src/weather/weather.h"

#include <algorithm>
#include <cmath>

namespace qorsdl {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kLargestView = 1e6f;

float finite(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

// The view rectangle grown by 60 and, at the bottom, by a kind's depth.
struct SpawnArea {
    float left = 0, top = 0, width = 0, height = 0;
    bool usable() const { return width > 0 && height > 0; }
    float wrapX(float x) const { return wrap(x, left, width); }
    float wrapY(float y) const { return wrap(y, top, height); }
    static float wrap(float v, float lo, float span) {
        if (!(span > 0) || !std::isfinite(v))
            return v;
        if (v >= lo && v < lo + span)
            return v;
        float w = std::fmod(v - lo, span);
        if (w < 0)
            w += span;
        return lo + w;
    }
};

} // namespace

void Weather::updateParticles(const Camera& camera, double dtSeconds) {
    const auto dt = std::isfinite(dtSeconds) ? static_cast<float>(dtSeconds) : 0.0f;
    const float zoom = camera.zoom;
    float left = camera.left(), top = camera.top(), right = camera.right(), bottom = camera.bottom();
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom) || !(zoom > 0)) {
        left = top = right = bottom = 0;
    }
    float viewW = std::max(0.0f, right - left), viewH = std::max(0.0f, bottom - top);
    // A view past any map (a zoom near 0) is taken as none: its area would
    // overflow the particles' coordinates.
    if (!(viewW <= kLargestView) || !(viewH <= kLargestView))
        viewW = viewH = 0;
    float density = std::clamp(viewW * viewH / 786432.0f, 0.25f, 3.0f);
    if (quality == 1)
        density *= 0.45f;
    const float rain = finite(current.rain), snow = finite(current.snow), storm = finite(current.storm);
    const float stormP = std::min(storm, 1.0f);
    const float windX = finite(current.windX) * gust, windY = finite(current.windY) * gust;
    const float windLength = std::hypot(windX, windY);
    const bool changing = duration > elapsed;
    const bool settled = duration <= 0;
    // A zero-sized view spawns and wraps nothing.
    const bool viewUsable = viewW > 0 && viewH > 0;
    auto area = [&](float depth) {
        SpawnArea a;
        if (!viewUsable)
            return a;
        a.left = left - 60;
        a.top = top - 60;
        a.width = viewW + 120;
        a.height = viewH + 120 + depth;
        return a;
    };
    auto inView = [&](float x, float y) { return x >= left && x <= right && y >= top && y <= bottom; };

    // Raindrops.
    {
        const float amount = 0.6f * storm + rain;
        float target = amount < 0 ? 0 : amount <= 1.6f ? amount * 2400 : 3840;
        target = std::min(target * density, static_cast<float>(kMaxRaindrops));
        const float H = std::max(0.8f * viewH, 300.0f);
        const SpawnArea a = area(H);
        auto fresh = [&](Raindrop& d) {
            d.size = 0.55f + 0.45f * random01();
            d.fallSpeed = (0.85f + 0.3f * random01()) * 920 * (0.15f * d.size + 0.85f) * (1 + 0.2f * stormP);
            d.x = a.left + random01() * a.width;
            d.y = a.top + random01() * a.height;
        };
        while (a.usable() && static_cast<float>(raindrops.size()) < target) {
            Raindrop d;
            fresh(d);
            d.height = (changing ? 0.9f + 0.2f * random01() : random01()) * H;
            raindrops.push_back(d);
        }
        if (settled && static_cast<float>(raindrops.size()) > target)
            raindrops.resize(static_cast<std::size_t>(target));
        for (std::size_t i = 0; i < raindrops.size();) {
            Raindrop& d = raindrops[i];
            const float w = (0.25f * d.size + 0.75f) * 430 * (0.35f * stormP + 1);
            d.height -= d.fallSpeed * dt;
            d.x += windX * w * dt;
            d.y += windY * w * dt;
            if (d.height > 0) {
                d.x = a.wrapX(d.x);
                d.y = a.wrapY(d.y);
                ++i;
                continue;
            }
            if (inView(d.x, d.y) && splashes.size() < kMaxSplashes && random01() < 0.8f) {
                Splash s;
                s.x = d.x;
                s.y = d.y;
                s.life = 0.22f + 0.14f * random01();
                s.size = (3.5f + 3.5f * random01()) * (0.3f * d.size + 0.7f) * (0.3f * stormP + 1);
                splashes.push_back(s);
            }
            if (static_cast<float>(raindrops.size()) > target || !a.usable()) {
                d = raindrops.back();
                raindrops.pop_back();
                continue;
            }
            const float under = d.height;
            fresh(d);
            d.height = (0.9f + 0.2f * random01()) * H + under;
            d.x = a.wrapX(d.x);
            d.y = a.wrapY(d.y);
            ++i;
        }
    }

    // Splashes.
    for (std::size_t i = 0; i < splashes.size();) {
        splashes[i].age += dt;
        if (!(splashes[i].age < splashes[i].life)) {
            splashes[i] = splashes.back();
            splashes.pop_back();
        } else {
            ++i;
        }
    }

    // Snowflakes.
    {
        float target = snow < 0 ? 0 : snow > 1 ? 2600 * density : snow * 2600 * density;
        target = std::min(target, static_cast<float>(kMaxSnowflakes));
        const float H = std::max(0.6f * viewH, 260.0f);
        const SpawnArea a = area(H);
        auto fresh = [&](Snowflake& f) {
            const float r = random01();
            f.size = 1.1f + 2.7f * r * r;
            f.fallSpeed = (0.8f + 0.4f * random01()) * (20 * f.size + 34);
        };
        auto place = [&](Snowflake& f) {
            f.x = a.left + random01() * a.width;
            f.y = a.top + random01() * a.height;
        };
        while (a.usable() && static_cast<float>(snowflakes.size()) < target) {
            Snowflake f;
            fresh(f);
            f.phase = 2 * kPi * random01();
            place(f);
            f.height = (changing ? 0.85f + 0.2f * random01() : random01()) * H;
            f.rest = -1;
            snowflakes.push_back(f);
        }
        if (settled && static_cast<float>(snowflakes.size()) > target)
            snowflakes.resize(static_cast<std::size_t>(target));
        const auto t = static_cast<float>(clock);
        for (std::size_t i = 0; i < snowflakes.size();) {
            Snowflake& f = snowflakes[i];
            if (f.rest >= 0) {
                f.rest -= dt;
                if (f.rest < 0) {
                    if (static_cast<float>(snowflakes.size()) > target || !a.usable()) {
                        f = snowflakes.back();
                        snowflakes.pop_back();
                        continue;
                    }
                    fresh(f);
                    place(f);
                    f.height = (0.85f + 0.2f * random01()) * H;
                    f.phase = 2 * kPi * random01();
                    f.rest = -1;
                }
            } else {
                const float k = 0.25f * f.size + 1.1f;
                const float phase = t * k + f.phase;
                const float drift = (1.3f - 0.12f * f.size) * 230;
                f.x += (windX * drift + (3 * f.size + 9) * std::cos(phase) * k) * dt;
                f.y += (drift * windY + 4 * std::sin(0.7f * t * k + 1.3f * f.phase)) * dt;
                f.height -= f.fallSpeed * dt;
                if (f.height <= 0) {
                    f.height = 0;
                    f.rest = 0.5f + 0.8f * random01();
                }
            }
            f.x = a.wrapX(f.x);
            f.y = a.wrapY(f.y);
            ++i;
        }
    }

    // Motes.
    {
        float target = std::pow(windLength, 1.3f) * 600 * density * (1 - 0.75f * std::min(rain + snow, 1.0f));
        target = std::clamp(target, 0.0f, static_cast<float>(kMaxMotes));
        const SpawnArea a = area(40);
        while (a.usable() && static_cast<float>(motes.size()) < target) {
            Mote m;
            m.x = a.left + random01() * a.width;
            m.y = a.top + random01() * a.height;
            m.height = 26 * random01();
            m.life = 1.4f + 1.8f * random01();
            m.age = random01() * m.life;
            m.size = 1.2f + 1.4f * random01();
            m.windFactor = 0.7f + 0.45f * random01();
            motes.push_back(m);
        }
        const auto t = static_cast<float>(clock);
        for (std::size_t i = 0; i < motes.size();) {
            Mote& m = motes[i];
            m.age += dt;
            if (m.age < m.life) {
                const float oldX = m.x;
                m.x += (windX * 360 * m.windFactor + 30 * std::sin(0.031f * m.y + 2.3f * t)) * dt;
                m.y += (windY * 360 * m.windFactor + 18 * std::cos(0.027f * oldX + 1.9f * t)) * dt;
                m.height = std::clamp(m.height + 14 * std::sin(4 * t + 0.05f * m.x) * dt, 0.0f, 40.0f);
                m.x = a.wrapX(m.x);
                m.y = a.wrapY(m.y);
            } else {
                if (static_cast<float>(motes.size()) > target || !a.usable()) {
                    m = motes.back();
                    motes.pop_back();
                    continue;
                }
                m.x = a.left + random01() * a.width;
                m.y = a.top + random01() * a.height;
                m.age = 0;
                m.height = 26 * random01();
            }
            ++i;
        }
    }

    // Wind streaks.
    if (windLength > 0.02f) {
        const SpawnArea a = area(90);
        streakBudget += density * std::pow(windLength, 1.5f) * 60 * gust * gust * dt;
        if (!std::isfinite(streakBudget))
            streakBudget = 0;
        while (a.usable() && streakBudget >= 1) {
            if (streaks.size() > kMaxStreaks - 1) {
                streakBudget = 1;
                break;
            }
            streakBudget -= 1;
            Streak s;
            s.x = a.left + random01() * a.width;
            s.y = a.top + random01() * a.height;
            s.height = 8 + 82 * random01();
            s.life = 0.5f + 0.6f * random01();
            s.length = 90 + 150 * random01();
            s.windFactor = 0.9f + 0.35f * random01();
            streaks.push_back(s);
        }
    }
    for (std::size_t i = 0; i < streaks.size();) {
        Streak& s = streaks[i];
        s.age += dt;
        if (s.age < s.life) {
            s.x += 720 * windX * s.windFactor * dt;
            s.y += 720 * windY * s.windFactor * dt;
            ++i;
        } else {
            s = streaks.back();
            streaks.pop_back();
        }
    }
}

} // namespace qorsdl

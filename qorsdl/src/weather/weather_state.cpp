// The weather's state: orders faded in by serial, the gusting wind, the
// lightning of storms with its thunder, the ambient light's tint and the wind
// and thunder sounds.
#include "qorsdl/src/weather/weather.h"

#include "qor/audio/sound_names.h"

#include <algorithm>
#include <cmath>

namespace qorsdl {
namespace {

constexpr double kTwoPi = 6.283185307179586;

float finiteOr0(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

} // namespace

float Weather::random01() {
    std::uint32_t x = random;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    random = x;
    return static_cast<float>(x & 0xFFFFFFu) / 16777216.0f;
}

Weather::Values Weather::orderValues(const WeatherOrder& order) {
    Values v;
    const float s = static_cast<float>(order.strength) / 255.0f;
    switch (order.kind) {
        case 1:
            v.rain = s;
            break;
        case 2:
            v.snow = s;
            break;
        case 3:
            v.rain = s;
            v.storm = s;
            break;
        default:
            break;
    }
    const double theta = static_cast<double>(order.windAngle) / 65536.0 * kTwoPi;
    const double speed = static_cast<double>(order.windSpeed) / 255.0;
    v.windX = static_cast<float>(speed * std::sin(theta));
    v.windY = static_cast<float>(-speed * std::cos(theta));
    return v;
}

bool Weather::active() const {
    return current.rain > 0 || current.snow > 0 || current.storm > 0 || current.windX != 0 || current.windY != 0 ||
           !raindrops.empty() || !splashes.empty() || !snowflakes.empty() || !motes.empty() || !streaks.empty() ||
           flash > 0;
}

void Weather::clearParticles() {
    raindrops.clear();
    splashes.clear();
    snowflakes.clear();
    motes.clear();
    streaks.clear();
    streakBudget = 0;
}

void Weather::update(const WeatherOrder& order, std::uint64_t ticksNs, const Camera& camera, int setting) {
    const double now = static_cast<double>(ticksNs) * 1e-9;
    double dt = 0;
    if (lastTime > 0 && now >= lastTime)
        dt = std::min(now - lastTime, 0.1);
    lastTime = now;

    if (!started || order.serial != serial) {
        const bool quietFirst =
            !started && order.kind == 0 && order.strength == 0 && order.windSpeed == 0 && order.windAngle == 0;
        if (!quietFirst)
            SDL_Log("weather: kind %d, strength %d, wind %d/65536 of a turn at %d, over %d frames", order.kind,
                    order.strength, order.windAngle, order.windSpeed, order.fadeFrames);
        started = true;
        from = current;
        to = orderValues(order);
        elapsed = 0;
        duration = static_cast<double>(order.fadeFrames) / 30.0;
        serial = order.serial;
        if (duration <= 0)
            current = to;
    }
    if (elapsed < duration) {
        elapsed += dt;
        const double t = std::clamp(elapsed / duration, 0.0, 1.0);
        const auto k = static_cast<float>(t * t * (3 - 2 * t));
        auto mix = [k](float a, float b) { return a + (b - a) * k; };
        current.rain = mix(from.rain, to.rain);
        current.snow = mix(from.snow, to.snow);
        current.storm = mix(from.storm, to.storm);
        current.windX = mix(from.windX, to.windX);
        current.windY = mix(from.windY, to.windY);
    }

    setting = std::clamp(setting, 0, 2);
    if (setting != quality) {
        quality = setting;
        if (quality == 2)
            clearParticles();
    }
    if (quality == 2 || !active()) {
        flash = 0;
        flashTime = -1;
        return;
    }
    clock = std::fmod(clock + dt, 10000.0);
    const double m = clock;
    gust = static_cast<float>(0.9 + 0.22 * std::sin(1.7 * std::sin(0.29 * m) + 0.83 * m) +
                              0.13 * std::sin(0.6 * std::sin(0.71 * m) + 2.3 * m));
    lightning(dt);
    updateParticles(camera, dt);
}

float Weather::flashBrightness(float d, float strength, bool twice, bool reduced) {
    if (reduced)
        return d < 0.15f ? d / 0.15f * 0.45f * strength : 0.45f * std::exp(-4.5f * (d - 0.15f)) * strength;
    if (d < 0.06f)
        return strength;
    if (twice) {
        if (d < 0.13f)
            return 0.2f * strength;
        if (d < 0.2f)
            return 0.9f * strength;
        return std::exp(-6.5f * (d - 0.2f)) * strength;
    }
    return std::exp(-6.5f * (d - 0.06f)) * strength;
}

void Weather::lightning(double dt) {
    const auto step = static_cast<float>(dt);
    if (thunderWaiting) {
        thunderDelay -= step;
        if (thunderDelay <= 0) {
            thunderWaiting = false;
            thunderDue = true;
        }
    }
    const float storm = current.storm;
    if (flashTime < 0) {
        if (storm >= 0.05f) {
            nextStrike -= step;
            if (nextStrike > 0)
                return;
            const float r1 = random01(), r2 = random01(), r3 = random01(), r4 = random01();
            const float s = std::min(storm, 1.0f);
            strikeStrength = (0.65f + 0.35f * r1) * (0.55f * s + 0.45f);
            thunderWaiting = true;
            doubleFlash = r2 < 0.6f;
            thunderDelay = 0.35f + 2.05f * r3;
            thunderClose = thunderDelay < 1.1f;
            const float h = 0.5f * s + 0.5f;
            thunderVolume = static_cast<std::int32_t>(std::lround((thunderClose ? 100.0f : 70.0f) * h));
            nextStrike = (4 + 7 * r4) / (0.7f * s + 0.5f);
            flashTime = step;
        } else {
            flash = 0;
            nextStrike = 2 + 3 * random01();
            return;
        }
    } else {
        flashTime += step;
    }
    const float d = flashTime;
    flash = flashBrightness(d, strikeStrength, doubleFlash, quality == 1);
    if (d > 1.3f) {
        flashTime = -1;
        flash = 0;
    }
}

std::uint32_t Weather::tintLight(std::uint32_t colour) {
    const auto R = static_cast<float>(colour & 0xFF), G = static_cast<float>((colour >> 8) & 0xFF),
               B = static_cast<float>((colour >> 16) & 0xFF);
    if (quality == 2 || !active()) {
        brightness = std::max({R, G, B}) / 255.0f;
        return colour;
    }
    const float r = std::clamp(finiteOr0(current.rain), 0.0f, 1.0f);
    const float e = 1 - 0.03f * r, d = 1 - 0.06f * r;
    const float s = std::min(finiteOr0(current.storm), 1.0f);
    float g = 1 - 0.45f * s;
    const float c = r - s;
    const float n = std::clamp(finiteOr0(current.snow), 0.0f, 1.0f);
    const float m = 1 - 0.015f * n, l = 1 - 0.04f * n;
    if (c > 0)
        g -= 0.1f * c;
    const float f = std::clamp(finiteOr0(flash), 0.0f, 1.0f);
    float b2 = B * g;
    b2 += (255 - b2) * f * 0.95f;
    float g2 = G * g * e * m;
    g2 += (255 - g2) * f * 0.86f;
    float r2 = R * g * d * l;
    r2 += (255 - r2) * f * 0.8f;
    brightness = std::max({r2, g2, b2}) / 255.0f;
    auto byte = [](float v) { return static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L)); };
    return (colour & 0xFF000000u) | byte(r2) | (byte(g2) << 8) | (byte(b2) << 16);
}

void Weather::playSounds(WeatherSounds& sounds) {
    if (!soundsLooked_) {
        soundsLooked_ = true;
        auto look = [](const char* name) -> std::optional<std::uint32_t> {
            const auto id = qor::audio::soundId(name);
            return id && *id != qor::audio::kNullSoundId ? id : std::nullopt;
        };
        windSound_ = look("LoopAmbWindWL1");
        thunderMajor_ = look("EarthRumbleMajor");
        thunderMinor_ = look("EarthRumbleMinor");
    }
    if (quality == 2) {
        thunderDue = false;
        return;
    }
    const float v =
        std::min(std::hypot(current.windX, current.windY) * gust * 80 + 25 * std::min(current.storm, 1.0f), 100.0f);
    if (v >= 0 && std::lround(v) > 0 && windSound_)
        sounds.keepLoop(kWindLoopKey, *windSound_, static_cast<std::int32_t>(std::lround(v)));
    if (thunderDue) {
        thunderDue = false;
        const auto& sound = thunderClose ? thunderMajor_ : thunderMinor_;
        if (sound)
            sounds.playOnce(*sound, thunderVolume);
    }
}

} // namespace qorsdl

#pragma once

// A game mode's weather over the 2D world: rain, snow and storms faded toward
// the mode's latest order, lightning with thunder, a tint of the ambient
// light, a wind loop, and the falling and drifting particles drawn through
// the weather render state. The application makes one when the GPU
// renderer's weather state exists and skips every call otherwise. Main
// thread only.

#include "qorsdl/src/map_view/view_interfaces.h"

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qorsdl {

struct GpuRenderState;

// What the game mode's client keeps of the mode's weather calls; all zero
// when no mode gives one.
struct WeatherOrder {
    std::uint8_t kind = 0; // 0 none, 1 rain, 2 snow, 3 storm; others none
    std::uint8_t strength = 0;
    std::uint16_t windAngle = 0; // 1/65536 of a turn, 0 toward smaller y
    std::uint8_t windSpeed = 0;
    std::uint16_t fadeFrames = 0; // at 30 a second; 0 at once
    std::uint32_t serial = 0;     // moves with every new order
};

// Where the weather's sounds go: a loop kept playing this frame (a loop not
// asked for in a frame stops), and a sound played once.
class WeatherSounds {
public:
    virtual ~WeatherSounds() = default;
    virtual void keepLoop(std::uint64_t key, std::uint32_t sound, std::int32_t volume) = 0;
    virtual void playOnce(std::uint32_t sound, std::int32_t volume) = 0;
};

// Where the weather's frame is drawn: indexed geometry through the weather
// shader, and whole-screen fills in a blend mode.
class WeatherCanvas {
public:
    virtual ~WeatherCanvas() = default;
    // `uniforms`: shape, clock, two parameters.
    virtual void geometry(const std::array<float, 4>& uniforms, const std::vector<SDL_Vertex>& vertices,
                          const std::vector<int>& indices) = 0;
    virtual void fill(SDL_FColor colour, SDL_BlendMode mode) = 0;
};

class Weather {
public:
    // The five faded values.
    struct Values {
        float rain = 0, snow = 0, storm = 0, windX = 0, windY = 0;
    };
    struct Raindrop {
        float x = 0, y = 0, height = 0, fallSpeed = 0, size = 0;
    };
    struct Splash {
        float x = 0, y = 0, age = 0, life = 0, size = 0;
    };
    struct Snowflake {
        float x = 0, y = 0, height = 0, fallSpeed = 0, size = 0, phase = 0;
        float rest = -1; // seconds left lying on the ground, −1 while falling
    };
    struct Mote {
        float x = 0, y = 0, height = 0, age = 0, life = 0, size = 0, windFactor = 0;
    };
    struct Streak {
        float x = 0, y = 0, height = 0, age = 0, life = 0, length = 0, windFactor = 0;
    };

    static constexpr std::size_t kMaxRaindrops = 5000;
    static constexpr std::size_t kMaxSplashes = 800;
    static constexpr std::size_t kMaxSnowflakes = 4000;
    static constexpr std::size_t kMaxMotes = 900;
    static constexpr std::size_t kMaxStreaks = 90;
    static constexpr float kMaxLayerCells = 1 << 18; // cells of one screen-wide layer's grid
    // The wind loop's key: the letters W, I, N, D above, 1 below.
    static constexpr std::uint64_t kWindLoopKey = (std::uint64_t{0x57494E44} << 32) | 1;

    Weather(GpuRenderState* state, SDL_Texture* white) : renderState(state), whiteTexture(white) {}

    // Once a frame before the world is lit; `setting` 0 On, 1 Reduced, 2 Off.
    void update(const WeatherOrder& order, std::uint64_t ticksNs, const Camera& camera, int setting);
    // The ambient light (red in the lowest byte) as the weather tints it.
    std::uint32_t tintLight(std::uint32_t colour);
    // Once a frame from the sound pass.
    void playSounds(WeatherSounds& sounds);
    // After the world; `lit` says whether the frame's light grid is in use,
    // `sight` (none: everything seen) hides what the viewer cannot see.
    void draw(SDL_Renderer* renderer, const Camera& camera, bool lit, const MapSight* sight);
    void drawTo(WeatherCanvas& canvas, const Camera& camera, bool lit, const MapSight* sight);
    bool active() const;

    // The particles' step (called by update).
    void updateParticles(const Camera& camera, double dt);
    // One draw of the weather's random numbers, in [0, 1).
    float random01();
    // The flash brightness of a strike `d` seconds in.
    static float flashBrightness(float d, float strength, bool doubleFlash, bool reduced);
    static Values orderValues(const WeatherOrder& order);

    GpuRenderState* renderState = nullptr;
    SDL_Texture* whiteTexture = nullptr;
    int quality = 0;
    std::uint32_t serial = 0;
    bool started = false;
    Values current, from, to;
    double elapsed = 0, duration = 0;
    double clock = 0;
    double lastTime = 0;
    float gust = 1;
    float flash = 0;
    float nextStrike = 4;
    float flashTime = -1;
    float strikeStrength = 1;
    bool doubleFlash = false;
    float thunderDelay = 0;
    bool thunderWaiting = false, thunderDue = false;
    std::int32_t thunderVolume = 0;
    bool thunderClose = false;
    float brightness = 1;
    std::uint32_t random = 0x9E3779B9u;

    std::vector<Raindrop> raindrops;
    std::vector<Splash> splashes;
    std::vector<Snowflake> snowflakes;
    std::vector<Mote> motes;
    std::vector<Streak> streaks;
    float streakBudget = 0;

private:
    void lightning(double dt);
    void clearParticles();
    // The quads and layers of one frame.
    void addQuad(const std::array<SDL_FPoint, 4>& corners, SDL_FColor colour);
    void addStreak(SDL_FPoint head, SDL_FPoint tail, float halfWidth, SDL_FColor colour);
    void addLayer(const Camera& camera, const MapSight* sight, SDL_FColor colour);
    void flush(WeatherCanvas& canvas, float shape, float p1, float p2);

    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    bool soundsLooked_ = false;
    std::optional<std::uint32_t> windSound_, thunderMajor_, thunderMinor_;
};

} // namespace qorsdl

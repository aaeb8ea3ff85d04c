#pragma once

// The glow overlay: glowing sparks over a 2D screen area that fly, fall
// under a pull, grow and shrink, may leave trails and carry a soft halo. The
// menus' pointer trail and press bursts, the spell book's bursts and the trap
// bar's rise use one each. Main thread only.

#include <SDL3/SDL.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace qorsdl {

class GlowOverlay {
public:
    struct Glow {
        std::uint32_t kind = 0;      // the colour pair, 0 to 4
        std::int32_t x = 0, y = 0;   // 16.16 base units
        std::int32_t vx = 0, vy = 0; // 16.16 per step
        std::int32_t pull = 0;       // added to vy each step, 16.16
        std::uint8_t size = 0;
        std::uint8_t countdown = 0; // steps to the next size change; 0 never
        std::uint8_t reload = 0;
        std::uint8_t phase = 0; // 1 growing, else shrinking
        std::uint8_t trail = 0;
    };
    static constexpr std::size_t kMaxGlows = 2048;
    static constexpr std::uint32_t kSeed = 24301;

    GlowOverlay() = default;
    ~GlowOverlay();
    GlowOverlay(const GlowOverlay&) = delete;
    GlowOverlay& operator=(const GlowOverlay&) = delete;

    // lo when lo is not below hi, else a draw reduced to lo..hi.
    int random(int lo, int hi);
    // Position, velocity and pull in whole units; a kind above 4 adds nothing.
    void spawn(std::uint32_t kind, int x, int y, int vx, int vy, int pull, int size, int countdown, int phase,
               int trail);
    // One 30 Hz step of the pointer trail and the press burst (75 glows).
    void followPointer(int x, int y, bool pressed, const std::function<void()>& onPress);
    // Advances the glows to `frame` (at most 8 steps; the first call only
    // sets the clock) and draws them; a base unit is `scale` pixels, shifted
    // by the offsets; glows die outside width x height.
    void draw(SDL_Renderer* renderer, std::uint32_t frame, bool halos, float scale, float offsetX, float offsetY,
              float width, float height);
    // The steps alone, as draw takes them.
    void advanceTo(std::uint32_t frame, float width, float height);
    // One step of every glow over the area.
    void step(int width, int height);
    SDL_Texture* haloTexture(SDL_Renderer* renderer);
    // Destroys the halo texture now (before its renderer goes); the next
    // draw with halos makes it again.
    void releaseHalo();

    const std::vector<Glow>& glows() const { return glows_; }
    std::vector<Glow>& glows() { return glows_; }
    std::uint32_t seed = kSeed;
    std::uint32_t lastStep = 0;

private:
    int draw16();
    std::vector<Glow> glows_;
    std::int32_t lastX_ = 0, lastY_ = 0;
    bool tracking_ = false;
    bool latched_ = false;
    SDL_Texture* halo_ = nullptr;
};

// The halo texture's 64 x 64 alpha values, row by row.
std::vector<std::uint8_t> glowHaloAlpha();

} // namespace qorsdl

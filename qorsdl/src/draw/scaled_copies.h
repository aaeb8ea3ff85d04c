#pragma once

// Sprites drawn smaller with linear scaling on the software renderer: SDL
// scales each such draw into a surface of the drawn size that it makes,
// fills and frees again, its blit worked out afresh each time, a cost per
// sprite far above the few pixels a zoomed-out map draws of it. The copies
// keep, per texture region and drawn size, the scaled pixels SDL makes on
// the way (made by the renderer itself, unblended and unmodulated, into a
// texture of the source's format), so that such a draw becomes a plain copy
// of them with the draw's colour, alpha and blend: the same pixels.
//
// A texture's copies are forgotten once it is destroyed (a property of ours
// on it says so when SDL destroys its properties with it), and all of them
// when they fill their budget (at most once a second; meanwhile draws past
// the budget go the ordinary way). Main thread only; destroyed before the
// renderer.

#include <SDL3/SDL.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace qorsdl {

class ScaledCopies {
public:
    // Pixels of all copies, and of one.
    static constexpr std::uint64_t kPixelBudget = std::uint64_t{8} << 20;
    static constexpr std::uint64_t kMostPixels = 256 * 256;

    explicit ScaledCopies(SDL_Renderer* renderer);
    ~ScaledCopies();
    ScaledCopies(const ScaledCopies&) = delete;
    ScaledCopies& operator=(const ScaledCopies&) = delete;

    // Whether copies may stand in for the renderer's draws now: the
    // software renderer drawing unclipped, its viewport the whole target,
    // at scale 1. Asked before a run of draws, again after anything else
    // may have changed that.
    bool usable() const;
    // Draws `source` of `texture`, scaled linearly, into `destination` with
    // that colour and alpha from a copy; false, with nothing drawn, where
    // none stands in: not drawn smaller, too large, or none can be made.
    bool draw(SDL_Texture* texture, const SDL_FRect& source, const SDL_FRect& destination, std::uint8_t r,
              std::uint8_t g, std::uint8_t b, std::uint8_t alpha);
    void clear();

    std::size_t size() const { return copies_.size(); }
    std::uint64_t pixels() const { return pixels_; }

private:
    struct Key {
        SDL_Texture* texture = nullptr;
        std::uint32_t source[4]{}; // the source rectangle's float bits
        std::int32_t width = 0;
        std::int32_t height = 0;
        bool operator==(const Key& other) const;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    struct Copy {
        SDL_Texture* texture = nullptr;
        std::uint32_t mods = 0xFFFFFFFFu; // the colour and alpha set on it
    };
    struct Source {
        SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    };

    static void SDLCALL destroyed(void* userdata, void* value);
    const Source* source(SDL_Texture* texture);
    SDL_Texture* make(SDL_Texture* texture, const Source& from, const SDL_FRect& source, int width, int height);
    void forgetDestroyed();

    SDL_Renderer* renderer_;
    bool software_ = false;
    std::unordered_map<Key, Copy, KeyHash> copies_;
    std::unordered_map<SDL_Texture*, Source> sources_;
    std::vector<SDL_Texture*> destroyed_; // sources SDL has destroyed since
    std::uint64_t pixels_ = 0;
    std::uint64_t lastFull_ = 0; // when the budget last filled, SDL ticks
};

} // namespace qorsdl

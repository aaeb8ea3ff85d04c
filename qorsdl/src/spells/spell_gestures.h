#pragma once

// The incantation of the local player's cast: its phonemes spoken one after
// another in the player's voice, each lighting a gesture image for a moment
// at one of eight places around the player. Ticks are game frames, 30 a
// second. Main thread only.

#include "qor/things/images.h"
#include "qor/things/things_fwd.h"

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace qorsdl {

class SpriteCache;

// The sound of a phoneme (0 to 8) in a male or female voice; 0 for none.
std::uint16_t phonemeSound(std::uint8_t phoneme, bool female);

class SpellGestures {
public:
    static constexpr std::size_t kSpells = 137;
    // Ticks a gesture stays lit, and between two phonemes.
    static constexpr std::uint32_t kLitTicks = 4, kPhonemeGap = 3;

    SpellGestures() = default;
    explicit SpellGestures(const qor::things::ThingDb& things);

    void start(std::uint8_t spell, std::uint32_t tick);
    void reset();
    void step(std::uint32_t now, bool female, const std::function<void(std::uint16_t)>& playSound);
    // Centred 16 units left of and 41 above the middle of the view.
    void draw(SDL_Renderer* renderer, SpriteCache& sprites, float zoom, int width, int height, std::uint32_t now) const;

    // The slots lit no more than kLitTicks ago.
    std::vector<int> litSlots(std::uint32_t now) const;

    std::array<std::vector<std::uint8_t>, kSpells> phonemes{};
    std::array<std::optional<qor::things::ImageRef>, 8> gestures{};
    std::uint8_t spell = 0;
    std::size_t cursor = 0;
    std::uint32_t next = 0;
    std::array<std::uint32_t, 8> lit{};
};

} // namespace qorsdl

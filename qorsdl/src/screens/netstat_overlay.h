#pragma once

// The netstat box near the bottom left of the game screen: the frame rate, a
// 30-bar graph of how steadily the host's datagrams arrive (one bar per 3
// game frames: red 1, yellow 2, green 3 or more) and a number from the local
// player's entry of the player table. It counts every call, shown or not.

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>

namespace qorsdl {

class Font;

class NetstatOverlay {
public:
    bool visible = false;

    // Counts this frame, then draws when visible. `updateId` is the count of
    // datagrams received from the host; `scale` the HUD's scale of 640 x 480
    // units; `gameFrame` the game frame the view shows. `font` may be null.
    void draw(SDL_Renderer* renderer, Font* font, int outputWidth, int outputHeight, std::uint64_t updateId,
              float scale, std::uint32_t gameFrame, std::uint16_t playerValue);
    // The counting alone, with the time given.
    void count(std::uint64_t nowMs, std::uint64_t updateId, std::uint32_t gameFrame);

    std::uint32_t fps() const { return fps_; }
    // Bar i from 1 (oldest) to 30: the datagrams counted in its 3 game frames.
    std::int32_t bar(int i) const { return buckets_[static_cast<std::size_t>((current_ + i) % kBuckets)]; }
    // The colour (R, G, B in the low bytes, R lowest) of a player value.
    static std::uint32_t valueColour(std::uint16_t playerValue);

private:
    static constexpr int kBuckets = 31;
    std::uint64_t frames_ = 0;
    std::uint64_t nextMark_ = 0;
    std::uint64_t markTicks_ = 0;
    std::uint32_t fps_ = 0;
    std::uint64_t lastUpdateId_ = 0;
    std::uint32_t lastGameFrame_ = 0;
    std::int32_t phase_ = 0;
    std::int32_t current_ = 0;
    std::array<std::int32_t, kBuckets> buckets_{};
};

} // namespace qorsdl

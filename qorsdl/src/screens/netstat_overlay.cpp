#include "qorsdl/src/screens/netstat_overlay.h"

#include "qorsdl/src/draw/font.h"

#include <cmath>
#include <string>

namespace qorsdl {

void NetstatOverlay::count(std::uint64_t now, std::uint64_t updateId, std::uint32_t gameFrame) {
    if (frames_ >= nextMark_) {
        nextMark_ = frames_ + 10;
        if (markTicks_ != 0 && markTicks_ < now)
            fps_ = static_cast<std::uint32_t>(10000 / (now - markTicks_));
        markTicks_ = now;
    }
    ++frames_;
    if (lastGameFrame_ != 0 && gameFrame > lastGameFrame_) {
        const std::uint32_t steps = std::min<std::uint32_t>(gameFrame - lastGameFrame_, 30);
        for (std::uint32_t i = 0; i < steps; ++i) {
            if (updateId != lastUpdateId_) {
                lastUpdateId_ = updateId;
                ++buckets_[static_cast<std::size_t>(current_)];
            }
            phase_ = (phase_ + 1) % 3;
            if (phase_ == 0) {
                current_ = (current_ + 1) % kBuckets;
                buckets_[static_cast<std::size_t>(current_)] = 0;
            }
        }
    }
    lastGameFrame_ = gameFrame;
}

std::uint32_t NetstatOverlay::valueColour(std::uint16_t v) {
    if (v <= 249)
        return 0x00FF00;
    if (v <= 499)
        return 0x00FFFF;
    return 0x0000FF;
}

void NetstatOverlay::draw(SDL_Renderer* renderer, Font* font, int outputWidth, int outputHeight, std::uint64_t updateId,
                          float scale, std::uint32_t gameFrame, std::uint16_t playerValue) {
    (void)outputWidth;
    count(SDL_GetTicks(), updateId, gameFrame);
    if (!visible || !renderer || scale <= 0)
        return;
    const float s = scale;
    const float top = std::floor(static_cast<float>(outputHeight) / s) - 32 - 5;
    auto fill = [&](float x, float y, float w, float h) {
        const SDL_FRect r{x * s, y * s, w * s, h * s};
        SDL_RenderFillRect(renderer, &r);
    };
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 128);
    fill(121, top, 32, 32);
    const int size = font ? font->sizeForHeight(6, 8, s) : 0;
    auto centred = [&](const std::string& text, float y, std::uint32_t rgb) {
        const float width = font->measure(text, size);
        font->draw(text, size, rgb | 0xFF000000U, (121 + (32 - width / s) / 2) * s, y * s);
    };
    if (font)
        centred(std::to_string(fps_), top + 3, 0xFFFFFF);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    fill(122, top + 14, 30, 3);
    for (int i = 1; i <= 30; ++i) {
        const std::int32_t n = bar(i);
        if (n <= 0)
            continue;
        const int h = std::min(n, 3);
        if (h == 1)
            SDL_SetRenderDrawColor(renderer, 255, 0, 0, 255);
        else if (h == 2)
            SDL_SetRenderDrawColor(renderer, 255, 255, 0, 255);
        else
            SDL_SetRenderDrawColor(renderer, 0, 255, 0, 255);
        fill(static_cast<float>(121 + i), top + 17 - static_cast<float>(h), 1, static_cast<float>(h));
    }
    if (font)
        centred(std::to_string(playerValue), top + 22, valueColour(playerValue));
    SDL_SetRenderDrawColor(renderer, 8, 8, 8, 255);
    const SDL_FRect box{121 * s, top * s, 32 * s, 32 * s};
    SDL_RenderRect(renderer, &box);
}

} // namespace qorsdl

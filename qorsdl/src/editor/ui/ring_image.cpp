#include "qorsdl/src/editor/ui/ring_image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace qorsdl::editor {
namespace {

// Larger rings are few in view: they stay lines.
constexpr float kLargestRadius = 16;
constexpr int kSamples = 4; // a side, per pixel
constexpr std::size_t kKept = 12;

// The colour, its alpha times the share of the pixel the ring covers (a
// one-pixel fringe either side, as anti-aliased lines have), the centre at
// the middle of the image. Coloured here rather than tinted as it is drawn:
// SDL copies a tinted image pixel by pixel, an untinted one many at a time.
std::vector<std::uint8_t> ringPixels(int side, float radius, float thickness, ImU32 colour) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * 4);
    const float alpha = static_cast<float>(colour >> IM_COL32_A_SHIFT & 0xFF);
    const float half = static_cast<float>(side) / 2;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            float cover = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    const float px = static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / kSamples - half;
                    const float py = static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / kSamples - half;
                    const float off = std::fabs(std::sqrt(px * px + py * py) - radius);
                    cover += std::clamp(thickness / 2 + 0.5f - off, 0.0f, 1.0f);
                }
            cover /= kSamples * kSamples;
            std::uint8_t* p =
                pixels.data() +
                (static_cast<std::size_t>(y) * static_cast<std::size_t>(side) + static_cast<std::size_t>(x)) * 4;
            p[0] = static_cast<std::uint8_t>(colour >> IM_COL32_R_SHIFT);
            p[1] = static_cast<std::uint8_t>(colour >> IM_COL32_G_SHIFT);
            p[2] = static_cast<std::uint8_t>(colour >> IM_COL32_B_SHIFT);
            p[3] = static_cast<std::uint8_t>(std::lround(cover * alpha));
        }
    return pixels;
}

} // namespace

bool RingImages::draw(ImDrawList* draw, SDL_Renderer* renderer, ImVec2 centre, float radius, float thickness,
                      ImU32 colour) {
    if (!renderer || !(radius > 0 && radius <= kLargestRadius) || !(thickness > 0 && thickness <= 4))
        return false;
    if (renderer != renderer_) {
        release();
        renderer_ = renderer;
    }
    auto found = std::find_if(rings_.begin(), rings_.end(), [&](const Ring& r) {
        return r.radius == radius && r.thickness == thickness && r.colour == colour;
    });
    if (found == rings_.end()) {
        if (rings_.size() >= kKept) {
            SDL_DestroyTexture(rings_.front().texture);
            rings_.erase(rings_.begin());
        }
        Ring ring{nullptr, radius, thickness, colour, 2 * static_cast<int>(std::ceil(radius + thickness / 2 + 1))};
        const std::vector<std::uint8_t> pixels = ringPixels(ring.side, radius, thickness, colour);
        ring.texture =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, ring.side, ring.side);
        if (!ring.texture)
            return false;
        SDL_UpdateTexture(ring.texture, nullptr, pixels.data(), ring.side * 4);
        SDL_SetTextureBlendMode(ring.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(ring.texture, SDL_SCALEMODE_NEAREST);
        rings_.push_back(ring);
        found = rings_.end() - 1;
    }
    const Ring& ring = *found;
    // On whole pixels, so that the image is copied as it is.
    const float half = static_cast<float>(ring.side) / 2;
    const ImVec2 corner(std::floor(centre.x - half + 0.5f), std::floor(centre.y - half + 0.5f));
    draw->AddImage(ImTextureRef(static_cast<ImTextureID>(reinterpret_cast<std::intptr_t>(ring.texture))), corner,
                   ImVec2(corner.x + static_cast<float>(ring.side), corner.y + static_cast<float>(ring.side)),
                   ImVec2(0, 0), ImVec2(1, 1), IM_COL32_WHITE);
    return true;
}

void RingImages::release() {
    for (const Ring& ring : rings_)
        SDL_DestroyTexture(ring.texture);
    rings_.clear();
    renderer_ = nullptr;
}

} // namespace qorsdl::editor

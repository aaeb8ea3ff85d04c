// Particles: dots with soft glows in 16.16 fixed point, the bursts that an
// object's image dissolves into, the soft disc texture and the glow draw.
#include "qorsdl/src/fx/effects.h"
#include "qorsdl/src/fx/fx_numbers.h"
#include "qorsdl/src/fx/glow.h"

#include "qor/video/decoded_image.h"
#include "qorsdl/src/draw/sprite_cache.h"

#include <algorithm>
#include <cmath>

namespace qorsdl {
namespace {

// Particles are kept in 16.16: whole pixels beyond this would not fit.
int fixedRange(int v) {
    return std::clamp(v, -32767, 32767);
}

} // namespace

Effects::Particle& Effects::addParticle(int x, int y, int z, int life) {
    x = fixedRange(x);
    y = fixedRange(y);
    z = fixedRange(z);
    Particle p;
    p.x = x * 65536;
    p.y = y * 65536;
    p.z = z * 65536;
    p.centreX = x;
    p.centreY = y;
    p.life = life;
    p.drawX = static_cast<float>(x);
    p.drawY = static_cast<float>(y - z);
    p.visibility.lastSeen = started_ ? frame_ : 0;
    return particles_.push(p);
}

void Effects::spreadOverImage(const qor::video::DecodedImage& image, int count,
                              const std::function<void(int column, int row)>& emit) {
    const std::size_t w = static_cast<std::size_t>(std::max(image.width, 0));
    const std::size_t h = static_cast<std::size_t>(std::max(image.height, 0));
    if (image.pixels.size() < w * h * 4)
        return;
    std::int64_t n = 0;
    for (std::size_t i = 0; i < w * h; ++i)
        n += image.pixels[i * 4 + 3] != 0;
    if (n == 0)
        return;
    std::int64_t accumulator = count;
    for (std::size_t r = 0; r < h; ++r)
        for (std::size_t c = 0; c < w; ++c) {
            if (image.pixels[(r * w + c) * 4 + 3] == 0)
                continue;
            accumulator += count;
            if (accumulator >= n) {
                emit(static_cast<int>(c), static_cast<int>(r));
                accumulator -= n;
            }
        }
}

void Effects::particleBurst(const qor::client::FxEvent& event) {
    const auto* m = std::get_if<qor::net::FxParticleFx>(&event.fx);
    if (!m || !drawables_)
        return;
    const auto found = drawables_->find(m->object);
    if (found == drawables_->end())
        return;
    const Anchor& a = found->second;
    const int kind = m->value1, count = m->value2, variant = m->value4, duration = m->value6;
    const std::uint16_t id = m->object;
    if (kind > 5)
        return;
    const qor::video::DecodedImage* image =
        a.hasImage && spriteCache_ ? spriteCache_->decodeImage(static_cast<int>(a.image)) : nullptr;
    // The anchor is where the object's sprite stands; its image's own
    // offsets put the picture's top-left corner from there.
    const float offsetX = image ? static_cast<float>(image->offsetX) : 0.0f;
    const float offsetY = image ? static_cast<float>(image->offsetY) : 0.0f;
    const int x0 = worldFloor(a.left + offsetX), y0 = worldFloor(a.top + offsetY);

    switch (kind) {
        case 0:
            if (image)
                spreadOverImage(*image, count, [&](int c, int r) {
                    const int w = randomBetween(0, 39);
                    const int life = duration > 1 ? randomBetween(0, duration - 1) : 0;
                    Particle& p = addParticle(x0 + c, y0 + r + w, w, life);
                    p.glowColour = {255, 128, 32, 255};
                    p.glowRadius = 2.0f;
                    p.glowAlpha = 255;
                    p.followId = id;
                    p.delay = 50;
                    p.vx = randomBetween(0, 0x3FFFF) - 0x20000;
                    p.gravity = -0x8000;
                    p.bounces = 1;
                    p.bounceFactor = 45875;
                });
            break;
        case 1: {
            const int x = worldInt(a.x), y = worldInt(a.y);
            for (int i = 0; i < count; ++i) {
                Particle& p = addParticle(x, y, 0, 128);
                p.kind = 1;
                p.offset = randomBetween(-256, 255);
                p.followId = id;
                p.delay = randomBetween(0, 127);
                p.dotSize = 2;
                p.vy = -(randomBetween(0, 65535) >> 2) - 0x4000;
            }
            break;
        }
        case 2: {
            if (!image)
                break;
            const int h = image->width / 2;
            for (int k = count - 1; k >= 0; --k) {
                const int y = y0 + randomBetween(-8, -3);
                const int x = x0 + h <= x0 + image->width - 1 ? randomBetween(x0 + h, x0 + image->width - 1) : x0 + h;
                Particle& p = addParticle(x, y, 0, duration);
                p.kind = 2;
                p.dotColour = {255, 255, static_cast<std::uint8_t>(k % 2 ? 255 : 0), 255};
                p.dotSize = 2;
                p.followId = id;
                p.offset = h > 0 ? randomBetween(-h, h - 1) : -h;
            }
            break;
        }
        case 3:
            if (image)
                spreadOverImage(*image, count, [&](int c, int r) {
                    const int radius = randomBetween(2, 4);
                    const int angle = randomBetween(0, 255);
                    const double t = 2 * 3.14159265358979323846 * angle / 256;
                    const int dx = static_cast<int>(120 * std::cos(t)), dy = static_cast<int>(120 * std::sin(t));
                    Particle* p = nullptr;
                    if (duration <= 2) {
                        p = &addParticle(x0 + c + dx, y0 + r + dy, 0, 1);
                        p->vx = -dx * 65536;
                        p->vy = -dy * 65536;
                    } else {
                        const int life = randomBetween(1, duration - 1);
                        p = &addParticle(x0 + c + dx, y0 + r + dy, 0, life);
                        p->vx = -dx * 65536 / life;
                        p->vy = -dy * 65536 / life;
                    }
                    p->sceneSorted = 1;
                    p->glowColour = variant != 0 ? Rgba{64, 64, 255, 255} : Rgba{64, 200, 64, 255};
                    p->glowAlpha = 255;
                    p->glowRadius = static_cast<float>(radius);
                    p->followId = id;
                });
            break;
        case 4:
            if (image)
                spreadOverImage(*image, count, [&](int c, int r) {
                    const int life = randomBetween(0, 99);
                    Particle& p = addParticle(x0 + c, y0 + r, 0, life);
                    p.dotSize = 1;
                    p.delay = randomBetween(0, 63);
                    p.vy = randomBetween(0, 65535) - 72089;
                });
            break;
        case 5:
            emitters_.push_back({id, 1, 1, 0, duration});
            break;
        default:
            break;
    }
}

SDL_Texture* Effects::softDiscTexture(SDL_Renderer* renderer) {
    if (!renderer)
        return nullptr;
    if (softDisc_ && softDiscRenderer_ == renderer)
        return softDisc_;
    const std::vector<std::uint8_t> pixels = softDiscPixels();
    if (softDisc_)
        SDL_DestroyTexture(softDisc_);
    softDisc_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, 128, 128);
    softDiscRenderer_ = softDisc_ ? renderer : nullptr;
    if (!softDisc_)
        return nullptr;
    SDL_UpdateTexture(softDisc_, nullptr, pixels.data(), 512);
    SDL_SetTextureBlendMode(softDisc_, SDL_BLENDMODE_ADD);
    SDL_SetTextureScaleMode(softDisc_, SDL_SCALEMODE_LINEAR);
    return softDisc_;
}

void Effects::drawParticle(SDL_Renderer* renderer, const Camera& camera, SDL_Texture* texture, const Particle& p,
                           float f) const {
    const float px = p.drawX + (static_cast<float>(p.x) / 65536.0f - p.drawX) * f;
    const float py = p.drawY + (static_cast<float>(static_cast<std::int64_t>(p.y) - p.z) / 65536.0f - p.drawY) * f;
    if (texture && p.glowRadius > 0 && p.glowAlpha > 0)
        drawGlow(renderer, camera, texture, p.glowColour[0], p.glowColour[1], p.glowColour[2], px, py, p.glowRadius,
                 p.glowAlpha);
    if (p.dotSize <= 0)
        return;
    SDL_SetRenderDrawColor(renderer, p.dotColour[0], p.dotColour[1], p.dotColour[2], 255);
    if (smoothShapesAvailable()) {
        const PackedColour c = packColour(p.dotColour[0], p.dotColour[1], p.dotColour[2]);
        switch (p.dotSize) {
            case 1:
                drawSoftSquare(renderer, camera, c, px + 0.5f, py + 0.5f, 1);
                break;
            case 2:
                drawSoftSquare(renderer, camera, c, px + 1, py + 1, 2);
                break;
            case 3:
                drawSoftDisc(renderer, camera, c, px + 1.5f, py + 1.5f, 3);
                break;
            default:
                drawSoftSquare(renderer, camera, c, px + 0.5f, py + 0.5f, static_cast<float>(p.dotSize | 1));
        }
        return;
    }
    const float x = std::floor(px), y = std::floor(py);
    switch (p.dotSize) {
        case 1:
            fillWorldRect(renderer, camera, x, y, x + 1, y + 1);
            break;
        case 2:
            fillWorldRect(renderer, camera, x, y, x + 2, y + 2);
            break;
        case 3:
            fillWorldRect(renderer, camera, x + 1, y, x + 2, y + 1);
            fillWorldRect(renderer, camera, x, y + 1, x + 3, y + 2);
            fillWorldRect(renderer, camera, x + 1, y + 2, x + 2, y + 3);
            break;
        default: {
            const float h = static_cast<float>(p.dotSize / 2);
            fillWorldRect(renderer, camera, x - h, y - h, x + h + 1, y + h + 1);
        }
    }
}

} // namespace qorsdl

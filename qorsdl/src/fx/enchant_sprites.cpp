// The marks enchantments put on a drawn creature: birdies over a confused,
// held, charmed or bound head, rings of orbs for the protections, vampiric
// sparkles, the anchored glow and the two shields. Each is a scene sprite
// sorted with the creature, in the pass behind it or the one in front.
#include "qorsdl/src/fx/effects.h"
#include "qorsdl/src/fx/glow.h"
#include "qorsdl/src/fx/spell_looks.h"

#include "qor/core/random.h"
#include "qorsdl/src/draw/sprite.h"
#include "qorsdl/src/draw/sprite_cache.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qorsdl {
namespace {

constexpr std::uint32_t bit(int n) {
    return std::uint32_t{1} << n;
}

constexpr std::uint32_t kConfused = bit(3), kHeld = bit(5), kVampirism = bit(13), kAnchored = bit(14),
                        kProtectFire = bit(17), kProtectPoison = bit(18), kProtectElectricity = bit(20),
                        kShield = bit(26), kReflectiveShield = bit(27), kCharming = bit(28), kAntiMagic = bit(29);

constexpr const char* kReflectiveNames[9] = {
    "ReflectiveShieldNW", "ReflectiveShieldN",  "ReflectiveShieldNE", "ReflectiveShieldW", nullptr,
    "ReflectiveShieldE",  "ReflectiveShieldSW", "ReflectiveShieldS",  "ReflectiveShieldSE"};
constexpr int kReflectiveDx[9] = {-18, 0, 18, -18, 0, 18, -18, 0, 18};
constexpr int kReflectiveDy[9] = {-18, -18, -18, 0, 0, 0, 18, 18, 18};

// Where the shield and the birdies sit while a creature is in action state 6.
constexpr int kShieldPoseX[9] = {-7, -3, 2, -10, 0, 5, -5, 0, 4};
constexpr int kShieldPoseY[9] = {0, 0, -2, 0, 0, 0, 10, 12, 10};
constexpr int kBirdiePoseX[9] = {-14, 0, 8, -18, 0, 16, -14, 0, 16};
constexpr int kBirdiePoseY[9] = {0, 0, 0, 12, 0, 15, 20, 22, 15};

struct Ring {
    std::uint32_t bit;
    int phase;
    int tilt;
    std::uint8_t glow[3];
    std::uint8_t core[3];
};

constexpr Ring kRings[3] = {
    {kProtectFire, 0, 0, {255, 0, 0}, {255, 128, 128}},
    {kProtectPoison, 85, 1, {0, 255, 0}, {128, 255, 128}},
    {kProtectElectricity, 170, 2, {0, 160, 255}, {255, 255, 255}},
};

MapView::SceneSprite markAt(float x, float y) {
    MapView::SceneSprite s;
    s.key = y;
    s.x = x;
    s.y = y;
    s.worldX = x;
    s.worldY = y;
    return s;
}

} // namespace

const qor::things::Animation* Effects::namedAnimation(NamedSlot& slot, std::string_view name) {
    if (!slot.looked) {
        slot.looked = true;
        for (const auto& record : things_.images)
            if (record.name == name && record.animation && !record.animation->frames.empty()) {
                slot.animation = &*record.animation;
                break;
            }
    }
    return slot.animation;
}

void Effects::animationMark(const qor::things::Animation* animation, float x, float y, const Rgba& colour,
                            std::uint8_t alpha, float sortX, float sortY, SpriteCache& sprites,
                            std::vector<MapView::SceneSprite>& out) {
    if (!animation || animation->frames.empty())
        return;
    AnimState state;
    state.state = 7;
    state.now = time_;
    state.start = 0;
    state.animating = true;
    state.flags = 1;
    std::size_t index = animFrameIndex(static_cast<std::uint8_t>(animation->kind), animation->frames.size(),
                                       animation->frameDelay, state);
    index = std::min(index, animation->frames.size() - 1);
    Sprite* sprite = sprites.get(animation->frames[index]);
    if (!sprite)
        return;
    MapView::SceneSprite s = markAt(sortX, sortY);
    s.draw = [sprite, x, y, colour, alpha](SDL_Renderer* renderer, const Camera& camera) {
        sprite->scaleMode = !sprite->hd && camera.zoom >= 1 ? SDL_SCALEMODE_NEAREST : SDL_SCALEMODE_LINEAR;
        SDL_SetTextureColorMod(sprite->texture, colour[0], colour[1], colour[2]);
        SDL_SetTextureAlphaMod(sprite->texture, alpha);
        const SDL_FPoint a = worldToScreen(camera, x + sprite->offsetX, y + sprite->offsetY);
        const SDL_FPoint b =
            worldToScreen(camera, x + sprite->offsetX + sprite->width, y + sprite->offsetY + sprite->height);
        const float x0 = std::floor(a.x), y0 = std::floor(a.y);
        const SDL_FRect dst{x0, y0, std::floor(b.x) - x0, std::floor(b.y) - y0};
        drawSprite(renderer, sprite, nullptr, &dst);
        SDL_SetTextureColorMod(sprite->texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(sprite->texture, 255);
    };
    out.push_back(std::move(s));
}

void Effects::enchantSprites(const Anchor& anchor, std::uint32_t id, int layer, SpriteCache& sprites,
                             std::vector<MapView::SceneSprite>& out) {
    const std::uint32_t e = anchor.enchantments;
    if (e == 0 || !anchor.visibleWhenInvisible)
        return;
    const bool front = layer != 0;
    const float x = anchor.x, y = anchor.y, z = anchor.z;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        return;
    const TypeArt* art = art_.byType(anchor.type);
    const float R = art ? art->extentRadius : 0;
    const float Zt = art ? art->zTop : 0;
    const float L = art ? art->z : 0;
    const int direction = std::min<int>(anchor.facing, 8);
    const bool pose6 = anchor.animationState == 6;
    const double P = 2 * std::fmod((static_cast<double>(id) + time_) * 5, 128);
    Effects* self = this;

    if (!front && (e & kAnchored)) {
        MapView::SceneSprite s = markAt(x, y);
        s.draw = [self, x, y](SDL_Renderer* renderer, const Camera& camera) {
            drawGlow(renderer, camera, self->glowTexture(renderer), 0, 160, 255, x, y, 34, 255);
        };
        out.push_back(std::move(s));
    }

    for (const Ring& ring : kRings) {
        if (!(e & ring.bit))
            continue;
        const float k = ring.tilt == 0 ? 1.0f : 0.70710677f;
        for (int o : {0, 128}) {
            const double u = P + ring.phase + o;
            const double theta = u * 2 * std::numbers::pi / 256;
            const double thetaTail = (u - 6) * 2 * std::numbers::pi / 256;
            const float ox = x + static_cast<float>(32 * std::cos(theta)) * k;
            const float oy = y + static_cast<float>(32 * std::sin(theta)) * k;
            const float tx = x + static_cast<float>(32 * std::cos(thetaTail)) * k;
            const float ty = y + static_cast<float>(32 * std::sin(thetaTail)) * k;
            const bool behind = y > oy;
            if (behind == front)
                continue;
            float lift = -20;
            if (ring.tilt == 1)
                lift = (x - ox) * 35 / 32 - 20;
            else if (ring.tilt == 2)
                lift = (ox - x) * 35 / 32 - 20;
            lift -= z;
            const Ring r = ring;
            const SDL_FPoint orb{ox, oy + lift}, tail{tx, ty + lift};
            MapView::SceneSprite s = markAt(x, y);
            s.draw = [self, r, orb, tail](SDL_Renderer* renderer, const Camera& camera) {
                drawGlow(renderer, camera, self->glowTexture(renderer), r.glow[0], r.glow[1], r.glow[2], orb.x, orb.y,
                         14, 255);
                SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
                SDL_SetRenderDrawColor(renderer, r.core[0], r.core[1], r.core[2], 255);
                drawDot(renderer, camera, 3, orb.x, orb.y);
                drawLine(renderer, camera, packColour(r.core[0], r.core[1], r.core[2]), orb, tail);
            };
            out.push_back(std::move(s));
        }
    }

    auto reflective = [&] {
        if (direction == 4)
            return;
        ReflectiveSlot& slot = reflectiveShields_[static_cast<std::size_t>(direction)];
        if (!slot.looked) {
            slot.looked = true;
            slot.art = art_.byName(kReflectiveNames[direction]);
        }
        if (!slot.art)
            return;
        AnimState state;
        state.state = 7;
        state.variant = id;
        state.now = time_;
        state.animating = true;
        state.flags = 1;
        const qor::things::ImageRef* image = slot.art->frame(state);
        Sprite* sprite = image ? sprites.get(*image) : nullptr;
        if (!sprite)
            return;
        MapView::SceneSprite s = markAt(x, y);
        s.x = x + static_cast<float>(kReflectiveDx[direction]) - slot.art->halfSize[0];
        s.y = y + static_cast<float>(kReflectiveDy[direction]) - z - slot.art->halfSize[1] - slot.art->z;
        s.image = sprite;
        out.push_back(std::move(s));
    };

    if (front) {
        if (e & (kConfused | kHeld | kCharming | kAntiMagic)) {
            const bool posed = anchor.isCharacter && pose6;
            const float bx = posed ? static_cast<float>(kBirdiePoseX[direction]) : 0;
            const float by = posed ? static_cast<float>(kBirdiePoseY[direction]) : 0;
            const Rgba colour = (e & kAntiMagic) ? Rgba{0, 160, 255, 255} : Rgba{255, 255, 255, 255};
            animationMark(namedAnimation(birdies_, "ConfusedBirdies"), x + bx - 64, y + 5 - L - z - Zt + by - 64,
                          colour, 255, x, y, sprites, out);
        }
        if (e & kVampirism) {
            const double whole = std::floor(time_);
            const std::uint32_t t = whole > 0 && whole < 4294967296.0 ? static_cast<std::uint32_t>(whole) : 0;
            std::uint32_t seed = t * 7919u + id;
            seed %= 2147483647u;
            spriteRandom_.seed(seed == 0 ? 1u : seed);
            const int Rx = worldInt(R), Rz = worldInt(Zt);
            for (int i = 0; i < 10; ++i) {
                const int c1 = qor::uniformInt(spriteRandom_, 0, 0x3FFFFFFF) >> 29 & 1;
                const int dx = -Rx < Rx ? qor::uniformInt(spriteRandom_, -Rx, Rx) : -Rx;
                const int dy = -(10 + Rz) < 0 ? qor::uniformInt(spriteRandom_, -(10 + Rz), 0) : -(10 + Rz);
                const int c2 = qor::uniformInt(spriteRandom_, 0, 0x3FFFFFFF) >> 29 & 1;
                const int size = 1 + c1;
                const SDL_FPoint at{x + static_cast<float>(dx), y - z + static_cast<float>(dy)};
                MapView::SceneSprite s = markAt(x, y);
                s.draw = [self, at, size, c1, c2](SDL_Renderer* renderer, const Camera& camera) {
                    drawGlow(renderer, camera, self->glowTexture(renderer), 255, 0, 255, at.x, at.y,
                             static_cast<float>(8 + c1 + c2), (size + 2) * 32);
                    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
                    SDL_SetRenderDrawColor(renderer, 255, 180, 255, 255);
                    drawDot(renderer, camera, size, at.x, at.y);
                };
                out.push_back(std::move(s));
            }
        }
        if (e & kShield) {
            const qor::things::Animation* shield = namedAnimation(shieldAnimation_, "SphericalShieldAnim");
            // The HD spell looks draw a shader bubble the size of the loop's
            // first picture; the stock look is the loop, half transparent.
            Sprite* first = shield && spellBarrierAvailable() ? sprites.get(shield->frames.front()) : nullptr;
            if (first) {
                const float r = std::min(first->width, first->height) / 2;
                const SDL_FPoint centre{x, y - 90 - z + first->offsetY + first->height / 2 + 4};
                const auto u = static_cast<float>(id % 97), v = static_cast<float>(id / 97 % 89);
                const auto seconds = static_cast<float>(std::fmod(time_ / 30, 3600));
                MapView::SceneSprite s = markAt(x, y);
                s.draw = [centre, r, u, v, seconds](SDL_Renderer* renderer, const Camera& camera) {
                    drawShieldBarrier(renderer, camera, centre, r, u, v, seconds);
                };
                out.push_back(std::move(s));
            } else {
                const float sx = pose6 ? static_cast<float>(kShieldPoseX[direction]) : 0;
                const float sy = pose6 ? static_cast<float>(kShieldPoseY[direction]) : 0;
                animationMark(shield, x - 64 + sx, y - 90 - z + sy, {255, 255, 255, 255}, 128, x, y, sprites, out);
            }
        }
        if ((e & kReflectiveShield) && direction > 2)
            reflective();
    } else if ((e & kReflectiveShield) && direction <= 2) {
        reflective();
    }
}

} // namespace qorsdl

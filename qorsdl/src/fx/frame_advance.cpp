// The game clock: replaying due events and one step of every effect per game
// frame of 1/30 s, whatever the display's rate.
#include "qorsdl/src/fx/effects.h"

#include "qorsdl/src/fx/circle_table.h"
#include "qorsdl/src/fx/fx_numbers.h"

#include "qor/core/random.h"

#include <algorithm>
#include <cmath>

namespace qorsdl {
namespace {

// 16.16 product rounded to nearest, wrapping into 32 bits.
std::int32_t mulFixed(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>((static_cast<std::int64_t>(a) * b + 0x8000) >> 16);
}

std::int32_t wrapAdd(std::int64_t a, std::int64_t b, std::int64_t c = 0) {
    return static_cast<std::int32_t>(a + b + c);
}

} // namespace

void Effects::advance(const AnchorTable* drawables, SpriteCache* sprites, double t) {
    drawables_ = drawables;
    spriteCache_ = sprites;
    time_ = std::isfinite(t) ? t : 0;
    const double whole = std::floor(time_);
    if (!(whole > 0)) {
        frame_ = 0;
        started_ = true;
        spriteCache_ = nullptr;
        return;
    }
    const std::uint32_t n = whole >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(whole);
    if (!started_ || n < frame_ || n - frame_ > kLookAhead) {
        // A clock that went back or jumped: run only the frame it is at now.
        started_ = true;
        frame_ = n - 1;
    }
    while (frame_ != n) {
        const std::uint32_t d = frame_ + 1;
        frame_ = d;
        shake_ = shake_ > 0 ? 1 - shake_ : shake_ < 0 ? -shake_ - 1 : 0;
        while (!queue_.empty()) {
            const std::uint32_t stamp = queue_.front().frame;
            if (stamp > d && stamp - d <= kLookAhead)
                break;
            const qor::client::FxEvent event = std::move(queue_.front());
            queue_.pop_front();
            applyEvent(event, d);
        }
        advanceFrame(d);
    }
    spriteCache_ = nullptr;
}

void Effects::applyEvent(const qor::client::FxEvent& event, std::uint32_t frame) {
    if (!linkEvent(event, frame))
        dispatch(event, frame);
}

void Effects::advanceFrame(std::uint32_t d) {
    trackObjects(d);
    emitEnchantParticles(d);
    updateBubbles(d);
    updateOrbRains(d);
    updatePuffs(d);
    // The sight of a drawn frame that is not too old.
    const MapSight* sight = wholeFrame_ != 0 && wholeFrame_ + 1 >= d ? sight_ : nullptr;
    std::erase_if(undeadOrbs_, [&](const UndeadOrb& o) { return stepUndeadOrb(o, d, sight); });
    stepSpriteParticles(d);
    stepBooms(d);
    stepSummons(d);
    updateParticles(d);
    updateLinks(d);
    moveOrbs(d);
}

void Effects::stepSpriteParticles(std::uint32_t d) {
    const auto& table = circleTable();
    std::vector<std::array<int, 2>> whiteSparks;
    for (SpriteParticle& p : spriteParticles_) {
        p.drawX = static_cast<float>(p.x >> 12);
        p.drawY = static_cast<float>(p.y >> 12);
        p.previousLift = p.lift;
        p.lifetime = static_cast<std::int32_t>(p.end - p.made);
        p.framesLeft = d == p.made ? p.lifetime - 1 : static_cast<std::int32_t>(p.end - d);
        if (p.fixed) {
            if (p.framesLeft < 1 || p.lifetime < 1) {
                p.done = 1;
                continue;
            }
            p.flickerFrame = static_cast<std::int32_t>(static_cast<std::int64_t>(p.framesLeft) *
                                                       qor::uniformInt(random_, 0, 4) / p.lifetime);
            p.flickerShown = qor::uniformInt(random_, 0, 10) > 4;
            continue;
        }
        const auto& step = table[p.direction];
        p.x = wrapAdd(p.x, static_cast<std::int64_t>(p.speed) * step[0]);
        p.y = wrapAdd(p.y, static_cast<std::int64_t>(p.speed) * step[1]);
        int lift = p.lift + p.spin;
        int spin = p.spin;
        if (lift < 0) {
            if (spin >= -2) {
                spin = 0;
                lift = 0;
            } else {
                lift = -lift;
                spin = -(9 * spin) / 10;
            }
        } else if (d % 2 == 1) {
            spin -= 1;
        }
        p.lift = static_cast<std::int16_t>(std::clamp(lift, -32768, 32767));
        p.spin = static_cast<std::int8_t>(std::clamp(spin, -128, 127));
        if (p.lifetime < 1 || p.framesLeft < 1)
            p.done = 1;
        else if (p.sparkTrail && p.spin > 4) {
            p.done = 1;
            whiteSparks.push_back({p.x >> 12, p.y >> 12});
        }
    }
    std::erase_if(spriteParticles_, [](const SpriteParticle& p) { return p.done != 0; });
    if (whiteSparks.empty())
        return;
    const SpriteDefinition* white = spriteDefinition("WhiteSpark");
    if (!white)
        return;
    for (const auto& at : whiteSparks) {
        SpriteParticle& s = addSpriteParticle(*white, at[0], at[1], d);
        s.direction = static_cast<std::uint8_t>(qor::uniformInt(random_, 0, 255));
        s.speed = qor::uniformInt(random_, 1, 1611);
        s.end = d + static_cast<std::uint32_t>(qor::uniformInt(random_, 10, 96));
        s.lift = static_cast<std::int16_t>(qor::uniformInt(random_, 5, 15));
        s.spin = static_cast<std::int8_t>(qor::uniformInt(random_, 0, 8));
    }
}

void Effects::stepBooms(std::uint32_t d) {
    std::erase_if(booms_, [&](Boom& b) {
        if (b.followId) {
            const auto at = drawablePosition(b.followId);
            if (!at)
                return true;
            b.x = at->x;
            b.y = at->y + 3;
        }
        b.z += static_cast<float>(b.rise);
        return b.endFrame <= d;
    });
}

void Effects::updateParticles(std::uint32_t d) {
    (void)d;
    // Each followed drawable's movement since the previous game frame, once per call.
    std::unordered_map<std::uint16_t, std::array<std::int32_t, 2>> moves;
    auto movement = [&](std::uint16_t id) -> std::array<std::int32_t, 2> {
        if (!drawables_)
            return {0, 0};
        if (auto it = moves.find(id); it != moves.end())
            return it->second;
        std::array<std::int32_t, 2> m{0, 0};
        if (const auto now = drawablePosition(id)) {
            if (auto stored = followed_.find(id); stored != followed_.end()) {
                auto fixed = [](float v) {
                    const double r = std::round(static_cast<double>(v) * 65536.0);
                    return std::isfinite(r) ? static_cast<std::int32_t>(std::clamp(r, -2147483648.0, 2147483647.0)) : 0;
                };
                m = {fixed(now->x - stored->second.x), fixed(now->y - stored->second.y)};
            }
            followed_[id] = *now;
        }
        moves.emplace(id, m);
        return m;
    };

    for (std::size_t i = 0; i < particles_.size(); ++i) {
        Particle& p = particles_[i];
        p.drawX = static_cast<float>(p.x) / 65536.0f;
        p.drawY = static_cast<float>(static_cast<std::int64_t>(p.y) - p.z) / 65536.0f;
        std::array<std::int32_t, 2> m{0, 0};
        // Every follower keeps its drawable's last place, kind 1 too, which
        // does not move with it: a later follower then moves only as far
        // as the drawable did since the last frame.
        if (p.followId)
            m = movement(p.followId);
        if (p.delay > 0) {
            --p.delay;
            continue;
        }
        if (p.kind == 0) {
            const std::int32_t nx = wrapAdd(p.x, p.vx, m[0]);
            const std::int32_t ny = wrapAdd(p.y, p.vy, m[1]);
            std::int32_t nz = wrapAdd(p.z, p.vz);
            std::int32_t vx = p.vx, vy = p.vy, vz = p.vz;
            if (nz < 0) {
                if (p.bounces) {
                    nz = p.z;
                    vz = -vz;
                    if (p.bounceFactor != 0) {
                        vx = mulFixed(vx, p.bounceFactor);
                        vy = mulFixed(vy, p.bounceFactor);
                        vz = mulFixed(vz, p.bounceFactor);
                    }
                } else {
                    nz = 0;
                    vz = 0;
                }
            }
            if (p.dragX)
                vx = mulFixed(vx, p.dragX);
            if (p.dragY)
                vy = mulFixed(vy, p.dragY);
            if (p.dragZ)
                vz = mulFixed(vz, p.dragZ);
            --p.life;
            if (p.life >= 0) {
                p.x = nx;
                p.y = ny;
                p.z = nz;
                p.vx = vx;
                p.vy = vy;
                p.vz = wrapAdd(vz, p.gravity);
            }
        } else if (p.kind == 1) {
            p.offsetSpeed += p.offset < 0 ? 4 : -4;
            p.offset = wrapAdd(p.offset, p.offsetSpeed);
            const std::int32_t oldSway = p.swayScale;
            p.swayScale = wrapAdd(p.swayScale, 256);
            --p.life;
            if (p.life >= 0) {
                p.x = wrapAdd(static_cast<std::int64_t>(p.centreX) * 65536,
                              (static_cast<std::int64_t>(p.offset) * oldSway) >> 2);
                p.y = wrapAdd(p.y, p.vy);
            }
        } else {
            p.centreX = wrapAdd(p.centreX, m[0] / 65536);
            p.centreY = wrapAdd(p.centreY, m[1] / 65536);
            p.offsetSpeed += p.offset < 0 ? 1 : -1;
            p.offset = wrapAdd(p.offset, p.offsetSpeed);
            --p.life;
            if (p.life >= 0) {
                p.x = static_cast<std::int32_t>((static_cast<std::int64_t>(p.centreX) + p.offset) * 65536);
                p.y = static_cast<std::int32_t>(static_cast<std::int64_t>(p.centreY) * 65536);
            }
        }
    }
    particles_.removeIf([](const Particle& p) { return p.life < 0; });

    std::erase_if(emitters_, [&](Emitter& e) {
        ++e.framesRun;
        const auto at = drawablePosition(e.drawable);
        if (e.framesRun > e.duration || !at)
            return true;
        const int x = worldInt(at->x), y = worldInt(at->y);
        const int py = qor::uniformInt(random_, y - 2, y + 1);
        const int px = qor::uniformInt(random_, x - 2, x + 1);
        Particle& p = addParticle(px, py, 2, 10);
        p.kind = 0;
        p.gravity = -0x8000;
        p.bounces = 1;
        p.bounceFactor = 45875;
        p.vx = qor::uniformInt(random_, 0, 0x3FFFF) - 0x20000;
        p.vy = qor::uniformInt(random_, 0, 0x1FFFF);
        p.vz = qor::uniformInt(random_, 0, 0x1FFFF);
        p.dotColour = {255, 255, 0, 255};
        p.dotSize = 1;
        p.glowColour = {50, 50, 50, 255};
        p.glowRadius = 10;
        p.glowAlpha = 255;
        p.sceneSorted = 1;
        return false;
    });

    if (drawables_)
        std::erase_if(followed_, [&](const auto& entry) { return !drawables_->count(entry.first); });
}

} // namespace qorsdl

// The frame's passes: which effects are in sight, the scene sprites sorted
// with the world's own, and the marks drawn over the world (and again into
// the bloom target).
#include "qorsdl/src/fx/effects.h"
#include "qorsdl/src/fx/fx_numbers.h"
#include "qorsdl/src/fx/glow.h"

#include <algorithm>
#include <cmath>

namespace qorsdl {

void Effects::beginFrame(const MapSight* sight, bool glowOn, bool fadeObjects) {
    sight_ = sight;
    glowOn_ = glowOn;
    fadeObjects_ = fadeObjects;
    const std::uint32_t now = wholeTime();
    if (now != wholeFrame_) {
        previousWholeFrame_ = wholeFrame_;
        wholeFrame_ = now;
    }
    for (auto& [id, track] : tracks_)
        track.usedThisFrame = false;
    updateVisibility();
}

void Effects::updateVisibility() {
    const float f = fraction();
    for (SpriteParticle& p : spriteParticles_) {
        const float x = p.drawX + (static_cast<float>(p.x) / 4096.0f - p.drawX) * f;
        const float y = p.drawY + (static_cast<float>(p.y) / 4096.0f - p.drawY) * f;
        p.shown = isShown(p.visibility, p.definition->art, x, y, p.lift);
    }
    for (Orb& o : orbs_) {
        const float x = static_cast<float>(o.prevX) + static_cast<float>(o.x - o.prevX) * f;
        const float y = static_cast<float>(o.prevY) + static_cast<float>(o.y - o.prevY) * f;
        o.shown = isShown(o.visibility, o.art, x, y, 0);
    }
    for (Puff& p : puffs_)
        p.shown = isShown(p.visibility, p.art, p.prevX + (p.x - p.prevX) * f, p.prevY + (p.y - p.prevY) * f,
                          p.prevZ + (p.z - p.prevZ) * f);
    for (TrailSegment& s : trailSegments_)
        s.shown = isShown(s.visibility, trailArt(s.kind), s.x1, s.y1, 0);
    for (Link& l : links_) {
        if (!l.hasMid) {
            const auto a = linkEndPosition(l.from), b = linkEndPosition(l.to);
            if (!a || !b) {
                l.shown = 0;
                continue;
            }
            const int x1 = worldInt(a->x), y1 = worldInt(a->y), x2 = worldInt(b->x), y2 = worldInt(b->y);
            l.midX = x1 + (x2 - x1) / 2;
            l.midY = y1 + (y2 - y1) / 2;
            l.hasMid = 1;
        }
        l.shown = isShown(l.visibility, linkArt(l.kind), static_cast<float>(l.midX), static_cast<float>(l.midY), 0);
    }
    const TypeArt* undead = undeadArt();
    for (UndeadOrb& o : undeadOrbs_) {
        const SDL_FPoint p = undeadOrbPosition(o, time_);
        o.shown = isShown(o.visibility, undead, p.x, p.y, 0);
    }
}

void Effects::drawSpriteParticles(SDL_Renderer* renderer, const Camera& camera, SDL_Texture* texture, float f,
                                  DotBatches* batches) {
    const float scale = camera.zoom;
    for (const SpriteParticle& p : spriteParticles_) {
        if (!p.shown)
            continue;
        const float lift = p.previousLift + (static_cast<float>(p.lift) - p.previousLift) * f;
        const float x = p.drawX + (static_cast<float>(p.x) / 4096.0f - p.drawX) * f;
        const float y = p.drawY + (static_cast<float>(p.y) / 4096.0f - p.drawY) * f - lift - p.heightOffset;
        Rgba dot, glow;
        int size = 0, glowAlpha = 0;
        float radius = 0;
        if (p.fixed) {
            const int t = p.flickerFrame;
            if (t < 1)
                continue;
            glowAlpha = std::min((t + 1) * 32, 255);
            radius = static_cast<float>(2 * t + 5);
            dot = p.fixedDot[p.flickerShown ? 1 : 0];
            glow = p.fixedGlow[p.flickerShown ? 1 : 0];
            size = t;
        } else {
            // A sprite particle made after this frame's step has no lifetime yet.
            const std::int32_t lifetime = std::max(p.lifetime, 1);
            const std::int32_t q = static_cast<std::int32_t>(static_cast<std::int64_t>(p.framesLeft) * 4 / lifetime);
            const std::int32_t k = static_cast<std::int32_t>(static_cast<std::int64_t>(p.framesLeft) * 5 / lifetime);
            size = std::clamp(q, 1, 3);
            if (k >= 1) {
                glowAlpha = k > 4 ? 128 : k * 32;
                radius = static_cast<float>(2 * std::clamp(q, 0, 64) + 5);
            }
            dot = p.definition->head;
            glow = p.definition->tail;
        }
        if (batches) {
            if (texture && glowAlpha > 0)
                batches->own().add(packColour(glow[0], glow[1], glow[2], static_cast<std::uint8_t>(glowAlpha)),
                                   worldToScreen(camera, x, y), {1, 0}, radius * scale, radius * scale);
            batchDot(size, *batches, packColour(dot[0], dot[1], dot[2]), camera, x, y);
        } else {
            if (glowAlpha > 0)
                drawGlow(renderer, camera, texture, glow[0], glow[1], glow[2], x, y, radius, glowAlpha);
            SDL_SetRenderDrawColor(renderer, dot[0], dot[1], dot[2], 255);
            drawDot(renderer, camera, size, x, y);
        }
    }
}

void Effects::draw(SDL_Renderer* renderer, const Camera& camera, const MapSight* sight, bool glowOn, bool groundPass,
                   bool bloomPass) {
    if (!renderer)
        return;
    const float f = fraction();
    if (groundPass)
        drawPuffs(renderer, camera, f);
    SDL_Texture* texture = glowOn ? softDiscTexture(renderer) : nullptr;
    const bool smooth = smoothGlowAvailable();
    DotBatches* batches = smooth ? &batches_ : nullptr;
    const float scale = camera.zoom;

    drawTrailSegments(renderer, camera);
    drawTrackMarks(renderer, camera, texture);
    drawLinks(renderer, camera, sight, texture);
    drawOrbs(renderer, camera, texture, f);
    drawUndeadOrbs(renderer, camera, texture);

    for (std::size_t i = 0; i < particles_.size(); ++i) {
        const Particle& p = particles_[i];
        if (p.sceneSorted) {
            if (!bloomPass || !p.drawnThisFrame)
                continue;
        } else if (sight && !sight->visibleAt(static_cast<float>(p.x) / 65536.0f, static_cast<float>(p.y) / 65536.0f)) {
            continue;
        }
        if (!batches) {
            drawParticle(renderer, camera, texture, p, f);
            continue;
        }
        const float px = p.drawX + (static_cast<float>(p.x) / 65536.0f - p.drawX) * f;
        const float py = p.drawY + (static_cast<float>(static_cast<std::int64_t>(p.y) - p.z) / 65536.0f - p.drawY) * f;
        if (texture && p.glowRadius > 0 && p.glowAlpha > 0)
            batches->own().add(packColour(p.glowColour[0], p.glowColour[1], p.glowColour[2], p.glowAlpha),
                               worldToScreen(camera, px, py), {1, 0}, p.glowRadius * scale, p.glowRadius * scale);
        const PackedColour dot = packColour(p.dotColour[0], p.dotColour[1], p.dotColour[2]);
        switch (p.dotSize) {
            case 1:
                batches->squares().add(dot, worldToScreen(camera, px, py), {1, 0}, 0.5f * scale, 0.5f * scale);
                break;
            case 2:
                batches->squares().add(dot, worldToScreen(camera, px + 1, py + 1), {1, 0}, scale, scale);
                break;
            case 3:
                batches->discs().add(dot, worldToScreen(camera, px + 1.5f, py + 1.5f), {1, 0}, 1.5f * scale,
                                     1.5f * scale);
                break;
            default:
                if (p.dotSize > 3) {
                    const float h = static_cast<float>(p.dotSize | 1) * 0.5f * scale;
                    batches->squares().add(dot, worldToScreen(camera, px, py), {1, 0}, h, h);
                }
        }
    }

    drawSpriteParticles(renderer, camera, texture, f, batches);

    if (batches) {
        const EffectGpu& gpu = effectGpu();
        batches->own().draw(renderer, gpu.glow, SDL_BLENDMODE_ADD);
        batches->squares().draw(renderer, gpu.rect, SDL_BLENDMODE_INVALID);
        batches->discs().draw(renderer, gpu.disc, SDL_BLENDMODE_INVALID);
    }
}

void Effects::sceneSprites(SpriteCache& sprites, std::vector<MapView::SceneSprite>& out) {
    prune();
    const TypeArt* particle = particleArt();

    for (std::size_t i = 0; i < particles_.size(); ++i) {
        Particle& p = particles_[i];
        if (!p.sceneSorted)
            continue;
        p.drawnThisFrame = 0;
        MapView::SceneSprite s;
        s.worldX = static_cast<float>(p.x) / 65536.0f;
        s.worldY = static_cast<float>(p.y) / 65536.0f;
        s.key = s.worldY;
        s.x = s.worldX;
        s.y = s.worldY;
        s.typeArt = particle;
        s.fade = &p.visibility;
        s.draw = [this, i](SDL_Renderer* renderer, const Camera& camera) {
            if (i >= particles_.size())
                return;
            Particle& drawn = particles_[i];
            drawn.drawnThisFrame = 1;
            drawParticle(renderer, camera, glowOn_ ? softDiscTexture(renderer) : nullptr, drawn, fraction());
        };
        out.push_back(std::move(s));
    }

    for (Boom& b : booms_) {
        AnimState state;
        state.phase = b.phase;
        state.variant = b.phase;
        state.now = time_;
        state.start = b.startFrame;
        state.animating = true;
        const qor::things::ImageRef* image = b.art->frame(state);
        Sprite* sprite = image ? sprites.get(*image) : nullptr;
        if (!sprite)
            continue;
        SDL_FPoint at{b.x, b.y};
        if (b.followId)
            if (const auto followed = drawablePosition(b.followId))
                at = {followed->x, followed->y + 3};
        MapView::SceneSprite s;
        s.key = at.y;
        s.x = at.x - b.art->halfSize[0];
        s.y = at.y - b.art->halfSize[1] - b.art->z - b.z;
        s.worldX = at.x;
        s.worldY = at.y;
        s.image = sprite;
        s.scale = b.scale;
        s.typeArt = b.art;
        s.sightZ = b.z;
        s.fade = &b.visibility;
        s.fades = b.art->standardDraw ? 1 : 0;
        s.fadeOpaque = b.art->standardDraw ? 0 : 1;
        if (const auto alpha = b.art->fadeAlpha(state))
            s.alpha = *alpha;
        b.shown = 1;
        out.push_back(std::move(s));
    }

    rainSprites(out);
    bubbleSprites(out);
    summonSprites(sprites, out);
}

} // namespace qorsdl

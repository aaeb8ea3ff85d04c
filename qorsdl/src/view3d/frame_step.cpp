// The frame step: places the eye, runs the passes, lays the ground grid,
// draws every primitive back to front on the renderer, settles the
// crosshair pick and draws the held weapon and shield over the picture.
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/map_view/player_art.h"
#include "qorsdl/src/view3d/view3d.h"

#include "client/world.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qorsdl {
bool View3D::viewDebug() {
    static const bool on = std::getenv("QORSDL_VIEW3D_DEBUG") != nullptr;
    return on;
}

bool View3D::hiddenAt(float x, float y) const {
    if (!sightMap)
        return false;
    if (x < viewRect[0] - 16 || x > viewRect[2] + 16 || y < viewRect[1] || y > viewRect[3] + 64)
        return true;
    return !sightMap->visibleAt(x, y);
}

bool View3D::hiddenSprite(const MapView::SceneSprite& s) const {
    if (!sightMap || s.alwaysOpaque)
        return false;
    const float x = s.worldX, y = s.worldY;
    if (x < viewRect[0] - 16 || x > viewRect[2] + 16 || y < viewRect[1] || y > viewRect[3] + 64)
        return true;
    if (!s.typeArt)
        return !sightMap->visibleAt(x, y);
    return sightMap->drawableVisibility(s.typeArt, static_cast<std::uint32_t>(s.sightId), s.sightFacing,
                                        s.drawnSize ? *s.drawnSize : DrawnSize{}, x, y, s.sightZ) == 0;
}

void View3D::releaseTextures() {
    depthPass.reset();
    if (floorTexture)
        SDL_DestroyTexture(floorTexture);
    floorTexture = nullptr;
    floorTextureSize = 0;
    floorSprite = Sprite{};
    if (heldTexture)
        SDL_DestroyTexture(heldTexture);
    heldTexture = nullptr;
    depthTried = 0;
}

void View3D::buildGroundGrid() {
    if (!floorTexture || floorTextureSize <= 0 || !(std::fabs(camX) < 1e7f) || !(std::fabs(camY) < 1e7f))
        return;
    const int i0 = static_cast<int>((camX - kReach) / 32), i1 = static_cast<int>((camX + kReach) / 32);
    const int j0 = static_cast<int>((camY - kReach) / 32), j1 = static_cast<int>((camY + kReach) / 32);
    const auto first = static_cast<std::uint32_t>(vertices.size());
    const float size = static_cast<float>(floorTextureSize);
    auto put = [&](float x, float y) {
        const auto c = toCamera(x, y, 0);
        Vertex v;
        v.lateral = c[0];
        v.depth = c[1];
        v.height = c[2];
        v.u = std::clamp((x - floorCorner[0]) * floorScale / size, 0.0f, 1.0f);
        v.v = std::clamp((y - floorCorner[1]) * floorScale / size, 0.0f, 1.0f);
        v.r = v.g = v.b = fade(groundDistance(x, y));
        v.a = 1;
        vertices.push_back(v);
    };
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
            const float x = 32.0f * static_cast<float>(i), y = 32.0f * static_cast<float>(j);
            const float D = groundDistance(x + 16, y + 16);
            if (D > 792)
                continue;
            const float corners[4][2] = {{x, y}, {x + 32, y}, {x + 32, y + 32}, {x, y + 32}};
            int behind = 0, leftOf = 0, rightOf = 0;
            for (const auto& k : corners) {
                const auto c = toCamera(k[0], k[1], 0);
                if (c[1] < kNear) {
                    ++behind;
                    continue;
                }
                const float sx = centreX + c[0] * focal / c[1];
                leftOf += sx < 0 ? 1 : 0;
                rightOf += sx > static_cast<float>(screenW) ? 1 : 0;
            }
            if (behind == 4 || (behind == 0 && (leftOf == 4 || rightOf == 4)))
                continue;
            const int n = D < 90 ? 4 : D < 260 ? 2 : 1;
            const float s = 32.0f / static_cast<float>(n);
            for (int b = 0; b < n; ++b)
                for (int a = 0; a < n; ++a) {
                    const float sx = x + s * static_cast<float>(a), sy = y + s * static_cast<float>(b);
                    const float sub[4][2] = {{sx, sy}, {sx + s, sy}, {sx + s, sy + s}, {sx, sy + s}};
                    for (int k : {0, 1, 2, 0, 2, 3})
                        put(sub[k][0], sub[k][1]);
                }
        }
    const auto count = static_cast<std::uint32_t>(vertices.size()) - first;
    if (count == 0)
        return;
    order.push_back({1e9f, 0, static_cast<std::uint32_t>(batches.size())});
    batches.push_back({floorTexture, nullptr, first, count, 255, 1, 0});
}

void View3D::draw(const Frame& frame) {
    if (!frame.camera)
        return;
    Camera& camera = *frame.camera;
    sightMap = frame.world ? frame.sightMap : nullptr;
    viewRect = {camera.left(), camera.top(), camera.right(), camera.bottom()};

    const std::uint64_t now = SDL_GetTicksNS();
    const double dt = lastTime == 0 ? 0.0 : std::min(0.1, static_cast<double>(now - lastTime) / 1e9);
    lastTime = now;
    if (!frame.world) {
        const float s = std::sin(yaw), c = std::cos(yaw);
        const float f = static_cast<float>(moveForward) - static_cast<float>(moveBack);
        const float r = static_cast<float>(moveRight) - static_cast<float>(moveLeft);
        const auto step = static_cast<float>(320 * dt);
        camera.x += (f * c - r * s) * step;
        camera.y += (f * s + r * c) * step;
    }
    const float moved = std::hypot(camera.x - camX, camera.y - camY);
    if (moved < 50)
        bob += 0.07f * moved;
    placeEye(camera.x, camera.y, camera.width, camera.height);
    if (frame.world && frame.world->viewKnown)
        eye = {static_cast<float>(frame.world->viewPosition[0]), static_cast<float>(frame.world->viewPosition[1])};

    if (frame.mapView) {
        frame.mapView->time_ = frame.time;
        frame.mapView->recordSilhouettes_ = false;
    }
    if (!depthTried) {
        depthTried = 1;
        if (!std::getenv("QORSDL_VIEW3D_NO_DEPTH"))
            depthPass = DepthPass::create(frame.renderer);
    }
    vertices.clear();
    batches.clear();
    screenSprites.clear();
    order.clear();
    drawnAt.clear();
    pickFound = 0;
    pickDistance = kReach;
    pickIsThing = 0;

    buildFloorTexture(frame);
    buildGroundGrid();
    buildWalls(frame);
    buildFacades(frame);
    buildThings(frame);
    additiveQuads.clear();
    blendedQuads.clear();
    if (depthPass) {
        buildEffectGlows(frame);
        buildTargetRing();
        quadsToBatches();
    }

    if (frame.renderer && !(depthPass && drawWithDepth(frame)))
        drawBackToFront(frame.renderer);
    settlePick();
    drawHeldItems(frame);
}

GpuVertex View3D::clipVertex(const Vertex& v) const {
    const auto W = static_cast<float>(screenW), H = static_cast<float>(screenH);
    GpuVertex g;
    g.x = v.lateral * focal / (W / 2);
    g.y = v.height * (2 * focal / H) + v.depth * (1 - 2 * horizonY / H);
    g.z = v.depth * 1.0005002f - 2.0010004f;
    g.w = v.depth;
    g.u = v.u;
    g.v = v.v;
    g.r = v.r;
    g.g = v.g;
    g.b = v.b;
    g.a = v.a;
    return g;
}

bool View3D::drawWithDepth(const Frame& frame) {
    if (!depthPass || !frame.renderer || screenW <= 0 || screenH <= 0)
        return false;
    gpuVertices.resize(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i)
        gpuVertices[i] = clipVertex(vertices[i]);
    gpuDraws.clear();
    for (const DrawOrder& entry : order) {
        if (entry.kind != 0 || entry.index >= batches.size())
            continue;
        const Batch& b = batches[entry.index];
        if (b.count == 0 || (!b.texture && b.effectKind == 0))
            continue;
        if (b.sprite && b.sprite->owner && b.sprite->atlasPage >= 0)
            b.sprite->owner->flushPage(b.sprite->atlasPage);
        GpuDraw d;
        d.texture = b.texture;
        d.sprite = b.sprite;
        d.first = b.first;
        d.count = b.count;
        d.translucent = b.alpha != 255 ? 1 : 0;
        d.hd = b.hd;
        d.key = std::isfinite(entry.key) ? entry.key : 0;
        d.effectKind = b.effectKind;
        gpuDraws.push_back(d);
    }
    SDL_Texture* picture =
        depthPass->render(frame.renderer, screenW, screenH, gpuVertices.data(), gpuVertices.size(), gpuDraws);
    if (!picture)
        return false;
    const SDL_FRect whole{0, 0, static_cast<float>(screenW), static_cast<float>(screenH)};
    SDL_RenderTexture(frame.renderer, picture, nullptr, &whole);
    return true;
}

void View3D::drawBackToFront(SDL_Renderer* renderer) {
    std::stable_sort(order.begin(), order.end(), [](const DrawOrder& a, const DrawOrder& b) { return a.key > b.key; });
    SDL_Texture* current = nullptr;
    fallbackVertices.clear();
    auto flush = [&] {
        if (!fallbackVertices.empty())
            SDL_RenderGeometry(renderer, current, fallbackVertices.data(), static_cast<int>(fallbackVertices.size()),
                               nullptr, 0);
        fallbackVertices.clear();
    };
    auto emit = [&](const Vertex& v) {
        const float k = focal / v.depth;
        SDL_Vertex out;
        out.position = {v.lateral * k + centreX, horizonY - k * v.height};
        out.color = {v.r, v.g, v.b, v.a};
        out.tex_coord = {v.u, v.v};
        fallbackVertices.push_back(out);
    };
    for (const DrawOrder& entry : order) {
        if (entry.kind == 1) {
            if (entry.index >= screenSprites.size())
                continue;
            flush();
            const ScreenSprite& s = screenSprites[entry.index];
            Sprite* sprite = s.sprite;
            if (!sprite || !sprite->texture)
                continue;
            sprite->scaleMode = sprite->hd || s.scale < 1 ? SDL_SCALEMODE_LINEAR : SDL_SCALEMODE_NEAREST;
            SDL_SetTextureColorMod(sprite->texture, s.r, s.g, s.b);
            SDL_SetTextureAlphaMod(sprite->texture, s.alpha);
            const bool halved = sprite->colours && !sprite->planeTexture;
            const SDL_FRect source{0, 0, halved ? sprite->source.w / 2 : sprite->source.w, sprite->source.h};
            const SDL_FRect dest{s.x, s.y, s.w, s.h};
            if (sprite->owner)
                sprite->owner->draw(sprite, &source, &dest);
            else
                drawSprite(renderer, sprite, &source, &dest);
            SDL_SetTextureColorMod(sprite->texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(sprite->texture, 255);
            continue;
        }
        if (entry.index >= batches.size())
            continue;
        const Batch& batch = batches[entry.index];
        if (batch.count == 0 || batch.effectKind != 0)
            continue;
        if (batch.texture != current) {
            flush();
            if (batch.sprite && batch.sprite->owner && batch.sprite->atlasPage >= 0)
                batch.sprite->owner->flushPage(batch.sprite->atlasPage);
            if (batch.texture)
                SDL_SetTextureScaleMode(batch.texture, SDL_SCALEMODE_NEAREST);
            current = batch.texture;
        }
        const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{batch.first} + batch.count, vertices.size());
        for (std::uint64_t i = batch.first; i + 3 <= end; i += 3) {
            Vertex clipped[4];
            const int n = clipNear(&vertices[i], clipped);
            for (int j = 2; j < n; ++j) {
                emit(clipped[0]);
                emit(clipped[j - 1]);
                emit(clipped[j]);
            }
        }
    }
    flush();
}

void View3D::settlePick() {
    if (pickFound) {
        pickResult.isThing = pickIsThing != 0;
        if (!pickIsThing) {
            const float d = groundDistance(pickPoint[0], pickPoint[1]);
            pickPoint = {eye[0] + forward[0] * d, eye[1] + forward[1] * d};
        }
    } else {
        pickResult.isThing = false;
        const float t = std::tan(pitch);
        const float distance = t < -0.001f ? std::min(kReach, -eyeHeight / t) : 300.0f;
        pickFound = 1;
        pickPoint = {eye[0] + forward[0] * distance, eye[1] + forward[1] * distance};
    }
    pickResult.x = pickPoint[0];
    pickResult.y = pickPoint[1];
    pickResult.valid = pickFound != 0;
    if (viewDebug()) {
        static std::uint64_t lastLog = 0;
        const std::uint64_t nowMs = SDL_GetTicks();
        if (lastLog == 0 || nowMs - lastLog >= 1000) {
            lastLog = nowMs;
            SDL_Log("view3d: pick %s at %.0f,%.0f", pickResult.isThing ? "thing" : "ground",
                    static_cast<double>(pickResult.x), static_cast<double>(pickResult.y));
        }
    }
}

void View3D::drawHeldItems(const Frame& frame) {
    if (!frame.world || !frame.thingArt || !frame.modifiers || !frame.renderer || !frame.sprites)
        return;
    const qor::client::InventoryItem* weapon = nullptr;
    const qor::client::InventoryItem* shield = nullptr;
    const TypeArt* weaponArt = nullptr;
    const TypeArt* shieldArt = nullptr;
    for (const auto& [id, item] : frame.world->inventory) {
        if (!item.equipped)
            continue;
        const TypeArt* art = frame.thingArt->byType(item.type);
        if (!art || !art->defaultImage)
            continue;
        if (art->wornKind == 1 && !weapon) {
            weapon = &item;
            weaponArt = art;
        } else if (art->wornKind == 2 && art->isShield) {
            shield = &item;
            shieldArt = art;
        }
    }
    const double t = static_cast<double>(SDL_GetTicks()) / 1000.0;
    if (frame.actionHeld && (swingStart < 0 || t - swingStart > 0.42))
        swingStart = t;
    float s = 0;
    if (swingStart >= 0 && t - swingStart >= 0 && t - swingStart <= 0.42)
        s = static_cast<float>(std::sin(3.14159265358979 * (t - swingStart) / 0.42));
    else if (!frame.actionHeld && swingStart >= 0 && t - swingStart > 0.42)
        swingStart = -1;
    if (!weapon && !shield)
        return;
    std::array<std::uint8_t, 3> light{255, 255, 255};
    if (frame.light) {
        const std::uint32_t c = frame.light->lightAt(camX, camY);
        for (int i = 0; i < 3; ++i)
            light[i] = static_cast<std::uint8_t>(std::max<std::uint32_t>(70, (c >> (8 * i)) & 0xFF));
    }
    SDL_Renderer* renderer = frame.renderer;
    if (!heldTexture) {
        heldTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, 256, 256);
        if (!heldTexture)
            return;
        SDL_SetTextureBlendMode(heldTexture, SDL_BLENDMODE_BLEND);
    }
    const auto W = static_cast<float>(screenW), H = static_cast<float>(screenH);
    const float sway = W * std::cos(bob) * 0.008f;
    const float lift = std::fabs(std::sin(bob)) * H * 0.018f;
    auto drawItem = [&](const qor::client::InventoryItem& item, const TypeArt& art, float cx, float cy, float size,
                        float angle) {
        const std::uint32_t ids = static_cast<std::uint32_t>(item.modifiers[0]) |
                                  (static_cast<std::uint32_t>(item.modifiers[1]) << 8) |
                                  (static_cast<std::uint32_t>(item.modifiers[2]) << 16) |
                                  (static_cast<std::uint32_t>(item.modifiers[3]) << 24);
        const auto look = typeLook(art, ids, *frame.modifiers);
        Sprite* sprite =
            look ? frame.sprites->recoloured(*art.defaultImage, *look) : frame.sprites->get(*art.defaultImage);
        if (!sprite || !(sprite->width > 0) || !(sprite->height > 0))
            return;
        SDL_Texture* previous = SDL_GetRenderTarget(renderer);
        SDL_SetRenderTarget(renderer, heldTexture);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
        SDL_RenderClear(renderer);
        const float k = 256.0f / std::max(sprite->width, sprite->height);
        const SDL_FRect dest{128 - sprite->width * k / 2, 128 - sprite->height * k / 2, sprite->width * k,
                             sprite->height * k};
        sprite->scaleMode = SDL_SCALEMODE_LINEAR;
        frame.sprites->draw(sprite, nullptr, &dest);
        SDL_SetRenderTarget(renderer, previous);
        SDL_SetTextureColorMod(heldTexture, light[0], light[1], light[2]);
        SDL_SetTextureScaleMode(heldTexture, SDL_SCALEMODE_LINEAR);
        const SDL_FRect onScreen{cx - size / 2, cy - size / 2, size, size};
        SDL_RenderTextureRotated(renderer, heldTexture, nullptr, &onScreen, angle, nullptr, SDL_FLIP_NONE);
    };
    if (shield)
        drawItem(*shield, *shieldArt, 0.15f * W - sway, 0.86f * H + lift, 0.4f * H, 0);
    if (weapon)
        drawItem(*weapon, *weaponArt, 0.8f * W + sway - s * W * 0.16f, 0.8f * H + lift - H * s * 0.06f, 0.55f * H,
                 270 - 70 * s);
}

} // namespace qorsdl

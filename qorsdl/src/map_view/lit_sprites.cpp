#include "qorsdl/src/map_view/map_view.h"

#include "qor/things/thing_db.h"

#include <algorithm>
#include <cmath>

namespace qorsdl {
namespace {

// The facing segment of each wall shape, in the cell's own pixels.
constexpr std::array<std::array<int, 4>, 15> shapeSegments = {{{0, 23, 23, 0},
                                                               {0, 0, 23, 23},
                                                               {0, 11, 23, 11},
                                                               {0, 23, 23, 0},
                                                               {0, 0, 23, 23},
                                                               {0, 23, 23, 0},
                                                               {0, 0, 23, 23},
                                                               {0, 0, 10, 10},
                                                               {13, 10, 23, 0},
                                                               {0, 23, 10, 13},
                                                               {0, 0, 10, 10},
                                                               {13, 10, 23, 0},
                                                               {13, 13, 23, 23},
                                                               {13, 13, 23, 23},
                                                               {0, 23, 10, 13}}};

bool segmentInFront(int s, float cx, float cy, float px, float py) {
    const auto& g = shapeSegments[static_cast<std::size_t>(s)];
    const float d = ((static_cast<float>(g[3]) + cy - py) * (cx + static_cast<float>(g[0]) - px) -
                     (static_cast<float>(g[1]) + cy - py) * (cx + static_cast<float>(g[2]) - px)) *
                    static_cast<float>(g[2] - g[0]);
    return d < 0;
}

constexpr std::uint8_t tintFactors[3] = {255, 158, 140};

} // namespace

void MapView::drawLitSprite(SDL_Renderer* renderer, SpriteCache& cache, const Camera& camera, const Sprite* sprite,
                            std::uint32_t colour, float x, float y, float clipLeft, float clipRight, float clipBottom,
                            float scale, float pivotX, float pivotY, std::uint8_t alpha, std::uint8_t silhouette,
                            std::uint8_t tint, std::int32_t ghostImage) {
    if (!sprite)
        return;
    const float zoom = camera.zoom;
    const float left = camera.left(), top = camera.top();
    const float X0 = std::floor((x + sprite->offsetX - left) * zoom);
    const float Y0 = std::floor((y + sprite->offsetY - top) * zoom);
    const float X1 = std::floor((x + sprite->offsetX + sprite->width - left) * zoom);
    const float Y1 = std::floor((y + sprite->offsetY + sprite->height - top) * zoom);
    SDL_FRect dst{X0, Y0, X1 - X0, Y1 - Y0};
    if (scale != 1.0f) {
        float px = X0 + dst.w / 2, py = Y0 + dst.h / 2;
        if (!std::isnan(pivotX) && !std::isnan(pivotY)) {
            px = std::floor((pivotX - left) * zoom);
            py = std::floor((pivotY - top) * zoom);
        }
        dst = {(X0 - px) * scale + px, (Y0 - py) * scale + py, dst.w * scale, dst.h * scale};
    }
    Sprite* drawn = const_cast<Sprite*>(sprite);
    // A pending edit's tint: by the shaders where the cache has them, else
    // the ghost image made on the CPU stands in when there is one.
    bool shaded = false;
    if (tint != 0) {
        alpha = static_cast<std::uint8_t>(tintFactors[tint % 3] * alpha / 255);
        shaded = cache.tintState || cache.drawsMaterial(*sprite);
        if (!shaded && ghostImage >= 0)
            if (Sprite* g = cache.ghost(ghostImage, tint))
                drawn = g;
    }
    // The whole picture in its own pixels, which an HD picture has more of
    // than the sprite has world units; a texture holding the colour classes
    // beside the image gives the picture its left half.
    const bool halved = drawn->colours && !drawn->planeTexture;
    SDL_FRect src{0, 0, halved ? drawn->source.w / 2 : drawn->source.w, drawn->source.h};
    const float CL = (clipLeft - left) * zoom, CR = (clipRight - left) * zoom;
    float newLeft = 0, newRight = 0;
    bool clip = false;
    if (CL > dst.x) {
        newLeft = CL;
        newRight = std::min(CR, dst.x + dst.w);
        clip = true;
    } else if (dst.x + dst.w > CR) {
        newLeft = dst.x;
        newRight = CR;
        clip = true;
    }
    if (clip) {
        if (!(newLeft < newRight))
            return;
        const float srcW = src.w, S = dst.w;
        src.x = (newLeft - dst.x) * srcW / S;
        src.w = srcW / S * (newRight - newLeft);
        dst.x = newLeft;
        dst.w = newRight - newLeft;
    }
    const float B = (clipBottom - top) * zoom;
    if (dst.y + dst.h > B) {
        if (!(dst.y < B))
            return;
        const float h = B - dst.y;
        src.h *= h / dst.h;
        dst.h = h;
    }
    drawn->scaleMode = drawn->hd ? SDL_SCALEMODE_LINEAR : (zoom >= 1 ? SDL_SCALEMODE_NEAREST : SDL_SCALEMODE_LINEAR);
    const auto r = static_cast<std::uint8_t>(colour & 0xFF), g = static_cast<std::uint8_t>((colour >> 8) & 0xFF),
               b = static_cast<std::uint8_t>((colour >> 16) & 0xFF);
    // Drawn smaller on the software renderer, from a copy at the drawn
    // size: the same pixels without SDL scaling through a surface of its own.
    if (!(copiesUsable_ && !shaded && cache.drawCopy(drawn, &src, &dst, r, g, b, alpha))) {
        if (drawn->texture) {
            SDL_SetTextureColorMod(drawn->texture, r, g, b);
            SDL_SetTextureAlphaMod(drawn->texture, alpha);
        }
        if (shaded)
            cache.drawTinted(drawn, &src, &dst, tint);
        else
            cache.draw(drawn, &src, &dst);
        if (drawn->texture) {
            SDL_SetTextureColorMod(drawn->texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(drawn->texture, 255);
        }
    }
    if (tint == 0 && recordSilhouettes_) {
        DrawnSprite d{sprite, {src.x, src.y, src.w, src.h}, {dst.x, dst.y, dst.w, dst.h}, r, g, b, alpha, 0};
        if (silhouette && !sprite->colours) {
            d.silhouette = 1;
            drawnSprites_.push_back(d);
        } else if (!drawnSprites_.empty()) {
            drawnSprites_.push_back(d);
        }
    }
    (void)renderer;
}

std::optional<MapView::WallImage> MapView::wallImage(const qor::things::WallRecord& type, int facing, int variation) {
    if (facing < 0 || facing > 14)
        return std::nullopt;
    const auto& list = type.directions[static_cast<std::size_t>(facing)];
    std::size_t v = 0;
    if (variation >= 0 && static_cast<std::size_t>(variation) < list.size())
        v = static_cast<std::size_t>(variation);
    else if ((facing == 11 || facing == 12) && !list.empty())
        v = 0;
    else
        return std::nullopt;
    const auto& record = list[v];
    WallImage w;
    w.offX = record[0].offsetX;
    w.offY = record[0].offsetY;
    w.image = record[0].image;
    w.cutOffX = record[1].offsetX;
    w.cutOffY = record[1].offsetY;
    w.cutaway = record[1].image;
    w.hasCutaway = record[1].image.index >= 0;
    return w;
}

bool MapView::wallInFront(const qor::map::Wall& wall, float px, float py) const {
    const float cx = 23.0f * wall.x, cy = 23.0f * wall.y;
    if (wall.material < things_.walls.size() && (things_.walls[wall.material].flags & 0x1) == 0)
        return cy > py;
    const int s = wall.facing & 0x7F;
    if (s > 14)
        return false;
    if (segmentInFront(s, cx, cy, px, py))
        return true;
    if (s >= 7 && s <= 10)
        return segmentInFront(s + 4, cx, cy, px, py);
    return false;
}

std::uint32_t MapView::lightColourAt(const MapLighting* light, float x, float y) const {
    return light ? light->lightAt(x, y) : 0xFFFFFFu;
}

Sprite* MapView::drawWall(const FrameContext& f, const qor::map::Wall& wall, bool fetchOnly,
                          const PendingWall* pending) {
    if (wall.material >= things_.walls.size())
        return nullptr;
    const auto& type = things_.walls[wall.material];
    const int s = wall.facing & 0x7F;
    int facing = s;
    float clipLeft = -1e9f, clipRight = 1e9f;
    bool seeThrough = false;
    std::uint8_t tint = 0;
    const std::uint16_t key = static_cast<std::uint16_t>((wall.x << 8) | wall.y);
    if (pending) {
        facing = s <= 1 && pending->window ? s + 11 : s;
        tint = pending->mark;
    } else {
        const bool window = windowWalls_.count(key) != 0;
        if (const auto t = wallTints_.find(key); t != wallTints_.end())
            tint = t->second;
        if (f.sight) {
            const auto span = f.sight->wallSpan(wall.x, wall.y, wall.facing, window);
            if (!span.visible)
                return nullptr;
            facing = span.facing;
            if (span.hasLeft)
                clipLeft = static_cast<float>(span.left);
            if (span.hasRight)
                clipRight = static_cast<float>(span.right);
            seeThrough = span.seeThrough;
        } else {
            facing = s <= 1 && window ? s + 11 : s;
            seeThrough = wallInFront(wall, f.camera->x, f.camera->y);
        }
    }
    const auto image = wallImage(type, facing, wall.variant);
    if (!image)
        return nullptr;
    std::uint8_t alpha = 255;
    const qor::things::ImageRef* chosen = &image->image;
    std::int32_t offX = image->offX, offY = image->offY;
    if (seeThrough && seeThroughWalls_) {
        if ((type.flags & 0x4) == 0)
            alpha = 128;
        if (image->hasCutaway) {
            chosen = &image->cutaway;
            offX = image->cutOffX;
            offY = image->cutOffY;
        }
    }
    if (fetchOnly)
        return f.cache->get(*chosen);
    if (!pending)
        drawnWalls_.set(key);
    Sprite* sprite = f.cache->get(*chosen);
    if (!sprite)
        return nullptr;
    const std::int32_t ghost = tint != 0 ? f.cache->indexOf(*chosen) : -1;
    const auto colour = lightColourAt(f.light, 23.0f * wall.x + 11, 23.0f * wall.y + 11);
    drawLitSprite(f.renderer, *f.cache, *f.camera, sprite, colour, 23.0f * wall.x - 50 + static_cast<float>(offX),
                  23.0f * wall.y - 72 - static_cast<float>(offY), clipLeft, clipRight, 1e9f, 1,
                  std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(), alpha, 0, tint,
                  ghost);
    return sprite;
}

void MapView::drawOutline(SDL_Renderer* renderer, const Camera& camera, const MapObject& o) const {
    const auto& A = o.plateColours[0];
    const auto& B = o.plateColours[1];
    if ((A[0] | A[1] | A[2] | B[0] | B[1] | B[2]) == 0)
        return;
    const float a = o.plateSize[0] * 0.35355338f, b = o.plateSize[1] * 0.35355338f;
    const std::array<std::array<float, 2>, 4> corners = {
        {{b - a, -a - b}, {a + b, a - b}, {a - b, a + b}, {-a - b, b - a}}}; // N E S W
    constexpr int edges[4][2] = {{0, 1}, {2, 1}, {0, 3}, {2, 3}};
    const float lw = std::max(camera.zoom, 1.0f);
    const float left = camera.left(), top = camera.top();
    for (int pass = 0; pass < 2; ++pass) {
        const auto& c = pass == 0 ? A : B;
        const SDL_FColor colour{c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f};
        for (const auto& e : edges) {
            const float x0 = (o.x + corners[e[0]][0] + static_cast<float>(pass) - left) * camera.zoom;
            const float y0 = (o.y + corners[e[0]][1] - top) * camera.zoom;
            const float x1 = (o.x + corners[e[1]][0] + static_cast<float>(pass) - left) * camera.zoom;
            const float y1 = (o.y + corners[e[1]][1] - top) * camera.zoom;
            const float dx = x1 - x0, dy = y1 - y0;
            const float L = std::sqrt(dx * dx + dy * dy);
            // NaN sizes from a record would give NaN vertices.
            if (!std::isfinite(L) || !(L > 0))
                continue;
            const float nx = -dy / L * lw / 2, ny = dx / L * lw / 2;
            const SDL_Vertex v[4] = {{{x0 + nx, y0 + ny}, colour, {0, 0}},
                                     {{x1 + nx, y1 + ny}, colour, {0, 0}},
                                     {{x1 - nx, y1 - ny}, colour, {0, 0}},
                                     {{x0 - nx, y0 - ny}, colour, {0, 0}}};
            const int indices[6] = {0, 1, 2, 0, 2, 3};
            SDL_RenderGeometry(renderer, nullptr, v, 4, indices, 6);
        }
    }
}

bool MapView::objectVisible(std::size_t index, const MapSight* sight) const {
    if (!sight || index >= objects_.size())
        return true;
    const auto& o = objects_[index];
    return sight->drawableVisibility(o.art, static_cast<std::uint32_t>(index) | 0x80000000u,
                                     o.isDoor ? o.doorDirection : 0, o.drawnSize, o.x, o.y, 0) != 0;
}

} // namespace qorsdl

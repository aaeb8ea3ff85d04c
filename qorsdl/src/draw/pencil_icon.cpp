#include "qorsdl/src/draw/pencil_icon.h"

#include <algorithm>
#include <cmath>

namespace qorsdl {

namespace {

// Along the axis towards the upper right (units of the size), and across it.
SDL_FPoint at(SDL_FPoint centre, float size, float along, float across) {
    constexpr float k = 0.70710678f;
    const float a = along * size;
    // The axis runs (+k, -k) on screen; its upper-left side is (-k, -k).
    return {centre.x + a * k - across * k, centre.y - a * k - across * k};
}

void fillQuad(SDL_Renderer* renderer, const SDL_FPoint* p, SDL_FColor colour) {
    SDL_Vertex v[6];
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i)
        v[i] = SDL_Vertex{p[order[i]], colour, {0, 0}};
    SDL_RenderGeometry(renderer, nullptr, v, 6, nullptr, 0);
}

} // namespace

std::array<SDL_FPoint, 22> pencilShape(SDL_FPoint c, float s) {
    const float w = std::max(0.15f * s, 1.5f);
    const SDL_FPoint tip = at(c, s, -0.5f, 0);
    auto side = [&](float along, float half, bool upper) { return at(c, s, along, upper ? half : -half); };
    const SDL_FPoint su = side(-0.38f, 0.4f * w, true), sd = side(-0.38f, 0.4f * w, false);
    const SDL_FPoint bu = side(-0.2f, w, true), bd = side(-0.2f, w, false);
    const SDL_FPoint eu = side(0.34f, w, true), ed = side(0.34f, w, false);
    const SDL_FPoint nu = side(0.5f, w, true), nd = side(0.5f, w, false);
    return {tip, su, sd, su, bu, bd, sd, bu, eu, ed, bd, eu, nu, nd, ed, tip, bu, nu, nd, bd, tip, tip};
}

void drawPencilIcon(SDL_Renderer* renderer, std::array<std::uint8_t, 3> colour, std::uint8_t alpha, SDL_FPoint centre,
                    float size) {
    const std::array<SDL_FPoint, 22> p = pencilShape(centre, size);
    SDL_BlendMode saved = SDL_BLENDMODE_NONE;
    SDL_GetRenderDrawBlendMode(renderer, &saved);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    // The shadow: the closed outline twice, half a pixel off each way.
    SDL_SetRenderDrawColor(renderer, 10, 10, 12, static_cast<std::uint8_t>(std::trunc(0.85f * alpha)));
    for (const float shift : {-0.5f, 0.5f}) {
        SDL_FPoint outline[6];
        for (int i = 0; i < 6; ++i)
            outline[i] = {p[15 + i].x + shift, p[15 + i].y + shift};
        SDL_RenderLines(renderer, outline, 6);
    }
    const float a = alpha / 255.0f;
    fillQuad(renderer, &p[3], {0.95f, 0.8f, 0.55f, a});
    SDL_Vertex lead[3];
    for (int i = 0; i < 3; ++i)
        lead[i] = SDL_Vertex{p[i], {0.18f, 0.17f, 0.17f, a}, {0, 0}};
    SDL_RenderGeometry(renderer, nullptr, lead, 3, nullptr, 0);
    fillQuad(renderer, &p[7], {colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, a});
    fillQuad(renderer, &p[11], {0.95f, 0.58f, 0.62f, a});
    SDL_SetRenderDrawBlendMode(renderer, saved);
}

} // namespace qorsdl

#include "qorcontent/textures/image_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace videotools::gui {

ImTextureRef textureRef(SDL_Texture* texture) {
    return ImTextureRef(static_cast<ImTextureID>(reinterpret_cast<std::intptr_t>(texture)));
}

FittedRect fitImage(int w, int h, ImVec2 boxTopLeft, ImVec2 boxSize) {
    const float iw = static_cast<float>(std::max(w, 1));
    const float ih = static_cast<float>(std::max(h, 1));
    float scale = std::min(boxSize.y / ih, boxSize.x / iw);
    if (scale >= 1.0f)
        scale = std::floor(std::min(scale, 4.0f));
    FittedRect r;
    r.scale = scale;
    r.width = iw * scale;
    r.height = ih * scale;
    r.x = std::floor(boxTopLeft.x + (boxSize.x - r.width) / 2);
    r.y = std::floor(boxTopLeft.y + (boxSize.y - r.height) / 2);
    return r;
}

void drawFitted(ImDrawList* draw, const CachedImage* image, bool tinted, ImVec2 topLeft, ImVec2 boxSize) {
    if (!draw || !image || !image->texture)
        return;
    const FittedRect r = fitImage(image->width, image->height, topLeft, boxSize);
    SDL_Texture* texture = tinted && image->tintedTexture ? image->tintedTexture : image->texture;
    draw->AddImage(textureRef(texture), ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height), ImVec2(0, 0),
                   ImVec2(1, 1), IM_COL32_WHITE);
}

std::vector<ImVec4> checkerSquares(ImVec2 topLeft, ImVec2 bottomRight, float scale) {
    std::vector<ImVec4> squares;
    const float side = 12.0f * scale;
    if (!(side > 0.0f))
        return squares;
    for (int row = 0; topLeft.y + static_cast<float>(row) * side < bottomRight.y; ++row) {
        const float y = topLeft.y + static_cast<float>(row) * side;
        for (int column = row % 2; topLeft.x + static_cast<float>(column) * side < bottomRight.x; column += 2) {
            const float x = topLeft.x + static_cast<float>(column) * side;
            squares.emplace_back(x, y, std::min(x + side, bottomRight.x), std::min(y + side, bottomRight.y));
        }
    }
    return squares;
}

void drawBackground(ImDrawList* draw, int kind, ImVec2 topLeft, ImVec2 bottomRight, float scale) {
    if (!draw)
        return;
    switch (kind) {
        case 0:
            draw->AddRectFilled(topLeft, bottomRight, IM_COL32(58, 58, 64, 255));
            for (const ImVec4& s : checkerSquares(topLeft, bottomRight, scale))
                draw->AddRectFilled(ImVec2(s.x, s.y), ImVec2(s.z, s.w), IM_COL32(74, 74, 82, 255));
            break;
        case 1:
            draw->AddRectFilled(topLeft, bottomRight, IM_COL32(0, 0, 0, 255));
            break;
        case 2:
            draw->AddRectFilled(topLeft, bottomRight, IM_COL32(128, 128, 128, 255));
            break;
        case 3:
            draw->AddRectFilled(topLeft, bottomRight, IM_COL32(255, 255, 255, 255));
            break;
        default:
            draw->AddRectFilled(topLeft, bottomRight, IM_COL32(255, 0, 255, 255));
            break;
    }
}

} // namespace videotools::gui

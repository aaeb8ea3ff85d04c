#include "qorsdl/src/ingame/named_images.h"

#include "qorsdl/src/draw/sprite.h"

#include "qor/things/thing_db.h"

namespace qorsdl {

NamedImages::NamedImages(const qor::things::ThingDb& things) {
    for (const auto& record : things.images)
        byName_.emplace(record.name, &record);
}

const qor::things::ImageRecord* NamedImages::find(std::string_view name) const {
    const auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

const qor::things::ImageRef* NamedImages::firstImage(const qor::things::ImageRecord& record) {
    if (record.image)
        return &*record.image;
    if (record.animation && !record.animation->frames.empty())
        return &record.animation->frames.front();
    return nullptr;
}

void drawSpriteAt(SDL_Renderer* renderer, Sprite* sprite, float x, float y, float scale) {
    if (!sprite)
        return;
    const SDL_FRect to{(x + sprite->offsetX) * scale, (y + sprite->offsetY) * scale, sprite->width * scale,
                       sprite->height * scale};
    drawSprite(renderer, sprite, nullptr, &to);
}

void fillScaled(SDL_Renderer* renderer, float x, float y, float w, float h, float scale, std::uint8_t r, std::uint8_t g,
                std::uint8_t b, std::uint8_t a) {
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, r, g, b, a);
    const SDL_FRect rect{x * scale, y * scale, w * scale, h * scale};
    SDL_RenderFillRect(renderer, &rect);
}

} // namespace qorsdl

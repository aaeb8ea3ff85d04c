#pragma once

#include "qor/things/images.h"

#include <SDL3/SDL.h>

#include <map>
#include <string>
#include <string_view>

namespace qor::things {
class ThingDb;
}

namespace qorsdl {

class SpriteCache;
struct Sprite;

// The thing database's named images by name, compared bytewise; of two
// records with one name the first in file order stays.
class NamedImages {
public:
    explicit NamedImages(const qor::things::ThingDb& things);

    const qor::things::ImageRecord* find(std::string_view name) const;
    // The record's single image, else its first animation frame, else null.
    static const qor::things::ImageRef* firstImage(const qor::things::ImageRecord& record);

private:
    std::map<std::string, const qor::things::ImageRecord*, std::less<>> byName_;
};

// Draws a sprite with its own offsets at the layout point (x, y), everything
// multiplied by the scale.
void drawSpriteAt(SDL_Renderer* renderer, Sprite* sprite, float x, float y, float scale);

// Fills a rectangle given in layout units, scaled, in one colour.
void fillScaled(SDL_Renderer* renderer, float x, float y, float w, float h, float scale, std::uint8_t r, std::uint8_t g,
                std::uint8_t b, std::uint8_t a);

} // namespace qorsdl

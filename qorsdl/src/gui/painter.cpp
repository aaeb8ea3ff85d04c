#include "qorsdl/src/gui/painter.h"

#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/draw/text_wrap.h"

#include "qor/things/thing_db.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace qorsdl::gui {

namespace {

std::uint32_t fontColour(std::uint32_t colour) {
    return (colour & 0xFFFFFF) | 0xFF000000u;
}

int lineHeight(bool large) {
    return large ? kLargeLineHeight : kSmallLineHeight;
}

// The named images by name, made once per thing database.
struct NamedImageIndex {
    const qor::things::ThingDb* things = nullptr;
    const qor::things::ImageRecord* records = nullptr;
    std::size_t count = 0;
    std::uint32_t generation = 0;
    std::map<std::string, const qor::things::ImageRecord*, std::less<>> byName;

    void refresh(const qor::things::ThingDb& db) {
        if (things == &db && records == db.images.data() && count == db.images.size() && generation == db.generation)
            return;
        byName.clear();
        for (const auto& record : db.images)
            byName.emplace(record.name, &record); // the first of a name stays
        things = &db;
        records = db.images.data();
        count = db.images.size();
        generation = db.generation;
    }
};

NamedImageIndex& namedImages() {
    static NamedImageIndex index;
    return index;
}

// Draws lines one under another from (left, top), a step apart.
void drawLines(Font& f, const std::vector<std::string>& lines, int size, std::uint32_t colour, float left, float top,
               float step) {
    for (const auto& line : lines) {
        f.draw(line, size, fontColour(colour), left, top);
        top += step;
    }
}

} // namespace

Painter::Painter(SDL_Renderer* renderer_, const Resources* resources_, int outputWidth, int outputHeight)
    : renderer(renderer_), resources(resources_) {
    const float w = static_cast<float>(outputWidth);
    const float h = static_cast<float>(outputHeight);
    scale = std::min(w / kLayoutWidth, h / kLayoutHeight);
    offsetX = std::floor((w - kLayoutWidth * scale) / 2);
    offsetY = std::floor((h - kLayoutHeight * scale) / 2);
}

Painter::Painter(SDL_Renderer* renderer_, const Resources* resources_, float scale_, float offsetX_, float offsetY_)
    : renderer(renderer_), resources(resources_), scale(scale_), offsetX(offsetX_), offsetY(offsetY_) {}

SDL_FRect Painter::toScreen(int x, int y, int width, int height) const {
    return {static_cast<float>(x) * scale + offsetX, static_cast<float>(y) * scale + offsetY,
            static_cast<float>(width) * scale, static_cast<float>(height) * scale};
}

SDL_FPoint Painter::toLayout(float x, float y) const {
    return {(x - offsetX) / scale, (y - offsetY) / scale};
}

void Painter::fill(int x, int y, int width, int height, std::uint32_t colour) const {
    if (isTransparent(colour) || width <= 0 || height <= 0 || !renderer)
        return;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF, 255);
    const SDL_FRect rect = toScreen(x, y, width, height);
    SDL_RenderFillRect(renderer, &rect);
}

void Painter::frame(int x, int y, int width, int height, std::uint32_t colour) const {
    if (isTransparent(colour) || width < 1 || height < 1)
        return;
    fill(x, y, width, 1, colour);
    fill(x, y + height - 1, width, 1, colour);
    fill(x, y, 1, height, colour);
    fill(x + width - 1, y, 1, height, colour);
}

void Painter::fillBlended(int x, int y, int width, int height, std::uint32_t rgba) const {
    if (width <= 0 || height <= 0 || !renderer)
        return;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, rgba & 0xFF, (rgba >> 8) & 0xFF, (rgba >> 16) & 0xFF, rgba >> 24);
    const SDL_FRect rect = toScreen(x, y, width, height);
    SDL_RenderFillRect(renderer, &rect);
}

Font* Painter::font() const {
    if (!resources || !resources->font)
        return nullptr;
    return resources->font->lineHeight(100) > 0 ? resources->font : nullptr;
}

int Painter::fontSize(bool large) const {
    Font* f = font();
    if (!f)
        return 10;
    const float h = f->lineHeight(100);
    return std::max(6, static_cast<int>(std::lround(static_cast<float>(lineHeight(large)) * scale / (h / 100))));
}

std::vector<std::string> Painter::wrapped(std::string_view text, bool large, int width) const {
    return font()->wrap(text, fontSize(large), static_cast<float>(width) * scale);
}

int Painter::textWidth(std::string_view text, bool large) const {
    Font* f = font();
    if (!f || text.empty())
        return 0;
    return static_cast<int>(std::ceil(f->measure(text, fontSize(large)) / scale));
}

int Painter::textHeight(std::string_view text, bool large, int width) const {
    if (!font() || text.empty() || width < 1)
        return lineHeight(large);
    const std::size_t lines = std::max<std::size_t>(1, wrapped(text, large, width).size());
    return lineHeight(large) * static_cast<int>(lines);
}

int Painter::wrappedWidth(std::string_view text, bool large, int width) const {
    if (!font() || text.empty())
        return 0;
    int widest = 0;
    for (const auto& line : (width < 1 ? std::vector<std::string>{std::string(text)} : wrapped(text, large, width)))
        widest = std::max(widest, textWidth(line, large));
    return widest;
}

std::string Painter::firstLine(std::string_view text, bool large, int width) const {
    if (!font() || width < 1 || text.empty())
        return std::string(text);
    auto lines = wrapped(text, large, width);
    return lines.empty() ? std::string() : std::move(lines.front());
}

std::vector<std::string> Painter::wrapLines(std::string_view text, bool large, int width) const {
    if (!font())
        return {std::string(text)};
    return wrapped(text, large, width);
}

void Painter::text(std::string_view text, int x, int y, bool large, std::uint32_t colour, int width) const {
    Font* f = font();
    if (!f || text.empty() || isTransparent(colour))
        return;
    const int size = fontSize(large);
    const float left = static_cast<float>(x) * scale + offsetX;
    float top = static_cast<float>(y) * scale + offsetY;
    const float step = static_cast<float>(lineHeight(large)) * scale;
    if (width < 1) {
        f->draw(text, size, fontColour(colour), left, top);
        return;
    }
    drawLines(*f, wrapped(text, large, width), size, colour, left, top, step);
}

void Painter::paragraphs(std::string_view text, int x, int y, bool large, std::uint32_t colour, int width,
                         std::size_t maxLines) const {
    Font* f = font();
    if (!f || text.empty() || isTransparent(colour))
        return;
    const int size = fontSize(large);
    const float left = static_cast<float>(x) * scale + offsetX;
    float top = static_cast<float>(y) * scale + offsetY;
    const float step = static_cast<float>(lineHeight(large)) * scale;
    drawLines(*f, wrapParagraphs(text, maxLines, f->advances(size), static_cast<float>(width) * scale), size, colour,
              left, top, step);
}

void Painter::sprite(Sprite* sprite, int x, int y) const {
    if (!sprite || !resources || !resources->sprites)
        return;
    const SDL_FRect to{(static_cast<float>(x) + sprite->offsetX) * scale + offsetX,
                       (static_cast<float>(y) + sprite->offsetY) * scale + offsetY, sprite->width * scale,
                       sprite->height * scale};
    resources->sprites->draw(sprite, nullptr, &to);
}

void Painter::imageRef(const qor::things::ImageRef& image, int x, int y) const {
    if (!resources || !resources->sprites)
        return;
    sprite(resources->sprites->get(image), x, y);
}

void Painter::image(std::string_view name, int x, int y) const {
    if (!resources)
        return;
    if (const auto ref = findImage(resources->things, name))
        imageRef(*ref, x, y);
}

void Painter::imageDimmed(std::string_view name, int x, int y, bool dim) const {
    if (!dim) {
        image(name, x, y);
        return;
    }
    if (!resources || !resources->sprites)
        return;
    const auto ref = findImage(resources->things, name);
    if (!ref)
        return;
    Sprite* found = resources->sprites->get(*ref);
    if (!found || !found->texture) {
        sprite(found, x, y);
        return;
    }
    Uint8 r = 255, g = 255, b = 255;
    SDL_GetTextureColorMod(found->texture, &r, &g, &b);
    SDL_SetTextureColorMod(found->texture, static_cast<Uint8>(r * 2 / 5), static_cast<Uint8>(g * 2 / 5),
                           static_cast<Uint8>(b * 2 / 5));
    sprite(found, x, y);
    SDL_SetTextureColorMod(found->texture, r, g, b);
}

void Painter::recolouredImage(std::string_view name, int x, int y, const ColourSet& colours) const {
    if (!resources || !resources->sprites)
        return;
    if (const auto ref = findImage(resources->things, name))
        sprite(resources->sprites->recoloured(*ref, colours), x, y);
}

std::optional<qor::things::ImageRef> findImage(const qor::things::ThingDb* things, std::string_view name,
                                               std::uint64_t ticks) {
    if (name.empty() || !things)
        return std::nullopt;
    NamedImageIndex& index = namedImages();
    index.refresh(*things);
    const auto found = index.byName.find(name);
    if (found == index.byName.end())
        return std::nullopt;
    const qor::things::ImageRecord& record = *found->second;
    if (record.animation && !record.animation->frames.empty()) {
        const auto& frames = record.animation->frames;
        const std::uint64_t frame = (ticks * 30 / 1000) / (std::uint64_t{record.animation->frameDelay} + 1);
        return frames[frame % frames.size()];
    }
    return record.image;
}

std::optional<qor::things::ImageRef> findImage(const qor::things::ThingDb* things, std::string_view name) {
    return findImage(things, name, SDL_GetTicks());
}

bool hasImage(const qor::things::ThingDb* things, std::string_view name) {
    return findImage(things, name).has_value();
}

} // namespace qorsdl::gui

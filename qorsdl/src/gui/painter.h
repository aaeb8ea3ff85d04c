#pragma once

// The painter maps the 640 x 480 layout of the stock screens onto the
// output and draws the primitives every window uses: fills, outlines, text
// in the large or small font, and images named by the interface's image
// names. Made for one output size and used for one draw or one event.

#include "qorsdl/src/gui/resources.h"
#include "qorsdl/src/gui/window_desc.h"

#include "qor/things/images.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorsdl {
struct Sprite;
struct ColourSet;
} // namespace qorsdl

namespace qorsdl::gui {

inline constexpr int kLayoutWidth = 640;
inline constexpr int kLayoutHeight = 480;
inline constexpr int kLargeLineHeight = 16;
inline constexpr int kSmallLineHeight = 10;

class Painter {
public:
    // The standard fit: scaled uniformly and centred, offsets on whole pixels.
    Painter(SDL_Renderer* renderer, const Resources* resources, int outputWidth, int outputHeight);
    Painter(SDL_Renderer* renderer, const Resources* resources, float scale, float offsetX, float offsetY);

    SDL_FRect toScreen(int x, int y, int width, int height) const;
    SDL_FPoint toLayout(float x, float y) const;

    // Nothing for a transparent colour or an empty rectangle; no blending.
    void fill(int x, int y, int width, int height, std::uint32_t colour) const;
    // A one-pixel outline as four fills.
    void frame(int x, int y, int width, int height, std::uint32_t colour) const;
    // Blended; rgba holds red in the low byte and alpha in the high one.
    void fillBlended(int x, int y, int width, int height, std::uint32_t rgba) const;

    int fontSize(bool large) const;
    int textWidth(std::string_view text, bool large) const;
    int textHeight(std::string_view text, bool large, int width) const;
    int wrappedWidth(std::string_view text, bool large, int width) const;
    std::string firstLine(std::string_view text, bool large, int width) const;
    std::vector<std::string> wrapLines(std::string_view text, bool large, int width) const;
    // Wrapped at width (unwrapped below 1), in the colour's red, green and blue.
    void text(std::string_view text, int x, int y, bool large, std::uint32_t colour, int width) const;
    // Paragraphs (cut at every line end, blank ones dropped) wrapped at
    // width by the shop's rule, at most maxLines lines.
    void paragraphs(std::string_view text, int x, int y, bool large, std::uint32_t colour, int width,
                    std::size_t maxLines) const;

    void sprite(Sprite* sprite, int x, int y) const;
    void imageRef(const qor::things::ImageRef& image, int x, int y) const;
    void image(std::string_view name, int x, int y) const;
    // With dim set, the sprite is drawn at two fifths of its colour.
    void imageDimmed(std::string_view name, int x, int y, bool dim) const;
    void recolouredImage(std::string_view name, int x, int y, const ColourSet& colours) const;

    SDL_Renderer* renderer = nullptr;
    const Resources* resources = nullptr;
    float scale = 1;
    float offsetX = 0;
    float offsetY = 0;

private:
    // The resources' font when it can be measured; a font whose lines have
    // no height counts as none.
    Font* font() const;
    std::vector<std::string> wrapped(std::string_view text, bool large, int width) const;
};

// The reference of an interface image name (an animation's current frame at
// SDL's tick count), or none.
std::optional<qor::things::ImageRef> findImage(const qor::things::ThingDb* things, std::string_view name);
// The same at a given time in milliseconds.
std::optional<qor::things::ImageRef> findImage(const qor::things::ThingDb* things, std::string_view name,
                                               std::uint64_t ticks);
bool hasImage(const qor::things::ThingDb* things, std::string_view name);

} // namespace qorsdl::gui

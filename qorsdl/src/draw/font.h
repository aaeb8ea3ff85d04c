#pragma once

#include "qorsdl/src/draw/text_wrap.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qorsdl {

// Draws and measures UTF-8 text in one TrueType or OpenType font on the
// renderer. Glyphs are rendered from unhinted outlines on first use, per
// pixel size (an em size: size 10 draws the em square 10 pixels tall), onto
// shared 1024 x 1024 pages, at most kMaxPages of them; glyphs beyond keep
// their advance and draw nothing. Main thread only.
class Font {
public:
    static constexpr int kPageSide = 1024;
    static constexpr std::size_t kMaxPages = 16;

    struct Glyph {
        int page = -1; // -1: no image
        float x = 0, y = 0, width = 0, height = 0;
        float offsetX = 0, offsetY = 0; // from the pen and the baseline (negative above)
        float advance = 0;
    };
    struct Face {
        float scale = 0;  // pixels per font unit
        float ascent = 0; // from the top of a line to the baseline
        float lineHeight = 0;
        std::unordered_map<std::uint32_t, Glyph> glyphs;
    };

    // The game folder's "default.ttf", else "default.otf", else the built-in
    // font; a file that cannot be read or parsed is logged and passed over.
    static std::unique_ptr<Font> load(SDL_Renderer* renderer, const std::filesystem::path& folder);

    // Throws std::runtime_error "not a TrueType/OpenType font".
    Font(SDL_Renderer* renderer, std::vector<std::uint8_t> data, std::string name);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& name() const { return name_; }
    Face& face(int size); // sizes below 1 count as 1
    const Glyph& glyph(Face& face, std::uint32_t codePoint);
    AdvanceFunction advances(int size);

    float measure(std::string_view text, int size);
    // One line with its top-left at (x, y); colour: red in the low byte, then
    // green, blue, alpha.
    void draw(std::string_view text, int size, std::uint32_t colour, float x, float y);
    // Text placed in the stock screens' 640 x 480 layout, scaled.
    void drawScaled(std::string_view text, std::uint32_t colour, float x, float y, float scale);
    float measureScaled(std::string_view text, float scale);
    float lineHeight(int size) { return face(size).lineHeight; }
    float ascent(int size) { return face(size).ascent; }
    int sizeForHeight(int minimum, float height, float scale);
    int sizeForCapHeight(float scale);
    std::vector<std::string> wrap(std::string_view text, int size, float width);

    const std::vector<SDL_Texture*>& pages() const { return pages_; }

private:
    struct FreeType;

    SDL_Renderer* renderer_;
    std::vector<std::uint8_t> data_;
    std::string name_;
    std::unique_ptr<FreeType> ft_;
    std::map<int, Face> faces_;
    float capRatio_ = 0;
    std::vector<SDL_Texture*> pages_;
    int x_ = 0, y_ = 0, shelfHeight_ = 0;
    bool pagesFullLogged_ = false;

    bool placeGlyph(int width, int height);
};

} // namespace qorsdl

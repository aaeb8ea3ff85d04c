#include "qorsdl/src/draw/font.h"

#include "qorsdl/src/draw/builtin_font.h"
#include "qorsdl/src/draw/utf8_text.h"

#include "qor/core/files.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <system_error>

namespace qorsdl {

struct Font::FreeType {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~FreeType() {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

std::unique_ptr<Font> Font::load(SDL_Renderer* renderer, const std::filesystem::path& folder) {
    for (const char* file : {"default.ttf", "default.otf"}) {
        const std::filesystem::path path = folder / file;
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, error)))
            continue;
        try {
            return std::make_unique<Font>(renderer, qor::readFile(path, qor::kMaxGameFileBytes), path.string());
        } catch (const std::exception& e) {
            SDL_Log("%s: %s (using the built-in font)", path.string().c_str(), e.what());
        }
    }
    const std::span<const std::uint8_t> builtin = builtinFontBytes();
    return std::make_unique<Font>(renderer, std::vector<std::uint8_t>(builtin.begin(), builtin.end()),
                                  kBuiltinFontName);
}

Font::Font(SDL_Renderer* renderer, std::vector<std::uint8_t> data, std::string name)
    : renderer_(renderer), data_(std::move(data)), name_(std::move(name)), ft_(std::make_unique<FreeType>()) {
    const std::runtime_error notAFont("not a TrueType/OpenType font");
    if (FT_Init_FreeType(&ft_->library) != 0)
        throw std::runtime_error("FreeType did not start");
    if (data_.empty() ||
        FT_New_Memory_Face(ft_->library, data_.data(), static_cast<FT_Long>(data_.size()), 0, &ft_->face) != 0)
        throw notAFont;
    // Only scalable SFNT faces, with an em to measure by.
    if (!FT_IS_SFNT(ft_->face) || !FT_IS_SCALABLE(ft_->face) || ft_->face->units_per_EM == 0)
        throw notAFont;
}

Font::~Font() {
    for (SDL_Texture* page : pages_)
        SDL_DestroyTexture(page);
}

Font::Face& Font::face(int size) {
    const int s = std::max(size, 1);
    auto found = faces_.find(s);
    if (found != faces_.end())
        return found->second;
    Face f;
    const FT_Face ftFace = ft_->face;
    f.scale = static_cast<float>(s) / static_cast<float>(ftFace->units_per_EM);
    f.ascent = std::ceil(static_cast<float>(ftFace->ascender) * f.scale);
    f.lineHeight = std::ceil(static_cast<float>(ftFace->ascender - ftFace->descender) * f.scale);
    return faces_.emplace(s, std::move(f)).first->second;
}

bool Font::placeGlyph(int width, int height) {
    if (x_ + width > kPageSide - 1) { // a new shelf
        x_ = 0;
        y_ += shelfHeight_;
        shelfHeight_ = 0;
    }
    if (!pages_.empty() && y_ + height <= kPageSide - 1)
        return true;
    if (pages_.size() >= kMaxPages) {
        if (!pagesFullLogged_) {
            SDL_Log("%s: the glyph pages are full (%zu); further glyphs draw nothing", name_.c_str(), kMaxPages);
            pagesFullLogged_ = true;
        }
        return false;
    }
    SDL_Texture* page =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, kPageSide, kPageSide);
    if (!page)
        return false;
    SDL_SetTextureBlendMode(page, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(page, SDL_SCALEMODE_NEAREST);
    const std::vector<std::uint8_t> zeros(std::size_t(kPageSide) * kPageSide * 4, 0);
    SDL_UpdateTexture(page, nullptr, zeros.data(), kPageSide * 4);
    pages_.push_back(page);
    x_ = y_ = shelfHeight_ = 0;
    return true;
}

const Font::Glyph& Font::glyph(Face& f, std::uint32_t codePoint) {
    auto found = f.glyphs.find(codePoint);
    if (found != f.glyphs.end())
        return found->second;
    Glyph g;
    if (codePoint <= 31) // control characters: no image, no advance
        return f.glyphs.emplace(codePoint, g).first->second;
    const FT_Face ftFace = ft_->face;
    const FT_UInt index = FT_Get_Char_Index(ftFace, codePoint);
    FT_Fixed advance = 0;
    if (FT_Get_Advance(ftFace, index, FT_LOAD_NO_SCALE, &advance) == 0)
        g.advance = static_cast<float>(advance) * f.scale;
    if (!std::isfinite(g.advance) || g.advance < 0)
        g.advance = 0;
    // The unscaled outline gives the box; scaled and rendered unhinted it
    // gives the coverage.
    if (FT_Load_Glyph(ftFace, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) == 0 &&
        ftFace->glyph->format == FT_GLYPH_FORMAT_OUTLINE && ftFace->glyph->outline.n_points > 0) {
        FT_Outline& outline = ftFace->glyph->outline;
        FT_BBox box;
        FT_Outline_Get_CBox(&outline, &box);
        const double scale = f.scale;
        const double x0 = std::floor(static_cast<double>(box.xMin) * scale);
        const double y0 = std::floor(-static_cast<double>(box.yMax) * scale);
        const double x1 = std::ceil(static_cast<double>(box.xMax) * scale);
        const double y1 = std::ceil(-static_cast<double>(box.yMin) * scale);
        const double w = x1 - x0, h = y1 - y0;
        if (w >= 1 && w <= kPageSide - 1 && h >= 1 && h <= kPageSide - 1 &&
            placeGlyph(static_cast<int>(w), static_cast<int>(h))) {
            const int width = static_cast<int>(w), height = static_cast<int>(h);
            FT_Matrix matrix;
            matrix.xx = matrix.yy = static_cast<FT_Fixed>(std::llround(scale * 64.0 * 65536.0));
            matrix.xy = matrix.yx = 0;
            FT_Outline_Transform(&outline, &matrix);
            FT_Outline_Translate(&outline, static_cast<FT_Pos>(-x0 * 64), static_cast<FT_Pos>(y1 * 64));
            std::vector<std::uint8_t> coverage(std::size_t(width) * std::size_t(height), 0);
            FT_Bitmap bitmap{};
            bitmap.rows = static_cast<unsigned>(height);
            bitmap.width = static_cast<unsigned>(width);
            bitmap.pitch = width;
            bitmap.buffer = coverage.data();
            bitmap.num_grays = 256;
            bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
            if (FT_Outline_Get_Bitmap(ft_->library, &outline, &bitmap) != 0)
                std::fill(coverage.begin(), coverage.end(), std::uint8_t{0});
            std::vector<std::uint8_t> rgba(coverage.size() * 4);
            for (std::size_t i = 0; i < coverage.size(); ++i) {
                rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = 255;
                rgba[i * 4 + 3] = coverage[i];
            }
            const SDL_Rect at{x_, y_, width, height};
            SDL_UpdateTexture(pages_.back(), &at, rgba.data(), width * 4);
            g.page = static_cast<int>(pages_.size()) - 1;
            g.x = static_cast<float>(x_);
            g.y = static_cast<float>(y_);
            g.width = static_cast<float>(width);
            g.height = static_cast<float>(height);
            g.offsetX = static_cast<float>(x0);
            g.offsetY = static_cast<float>(y0);
            x_ += width + 1; // glyphs one pixel apart
            shelfHeight_ = std::max(shelfHeight_, height + 1);
        }
    }
    return f.glyphs.emplace(codePoint, g).first->second;
}

AdvanceFunction Font::advances(int size) {
    Face* f = &face(size);
    return [this, f](char32_t c) { return glyph(*f, static_cast<std::uint32_t>(c)).advance; };
}

float Font::measure(std::string_view text, int size) {
    Face& f = face(size);
    float sum = 0;
    for (std::size_t at = 0; at < text.size();)
        sum += glyph(f, nextCodePoint(text, at)).advance;
    return sum;
}

void Font::draw(std::string_view text, int size, std::uint32_t colour, float x, float y) {
    Face& f = face(size);
    const float baseline = std::round(y) + f.ascent;
    float pen = std::round(x);
    const Uint8 r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF, a = (colour >> 24) & 0xFF;
    for (std::size_t at = 0; at < text.size();) {
        const Glyph& glyphOf = glyph(f, nextCodePoint(text, at));
        if (glyphOf.page >= 0) {
            SDL_Texture* page = pages_[static_cast<std::size_t>(glyphOf.page)];
            SDL_SetTextureColorMod(page, r, g, b);
            SDL_SetTextureAlphaMod(page, a);
            const SDL_FRect from{glyphOf.x, glyphOf.y, glyphOf.width, glyphOf.height};
            const SDL_FRect to{std::round(pen) + glyphOf.offsetX, baseline + glyphOf.offsetY, glyphOf.width,
                               glyphOf.height};
            SDL_RenderTexture(renderer_, page, &from, &to);
        }
        pen += glyphOf.advance;
    }
}

int Font::sizeForCapHeight(float scale) {
    if (capRatio_ <= 0) {
        capRatio_ = 0.7f;
        const FT_Face ftFace = ft_->face;
        const FT_UInt index = FT_Get_Char_Index(ftFace, 'H');
        if (FT_Load_Glyph(ftFace, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) == 0 &&
            ftFace->glyph->format == FT_GLYPH_FORMAT_OUTLINE && ftFace->glyph->outline.n_points > 0) {
            FT_BBox box;
            FT_Outline_Get_CBox(&ftFace->glyph->outline, &box);
            if (box.yMax > 0)
                capRatio_ = static_cast<float>(box.yMax) / static_cast<float>(ftFace->units_per_EM);
        }
    }
    return static_cast<int>(std::max(6L, std::lroundf(7 * scale / capRatio_)));
}

void Font::drawScaled(std::string_view text, std::uint32_t colour, float x, float y, float scale) {
    const int s = sizeForCapHeight(scale);
    draw(text, s, colour, x * scale, std::round((y + 7) * scale) - ascent(s));
}

float Font::measureScaled(std::string_view text, float scale) {
    return measure(text, sizeForCapHeight(scale)) / scale;
}

int Font::sizeForHeight(int minimum, float height, float scale) {
    return std::max(minimum, static_cast<int>(std::lroundf(height * scale / (lineHeight(100) / 100))));
}

std::vector<std::string> Font::wrap(std::string_view text, int size, float width) {
    return wrapText(text, advances(size), width);
}

} // namespace qorsdl

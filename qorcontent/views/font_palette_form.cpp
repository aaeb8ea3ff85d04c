// The record panel's viewer of the game's bitmap fonts and its palette: a
// font's facts, its glyph sheet and a typed sample; the 256 colours with
// the shade map and blend table.
#include "qorcontent/textures/image_drawing.h"
#include "qorcontent/textures/textures.h"
#include "qorcontent/views/content_panels.h"
#include "qorcontent/views/field_values.h"
#include "qorcontent/views/record_forms.h"
#include "qorcontent/views/workspace.h"

#include "qor/core/files.h"
#include "qor/strings/text_conversion.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <exception>

namespace videotools::gui {

namespace fs = std::filesystem;

namespace {

void setWhite(Picture& picture, std::uint64_t x, std::uint64_t y) {
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) + x) * 4;
    std::fill_n(picture.rgba.begin() + static_cast<std::ptrdiff_t>(at), 4, std::uint8_t{255});
}

Picture blank(int width, int height) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    return picture;
}

void colourAt(Picture& picture, std::size_t pixel, const content::Palette& palette, std::uint8_t index) {
    std::copy_n(palette.colours.begin() + index * 3, 3, picture.rgba.begin() + static_cast<std::ptrdiff_t>(pixel * 4));
    picture.rgba[pixel * 4 + 3] = 255;
}

SDL_Texture* pictureTexture(SDL_Renderer* renderer, const Picture& picture, std::string& error) {
    if (!renderer || picture.width == 0)
        return nullptr;
    // The renderer may refuse a texture (too large for it, out of memory):
    // the form says so instead of the tool stopping.
    SDL_Texture* texture = nullptr;
    try {
        texture = makeTexture(renderer, picture.rgba, picture.width, picture.height);
    } catch (const std::exception& e) {
        error = fmt::format("Can't show it: {}", e.what());
        return nullptr;
    }
    if (!texture) {
        error = fmt::format("Can't show it: {}", SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureScaleMode(texture, SDL_SCALEMODE_NEAREST);
    return texture;
}

void release(SDL_Texture*& texture) {
    destroyTexture(texture);
    texture = nullptr;
}

void drawTexture(SDL_Texture* texture, float width, float height) {
    ImGui::Image(textureRef(texture), ImVec2(width, height));
}

} // namespace

Picture glyphSheet(const content::BitmapFont& font, std::uint64_t* wantedWidth, std::uint64_t* wantedHeight) {
    if (font.glyphSize == 0)
        return blank(48, 1);
    const std::size_t count = font.glyphCount();
    std::uint64_t widest = 1;
    for (std::size_t j = 0; j < count; ++j)
        widest = std::max<std::uint64_t>(widest, font.glyphWidth(static_cast<std::uint32_t>(j)));
    const std::uint64_t cellWidth = widest + 2;
    const std::uint64_t cellHeight = std::uint64_t{font.height} + 2;
    const std::uint64_t width = 16 * cellWidth;
    const std::uint64_t height = std::max<std::uint64_t>(1, (count + 15) / 16 * cellHeight);
    if (wantedWidth)
        *wantedWidth = width;
    if (wantedHeight)
        *wantedHeight = height;
    if (width > kMaxPicture || height > kMaxPicture)
        return {};
    Picture sheet = blank(static_cast<int>(width), static_cast<int>(height));
    for (std::size_t j = 0; j < count; ++j) {
        const auto glyph = static_cast<std::uint32_t>(j);
        const std::uint64_t left = cellWidth * (j % 16) + 1;
        const std::uint64_t top = cellHeight * (j / 16) + 1;
        const int glyphWidth = font.glyphWidth(glyph);
        for (int r = 0; r < static_cast<int>(font.height); ++r)
            for (int k = 0; k < glyphWidth; ++k)
                if (font.pixel(glyph, k, r))
                    setWhite(sheet, left + static_cast<std::uint64_t>(k), top + static_cast<std::uint64_t>(r));
    }
    return sheet;
}

Picture fontSample(const content::BitmapFont& font, std::u16string_view text) {
    std::vector<std::uint32_t> glyphs;
    std::uint64_t width = 0;
    for (const char16_t unit : text)
        if (const std::optional<std::uint32_t> glyph = font.glyphIndex(unit)) {
            glyphs.push_back(*glyph);
            width += std::uint64_t{font.glyphWidth(*glyph)} + 1;
        }
    width = std::max<std::uint64_t>(width, 1);
    const std::uint64_t height = font.height == 0 ? 1 : font.height;
    if (width > kMaxPicture || height > kMaxPicture)
        return {};
    Picture sample = blank(static_cast<int>(width), static_cast<int>(height));
    std::uint64_t x = 0;
    for (const std::uint32_t glyph : glyphs) {
        const int glyphWidth = font.glyphWidth(glyph);
        for (int r = 0; r < static_cast<int>(font.height); ++r)
            for (int k = 0; k < glyphWidth; ++k)
                if (font.pixel(glyph, k, r))
                    setWhite(sample, x + static_cast<std::uint64_t>(k), static_cast<std::uint64_t>(r));
        x += static_cast<std::uint64_t>(glyphWidth) + 1;
    }
    return sample;
}

Picture shadeMapPicture(const content::Palette& palette) {
    if (palette.shadeMap.size() != content::kShadeMapBytes)
        return {};
    Picture picture = blank(32, 256);
    for (std::size_t i = 0; i < content::kShadeMapBytes; ++i)
        colourAt(picture, i, palette, palette.shadeMap[i]);
    return picture;
}

Picture blendTablePicture(const content::Palette& palette) {
    if (palette.blendTable.size() != content::kBlendTableBytes)
        return {};
    Picture picture = blank(256, 256);
    for (std::size_t i = 0; i < content::kBlendTableBytes; ++i)
        colourAt(picture, i, palette, palette.blendTable[i]);
    return picture;
}

std::optional<int> colourUnder(float x, float y, float cell) {
    if (x < 0 || y < 0 || cell <= 0)
        return std::nullopt;
    const int column = static_cast<int>(std::floor(x / cell));
    const int row = static_cast<int>(std::floor(y / cell));
    if (column > 15 || row > 15)
        return std::nullopt;
    return 16 * row + column;
}

bool RecordPanel::fontPaletteForm(const content::RecordRef& key) {
    if (key.kind != content::RecordKind::File ||
        (key.table != content::TableType::Fonts && key.table != content::TableType::Palettes))
        return false;
    const std::optional<fs::path> path = workspace->files.pathOf(key);
    if (!path)
        return false;
    Session& session = *workspace->session;
    const auto& palette = qorsdl::editor::palette();
    const float s = session.scale();
    FontPaletteState& f = fonts;
    if (*path != f.loaded) {
        release(f.sheet);
        release(f.sample);
        release(f.shadeMap);
        release(f.blendTable);
        f = {};
        f.loaded = *path;
        try {
            const std::vector<std::uint8_t> bytes = qor::readFile(*path, kMaxFileText);
            if (key.table == content::TableType::Palettes)
                f.palette = content::parsePalette(bytes);
            else
                f.font = content::parseBitmapFont(bytes);
        } catch (const std::exception& e) {
            f.error = std::string("Can't read it: ") + e.what();
        }
    }
    ImGui::TextDisabled("%s", path->string().c_str());
    if (!f.error.empty()) {
        ImGui::TextColored(palette.colours[0], "%s", f.error.c_str());
        return true;
    }

    if (f.font) {
        const content::BitmapFont& font = *f.font;
        ImGui::TextWrapped(
            "The original game's bitmap font: %zu glyphs, %u pixels high (lines %u apart), %s layout. "
            "QoR Core draws its own text with a TrueType font; these are what GAME.EXE shows.",
            font.glyphCount(), font.height, font.lineSpacing, font.newLayout ? "the \"tNoF\"" : "the older");
        std::string ranges;
        for (std::size_t i = 0; i < font.ranges.size(); ++i)
            ranges += fmt::format("{}{:#06x}-{:#06x}", i ? ", " : "", font.ranges[i].first, font.ranges[i].last);
        ImGui::TextDisabled("Characters: %s", ranges.c_str());
        if (!f.made) {
            f.made = true;
            std::uint64_t wantedWidth = 0, wantedHeight = 0;
            const Picture sheet = glyphSheet(font, &wantedWidth, &wantedHeight);
            if (sheet.width == 0)
                f.sheetNote =
                    fmt::format("The glyph sheet would be {}x{} pixels: too large to show.", wantedWidth, wantedHeight);
            f.sheet = pictureTexture(session.renderer(), sheet, f.sheetNote);
            f.sheetWidth = sheet.width;
            f.sheetHeight = sheet.height;
        }
        ImGui::SetNextItemWidth(-FLT_MIN);
        inputStringWithHint("##sample", "Type to see it in this font", fontSample);
        if (fontSample.size() > 127)
            fontSample.resize(127);
        if (fontSample != f.lastSample) {
            f.lastSample = fontSample;
            release(f.sample);
            f.sampleWidth = f.sampleHeight = 0;
            if (!fontSample.empty()) {
                const Picture sample = gui::fontSample(font, qor::strings::toUtf16(fontSample));
                std::string problem;
                f.sample = pictureTexture(session.renderer(), sample, problem);
                f.sampleWidth = sample.width;
                f.sampleHeight = sample.height;
                if (!problem.empty())
                    f.sheetNote = problem;
            }
        }
        if (f.sample)
            drawTexture(f.sample, 3 * s * static_cast<float>(f.sampleWidth),
                        3 * s * static_cast<float>(f.sampleHeight));
        ImGui::Separator();
        if (!f.sheetNote.empty())
            ImGui::TextColored(palette.colours[0], "%s", f.sheetNote.c_str());
        if (ImGui::BeginChild("sheet", ImVec2(0, 0), ImGuiChildFlags_None, ImGuiWindowFlags_HorizontalScrollbar)) {
            if (f.sheet)
                drawTexture(f.sheet, 3 * s * static_cast<float>(f.sheetWidth),
                            3 * s * static_cast<float>(f.sheetHeight));
        }
        ImGui::EndChild();
        return true;
    }

    if (!f.palette)
        return true;
    const content::Palette& pal = *f.palette;
    std::string sections;
    for (std::size_t i = 0; i < pal.sections.size(); ++i)
        sections += (i ? ", " : "") + pal.sections[i];
    ImGui::TextWrapped(
        "The original game's 256 colours and its tables for them (%s). GAME.EXE reads them only in its "
        "8-bit mode; QoR Core and the 16-bit game don't use them.",
        sections.c_str());
    const float cell = 20 * s;
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    for (int i = 0; i < 256; ++i) {
        const ImVec2 min(corner.x + cell * static_cast<float>(i % 16), corner.y + cell * static_cast<float>(i / 16));
        draw->AddRectFilled(min, ImVec2(min.x + cell - 1, min.y + cell - 1),
                            IM_COL32(pal.colours[i * 3], pal.colours[i * 3 + 1], pal.colours[i * 3 + 2], 255));
    }
    ImGui::InvisibleButton("colours", ImVec2(16 * cell, 16 * cell));
    if (ImGui::IsItemHovered()) {
        const ImVec2 mouse = ImGui::GetIO().MousePos;
        if (const std::optional<int> i = colourUnder(mouse.x - corner.x, mouse.y - corner.y, cell)) {
            const int r = pal.colours[*i * 3], g = pal.colours[*i * 3 + 1], b = pal.colours[*i * 3 + 2];
            ImGui::SetTooltip("%d: %d %d %d (#%02X%02X%02X)", *i, r, g, b, r, g, b);
        }
    }
    if (!f.made) {
        f.made = true;
        std::string problem;
        f.shadeMap = pictureTexture(session.renderer(), shadeMapPicture(pal), problem);
        f.blendTable = pictureTexture(session.renderer(), blendTablePicture(pal), problem);
        f.sheetNote = problem;
    }
    if (!f.sheetNote.empty())
        ImGui::TextColored(palette.colours[0], "%s", f.sheetNote.c_str());
    if (!f.shadeMap && !f.blendTable)
        return true;
    ImGui::SeparatorText("Shade map (32 light levels a colour) and blend table (each pair's mix)");
    if (f.shadeMap) {
        drawTexture(f.shadeMap, 64 * s, 256 * s);
        ImGui::SameLine();
    }
    if (f.blendTable)
        drawTexture(f.blendTable, 256 * s, 256 * s);
    return true;
}

} // namespace videotools::gui

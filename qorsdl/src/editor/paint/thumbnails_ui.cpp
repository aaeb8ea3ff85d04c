// The thumbnails of the thing database's pictures and the wall material
// picker with its filter.

#include "qorsdl/src/editor/paint/paint_tools.h"

#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/paint/paint_widgets.h"
#include "qorsdl/src/imgui_host/panel_helpers.h"

#include <imgui.h>

#include <algorithm>
#include <cstdint>

namespace qorsdl::editor {
namespace {

// Scaled to fit a side-by-side square; a dimension below 1 is ignored.
ImVec2 fitted(SDL_Texture* texture, float side) {
    float w = 0, h = 0;
    SDL_GetTextureSize(texture, &w, &h);
    if (w < 1 && h < 1)
        return ImVec2(side, side);
    float scale = 1e9f;
    if (w >= 1)
        scale = std::min(scale, side / w);
    if (h >= 1)
        scale = std::min(scale, side / h);
    return ImVec2(std::max(w, 1.0f) * scale, std::max(h, 1.0f) * scale);
}

} // namespace

ImTextureRef textureRef(SDL_Texture* texture) {
    return ImTextureRef(static_cast<ImTextureID>(reinterpret_cast<std::intptr_t>(texture)));
}

SDL_Texture* PaintTools::thumbTexture(const std::string& key, const ThumbDecode& decode) {
    return thumbs_.texture(key, decode);
}

SDL_Texture* PaintTools::floorThumb(int tile, int variant) {
    const qor::things::ThingDb* things = editor_.context.things;
    if (!things || tile < 0 || static_cast<std::size_t>(tile) >= things->floors.size())
        return nullptr;
    return thumbTexture(floorThumbKey(tile, variant), [this, things, tile, variant] {
        return images ? decodeFloorThumb(*things, images, tile, variant) : std::nullopt;
    });
}

SDL_Texture* PaintTools::wallThumb(int material, int facing, int variant) {
    const qor::things::ThingDb* things = editor_.context.things;
    if (!things || material < 0 || static_cast<std::size_t>(material) >= things->walls.size() || facing < 0 ||
        facing > 14)
        return nullptr;
    return thumbTexture(wallThumbKey(material, facing, variant), [this, things, material, facing, variant] {
        return images ? decodeWallThumb(*things, images, material, facing, variant) : std::nullopt;
    });
}

SDL_Texture* PaintTools::edgeThumb(int edgeSet, int direction, int blended, int under) {
    const qor::things::ThingDb* things = editor_.context.things;
    if (!things || edgeSet < 0 || static_cast<std::size_t>(edgeSet) >= things->edges.size())
        return nullptr;
    return thumbTexture(
        edgeThumbKey(edgeSet, direction, blended, under), [this, things, edgeSet, direction, blended, under] {
            return images ? decodeEdgeThumb(*things, images, edgeSet, direction, blended, under) : std::nullopt;
        });
}

bool PaintTools::thumbnailPicker(const PickerRows& rows, std::int32_t& value) {
    bool picked = false;
    ImGui::PushID(rows.id);
    const float frame = ImGui::GetFrameHeight();
    const float side = rows.sideFrames * frame;
    const auto image = [&](SDL_Texture* t) {
        ImGui::Image(textureRef(t), rows.fitted ? fitted(t, side) : ImVec2(side, side));
    };
    const bool valid = value >= 0 && static_cast<std::size_t>(value) < rows.count;
    if (valid)
        if (SDL_Texture* t = rows.thumb(value)) {
            image(t);
            ImGui::SameLine();
        }
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::SetNextItemWidth(std::max(1.0f, ImGui::GetContentRegionAvail().x - 1.6f * frame - style.ItemSpacing.x));
    const char* preview = valid ? rows.name(static_cast<std::size_t>(value)).c_str() : rows.unset;
    if (ImGui::BeginCombo("##pick", preview, ImGuiComboFlags_HeightLargest)) {
        if (ImGui::IsWindowAppearing()) {
            pickerFilter.fill('\0');
            ImGui::SetKeyboardFocusHere();
        }
        ImGui::SetNextItemWidth(-1);
        ImGui::InputTextWithHint("##filter", "filter", pickerFilter.data(), pickerFilter.size());
        if (rows.allowNone && ImGui::Selectable("(none)", value < 0)) {
            value = -1;
            picked = true;
        }
        for (std::size_t i = 0; i < rows.count; ++i) {
            const std::string& name = rows.name(i);
            if (!containsNoCase(name, pickerFilter.data()))
                continue;
            ImGui::PushID(static_cast<int>(i));
            if (SDL_Texture* t = rows.thumb(static_cast<int>(i)))
                image(t);
            else
                ImGui::Dummy(ImVec2(side, side));
            ImGui::SameLine();
            const std::string label = rows.label ? rows.label(i) : name;
            if (ImGui::Selectable(label.c_str(), static_cast<int>(i) == value, 0, ImVec2(0, side))) {
                value = static_cast<std::int32_t>(i);
                picked = true;
            }
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    if (ImGui::Button("...##browse", ImVec2(1.6f * frame, 0)) && editor_.objectTools)
        editor_.objectTools->openBrowserAt(editor_, rows.folder);
    hoverTooltip((std::string("Pick from the Content Browser's ") + rows.folder + " folder, with thumbnails.").c_str());
    ImGui::PopID();
    return picked;
}

bool PaintTools::wallPicker(const char* id, std::int32_t& material) {
    const qor::things::ThingDb* things = editor_.context.things;
    if (!things)
        return false;
    PickerRows rows;
    rows.id = id;
    rows.sideFrames = 1.8f;
    rows.fitted = true;
    rows.count = things->walls.size();
    rows.name = [things](std::size_t m) -> const std::string& { return things->walls[m].name; };
    rows.thumb = [this](int m) {
        SDL_Texture* t = wallThumb(m, 0, 0);
        return t ? t : wallThumb(m, 1, 0);
    };
    rows.unset = "?";
    rows.folder = "Walls";
    return thumbnailPicker(rows, material);
}

} // namespace qorsdl::editor

// The thumbnails of the thing database's pictures and the wall material
// picker with its filter.

#include "qorsdl/src/editor/paint/paint_tools.h"

#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/imgui_host/panel_helpers.h"
#include "qorsdl/src/editor/paint/paint_widgets.h"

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

bool PaintTools::wallPicker(const char* id, std::int32_t& material) {
    const qor::things::ThingDb* things = editor_.context.things;
    if (!things)
        return false;
    bool picked = false;
    ImGui::PushID(id);
    const float frame = ImGui::GetFrameHeight();
    const float side = 1.8f * frame;
    const auto picture = [&](int m) {
        SDL_Texture* t = wallThumb(m, 0, 0);
        return t ? t : wallThumb(m, 1, 0);
    };
    const bool valid = material >= 0 && static_cast<std::size_t>(material) < things->walls.size();
    if (valid)
        if (SDL_Texture* t = picture(material)) {
            ImGui::Image(textureRef(t), fitted(t, side));
            ImGui::SameLine();
        }
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::SetNextItemWidth(std::max(1.0f, ImGui::GetContentRegionAvail().x - 1.6f * frame - style.ItemSpacing.x));
    const char* preview = valid ? things->walls[static_cast<std::size_t>(material)].name.c_str() : "?";
    if (ImGui::BeginCombo("##pick", preview, ImGuiComboFlags_HeightLargest)) {
        if (ImGui::IsWindowAppearing()) {
            pickerFilter.fill('\0');
            ImGui::SetKeyboardFocusHere();
        }
        ImGui::SetNextItemWidth(-1);
        ImGui::InputTextWithHint("##filter", "filter", pickerFilter.data(), pickerFilter.size());
        for (std::size_t m = 0; m < things->walls.size(); ++m) {
            const std::string& name = things->walls[m].name;
            if (!containsNoCase(name, pickerFilter.data()))
                continue;
            ImGui::PushID(static_cast<int>(m));
            if (SDL_Texture* t = picture(static_cast<int>(m)))
                ImGui::Image(textureRef(t), fitted(t, side));
            else
                ImGui::Dummy(ImVec2(side, side));
            ImGui::SameLine();
            if (ImGui::Selectable(name.c_str(), static_cast<int>(m) == material, 0, ImVec2(0, side))) {
                material = static_cast<std::int32_t>(m);
                picked = true;
            }
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    if (ImGui::Button("...##browse", ImVec2(1.6f * frame, 0)) && editor_.objectTools)
        editor_.objectTools->openBrowserAt(editor_, "Walls");
    hoverTooltip("Pick from the Content Browser's Walls folder, with thumbnails.");
    ImGui::PopID();
    return picked;
}

} // namespace qorsdl::editor

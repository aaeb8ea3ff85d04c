// The Quest Pictures worker and window: the game's named images as
// thumbnails, the stock quest maps' pictures first; a click sets the map's
// quest picture.

#include "qorsdl/src/editor/markers/quest_pictures.h"
#include "qorsdl/src/editor/core/panel_windows.h"

#include "mapedit/pictures/map_pictures.h"
#include "qor/core/ascii_case.h"
#include "qor/video/decoded_image.h"
#include "qor/video/image_bag.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/markers/marker_tools.h"
#include "qorsdl/src/imgui_host/texture_mirror.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <exception>

namespace qorsdl {

QuestPictures::QuestPictures(const qor::things::ThingDb& things, std::filesystem::path gameFolder)
    : thread([this, &things, folder = std::move(gameFolder)] { run(things, folder); }) {}

QuestPictures::~QuestPictures() {
    if (thread.joinable())
        thread.join();
    for (Picture& p : pictures)
        if (p.texture) {
            editor::dropTexturePixels(p.texture);
            SDL_DestroyTexture(p.texture);
            p.texture = nullptr;
        }
}

void QuestPictures::run(const qor::things::ThingDb& things, const std::filesystem::path& gameFolder) {
    try {
        qor::video::ImageBag bag(gameFolder / "video.bag", gameFolder / "video.idx");
        const qor::mapedit::MapPictures stock = qor::mapedit::mapPictures(gameFolder / "maps");
        std::vector<Picture> made(things.images.size());
        const std::vector<qor::mapedit::PictureEntry> entries = qor::mapedit::pictureEntries(
            things, bag, stock, [&made](std::size_t index, const qor::video::DecodedImage& image) {
                if (index < made.size())
                    makeThumbnail(made[index], image);
            });
        made.resize(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            made[i].name = entries[i].name;
            made[i].width = entries[i].width;
            made[i].height = entries[i].height;
            made[i].fullScreen = entries[i].width >= 600 && entries[i].height >= 440;
            made[i].stockMaps = entries[i].maps;
        }
        pictures = std::move(made);
    } catch (const std::exception& e) {
        error = e.what();
    }
    ready.store(true, std::memory_order_release);
}

void makeThumbnail(QuestPictures::Picture& picture, const qor::video::DecodedImage& image) {
    const std::int32_t w = image.width, h = image.height;
    if (w < 1 || h < 1 || image.pixels.size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4)
        return;
    const float c = std::min({1.0f, 160.0f / static_cast<float>(w), 122.0f / static_cast<float>(h)});
    const std::int32_t tw = std::max(1, static_cast<std::int32_t>(static_cast<float>(w) * c));
    const std::int32_t th = std::max(1, static_cast<std::int32_t>(static_cast<float>(h) * c));
    std::vector<float> cells(static_cast<std::size_t>(tw) * static_cast<std::size_t>(th) * 5, 0.0f);
    for (std::int32_t i = 0; i < h; ++i) {
        const std::int32_t row = std::min(static_cast<std::int32_t>(static_cast<float>(i) * c), th - 1);
        for (std::int32_t j = 0; j < w; ++j) {
            const std::int32_t col = std::min(static_cast<std::int32_t>(static_cast<float>(j) * c), tw - 1);
            const std::uint8_t* p = image.pixels.data() + (static_cast<std::size_t>(i) * w + j) * 4;
            const float a = static_cast<float>(p[3]) / 255.0f;
            float* cell = cells.data() + (static_cast<std::size_t>(row) * tw + col) * 5;
            cell[0] += static_cast<float>(p[0]) * a;
            cell[1] += static_cast<float>(p[1]) * a;
            cell[2] += static_cast<float>(p[2]) * a;
            cell[3] += a;
            cell[4] += 1;
        }
    }
    picture.thumbnail.assign(static_cast<std::size_t>(tw) * static_cast<std::size_t>(th) * 4, 0);
    const auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f)); };
    for (std::size_t k = 0; k < static_cast<std::size_t>(tw) * static_cast<std::size_t>(th); ++k) {
        const float* cell = cells.data() + k * 5;
        if (!(cell[3] > 0 && cell[4] > 0))
            continue;
        std::uint8_t* out = picture.thumbnail.data() + k * 4;
        out[0] = byte(cell[0] / cell[3]);
        out[1] = byte(cell[1] / cell[3]);
        out[2] = byte(cell[2] / cell[3]);
        out[3] = byte(cell[3] / cell[4] * 255.0f);
    }
    picture.thumbnailWidth = tw;
    picture.thumbnailHeight = th;
}

bool MarkerTools::setQuestPicture(const std::string& name) {
    if (name.size() >= 32) {
        editor.setStatus(fmt::format(
            "\"{}\" is {} bytes: the quest picture's name holds 31 (the game's 32-byte buffer)", name, name.size()));
        return false;
    }
    qor::map::MapInfo copy = editor.document.info;
    if (copy.version != 3 || copy.questPicture == name)
        return false;
    copy.questPicture = name;
    return applyMapInfo(copy, "Map info: quest picture " + name);
}

void MarkerTools::questPicturesWindow() {
    const float s = scale();
    ImGui::SetNextWindowSize(ImVec2(760 * s, 600 * s), ImGuiCond_FirstUseEver);
    editor::PanelWindows windows(editor);
    if (!windows.begin("Quest Pictures", &questPicturesWindowOpen)) {
        windows.end();
        return;
    }
    if (!questPictures) {
        if (editor.context.gameFolder.empty() || !editor.context.things) {
            ImGui::TextDisabled("No game folder: no pictures to show. The name can still be typed in Map Info.");
            windows.end();
            return;
        }
        questPictures = std::make_shared<QuestPictures>(*editor.context.things, editor.context.gameFolder);
    }
    if (!questPictures->isReady()) {
        ImGui::TextDisabled("Reading the game's pictures...");
        windows.end();
        return;
    }
    std::vector<QuestPictures::Picture>& pictures = questPictures->pictures;
    if (pictures.empty()) {
        ImGui::TextDisabled("No pictures (%s). The name can still be typed in Map Info.", questPictures->error.c_str());
        windows.end();
        return;
    }
    const qor::map::MapInfo& info = editor.document.info;
    const std::string current = info.questPicture.substr(0, info.questPicture.find('\0'));
    ImGui::TextWrapped(
        "The picture the quest's screens show for this map (the game loads it by name from thing.bin's "
        "named images). A click sets the Quest picture field; typing it there still works.");
    if (info.version != 3)
        ImGui::TextColored(editor.themeColour(1),
                           "Only map info version 3 stores a quest picture (Map Info: Info version).");
    ImGui::SetNextItemWidth(220 * s);
    ImGui::InputTextWithHint("##picfilter", "Filter by name", pictureFilter.data(), pictureFilter.size());
    ImGui::SameLine();
    ImGui::Checkbox("Every named image", &everyNamedImage);
    hoverHint(
        "Off: the full-screen pictures (the chapters' briefings, the quest's own, the menus' backgrounds) and any "
        "a stock map uses. On: all of thing.bin's named images (any works, drawn from the screen's top left).");
    ImGui::SameLine();
    ImGui::TextDisabled("Now: %s", current.empty() ? "(none)" : current.c_str());

    const std::string filter = qor::lowerAscii(pictureFilter.data());
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const QuestPictures::Picture& p = pictures[i];
        const bool offered = everyNamedImage || p.fullScreen || !p.stockMaps.empty() || p.name == current;
        if (offered && (filter.empty() || qor::lowerAscii(p.name).find(filter) != std::string::npos))
            shown.push_back(i);
    }
    std::stable_sort(shown.begin(), shown.end(), [&](std::size_t a, std::size_t b) {
        return !pictures[a].stockMaps.empty() && pictures[b].stockMaps.empty();
    });
    ImGui::TextDisabled("%zu pictures", shown.size());
    ImGui::BeginChild("##pictures", ImVec2(0, 0), ImGuiChildFlags_Borders);
    if (shown.empty()) {
        ImGui::TextDisabled("No picture's name has \"%s\".", pictureFilter.data());
        ImGui::EndChild();
        windows.end();
        return;
    }
    const ImGuiStyle& style = ImGui::GetStyle();
    const int columns = std::max(1, static_cast<int>((ImGui::GetContentRegionAvail().x + style.ItemSpacing.x) /
                                                     (style.ItemSpacing.x + 168 * s)));
    const bool holding = editor.heldElements.contains(qor::mapedit::elementKey(qor::mapedit::ElementKind::MapInfo));
    const float lines = 2 * ImGui::GetTextLineHeightWithSpacing();
    std::optional<std::string> chosen;
    for (std::size_t k = 0; k < shown.size(); ++k) {
        QuestPictures::Picture& p = pictures[shown[k]];
        ImGui::PushID(static_cast<int>(k));
        if (k % static_cast<std::size_t>(columns) != 0)
            ImGui::SameLine();
        ImGui::BeginGroup();
        const bool selected = p.name == current;
        const bool tooLong = p.name.size() > 31;
        ImGui::BeginDisabled(!holding || tooLong || info.version != 3);
        const ImVec2 at = ImGui::GetCursorScreenPos();
        if (ImGui::Selectable("##cell", selected, 0, ImVec2(168 * s, 130 * s + lines)))
            chosen = p.name;
        ImGui::EndDisabled();
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayShort | ImGuiHoveredFlags_AllowWhenDisabled)) {
            std::string tip = fmt::format("{}\n{} x {}", p.name, p.width, p.height);
            if (!p.stockMaps.empty()) {
                tip += "\nUsed by the stock quest maps:";
                for (const std::string& m : p.stockMaps)
                    tip += " " + m;
            }
            if (tooLong)
                tip += fmt::format("\n{} bytes: the quest picture's name holds 31 (the game's 32-byte buffer).",
                                   p.name.size());
            ImGui::SetTooltip("%s", tip.c_str());
        }
        if (!p.texture && !p.thumbnail.empty() && editor.context.renderer) {
            p.texture = SDL_CreateTexture(editor.context.renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC,
                                          p.thumbnailWidth, p.thumbnailHeight);
            if (p.texture) {
                SDL_SetTextureBlendMode(p.texture, SDL_BLENDMODE_BLEND);
                SDL_SetTextureScaleMode(p.texture, SDL_SCALEMODE_LINEAR);
                SDL_UpdateTexture(p.texture, nullptr, p.thumbnail.data(), 4 * p.thumbnailWidth);
                editor::keepTexturePixels(p.texture, p.thumbnail.data(), p.thumbnailWidth, p.thumbnailHeight,
                                          4 * p.thumbnailWidth, SDL_PIXELFORMAT_ABGR8888);
            }
        }
        if (p.texture || editor.context.renderer)
            std::vector<std::uint8_t>().swap(p.thumbnail);
        ImDrawList* draw = ImGui::GetWindowDrawList();
        if (p.texture) {
            float tw = 0, th = 0;
            SDL_GetTextureSize(p.texture, &tw, &th);
            float factor = std::min(th > 1 ? 122 * s / th : 122 * s, tw > 1 ? 160 * s / tw : 160 * s);
            if (!p.fullScreen)
                factor = std::min(factor, 2 * s);
            const ImVec2 box(at.x + 4 * s, at.y + 4 * s);
            const ImVec2 size(tw * factor, th * factor);
            const ImVec2 corner(box.x + (160 * s - size.x) / 2, box.y + (122 * s - size.y) / 2);
            draw->AddImage(static_cast<ImTextureID>(reinterpret_cast<std::intptr_t>(p.texture)), corner,
                           ImVec2(corner.x + size.x, corner.y + size.y), ImVec2(0, 0), ImVec2(1, 1),
                           p.name.size() >= 32 ? IM_COL32(255, 255, 255, 0x5A) : IM_COL32(255, 255, 255, 255));
        } else {
            draw->AddText(ImVec2(at.x + 6 * s, at.y + 61 * s),
                          ImGui::ColorConvertFloat4ToU32(
                              editor::themeColor(ImGui::ColorConvertU32ToFloat4(IM_COL32(150, 150, 150, 255)))),
                          "(no image)");
        }
        const ImVec2 q(at.x + 4 * s, at.y + 122 * s + 6 * s);
        draw->PushClipRect(q, ImVec2(at.x + 164 * s, q.y + lines), true);
        const ImU32 nameColour = ImGui::GetColorU32(tooLong    ? ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled)
                                                    : selected ? editor.themeColour(9)
                                                               : ImGui::GetStyleColorVec4(ImGuiCol_Text));
        draw->AddText(q, nameColour, p.name.c_str());
        std::string second;
        if (tooLong)
            second = fmt::format("too long ({} bytes)", p.name.size());
        else if (p.stockMaps.empty())
            second = fmt::format("{} x {}", p.width, p.height);
        else
            second = fmt::format("used by {} stock map{}", p.stockMaps.size(), p.stockMaps.size() == 1 ? "" : "s");
        draw->AddText(ImVec2(q.x, q.y + ImGui::GetFontSize()), ImGui::GetColorU32(ImGuiCol_TextDisabled),
                      second.c_str());
        draw->PopClipRect();
        ImGui::EndGroup();
        ImGui::PopID();
    }
    ImGui::EndChild();
    windows.end();
    if (chosen)
        setQuestPicture(*chosen);
}

} // namespace qorsdl

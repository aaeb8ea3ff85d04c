// The Mod Preview: the mod's UI script run here without a server, its test
// messages from ui/preview.luau, the window with its side column and its
// 640 x 480 screen, and how the UI's elements, labels and tooltip are drawn.
// Everything the UI draws is the mod's: numbers that are not finite or far
// off the screen are skipped or clamped before Dear ImGui sees them.

#include "qorsdl/src/editor/mod_panel/mod_panel.h"

#include "mapedit/mod_model/mod_file_ops.h"
#include "modes/client/script_ui_client.h"
#include "modes/mods/assets.h"
#include "qor/things/thing_db.h"
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/core/panel_windows.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <SDL3/SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace qorsdl {

using qor::modes::script::UiDraw;
using qor::modes::script::UiWindow;

namespace {

constexpr std::size_t kLogLines = 200;
constexpr std::size_t kMaxLabelsDrawn = 128;
constexpr std::size_t kMaxShownText = 255;
// Far beyond any window: coordinates past it are clamped there.
constexpr float kFar = 65536;

// The text cut to at most `limit` bytes, never inside a UTF-8 character.
std::string_view cutText(std::string_view text, std::size_t limit = kMaxShownText) {
    if (text.size() <= limit)
        return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

bool finite(float a, float b) {
    return std::isfinite(a) && std::isfinite(b);
}

float clampFar(float v) {
    return std::clamp(v, -kFar, kFar);
}

ImTextureRef textureRef(SDL_Texture* texture) {
    return ImTextureRef(static_cast<ImTextureID>(reinterpret_cast<std::intptr_t>(texture)));
}

} // namespace

std::int32_t ModPanel::previewTextWidth(std::string_view text) {
    if (ImGui::GetCurrentContext() && ImGui::GetFont()) {
        const ImVec2 size = ImGui::GetFont()->CalcTextSizeA(10, FLT_MAX, 0, text.data(), text.data() + text.size());
        return static_cast<std::int32_t>(size.x);
    }
    return static_cast<std::int32_t>(std::min<std::size_t>(text.size(), 1u << 24) * 6);
}

float ModPanel::previewScale(std::array<float, 2> available) {
    const float scale = std::min(available[0] / kPreviewWidth, available[1] / kPreviewHeight);
    return std::isfinite(scale) && scale > 0.25f ? scale : 0.25f;
}

void ModPanel::useSprites(SpriteCache* sprites) {
    if (!sprites) {
        iconPixels = {};
        return;
    }
    iconPixels = [sprites](const qor::things::ImageRef& ref) -> std::optional<editor::ThumbPixels> {
        const int id = sprites->indexOf(ref);
        const qor::video::DecodedImage* image = id < 0 ? nullptr : sprites->decodeImage(id);
        if (!image)
            return std::nullopt;
        return editor::ThumbPixels{image->pixels, image->width, image->height};
    };
}

void ModPanel::notePreview(std::string line) {
    SDL_Log("mod preview: %s", line.c_str());
    previewLog.push_back(std::move(line));
    if (previewLog.size() > kLogLines)
        previewLog.erase(previewLog.begin(), previewLog.end() - static_cast<std::ptrdiff_t>(kLogLines));
}

std::optional<std::string> ModPanel::modText(const std::string& name) {
    for (const auto& tab : tabs)
        if (tab->name == name)
            return tab->editor.text();
    return mod ? qor::mapedit::readFileInMod(*mod, name) : std::nullopt;
}

void ModPanel::reloadPreview() {
    if (!mod)
        return;
    const std::optional<std::string> uiText = description.ui.empty() ? std::nullopt : modText(description.ui);
    const std::optional<std::string> testText = modText("ui/preview.luau");
    preview.setTextMeasurer([](std::string_view text) { return previewTextWidth(text); });
    const qor::modes::script::ModAssetsResult assets = qor::modes::script::loadModAssets(mod->folder / "assets");
    preview.setThings(editor.context.things);
    std::optional<std::string_view> tests;
    if (testText)
        tests = *testText;
    preview.load(description.id, description.name, uiText ? std::string_view(*uiText) : std::string_view(), tests,
                 description.uiApi, assets.assets);
    previewLoaded = true;
    previewLog.clear();
    press = {};
    wheelRest = 0;
    if (!assets.error.empty())
        notePreview("assets: " + assets.error);
    if (!uiText)
        notePreview(!description.ui.empty() ? description.ui + " can't be read."
                                            : std::string("The mod has no UI script (mode.json's \"ui\")."));
    for (std::string& line : preview.takeLog())
        notePreview(std::move(line));
    SDL_Log("mod preview: %s loaded (UI API %d): %s", description.id.c_str(), preview.uiApi(),
            preview.running()             ? "running"
            : preview.errorText().empty() ? "not running"
                                          : preview.errorText().c_str());
}

void ModPanel::dropPreviewTextures() {
    for (auto& [index, texture] : previewTextures)
        editor::destroyKeptTexture(texture);
    previewTextures.clear();
    previewAssets.reset();
}

SDL_Texture* ModPanel::spellIconTexture(std::int32_t id, float& width, float& height) {
    const qor::things::ThingDb* things = editor.context.things;
    if (id <= 0 || !iconPixels || !things)
        return nullptr;
    std::optional<qor::things::ImageRef> image;
    if (id & 0x10000) {
        const std::uint32_t number = static_cast<std::uint32_t>(id) & 0xFFFF;
        if (number == 0 || number > things->abilities.size())
            return nullptr;
        image = things->abilities[number - 1].icons[0];
    } else if (const qor::things::SpellRecord* spell = things->spell(static_cast<std::uint32_t>(id))) {
        image = spell->icon;
    }
    if (!image)
        return nullptr;
    SDL_Texture* texture = editor.cachedTexture("spellicon" + std::to_string(id), [&] { return iconPixels(*image); });
    if (texture)
        SDL_GetTextureSize(texture, &width, &height);
    return texture;
}

void ModPanel::previewWindow() {
    editor::PanelWindows windows(editor);
    const float ui = scale();
    ImGui::SetNextWindowSize(ImVec2(700 * ui, 480 * ui), ImGuiCond_FirstUseEver);
    if (previewFocusFrames > 0) {
        --previewFocusFrames;
        if (!ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel))
            windows.focus("Mod Preview");
    }
    if (!windows.begin("Mod Preview", &previewShown)) {
        windows.end();
        return;
    }
    if (!previewLoaded)
        reloadPreview();
    const editor::Palette& colours = editor::palette();

    ImGui::BeginChild("##previewside", ImVec2(200 * ui, 0), ImGuiChildFlags_ResizeX);
    if (ImGui::Button("Reload"))
        reloadPreview();
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal))
        ImGui::SetTooltip("Run the UI afresh (it reloads by itself when a UI file is saved).");
    if (!preview.errorText().empty()) {
        ImGui::TextColored(colours[editor::paletteError], "The UI stopped:");
        ImGui::TextWrapped("%s", preview.errorText().c_str());
    } else if (preview.running()) {
        ImGui::TextColored(colours[editor::paletteSuccess], "Running");
    }
    ImGui::SeparatorText("Test messages");
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal))
        ImGui::SetTooltip("ui/preview.luau's: each sent to the UI as the server would send it.");
    if (!preview.testsError.empty())
        ImGui::TextColored(colours[editor::paletteError], "%s", preview.testsError.c_str());
    else if (preview.tests.empty())
        ImGui::TextDisabled("None: ui/preview.luau returns { { name = ..., message = ... } }");
    for (std::size_t i = 0; i < preview.tests.size(); ++i) {
        const qor::modes::script::UiPreviewTest& test = preview.tests[i];
        const std::string label = test.name + (test.isView ? " (view)" : "") + "##sample" + std::to_string(i);
        ImGui::BeginDisabled(test.bytes.empty());
        const bool pressed = ImGui::Button(label.c_str(), ImVec2(-FLT_MIN, 0));
        ImGui::EndDisabled();
        if (!test.error.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
            ImGui::SetTooltip("%s", test.error.c_str());
        if (pressed && preview.sendTest(i))
            notePreview("sent " + test.name);
    }
    ImGui::SeparatorText("The UI sent");
    for (std::string& line : preview.takeLog())
        notePreview(std::move(line));
    for (const std::string& line : previewLog)
        ImGui::TextWrapped("%s", line.c_str());
    ImGui::EndChild();

    ImGui::SameLine();
    ImGui::BeginChild("##previewscreen", ImVec2(0, 0), ImGuiChildFlags_None,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    const ImVec2 available = ImGui::GetContentRegionAvail();
    const float s = previewScale({available.x, available.y});
    const ImVec2 screen(kPreviewWidth * s, kPreviewHeight * s);
    const ImVec2 cursor = ImGui::GetCursorScreenPos();
    const std::array<float, 2> origin{cursor.x + (available.x - screen.x) / 2, cursor.y + (available.y - screen.y) / 2};
    ImGui::InvisibleButton("##screen", ImVec2(std::max(1.0f, available.x), std::max(1.0f, available.y)),
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
    const bool hovered = ImGui::IsItemHovered();
    const int button = ImGui::IsItemClicked(ImGuiMouseButton_Left)    ? 1
                       : ImGui::IsItemClicked(ImGuiMouseButton_Right) ? 2
                                                                      : 0;
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    std::array<float, 2> m{(mouse.x - origin[0]) / s, (mouse.y - origin[1]) / s};
    if (!finite(m[0], m[1]))
        m = {-1, -1};
    const int api = preview.uiApi();
    if (hovered) {
        preview.setMouse(true, m[0], m[1]);
        if (api > 1)
            previewKeys(m);
    } else {
        preview.setMouse(false, 0, 0);
    }
    preview.frame(SDL_GetTicks());
    if (preview.assets() != previewAssets) {
        dropPreviewTextures();
        previewAssets = preview.assets();
    }
    drawPreviewScreen(ImGui::GetWindowDrawList(), origin, s, hovered, m);
    if (button == 1 || (button == 2 && api > 1))
        if (const UiWindow* element = preview.windowAt(m[0], m[1]))
            previewClick(element->id, button, m);
    if (api > 2)
        previewPointer(hovered, button, m);
    ImGui::EndChild();
    windows.end();
}

void ModPanel::drawPreviewScreen(ImDrawList* list, std::array<float, 2> origin, float s, bool hovered,
                                 std::array<float, 2> mouse) {
    ImFont* font = ImGui::GetFont();
    const float F = 10 * s;
    const auto at = [&](float x, float y) { return ImVec2(origin[0] + clampFar(x) * s, origin[1] + clampFar(y) * s); };
    const ImVec2 corner = at(0, 0), far = at(kPreviewWidth, kPreviewHeight);
    list->AddRectFilled(corner, far, 0xff1a221c);
    list->AddRect(corner, far, 0xff505a5a, 0, 0, 1);

    // Labels of world things: six a row, six rows, then the places repeat.
    const bool alt = ImGui::GetIO().KeyAlt;
    const auto& labels = preview.labels();
    for (std::size_t i = 0; i < labels.size() && i < kMaxLabelsDrawn; ++i) {
        const auto& label = labels[i];
        if (label.show == qor::modes::script::UiLabel::Alt && !alt)
            continue;
        const float ax = 60 + 100 * static_cast<float>(i % 6), ay = 330 + 24 * static_cast<float>((i / 6) % 6);
        list->AddCircleFilled(at(ax, ay), 2 * s, 0xffc8c8c8);
        if (!font)
            continue;
        const std::string_view text = cutText(label.text);
        const ImVec2 t = font->CalcTextSizeA(F, FLT_MAX, 0, text.data(), text.data() + text.size());
        const float rise = std::isfinite(label.offset) ? label.offset : 0;
        const ImVec2 anchor = at(ax, ay - rise);
        const ImVec2 box(anchor.x - t.x / 2 - 3, anchor.y - t.y - 2);
        list->AddRectFilled(box, ImVec2(box.x + t.x + 6, box.y + t.y + 2), 0xa0000000);
        list->AddText(font, F, ImVec2(box.x + 3, box.y + 1), label.colour, text.data(), text.data() + text.size());
    }

    const std::string& prefix = preview.modeName();
    const auto& assets = preview.assets();
    const qor::things::ThingDb* things = editor.context.things;
    const auto drawElement = [&](const UiWindow& w) {
        const float x = static_cast<float>(w.x), y = static_cast<float>(w.y);
        const float ww = static_cast<float>(w.w), wh = static_cast<float>(w.h);
        if (w.frame) {
            const ImVec2 a = at(x - 2, y - 15), b = at(x + ww + 2, y + wh + 2);
            list->AddRectFilled(a, b, 0xe106080a);
            list->AddRect(a, b, 0xff2878a0, 0, 0, 1);
            if (font) {
                const std::string title = prefix + ": " + w.title;
                list->PushClipRect(a, ImVec2(std::max(a.x, b.x - 2 * s), b.y), true);
                list->AddText(font, F, ImVec2(a.x + 4 * s, a.y + 2 * s), 0xff2ab4f0, title.data(),
                              title.data() + cutText(title).size());
                list->PopClipRect();
            }
        }
        const ImVec2 clipA = at(x, y), clipB = at(x + ww, y + wh);
        list->PushClipRect(clipA, ImVec2(std::max(clipA.x, clipB.x), std::max(clipA.y, clipB.y)), true);
        for (const UiDraw& d : w.draws) {
            if (!finite(d.x, d.y) || !finite(d.w, d.h))
                continue;
            const ImVec2 p = at(x + d.x, y + d.y);
            const ImVec2 q = at(x + d.x + d.w, y + d.y + d.h);
            switch (d.kind) {
                case UiDraw::Box:
                    list->AddRectFilled(p, q, d.colour);
                    break;
                case UiDraw::Outline:
                    list->AddRect(p, q, d.colour, 0, 0, 1);
                    break;
                case UiDraw::Text: {
                    if (!font || !std::isfinite(d.textSize) || d.textSize <= 0)
                        break;
                    const std::string_view text = cutText(d.text, 4096);
                    list->AddText(font, F * std::min(d.textSize, 16.0f), p, d.colour, text.data(),
                                  text.data() + text.size());
                    break;
                }
                case UiDraw::Image: {
                    if (!assets || d.index < 0 || static_cast<std::size_t>(d.index) >= assets->assets.size() ||
                        d.w <= 0 || d.h <= 0)
                        break;
                    const std::size_t index = static_cast<std::size_t>(d.index);
                    const qor::modes::script::ModAsset& asset = assets->assets[index];
                    if (asset.kind != qor::modes::script::ModAsset::Image)
                        break;
                    auto found = previewTextures.find(index);
                    if (found == previewTextures.end()) {
                        SDL_Texture* made = nullptr;
                        if (asset.width > editor::kMaxKeptTextureSide || asset.height > editor::kMaxKeptTextureSide)
                            notePreview("assets: " + asset.name + " is too big to show");
                        else
                            made = editor::makeKeptTexture(editor.context.renderer, asset.pixels.data(),
                                                           asset.pixels.size(), asset.width, asset.height);
                        found = previewTextures.emplace(index, made).first;
                    }
                    if (found->second)
                        list->AddImage(textureRef(found->second), p, q);
                    break;
                }
                case UiDraw::Thing: {
                    if (!things || d.index < 1 || static_cast<std::size_t>(d.index) > things->types.size() ||
                        !editor.objectTools)
                        break;
                    const float side = 32 * s;
                    const ImVec2 kept = ImGui::GetCursorScreenPos();
                    ImGui::SetCursorScreenPos(ImVec2(p.x - side / 2, p.y - side / 2));
                    editor.objectTools->typeIcon(editor, things->types[static_cast<std::size_t>(d.index) - 1].name,
                                                 side);
                    // Back where the region's items end, with an item there,
                    // so that the move extends nothing.
                    ImGui::SetCursorScreenPos(kept);
                    ImGui::Dummy(ImVec2(0, 0));
                    break;
                }
                case UiDraw::Line: {
                    const float thickness = std::isfinite(d.lineWidth) ? std::min(d.lineWidth, 64.0f) : 1;
                    list->AddLine(p, at(x + d.w, y + d.h), d.colour, std::max(1.0f, s * thickness));
                    break;
                }
                case UiDraw::SpellIcon: {
                    float iw = 0, ih = 0;
                    SDL_Texture* icon = spellIconTexture(d.index, iw, ih);
                    if (!icon)
                        break;
                    const float bw = d.w > 0 ? d.w : iw, bh = d.h > 0 ? d.h : ih;
                    list->AddImage(textureRef(icon), p, at(x + d.x + bw, y + d.y + bh));
                    break;
                }
                default:
                    break;
            }
        }
        if (!w.frame)
            for (const qor::modes::script::UiHitArea& area : w.hitAreas)
                if (finite(area.x, area.y) && finite(area.w, area.h))
                    list->AddRect(at(x + area.x, y + area.y), at(x + area.x + area.w, y + area.y + area.h), 0x5affc878,
                                  0, 0, 1);
        list->PopClipRect();
    };
    const auto& elements = preview.windows();
    for (const bool layer : {true, false})
        for (const UiWindow& w : elements)
            if (w.hud == layer)
                drawElement(w);

    const auto& lines = preview.tooltipLines();
    if (!hovered || lines.empty() || !font)
        return;
    float widest = 0;
    for (const auto& line : lines) {
        const std::string_view text = cutText(line.text);
        widest = std::max(widest, font->CalcTextSizeA(F, FLT_MAX, 0, text.data(), text.data() + text.size()).x);
    }
    const float W = 8 + widest / s, H = 11 * static_cast<float>(lines.size()) + 6;
    const qor::modes::script::UiBox c = qor::modes::script::placeTooltip(mouse[0], mouse[1], W, H, 0, 0);
    list->AddRectFilled(at(c.x, c.y), at(c.x + W, c.y + H), 0xeb06080a);
    list->AddRect(at(c.x, c.y), at(c.x + W, c.y + H), 0xff2878a0, 0, 0, 1);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string_view text = cutText(lines[k].text);
        list->AddText(font, F, at(c.x + 4, c.y + 3 + 11 * static_cast<float>(k)), lines[k].colour, text.data(),
                      text.data() + text.size());
    }
}

} // namespace qorsdl

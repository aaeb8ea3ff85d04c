#include "qorcontent/compare/image_compare.h"

#include "qorcontent/textures/image_drawing.h"
#include "qorsdl/src/imgui_host/panel_helpers.h"

#include <algorithm>
#include <cmath>

namespace videotools::gui {

using qorsdl::editor::buttonWidth;
using qorsdl::editor::checkWidth;
using qorsdl::editor::sameLineIfFits;

namespace {

constexpr int kMaxZoom = 16;
constexpr const char* kBackgrounds[] = {"Checker", "Black", "Grey", "White", "Magenta"};

void useNearest(const ImDrawList*, const ImDrawCmd* cmd) {
    SDL_SetTextureScaleMode(static_cast<SDL_Texture*>(cmd->UserCallbackData), SDL_SCALEMODE_NEAREST);
}

void useLinear(const ImDrawList*, const ImDrawCmd* cmd) {
    SDL_SetTextureScaleMode(static_cast<SDL_Texture*>(cmd->UserCallbackData), SDL_SCALEMODE_LINEAR);
}

} // namespace

PaneLayout layoutPane(const ComparePane& pane, ImVec2 position, ImVec2 size, bool fit, int zoom) {
    PaneLayout out;
    const bool textured = pane.frame && pane.frame->texture;
    if (textured) {
        out.width = static_cast<float>(pane.canvasWidth > 0 ? pane.canvasWidth : pane.frame->width);
        out.height = static_cast<float>(pane.canvasHeight > 0 ? pane.canvasHeight : pane.frame->height);
    } else if (pane.canvasWidth > 0 && pane.canvasHeight > 0) {
        out.width = static_cast<float>(pane.canvasWidth);
        out.height = static_cast<float>(pane.canvasHeight);
    }
    if (out.width <= 0 || out.height <= 0)
        return out;
    out.valid = true;
    if (fit) {
        float t = std::min((size.y - 16) / out.height, (size.x - 16) / out.width);
        if (t >= 1)
            t = std::min(std::floor(t), static_cast<float>(kMaxZoom));
        out.scale = t;
    } else {
        out.scale = static_cast<float>(std::clamp(zoom, 1, kMaxZoom));
    }
    out.anchor = ImVec2(std::floor(position.x + (size.x - out.width * out.scale) / 2),
                        std::floor(position.y + (size.y - out.height * out.scale) / 2));
    return out;
}

std::string paneMessage(const ComparePane& pane, bool packOpen) {
    if (!pane.frame)
        return pane.hd && !packOpen ? "No image pack open" : "Loading...";
    if (pane.showingFallback && pane.frame->texture)
        return "No HD image in the pack for this frame: video.bag shown";
    if (pane.frame->missing)
        return pane.hd ? "No HD image in the pack for this slot" : "No video.bag image here";
    if (pane.frame->empty)
        return "Empty image (0 x 0): draws nothing";
    return pane.frame->error;
}

int tabbedCompare(int compare) {
    return compare == 1 ? 2 : compare == 2 ? 1 : compare;
}

int wheelZoom(int zoom, float wheel) {
    if (wheel > 0)
        ++zoom;
    else if (wheel < 0)
        --zoom;
    return std::clamp(zoom, 1, kMaxZoom);
}

void drawSampled(ImDrawList* draw, SDL_Texture* texture, bool nearest, ImVec2 from, ImVec2 to, ImU32 colour) {
    if (nearest)
        draw->AddCallback(useNearest, texture);
    draw->AddImage(textureRef(texture), from, to, ImVec2(0, 0), ImVec2(1, 1), colour);
    if (nearest)
        draw->AddCallback(useLinear, texture);
}

void ImageCompare::toolbar(bool withFill) {
    Settings& settings = session_->settings();
    const float s = session_->scale();
    ImGui::RadioButton("Side by side", &settings.compare, 0);
    sameLineIfFits(checkWidth("video.bag"));
    ImGui::RadioButton("video.bag", &settings.compare, 1);
    sameLineIfFits(checkWidth("HD"));
    ImGui::RadioButton("HD", &settings.compare, 2);
    ImGui::SetItemTooltip("Tab switches between video.bag and HD");
    sameLineIfFits(checkWidth("Fit"), 20 * s);
    ImGui::Checkbox("Fit", &fit);
    sameLineIfFits(110 * s);
    ImGui::BeginDisabled(fit);
    ImGui::SetNextItemWidth(110 * s);
    ImGui::SliderInt("##zoom", &settings.zoom, 1, kMaxZoom, "zoom %dx");
    ImGui::EndDisabled();
    sameLineIfFits(100 * s);
    ImGui::SetNextItemWidth(100 * s);
    settings.background = std::clamp(settings.background, 0, 4);
    ImGui::Combo("##bg", &settings.background, kBackgrounds, IM_ARRAYSIZE(kBackgrounds));
    sameLineIfFits(checkWidth("Tint"));
    ImGui::Checkbox("Tint", &tint);
    ImGui::SetItemTooltip("Shade material-slot pixels (grey in the data; the game tints them) with sample colours");
    if (withFill) {
        sameLineIfFits(checkWidth("Fill from video.bag"));
        ImGui::BeginDisabled(settings.compare == 1);
        ImGui::Checkbox("Fill from video.bag", &fillFromBag);
        ImGui::SetItemTooltip(
            "In the HD pane, frames the pack has no HD image for show the video.bag image, as QoR Core draws them");
        ImGui::EndDisabled();
    }
}

void ImageCompare::tabSwitch() {
    if (ImGui::GetIO().WantTextInput || !ImGui::IsKeyPressed(ImGuiKey_Tab, false))
        return;
    Settings& settings = session_->settings();
    settings.compare = tabbedCompare(settings.compare);
}

void ImageCompare::draw(const ComparePane& bag, const ComparePane& hd, ImVec2 size) {
    const int compare = session_->settings().compare;
    if (compare == 1) {
        pane(bag, size);
    } else if (compare == 2) {
        pane(hd, size);
    } else {
        const float half = std::floor((size.x - ImGui::GetStyle().ItemSpacing.x) / 2);
        pane(bag, ImVec2(half, size.y));
        ImGui::SameLine();
        pane(hd, ImVec2(half, size.y));
    }
}

void ImageCompare::pane(const ComparePane& pane, ImVec2 size) {
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
    if (ImGui::BeginChild(pane.title.c_str(), size, ImGuiChildFlags_Borders, flags)) {
        Settings& settings = session_->settings();
        const float s = session_->scale();
        const ImVec2 p = ImGui::GetWindowPos();
        const ImVec2 box = ImGui::GetWindowSize();
        ImDrawList* draw = ImGui::GetWindowDrawList();
        drawBackground(draw, settings.background, p, ImVec2(p.x + box.x, p.y + box.y), s);
        const float wheel = ImGui::GetIO().MouseWheel;
        if (ImGui::IsWindowHovered() && wheel != 0) {
            fit = false;
            settings.zoom = wheelZoom(settings.zoom, wheel);
        }
        const PaneLayout layout = layoutPane(pane, p, box, fit, settings.zoom);
        if (layout.valid) {
            draw->PushClipRect(p, ImVec2(p.x + box.x, p.y + box.y), true);
            if (pane.drawUnder)
                pane.drawUnder(draw, layout.anchor, layout.scale);
            const CachedImage* frame = pane.frame;
            if (frame && frame->texture && frame->width > 0 && frame->height > 0) {
                SDL_Texture* texture = tint && frame->tintedTexture ? frame->tintedTexture : frame->texture;
                const ImVec2 from(layout.anchor.x + pane.offset.x * layout.scale,
                                  layout.anchor.y + pane.offset.y * layout.scale);
                const ImVec2 to(from.x + frame->width * layout.scale, from.y + frame->height * layout.scale);
                drawSampled(draw, texture, !pane.hd || pane.showingFallback, from, to);
            }
            if (pane.drawOver)
                pane.drawOver(draw, layout.anchor, layout.scale);
            draw->PopClipRect();
        }
        const float font = ImGui::GetFontSize();
        const ImVec2 titleSize = ImGui::CalcTextSize(pane.title.c_str());
        draw->AddRectFilled(ImVec2(p.x + 4, p.y + 4), ImVec2(p.x + 8 + titleSize.x, p.y + 6 + font), 0x96000000);
        draw->AddText(ImVec2(p.x + 6, p.y + 5), 0xfff0ebeb, pane.title.c_str());
        const std::string message = pane.message ? *pane.message : paneMessage(pane, session_->packOpen());
        if (!message.empty()) {
            const ImVec2 at(p.x + 6, p.y + 8 + font);
            const ImVec2 textSize = ImGui::CalcTextSize(message.c_str());
            draw->AddRectFilled(ImVec2(at.x - 2, at.y - 1), ImVec2(at.x + textSize.x + 2, at.y + font + 1), 0x96000000);
            draw->AddText(at, 0xff78c8dc, message.c_str());
        }
    }
    ImGui::EndChild();
}

} // namespace videotools::gui

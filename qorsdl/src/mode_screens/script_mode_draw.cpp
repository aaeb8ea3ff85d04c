// The scripted mode screen's drawing: its panels, the tooltip, the
// pictures laid in the world and the labels over things.
#include "qorsdl/src/mode_screens/script_mode_ui.h"

#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/draw/sprite.h"
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/draw/thing_art.h"
#include "qorsdl/src/ingame/quick_bar.h"
#include "qorsdl/src/mode_screens/mode_screen_link.h"

#include "client/headless_client.h"
#include "modes/client/script_ui_client.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qorsdl {

using qor::modes::script::UiDraw;
using qor::modes::script::UiWindow;

namespace {

void setColour(SDL_Renderer* renderer, std::uint32_t c) {
    SDL_SetRenderDrawColor(renderer, static_cast<Uint8>(c & 0xFF), static_cast<Uint8>(c >> 8 & 0xFF),
                           static_cast<Uint8>(c >> 16 & 0xFF), static_cast<Uint8>(c >> 24 & 0xFF));
}

void fillRect(SDL_Renderer* renderer, SDL_FRect r, std::uint32_t colour) {
    setColour(renderer, colour);
    SDL_RenderFillRect(renderer, &r);
}

void outlineRect(SDL_Renderer* renderer, SDL_FRect r, std::uint32_t colour) {
    setColour(renderer, colour);
    SDL_RenderRect(renderer, &r);
}

constexpr std::uint32_t rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return r | g << 8 | b << 16 | a << 24;
}

void drawQuadLine(SDL_Renderer* renderer, float x1, float y1, float x2, float y2, float width, std::uint32_t c) {
    const float dx = x2 - x1, dy = y2 - y1;
    const float length = std::sqrt(dx * dx + dy * dy);
    const float nx = -dy / length * width / 2, ny = dx / length * width / 2;
    const SDL_FColor colour{static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>(c >> 8 & 0xFF) / 255.0f,
                            static_cast<float>(c >> 16 & 0xFF) / 255.0f, static_cast<float>(c >> 24 & 0xFF) / 255.0f};
    const SDL_Vertex v[4] = {{{x1 + nx, y1 + ny}, colour, {0, 0}},
                             {{x1 - nx, y1 - ny}, colour, {0, 0}},
                             {{x2 - nx, y2 - ny}, colour, {0, 0}},
                             {{x2 + nx, y2 + ny}, colour, {0, 0}}};
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer, nullptr, v, 4, indices, 6);
}

bool altHeld(SDL_Keymod mods) {
    return (mods & SDL_KMOD_ALT) != 0;
}

} // namespace

bool plainLine(float widthPixels, float lengthPixels) {
    return widthPixels < 1.5f || lengthPixels < 0.01f;
}

void spreadLabelBoxes(std::vector<LabelBox>& boxes) {
    std::sort(boxes.begin(), boxes.end(), [](const LabelBox& a, const LabelBox& b) { return a.y + a.h > b.y + b.h; });
    for (std::size_t i = 1; i < boxes.size(); ++i) {
        LabelBox& box = boxes[i];
        for (int pass = 0; pass < 8; ++pass) {
            bool moved = false;
            for (std::size_t j = 0; j < i; ++j) {
                const LabelBox& other = boxes[j];
                const bool overlap = box.x < other.x + other.w && other.x < box.x + box.w &&
                                     box.y < other.y + other.h && other.y < box.y + box.h;
                if (overlap) {
                    box.y = other.y - 1 - box.h;
                    moved = true;
                }
            }
            if (!moved)
                break;
        }
    }
}

PictureLook pictureLook(const qor::modes::script::DecalEntry& picture, std::uint64_t nowMs) {
    PictureLook look{static_cast<float>(picture.size), static_cast<float>(picture.colour[3]) / 255.0f};
    if (picture.pulsePeriod != 0 && picture.pulseAmount != 0) {
        const double b = std::sin(2 * std::numbers::pi * static_cast<double>(nowMs) / picture.pulsePeriod);
        const double depth = picture.pulseAmount / 255.0;
        if (picture.flags & 2)
            look.size = static_cast<float>(look.size * (1 + depth * 0.5 * b));
        else
            look.alpha = static_cast<float>(look.alpha * (1 - (0.5 - 0.5 * b) * depth));
    }
    return look;
}

void ScriptModeUi::drawPanel(SDL_Renderer* renderer, const UiWindow& window) {
    Font* font = link_.font();
    const float s = fit_.scale;
    const auto px = [&](float v) { return fit_.offsetX + v * s; };
    const auto py = [&](float v) { return fit_.offsetY + v * s; };
    const float wx = static_cast<float>(window.x), wy = static_cast<float>(window.y);
    const float ww = static_cast<float>(window.w), wh = static_cast<float>(window.h);
    if (window.frame) {
        const SDL_FRect frame{px(wx - 2), py(wy - 15), (ww + 4) * s, (wh + 17) * s};
        fillRect(renderer, frame, rgba(10, 8, 6, 225));
        outlineRect(renderer, frame, rgba(160, 120, 40, 255));
        if (font)
            font->draw(client_->modeName() + ": " + window.title, textSize_, 0xFF2AB4F0u, px(wx + 2), py(wy - 13));
    }
    const SDL_Rect clip{static_cast<int>(std::floor(px(wx))), static_cast<int>(std::floor(py(wy))),
                        static_cast<int>(std::ceil(ww * s)), static_cast<int>(std::ceil(wh * s))};
    SDL_SetRenderClipRect(renderer, &clip);
    for (const UiDraw& item : window.draws) {
        const float ix = px(wx + item.x), iy = py(wy + item.y);
        switch (item.kind) {
            case UiDraw::Box:
                fillRect(renderer, {ix, iy, item.w * s, item.h * s}, item.colour);
                break;
            case UiDraw::Outline:
                outlineRect(renderer, {ix, iy, item.w * s, item.h * s}, item.colour);
                break;
            case UiDraw::Text:
                if (font) {
                    const int size = item.textSize != 1 ? font->sizeForHeight(6, 10 * item.textSize, s) : textSize_;
                    font->draw(item.text, size, item.colour, ix, iy);
                }
                break;
            case UiDraw::Image:
                if (item.w > 0 && item.h > 0)
                    if (SDL_Texture* t = texture(renderer, item.index)) {
                        const SDL_FRect to{ix, iy, item.w * s, item.h * s};
                        SDL_RenderTexture(renderer, t, nullptr, &to);
                    }
                break;
            case UiDraw::Thing: {
                ThingArt* art = link_.thingArt();
                SpriteCache* sprites = link_.sprites();
                if (!art || !sprites || item.index < 1 || item.index > 65535)
                    break;
                const TypeArt* type = art->byType(static_cast<std::uint16_t>(item.index));
                if (!type || !type->defaultImage)
                    break;
                if (Sprite* sprite = sprites->get(*type->defaultImage)) {
                    const SDL_FRect to{ix - sprite->width / 2, iy - sprite->height / 2, sprite->width, sprite->height};
                    drawSprite(renderer, sprite, nullptr, &to);
                }
                break;
            }
            case UiDraw::Line: {
                const float x2 = px(wx + item.w), y2 = py(wy + item.h);
                const float width = item.lineWidth * s;
                const float length = std::hypot(x2 - ix, y2 - iy);
                if (plainLine(width, length)) {
                    setColour(renderer, item.colour);
                    SDL_RenderLine(renderer, ix, iy, x2, y2);
                } else {
                    drawQuadLine(renderer, ix, iy, x2, y2, width, item.colour);
                }
                break;
            }
            case UiDraw::SpellIcon: {
                const qor::things::ThingDb* things = link_.things();
                SpriteCache* sprites = link_.sprites();
                if (!things || !sprites || item.index < 1)
                    break;
                const bool ability = item.index >= 0x10000;
                const auto image = iconImage(
                    *things, static_cast<std::uint32_t>(ability ? item.index - 0x10000 : item.index), ability, false);
                if (!image)
                    break;
                if (Sprite* sprite = sprites->get(*image)) {
                    const SDL_FRect to{ix, iy, item.w > 0 ? item.w * s : sprite->width,
                                       item.h > 0 ? item.h * s : sprite->height};
                    drawSprite(renderer, sprite, nullptr, &to);
                }
                break;
            }
            default:
                break;
        }
    }
}

void ScriptModeUi::drawPanels(SDL_Renderer* renderer, bool hudLayer) {
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    const bool clipped = SDL_RenderClipEnabled(renderer);
    SDL_Rect kept{};
    if (clipped)
        SDL_GetRenderClipRect(renderer, &kept);
    for (const UiWindow& window : client_->windows())
        if (window.hud == hudLayer)
            drawPanel(renderer, window);
    SDL_SetRenderClipRect(renderer, clipped ? &kept : nullptr);
}

void ScriptModeUi::drawHud(ModeScreenLink& link, SDL_Renderer* renderer, const HudFrame& frame) {
    if (!client_)
        return;
    layout(frame);
    if (frame.shown && link.font() && client_->hudShown())
        drawPanels(renderer, true);
}

void ScriptModeUi::drawScreen(ModeScreenLink& link, SDL_Renderer* renderer, const HudFrame& frame) {
    if (!client_)
        return;
    if (!laidOut_)
        layout(frame);
    laidOut_ = false;
    if (frame.shown && link.font() && !client_->windows().empty())
        drawPanels(renderer, false);
}

void ScriptModeUi::drawTooltip(ModeScreenLink& link, SDL_Renderer* renderer, const HudFrame& frame) {
    Font* font = link.font();
    if (!client_ || layoutFrame_ != link.frameNumber() || client_->tooltipLines().empty() || !font ||
        link.modalOpen() || link.cinematicsActive())
        return;
    if (client_->uiApi() > 2 && link.windowsTakeMouse(false, frame.mouseX, frame.mouseY))
        return;
    const float s = fit_.scale;
    const int size = font->sizeForHeight(6, 10, s);
    const float lineHeight = font->lineHeight(size) / s;
    const auto& lines = client_->tooltipLines();
    float widest = 0;
    for (const auto& line : lines)
        widest = std::max(widest, font->measure(line.text, size) / s);
    const float w = widest + 8, h = static_cast<float>(lines.size()) * lineHeight + 6;
    const qor::modes::script::UiBox at =
        qor::modes::script::placeTooltip(uiMouseX_, uiMouseY_, w, h, fit_.offsetX / s, fit_.offsetY / s);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    const SDL_FRect box{fit_.offsetX + at.x * s, fit_.offsetY + at.y * s, w * s, h * s};
    fillRect(renderer, box, rgba(10, 8, 6, 235));
    outlineRect(renderer, box, rgba(160, 120, 40, 255));
    for (std::size_t i = 0; i < lines.size(); ++i)
        font->draw(lines[i].text, size, lines[i].colour, fit_.offsetX + (at.x + 4) * s,
                   fit_.offsetY + (at.y + 3 + static_cast<float>(i) * lineHeight) * s);
}

void ScriptModeUi::drawOverWorld(ModeScreenLink& link, SDL_Renderer* renderer) {
    qor::client::HeadlessClient* network = link.networkClient();
    if (!client_ || !network)
        return;
    const std::uint64_t now = SDL_GetTicks();
    const ModeCamera camera = link.camera();
    const float z = camera.zoom > 0 ? camera.zoom : 1;
    const float W = static_cast<float>(camera.width), H = static_cast<float>(camera.height);
    for (const auto& picture : client_->decals()) {
        SDL_Texture* t = texture(renderer, picture.asset);
        if (!t)
            continue;
        float x = picture.x, y = picture.y;
        if (picture.follow != 0)
            if (const auto* thing = network->world.find(picture.follow)) {
                x = static_cast<float>(thing->x);
                y = static_cast<float>(thing->y);
            }
        const PictureLook look = pictureLook(picture, now);
        const float v = look.size * z;
        const float cx = (x - (camera.x - W / (2 * z))) * z, cy = (y - (camera.y - H / (2 * z))) * z;
        if (v + cx < 0 || v + cy < 0 || cx - v > W || cy - v > H)
            continue;
        const double angle = std::fmod(static_cast<double>(picture.spin) * static_cast<double>(now) / 1000.0, 360.0);
        SDL_SetTextureColorMod(t, picture.colour[0], picture.colour[1], picture.colour[2]);
        SDL_SetTextureAlphaModFloat(t, std::clamp(look.alpha, 0.0f, 1.0f));
        SDL_SetTextureBlendMode(t, (picture.flags & 1) ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
        const SDL_FRect to{cx - v / 2, cy - v / 2, v, v};
        SDL_RenderTextureRotated(renderer, t, nullptr, &to, angle, nullptr, SDL_FLIP_NONE);
        SDL_SetTextureColorMod(t, 255, 255, 255);
        SDL_SetTextureAlphaModFloat(t, 1);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    }
}

void ScriptModeUi::drawOverlay(ModeScreenLink& link, SDL_Renderer* renderer) {
    labelBoxes_.clear();
    labelFrame_ = link.frameNumber();
    Font* font = link.font();
    if (!client_ || client_->uiApi() <= 2 || !font || link.inputHeld())
        return;
    const std::vector<LabelledThing> things = link.labelledThings();
    if (things.empty())
        return;
    const auto& labels = client_->labels();
    const std::optional<std::array<float, 2>> player = link.localPlayerPosition();
    const bool alt = altHeld(link.keyModifiers());
    const ModeCamera camera = link.camera();
    const float z = camera.zoom > 0 ? camera.zoom : 1;
    const float W = static_cast<float>(camera.width), H = static_cast<float>(camera.height);
    const int e = std::clamp(static_cast<int>(std::lround(10 * z)), 9, 48);
    const float F = font->lineHeight(e);
    for (const LabelledThing& thing : things) {
        if (thing.label >= labels.size())
            continue;
        const auto& label = labels[thing.label];
        if (label.show == 1 && !alt)
            continue;
        if (label.show == 2) {
            if (!player)
                continue;
            const float dx = (*player)[0] - thing.x, dy = (*player)[1] - thing.y;
            if (std::sqrt(dx * dx + dy * dy) > label.near)
                continue;
        }
        LabelBox box;
        box.w = font->measure(label.text, e) + 6;
        box.h = F + 2;
        box.x = std::round((thing.x - (camera.x - W / (2 * z))) * z - box.w / 2);
        box.y = std::round((thing.drawY - label.offset - (camera.y - H / (2 * z))) * z - (F + 2));
        if (box.x + box.w < 0 || box.y + box.h < 0 || box.x > W || box.y > H)
            continue;
        box.thing = label.netCode;
        box.label = thing.label;
        labelBoxes_.push_back(box);
    }
    spreadLabelBoxes(labelBoxes_);
    const std::optional<std::uint16_t> hovered = labelAt(mouseX_, mouseY_);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    for (const LabelBox& box : labelBoxes_) {
        const SDL_FRect r{box.x, box.y, box.w, box.h};
        if (hovered && *hovered == box.thing) {
            fillRect(renderer, r, rgba(60, 46, 16, 210));
            outlineRect(renderer, r, rgba(240, 180, 42, 255));
        } else {
            fillRect(renderer, r, rgba(0, 0, 0, 160));
        }
        font->draw(labels[box.label].text, e, labels[box.label].colour, box.x + 3, box.y + 1);
    }
}

} // namespace qorsdl

// The scripted mode screen's binding, layout, per-frame lists, textures and
// sounds.
#include "qorsdl/src/mode_screens/script_mode_ui.h"

#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/mode_screens/mode_screen_link.h"

#include "modes/client/script_ui_client.h"
#include "modes/mods/assets.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace qorsdl {

using qor::modes::script::ModAsset;
using qor::modes::script::ScriptUiClient;

UiFit fitVirtualScreen(int width, int height) {
    const float s = std::min(static_cast<float>(height) / 480.0f, static_cast<float>(width) / 640.0f);
    if (s > 0.25f)
        return {s, (static_cast<float>(width) - 640.0f * s) / 2, (static_cast<float>(height) - 480.0f * s) / 2};
    return {0.25f, (static_cast<float>(width) - 160.0f) / 2, (static_cast<float>(height) - 120.0f) / 2};
}

ScriptModeUi::ScriptModeUi(ModeScreenLink& link) : link_(link) {}

ScriptModeUi::~ScriptModeUi() {
    // The textures are the renderer's: they go now, before it does.
    dropTextures();
}

void ScriptModeUi::dropTextures() {
    for (auto& [index, texture] : textures_)
        if (texture)
            SDL_DestroyTexture(texture);
    textures_.clear();
}

void ScriptModeUi::bind(qor::modes::ClientMode* mode) {
    client_ = dynamic_cast<ScriptUiClient*>(mode);
    dropTextures();
    imageSet_.reset();
    drag_.reset();
    link_.setDrawScales({});
    if (!client_) {
        link_.setExplosionScale({});
        return;
    }
    ScriptUiClient* client = client_;
    link_.setExplosionScale([client](float x, float y, std::optional<int> size) -> std::optional<float> {
        std::optional<std::uint8_t> radius;
        if (size)
            radius = static_cast<std::uint8_t>(std::clamp(*size, 0, 255));
        return client->scaleNear(radius, x, y);
    });
    client_->setTextMeasurer([this](std::string_view text) -> std::int32_t {
        Font* font = link_.font();
        if (font && fit_.scale > 0) {
            const int size = font->sizeForHeight(6, 10, fit_.scale);
            return static_cast<std::int32_t>(font->measure(text, size) / fit_.scale);
        }
        return static_cast<std::int32_t>(6 * text.size());
    });
}

std::array<float, 2> ScriptModeUi::toUi(float x, float y) const {
    return {(x - fit_.offsetX) / fit_.scale, (y - fit_.offsetY) / fit_.scale};
}

void ScriptModeUi::layout(const HudFrame& frame) {
    layoutFrame_ = link_.frameNumber();
    mouseX_ = frame.mouseX;
    mouseY_ = frame.mouseY;
    fit_ = fitVirtualScreen(frame.width, frame.height);
    if (Font* font = link_.font())
        textSize_ = font->sizeForHeight(6, 10, fit_.scale);
    client_->setMargins(fit_.offsetX / fit_.scale, fit_.offsetY / fit_.scale);
    const auto ui = toUi(mouseX_, mouseY_);
    uiMouseX_ = ui[0];
    uiMouseY_ = ui[1];
    client_->setMouse(true, uiMouseX_, uiMouseY_);
    client_->setHudShown(!link_.inputHeld());
    client_->frame(frame.ticks);
    if (client_->assets() != imageSet_) {
        dropTextures();
        imageSet_ = client_->assets();
    }
    const std::optional<qor::modes::script::UiBox> reserve = client_->hudReserveBox();
    float top = 0;
    if (reserve && reserve->w > 0 && reserve->h > 0)
        top = std::max(0.0f, (reserve->y + reserve->h) * fit_.scale + fit_.offsetY);
    link_.setInventoryTop(top);
    playSounds();
    laidOut_ = true;
}

void ScriptModeUi::playSounds() {
    const std::vector<qor::modes::script::UiSoundRequest> sounds = client_->takeSounds();
    if (!link_.hasAudio())
        return;
    const qor::modes::script::UiSoundRequest* lastAsset = nullptr;
    for (const auto& sound : sounds) {
        if (sound.game)
            link_.playNamed(sound.name, sound.volume);
        else
            lastAsset = &sound;
    }
    // One of the mod's own sounds a frame: the last asked for.
    if (!lastAsset || !imageSet_ || lastAsset->index < 0 ||
        static_cast<std::size_t>(lastAsset->index) >= imageSet_->assets.size())
        return;
    const ModAsset& asset = imageSet_->assets[static_cast<std::size_t>(lastAsset->index)];
    if (asset.kind != ModAsset::Sound || asset.channels < 1 || asset.channels > 2 || asset.samples.empty())
        return;
    link_.playPcm(imageSet_, asset.samples.data(), asset.samples.size(), static_cast<std::uint32_t>(asset.rate),
                  asset.channels, lastAsset->volume);
}

SDL_Texture* ScriptModeUi::texture(SDL_Renderer* renderer, int index) {
    const auto found = textures_.find(index);
    if (found != textures_.end())
        return found->second;
    SDL_Texture* made = nullptr;
    if (imageSet_ && index >= 0 && static_cast<std::size_t>(index) < imageSet_->assets.size()) {
        const ModAsset& asset = imageSet_->assets[static_cast<std::size_t>(index)];
        const std::uint64_t bytes = static_cast<std::uint64_t>(std::max(asset.width, 0)) *
                                    static_cast<std::uint64_t>(std::max(asset.height, 0)) * 4;
        // Only pixels that fill the picture exactly become a texture.
        if (asset.kind == ModAsset::Image && asset.width > 0 && asset.height > 0 && asset.pixels.size() == bytes) {
            made = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, asset.width,
                                     asset.height);
            if (made) {
                SDL_UpdateTexture(made, nullptr, asset.pixels.data(), asset.width * 4);
                SDL_SetTextureBlendMode(made, SDL_BLENDMODE_BLEND);
                SDL_SetTextureScaleMode(made, SDL_SCALEMODE_LINEAR);
            }
        }
    }
    textures_[index] = made;
    return made;
}

void ScriptModeUi::update(ModeScreenLink& link) {
    link.setDrawScales({});
    link.setLabelRequests({});
    if (!client_) {
        drag_.reset();
        return;
    }
    std::vector<ModeDrawScale> scales;
    for (const auto& thing : client_->scaledThings())
        if (!thing.lost)
            scales.push_back({thing.netCode, thing.type, thing.scale});
    std::sort(scales.begin(), scales.end(), [](const ModeDrawScale& a, const ModeDrawScale& b) {
        return std::tie(a.id, a.type) < std::tie(b.id, b.type);
    });
    link.setDrawScales(std::move(scales));

    // Drag tracking.
    if (drag_ && !dragValid())
        drag_.reset();
    if (drag_ && drag_->current != drag_->last) {
        const float dx = drag_->current[0] - drag_->start[0], dy = drag_->current[1] - drag_->start[1];
        if (drag_->moved || std::sqrt(dx * dx + dy * dy) >= 3) {
            Drag& d = *drag_;
            if (!d.moved) {
                d.moved = true;
                callDrag(d, 0, d.start);
            }
            if (drag_) {
                callDrag(*drag_, 1, drag_->current);
                if (drag_)
                    drag_->last = drag_->current;
            }
        }
    }

    if (client_->uiApi() > 2) {
        std::vector<std::pair<std::uint16_t, std::uint16_t>> requests;
        const auto& labels = client_->labels();
        for (std::size_t i = 0; i < labels.size(); ++i)
            requests.emplace_back(labels[i].netCode, static_cast<std::uint16_t>(i));
        std::sort(requests.begin(), requests.end());
        link.setLabelRequests(std::move(requests));
    }
}

} // namespace qorsdl

#include "qorsdl/src/imgui_host/sdl_uploader.h"

namespace qorsdl::editor {

SDL_Texture* SdlUploader::create(SDL_Renderer* renderer, const PixelView& view) {
    const SDL_PixelFormat format = view.bytesPerPixel == 4 && view.format != 0
                                       ? static_cast<SDL_PixelFormat>(view.format)
                                       : SDL_PIXELFORMAT_RGBA32;
    SDL_Texture* texture = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STATIC, view.width, view.height);
    if (!texture) {
        SDL_Log("map editor: a floating panel's copy of a %dx%d texture can't be made: %s", view.width, view.height,
                SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_SCALEMODE_LINEAR);
    update(renderer, texture, view, TextureRect{0, 0, view.width, view.height});
    return texture;
}

void SdlUploader::update(SDL_Renderer*, SDL_Texture* texture, const PixelView& view, const TextureRect& rect) {
    if (rect.empty() || !view.pixels)
        return;
    const SDL_Rect area{rect.x, rect.y, rect.w, rect.h};
    const auto* pixels = static_cast<const std::uint8_t*>(view.pixels);
    if (view.bytesPerPixel == 4) {
        SDL_UpdateTexture(texture, &area, pixels + static_cast<std::ptrdiff_t>(view.pitch) * rect.y + rect.x * 4,
                          view.pitch);
        return;
    }
    const std::size_t pitch = static_cast<std::size_t>(rect.w) * 4;
    scratch_.resize(pitch * static_cast<std::size_t>(rect.h));
    for (int y = 0; y < rect.h; ++y) {
        const std::uint8_t* alpha = pixels + static_cast<std::ptrdiff_t>(view.pitch) * (rect.y + y) + rect.x;
        std::uint8_t* out = scratch_.data() + pitch * static_cast<std::size_t>(y);
        for (int x = 0; x < rect.w; ++x) {
            out[x * 4 + 0] = 255;
            out[x * 4 + 1] = 255;
            out[x * 4 + 2] = 255;
            out[x * 4 + 3] = alpha[x];
        }
    }
    SDL_UpdateTexture(texture, &area, scratch_.data(), static_cast<int>(pitch));
}

void SdlUploader::destroy(SDL_Renderer*, SDL_Texture* texture) {
    SDL_DestroyTexture(texture);
}

} // namespace qorsdl::editor

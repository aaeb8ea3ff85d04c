#pragma once

// The texture uploader of the host: copies made and updated with SDL's
// renderer API. Alpha-only pixels go up as white with their alpha.

#include "qorsdl/src/imgui_host/texture_mirror.h"

#include <cstdint>
#include <vector>

namespace qorsdl::editor {

class SdlUploader final : public TextureUploader {
public:
    SDL_Texture* create(SDL_Renderer* renderer, const PixelView& view) override;
    void update(SDL_Renderer* renderer, SDL_Texture* texture, const PixelView& view, const TextureRect& rect) override;
    void destroy(SDL_Renderer* renderer, SDL_Texture* texture) override;

private:
    // Reused for the rectangle of an alpha-only upload.
    std::vector<std::uint8_t> scratch_;
};

} // namespace qorsdl::editor

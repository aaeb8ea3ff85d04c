#include "qorsdl/src/imgui_host/floating_draw.h"

#include <imgui_impl_sdlrenderer3.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace qorsdl::editor {

namespace {

void resetState(SDL_Renderer* renderer) {
    SDL_SetRenderViewport(renderer, nullptr);
    SDL_SetRenderClipRect(renderer, nullptr);
}

SDL_FColor colourOf(ImU32 packed) {
    return {static_cast<float>((packed >> IM_COL32_R_SHIFT) & 0xFF) / 255.0f,
            static_cast<float>((packed >> IM_COL32_G_SHIFT) & 0xFF) / 255.0f,
            static_cast<float>((packed >> IM_COL32_B_SHIFT) & 0xFF) / 255.0f,
            static_cast<float>((packed >> IM_COL32_A_SHIFT) & 0xFF) / 255.0f};
}

} // namespace

void drawFloatingDrawData(SDL_Renderer* renderer, ImDrawData* drawData, TextureMirror& imguiTextures,
                          std::vector<SDL_FColor>& colours) {
    if (!renderer || !drawData)
        return;
    // The framebuffer scale applies where the renderer has no scale of its own.
    float ownX = 1.0f, ownY = 1.0f;
    SDL_GetRenderScale(renderer, &ownX, &ownY);
    const ImVec2 scale(ownX == 1.0f ? drawData->FramebufferScale.x : 1.0f,
                       ownY == 1.0f ? drawData->FramebufferScale.y : 1.0f);
    const int fbWidth = static_cast<int>(drawData->DisplaySize.x * scale.x);
    const int fbHeight = static_cast<int>(drawData->DisplaySize.y * scale.y);
    if (fbWidth < 1 || fbHeight < 1)
        return;
    resetState(renderer);
    ImGuiPlatformIO& platformIo = ImGui::GetPlatformIO();
    ImGui_ImplSDLRenderer3_RenderState state{renderer};
    void* stateBefore = platformIo.Renderer_RenderState;
    platformIo.Renderer_RenderState = &state;
    SDL_ScaleMode sampling = SDL_SCALEMODE_LINEAR;
    const ImVec2 origin = drawData->DisplayPos;
    for (const ImDrawList* list : drawData->CmdLists) {
        const ImDrawVert* vertices = list->VtxBuffer.Data;
        const ImDrawIdx* indices = list->IdxBuffer.Data;
        for (const ImDrawCmd& command : list->CmdBuffer) {
            if (command.UserCallback) {
                if (command.UserCallback == ImDrawCallback_ResetRenderState) {
                    resetState(renderer);
                    sampling = SDL_SCALEMODE_LINEAR;
                } else {
                    command.UserCallback(list, &command);
                }
                continue;
            }
            ImVec2 min((command.ClipRect.x - origin.x) * scale.x, (command.ClipRect.y - origin.y) * scale.y);
            ImVec2 max((command.ClipRect.z - origin.x) * scale.x, (command.ClipRect.w - origin.y) * scale.y);
            min.x = std::max(min.x, 0.0f);
            min.y = std::max(min.y, 0.0f);
            max.x = std::min(max.x, static_cast<float>(fbWidth));
            max.y = std::min(max.y, static_cast<float>(fbHeight));
            if (max.x <= min.x || max.y <= min.y)
                continue;
            const SDL_Rect clip{static_cast<int>(min.x), static_cast<int>(min.y), static_cast<int>(max.x - min.x),
                                static_cast<int>(max.y - min.y)};
            SDL_SetRenderClipRect(renderer, &clip);

            SDL_Texture* texture = nullptr;
            bool placeholder = false;
            if (ImTextureData* data = command.TexRef._TexData) {
                const int bytes = data->BytesPerPixel;
                const PixelView view{
                    data->Pixels, data->Width,
                    data->Height, data->Width * bytes,
                    bytes,        bytes == 4 ? static_cast<std::uint32_t>(SDL_PIXELFORMAT_RGBA32) : 0u};
                texture = imguiTextures.copyFor(renderer, data, data->Pixels ? &view : nullptr);
                if (!texture)
                    continue;
            } else if (command.TexRef._TexID != ImTextureID_Invalid) {
                const void* key = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(command.TexRef._TexID));
                texture = keptTextures().copyFor(renderer, key, nullptr);
                placeholder = texture == nullptr;
            }

            const std::size_t first = command.VtxOffset;
            const std::size_t count = static_cast<std::size_t>(list->VtxBuffer.Size) - first;
            colours.resize(count);
            for (std::size_t i = 0; i < count; ++i) {
                SDL_FColor c = colourOf(vertices[first + i].col);
                if (placeholder)
                    c = {kMissingTextureColour.r, kMissingTextureColour.g, kMissingTextureColour.b, c.a};
                colours[i] = c;
            }
            if (texture)
                SDL_SetTextureScaleMode(texture, sampling);
            const ImDrawVert* base = vertices + first;
            SDL_RenderGeometryRaw(renderer, texture, reinterpret_cast<const float*>(&base->pos), sizeof(ImDrawVert),
                                  colours.data(), sizeof(SDL_FColor), reinterpret_cast<const float*>(&base->uv),
                                  sizeof(ImDrawVert), static_cast<int>(count), indices + command.IdxOffset,
                                  static_cast<int>(command.ElemCount), sizeof(ImDrawIdx));
        }
    }
    platformIo.Renderer_RenderState = stateBefore;
    resetState(renderer);
}

bool readRendererRgba(SDL_Renderer* renderer, std::vector<std::uint8_t>& rgba, int& width, int& height) {
    SDL_Surface* read = renderer ? SDL_RenderReadPixels(renderer, nullptr) : nullptr;
    SDL_Surface* converted = read ? SDL_ConvertSurface(read, SDL_PIXELFORMAT_RGBA32) : nullptr;
    if (!converted) {
        SDL_Log("map editor: a floating window's shot can't be read: %s", SDL_GetError());
        SDL_DestroySurface(read);
        return false;
    }
    width = converted->w;
    height = converted->h;
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    rgba.resize(row * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(
            rgba.data() + row * static_cast<std::size_t>(y),
            static_cast<const std::uint8_t*>(converted->pixels) + static_cast<std::ptrdiff_t>(y) * converted->pitch,
            row);
    SDL_DestroySurface(converted);
    SDL_DestroySurface(read);
    return true;
}

} // namespace qorsdl::editor

#pragma once

// Drawing a floating panel's draw data on the renderer of its own window:
// the counterpart of Dear ImGui's SDL renderer backend for a renderer that
// made none of the textures, so every texture is drawn through a copy made
// for that renderer. And the PNG shot of such a window.

#include "qorsdl/src/imgui_host/texture_mirror.h"

#include <SDL3/SDL.h>
#include <imgui.h>

#include <cstdint>
#include <vector>

namespace qorsdl::editor {

// The colour a program texture without a copy is drawn in, untextured.
inline constexpr SDL_FColor kMissingTextureColour{0.30f, 0.28f, 0.25f, 1.0f};

// Draws the draw data (already in window coordinates) on the renderer. Dear
// ImGui's textures come from imguiTextures, the program's from the kept
// textures; colours is reused for the vertex colours.
void drawFloatingDrawData(SDL_Renderer* renderer, ImDrawData* drawData, TextureMirror& imguiTextures,
                          std::vector<SDL_FColor>& colours);

// The renderer's whole output as packed RGBA rows; false, with a log line,
// when it cannot be read.
bool readRendererRgba(SDL_Renderer* renderer, std::vector<std::uint8_t>& rgba, int& width, int& height);

} // namespace qorsdl::editor

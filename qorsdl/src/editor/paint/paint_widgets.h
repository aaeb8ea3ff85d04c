#pragma once

// Dear ImGui pieces the painting panels share.

#include <SDL3/SDL.h>
#include <imgui.h>

namespace qorsdl::editor {

ImTextureRef textureRef(SDL_Texture* texture);
// The start of a property row: the label in dim text, the control after it
// at the label column.
void fieldLabel(float labelWidth, const char* label);

} // namespace qorsdl::editor

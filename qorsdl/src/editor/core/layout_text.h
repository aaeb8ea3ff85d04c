#pragma once

// Dear ImGui's window layout from the bytes of a layout file.

#include <cstdint>
#include <vector>

namespace qorsdl::editor {

// Loads the layout into the current Dear ImGui context. An empty file is an
// empty layout: Dear ImGui would measure a zero size with strlen, which
// reads from no text at all.
void loadLayoutText(const std::vector<std::uint8_t>& bytes);

} // namespace qorsdl::editor

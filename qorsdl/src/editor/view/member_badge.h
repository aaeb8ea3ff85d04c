#pragma once

// A session member's pencil badge: a small pencil at 45 degrees, its body in
// the member's colour, greyed and faded while the member is idle.

#include <imgui.h>

#include <cstdint>

namespace qorsdl::editor {

struct BadgeColours {
    ImU32 outline = 0;
    ImU32 wood = 0;
    ImU32 graphite = 0;
    ImU32 body = 0;
    ImU32 eraser = 0;
};

BadgeColours badgeColours(std::uint32_t member, bool dimmed);

void drawMemberBadge(ImDrawList* draw, std::uint32_t member, bool dimmed, ImVec2 centre, float size);

} // namespace qorsdl::editor

#include "qorsdl/src/editor/view/member_badge.h"

#include "mapedit/base/session_tables.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qorsdl::editor {

using qor::mapedit::memberColour;

BadgeColours badgeColours(std::uint32_t member, bool dimmed) {
    const std::uint32_t packed = memberColour(member);
    std::array<int, 3> c = {static_cast<int>(packed & 0xFF), static_cast<int>(packed >> 8 & 0xFF),
                            static_cast<int>(packed >> 16 & 0xFF)};
    if (!dimmed)
        return {0xd80c0a0a, 0xff8cccf2, 0xff2b2b2e, IM_COL32(c[0], c[1], c[2], 255), 0xff9e94f2};
    const int light = (30 * c[0] + 59 * c[1] + 11 * c[2]) / 100;
    for (int& channel : c)
        channel = ((channel + light) / 2) * 3 / 4;
    return {0x7f0c0a0a, 0x968cccf2, 0x962b2b2e, IM_COL32(c[0], c[1], c[2], 0x96), 0x969e94f2};
}

void drawMemberBadge(ImDrawList* draw, std::uint32_t member, bool dimmed, ImVec2 centre, float size) {
    const BadgeColours colours = badgeColours(member, dimmed);
    const float half = std::sqrt(0.5f);
    const ImVec2 along(half, -half), across(half, half);
    const float w = std::max(0.15f * size, 1.5f), n = 0.4f * w;
    // A point at `t` sizes along the pencil from the centre, `o` pixels across.
    const auto at = [&](float t, float o) {
        return ImVec2(centre.x + along.x * t * size + across.x * o, centre.y + along.y * t * size + across.y * o);
    };
    const ImVec2 tip = at(-0.5f, 0);
    const ImVec2 outline[6] = {tip, at(-0.2f, w), at(0.5f, w), at(0.5f, -w), at(-0.2f, -w), tip};
    draw->AddPolyline(outline, 6, colours.outline, ImDrawFlags_Closed, 2);
    draw->AddQuadFilled(at(-0.38f, n), at(-0.2f, w), at(-0.2f, -w), at(-0.38f, -n), colours.wood);
    draw->AddTriangleFilled(tip, at(-0.38f, n), at(-0.38f, -n), colours.graphite);
    draw->AddQuadFilled(at(-0.2f, w), at(0.34f, w), at(0.34f, -w), at(-0.2f, -w), colours.body);
    draw->AddQuadFilled(at(0.34f, w), at(0.5f, w), at(0.5f, -w), at(0.34f, -w), colours.eraser);
}

} // namespace qorsdl::editor

#pragma once

// A clip as clipboard text: the line "QoR Core map clip 1", then the Base64
// of one edit in the op format whose label is the anchor ("12 34") and
// whose four ops are, in this order, walls, floor tiles, objects and
// waypoints, each always present.

#include "mapedit/selection/clip.h"
#include "qor/things/things_fwd.h"

#include <optional>
#include <string>
#include <string_view>

namespace qor::mapedit {

inline constexpr std::string_view clipTextHeader = "QoR Core map clip 1\n";

// The op writer's FormatError for an object type the database lacks.
std::string clipboardText(const Clip& clip, const things::ThingDb& things);

// None for any text that is not a clip: another program's clipboard text
// reaches here, so nothing in it is trusted.
std::optional<Clip> parseClipboardText(std::string_view text, const things::ThingDb& things);

} // namespace qor::mapedit

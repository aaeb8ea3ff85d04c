#pragma once

#include "qorcontent/gamefiles/record_index.h"

#include <optional>
#include <string_view>

namespace videotools::gui {

// The kind a "kind:" prefix names (lowered first): "thing", "spell",
// "ability", "sound", "floor", "edge", "wall", "image", "weapon", "armor"
// and "armour", "modifier", "tuning", "monster", "soundset", "string",
// "sample", "file"; nothing for any other.
std::optional<content::RecordKind> recordKindOfPrefix(std::string_view prefix);

// The record a text names: "kind:name" by the kind's lookup (a known kind
// with an unknown name finds nothing), else the first record whose name
// holds the whole text, letter case ignored.
std::optional<content::RecordRef> findRecordByText(const content::RecordIndex& index, std::string_view text);

} // namespace videotools::gui

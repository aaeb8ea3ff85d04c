#pragma once
// The documentation of gamedata.bin's rules. The rules come in groups that
// share one help text; each name becomes one row of kind numberList.

#include "qorcontent/packs/field_docs.h"

#include <span>
#include <string_view>

namespace videotools::content {

// The 184 rows made from the 54 groups (group order, then name order). Made
// on the first call; every call returns the same rows at the same place.
std::span<const FieldDoc> gamedataFieldDocs() noexcept;

// The gamedata.bin row of `key` (ignoring ASCII letter case), or null.
const FieldDoc* findGamedataFieldDoc(std::string_view key) noexcept;

} // namespace videotools::content

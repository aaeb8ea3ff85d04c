#pragma once
// The pack's string edits as the lines of its strings.patch, in the order
// the file holds them.

#include "qorcontent/packs/pack_editor.h"

#include "qor/content/strings_patch.h"

#include <vector>

namespace videotools::content {

// Per edit with texts: a set line of the first text, an append line of each
// further one, then a speech line when the edit names a speech file; per
// edit without texts, one take-away line. A label ending in ".speech" or
// "+" can't be set (its set line reads as a speech or an append line): its
// texts are appended, after a take-away line when `stock` has the label or
// is not given.
std::vector<qor::content::StringPatchLine> stringPatchLines(const std::vector<StringEdit>& edits,
                                                            const qor::content::CsfFile* stock = nullptr);

} // namespace videotools::content

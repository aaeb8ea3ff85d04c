#pragma once

// Script names of pasted things: made unique against the map's, and the
// references among the pasted things rewritten to the new names. A name may
// carry a map prefix before its first colon; uniqueness is of the part after.

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace qor::mapedit {

// The longest script name the map format stores.
inline constexpr std::size_t maxScriptName = 255;

// The part of the name after its first colon (all of it without one).
std::string_view nameKey(std::string_view name);

// The name when its key is unused; else its prefix and the first free
// "base_k" (k from 2), the base being the key without a trailing "_digits"
// and shortened so that the whole name fits in maxScriptName bytes.
std::string uniqueName(const std::string& name, const std::set<std::string>& used);

// Rewrites the reference by the renamings (old name to new name): a
// reference with a colon matches old names whole, one without matches
// their keys; empty references and those beginning "**" stay.
void renameReference(std::string& reference, const std::map<std::string, std::string>& renamings);

} // namespace qor::mapedit

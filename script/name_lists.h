#pragma once
// The name lists of the game data: effects, sounds, spells, classes,
// subclasses, dialog types, thing types, portraits, text keys and journal
// entries, each name with a detail for the script writer. The map's own
// elements (slots 12 to 16) are filled by the editor from its document.

#include "script/name_references.h"

#include <cstdint>
#include <string>

namespace qor::script {

// Fills the slots whose sources are present; the others stay null.
void buildNameLists(NameLists& lists, const NameSources& sources);
// Kind 3, or kind 4 with the extra "NULL" entry.
ValueSet spellList(const NameSources& sources, bool withEmptySlot);
// Kind 5: the 32 enchantments, each with the spell that gives it.
ValueSet enchantmentList(const NameSources& sources);
// Kind 9 (every label), or kind 10 (the "Journal:" labels without the prefix).
ValueSet textKeyList(const qor::strings::StringTable& strings, bool journal);
// The spell's title from the string table; empty when it cannot be had.
std::string spellTitle(const NameSources& sources, std::uint32_t spellId);

} // namespace qor::script

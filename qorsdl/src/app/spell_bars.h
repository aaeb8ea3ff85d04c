#pragma once

// The spell bars of the live game: their rules (qorsdl_spells) bound to the live
// client, the sounds, the system messages and the character file.

#include "qorsdl/src/spells/spell_bars.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace qorsdl {

struct LiveGame;
struct Process;

// What the rules read of the player and the game now, and how they act.
SpellFacts spellFacts(const LiveGame& game);
SpellActions spellActions(LiveGame& game);
// The text of "guispell.c:<key>", else of the bare key, else the key.
std::string guispellText(const Process& process, std::string_view key);

// The character's bars from its file (else the class defaults), at the
// start of a session and whenever the class or the mixed-bar flag changes.
void loadSpellBars(LiveGame& game);
// Writes them back into the character file, unless the game keeps them
// elsewhere (solo and quest saves), the class is not the profile's, or the
// bar is a mixed warrior's.
void saveSpellBars(LiveGame& game);

bool selectSpellSet(LiveGame& game, int set);
bool stepSpellSet(LiveGame& game, int delta);
void setSpellBarExpanded(LiveGame& game, bool open);
void invokeSlot(LiveGame& game, int slot);
// The spell bars' controls: "InvokeSlot1".."InvokeSlot5", "PreviousSpellSet",
// "NextSpellSet", "SelectSpellSet" and "PlaceTrapBomber"; false for any
// other name.
bool spellBarControl(LiveGame& game, std::string_view name);
void castSpell(LiveGame& game, std::uint32_t spell, bool onSelf);
void useAbility(LiveGame& game, std::uint32_t ability);
void castTrap(LiveGame& game);
bool trapBarAvailable(const LiveGame& game);
// A spell from the book (entry.id) or a dragged slot dropped at a screen
// point: the replaced slot and whether it was placed.
std::pair<qor::player::SpellSets::Slot, bool> dropSpell(LiveGame& game, const qor::player::SpellSets::Slot& entry,
                                                        bool fromBook, bool barOnly, float x, float y);
// Once a frame of a live game: the reload check, the book events and the
// trap bar.
void spellBarsFrame(LiveGame& game);

} // namespace qorsdl

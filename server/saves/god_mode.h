#pragma once

// The host's god mode and the spell and guide reset it shares with the
// application of a character file: with god mode on every spell reads level
// 3, every warrior ability 5 and every field guide entry is known, and a
// player unit takes no harm.

namespace qor::server {

struct Fight;
class ServerObject;

// Every spell level (a warrior's abilities share the places) back to 3 in
// god mode, else to nothing; with `grant`, outside god mode, a quest
// character's starting spells.
void resetSpells(Fight& fight, ServerObject& player, bool grant);

// The field guide, the spells (`resetSpells` with `grant`) and, for a
// warrior, the abilities as god mode has them.
void resetKnowledge(Fight& fight, ServerObject& player, bool grant);

// The console's god switch: only in a solo game. Sets the world's god mode
// and resets the knowledge of every player unit, by player index.
void setGodMode(Fight& fight, bool on);

} // namespace qor::server

#pragma once

// Glyphs: traps on the ground that hold up to five spells and cast them when
// set off (by a unit stepping on one, by a chain from another glyph, by the
// spells Trigger Glyph and Detonate Glyphs); the bombers that carry a
// conjurer's glyphs; and the clean-up of what a unit owns when it leaves.

namespace qor::server {

class ServerObject;
class World;
struct Fight;

namespace Spells {

// The spell Glyph: a player's queued trap spells go into a new glyph (a
// conjurer's rides on a new bomber). Whether it worked; only players make
// glyphs, any other caster gets true.
bool castGlyph(Fight& fight, ServerObject& caster, ServerObject& source, float x, float y);
// Sets a glyph off when it is not destroyed and holds glyph data.
void springGlyph(Fight& fight, ServerObject& glyph, ServerObject* target);
// The setting off: the glyph goes, its spells are cast for its top owner at
// the target (without one, the nearest foe in range) and its neighbours in
// reach follow on a later frame.
void fireGlyph(Fight& fight, ServerObject& glyph, ServerObject* target);
// Whether a unit stepping on the glyph sets it off.
bool glyphTriggeredBy(World& world, const ServerObject& glyph, const ServerObject& other);
// The spell Trigger Glyph: the caster's nearest glyph on the ground.
bool triggerNearestGlyph(Fight& fight, ServerObject& caster);
// The spell Detonate Glyphs: every glyph of the source's side in reach.
bool detonateGlyphs(Fight& fight, ServerObject& caster, ServerObject& source);

} // namespace Spells

// A unit leaves play: its glyphs, its summoned creatures with what they
// carry, and its missiles in flight vanish.
void removeOwnedObjects(World& world, ServerObject& unit);

} // namespace qor::server

#pragma once

// Chain Lightning: a channelled bolt that jumps from the caster to a foe and
// on from foe to foe (up to five at the highest level), picked afresh and
// struck every frame while foes stay near.

#include <cstdint>
#include <vector>

namespace qor::server {

class ServerObject;
struct DurationSpell;
struct Fight;

namespace Spells {

int chainLightningBegin(Fight& fight, DurationSpell& record);
// The spell's frame: 0 goes on, 1 done.
int chainLightningFrame(Fight& fight, DurationSpell& record, ServerObject* caster);
int chainLightningFrame(Fight& fight, DurationSpell& record);
// The foe nearest `from` within the radius of (x, y) that the bolt may jump
// to: alive, hostile to the caster, not yet struck, seen from `from`.
ServerObject* nearestChainTarget(Fight& fight, ServerObject& from, ServerObject* caster,
                                 const std::vector<ServerObject*>& hit, float x, float y, float radius);

} // namespace Spells
} // namespace qor::server

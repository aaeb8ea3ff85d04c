#pragma once

// The quick answer of World::isEnemy, in its two halves, for the searches
// that ask it of one creature against many: a plain attacker is never the
// enemy of a plain target, and the rest of the rules need not be asked.

#include "server/world/handler_atom.h"
#include "server/world/server_object.h"

namespace qor::server {

// A creature of no side and no master, of none of the kinds with rules of
// their own: every rule that could find it hostile to a plain target needs
// a player, a side, an owner, a fish, a frog or a rat.
inline bool plainAttacker(const ServerObject& a) {
    const std::uint16_t type = atomId(a.typeAtom);
    return (a.classes & (object_class::PLAYER | object_class::MONSTER)) == object_class::MONSTER && a.ownerId == 0 &&
           a.team == 0 && type != atom::FishBig && type != atom::FishSmall && type != atom::GreenFrog &&
           type != atom::Rat;
}

// A creature of no side and no master that is no generator and no
// will-o'-wisp.
inline bool plainTarget(const ServerObject& b) {
    return (b.classes & (object_class::PLAYER | object_class::MONSTER | object_class::MONSTERGENERATOR)) ==
               object_class::MONSTER &&
           b.ownerId == 0 && b.team == 0 && atomId(b.typeAtom) != atom::WillOWisp;
}

} // namespace qor::server

// What a Vadov level's gifts stand on in the fixture folder: the marker of
// a champion's boss spot, the altar and the shrine, and the shrine's sound.

#include "testdata/delve_gift_things.h"

namespace qor::testdata {

void addDelveGiftThings(ThingDbBuilder& b) {
    b.addType("RewardMarker", {"CLASS = MARKER", "XFER = RewardMarkerXfer"});
    b.addType("BlessingAltar", {"CLASS = IMMOBILE + OBSTACLE", "EXTENT = CIRCLE 12", "COLLIDE = DefaultCollide"});
    b.addType("HealingShrine", {"CLASS = IMMOBILE + OBSTACLE", "EXTENT = CIRCLE 12", "COLLIDE = DefaultCollide"});
    // The fixture's sound bag has a few samples; the shrine borrows one.
    b.addSound("RestoreHealth", {"torch"});
}

} // namespace qor::testdata

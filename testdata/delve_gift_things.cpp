// The marker a generated level stands at its boss, altar or shrine spot.

#include "testdata/delve_gift_things.h"

namespace qor::testdata {

void addDelveGiftThings(ThingDbBuilder& b) {
    b.addType("RewardMarker", {"CLASS = MARKER", "XFER = RewardMarkerXfer"});
}

} // namespace qor::testdata

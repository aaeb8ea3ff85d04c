#include "qorsdl/src/host/map_listing.h"

#include "server/host/game_host.h"

namespace qorsdl {

// The game host keeps no map list yet: nothing to read ahead.
void listHostMaps(qor::server::GameHost&) {}

} // namespace qorsdl

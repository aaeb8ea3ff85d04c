#include "qorsdl/src/host/map_listing.h"

#include "server/host/game_host.h"

namespace qorsdl {

// The host reads each map file once and keeps what it found: the first map
// vote and map cycle then find the list ready.
void listHostMaps(qor::server::GameHost& game) {
    game.mapList();
}

} // namespace qorsdl

#pragma once

// The maps folder listed once before a hosted game's first step, so that
// its first map vote and map cycle need not read the folder in play.

namespace qor::server {
class GameHost;
}

namespace qorsdl {

void listHostMaps(qor::server::GameHost& game);

} // namespace qorsdl

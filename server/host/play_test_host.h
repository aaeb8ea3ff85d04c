#pragma once

// The game host as the editor's play-test placement sees it: its map's
// name, its world, its clients' players and the map's objects by type name.
// Host thread only, or while the host's lock is held.

#include "server/maps/play_test_placement.h"

namespace qor::server {

class GameHost;

class GamePlayTestHost : public PlayTestHost {
public:
    explicit GamePlayTestHost(GameHost& host) : host_(host) {}
    std::string_view currentMapName() const override;
    Simulation& simulation() override;
    std::vector<ClientPlayer> clientPlayers() const override;
    std::vector<NamedObject> namedMapObjects() const override;

private:
    GameHost& host_;
    mutable std::string mapName_;
};

} // namespace qor::server

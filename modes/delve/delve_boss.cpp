// A Vadov guardian level's champion. Where no champion can be made (no
// port on the loopback address for it, or the bot boss not in this build)
// the level's guardian creature is placed at the boss spot at once, to be
// found and toughened like any guardian, so the gates open when it falls.
#include "modes/delve/delve_director.h"
#include "server/host/game_host.h"
#include "server/world/world.h"

#include <cstdio>

namespace qor::server {

void DelveDirector::placeGuardian(World& world, std::uint32_t frame) {
    if (level_.boss.empty() || spots_.centre.empty() || !things_)
        return;
    const float x = spots_.centre.front().x, y = spots_.centre.front().y;
    if (ServerObject* g = world.createObject(*things_, level_.boss, x, y))
        world.placeObject(*g, frame, x, y);
}

void DelveDirector::runBotBoss(GameHost& host) {
    if (!level_.botBoss || spots_.centre.empty() || botBossSerial_ == levelSerial_)
        return;
    // Set up once a player is in the game.
    World& world = host.world();
    bool someone = false;
    for (const auto& [peer, player] : host.clients)
        someone = someone || (player.inGame && !isBotBoss(player.name));
    if (!someone)
        return;
    botBossSerial_ = levelSerial_;
    dismissBotBoss();
    if (hostPort_ != 0 && !botBossSeamTold_) {
        botBossSeamTold_ = true;
        std::fputs("delve: the champion bot boss: not in this build\n", stderr);
    }
    placeGuardian(world, world.frame);
}

void DelveDirector::pumpBotBoss() {}
void DelveDirector::dismissBotBoss() {}

std::string DelveDirector::botBossName() const {
    return {};
}

bool DelveDirector::isBotBoss(std::string_view) const {
    return false;
}

} // namespace qor::server

// The host switches of the server options window (message of the day, map
// cycle and votes, item respawn, camper alarm, lag compensation, the update
// rate), the host switch word the console's set changes, and the summary the
// local host lists the game by in the lobby and on the local network.

#include "server/host/game_host.h"

#include "server/players/awards.h"
#include "server/world/player_data.h"
#include "server/world/world.h"

#include <algorithm>

namespace qor::server {

namespace {

constexpr std::uint32_t kItemRespawn = 0x2;
constexpr std::uint32_t kCamperAlarm = 0x2000;
constexpr std::uint32_t kAlwaysWatchesCampers = world_flag::Elimination | world_flag::CaptureTheFlag;
constexpr std::int32_t kFramesPerSecond = 30;
constexpr std::int32_t kMaxSubsteps = 4;
constexpr const char* kLagKeys[] = {"report.c:NoComp", "report.c:MinComp", "report.c:AveComp", "report.c:UserComp"};

} // namespace

GameHost::HostSwitches GameHost::hostSwitches() const {
    const World& w = world();
    HostSwitches s;
    s.newElimination = w.autoRespawn != 0 && !(w.flags & world_flag::Quest) ? 1 : 0;
    s.sendMotd = options.motdSwitch;
    s.mapCycle = mapCycleOn ? 1 : 0;
    s.itemRespawn = (options.switches & kItemRespawn) ? 1 : 0;
    s.camperAlarm = (options.switches & kCamperAlarm) || (w.flags & kAlwaysWatchesCampers) ? 1 : 0;
    s.respawnSwitch = respawnSwitch;
    s.lastingSpellSwitch = lastingSpellSwitch;
    s.lagCompensation = ownLatencyMode;
    s.lagValue = static_cast<std::int32_t>(ownLatencyValue);
    s.resendLag = 0;
    s.internetRules = w.internetGame;
    s.updateRate = static_cast<std::int32_t>(options.stepMultiplier) * kFramesPerSecond;
    s.mapVotes = mapVotesOn ? 1 : 0;
    return s;
}

void GameHost::setHostSwitch(std::uint32_t bits, bool on) {
    const std::uint32_t before = options.switches;
    options.switches = on ? options.switches | bits : options.switches & ~bits;
    world().ruleFlags = options.switches;
    if (options.switches != before)
        listingChanged = true;
}

void GameHost::applyHostSwitches(const HostSwitches& s) {
    World& w = world();
    const HostSwitches c = hostSwitches();
    // The new-elimination switch is the world's byte that lets the dead
    // come back by themselves (a quest never does).
    if (s.newElimination != c.newElimination && !(w.flags & world_flag::Quest))
        w.autoRespawn = s.newElimination;
    options.motdSwitch = s.sendMotd;
    mapCycleOn = s.mapCycle != 0;
    if ((s.itemRespawn != 0) != (c.itemRespawn != 0))
        setHostSwitch(kItemRespawn, s.itemRespawn != 0);
    // Elimination and capture the flag always watch for campers.
    if ((s.camperAlarm != 0) != (c.camperAlarm != 0) && !(w.flags & kAlwaysWatchesCampers)) {
        setHostSwitch(kCamperAlarm, s.camperAlarm != 0);
        for (auto& [id, o] : w.objects)
            if (o.playerData && !o.deleted)
                w.resetCamper(o, w.frame);
    }
    respawnSwitch = s.respawnSwitch;
    lastingSpellSwitch = s.lastingSpellSwitch;

    const auto level = static_cast<std::uint8_t>(std::clamp(s.lagCompensation, 0, 3));
    ownLatencyValue = static_cast<std::uint32_t>(std::max(s.lagValue, 0));
    if (level != ownLatencyMode || s.resendLag) {
        ownLatencyMode = level;
        const std::vector<std::uint8_t> notice = informStringMessage(kLagKeys[level], 0);
        for (const auto& [peer, client] : clients) {
            const ServerObject* unit = playerObject(peer);
            if (unit && unit->playerData)
                sendUnreliable(peer, notice);
        }
    }

    const std::int32_t steps = std::clamp(s.updateRate / kFramesPerSecond, 1, kMaxSubsteps);
    if (static_cast<std::uint32_t>(steps) != options.stepMultiplier) {
        options.stepMultiplier = static_cast<std::uint32_t>(steps);
        sim_.stepDivider.setPeriod(steps);
        if (transport.extensionInfo) {
            transport.extensionInfo->rateMultiplier = static_cast<std::uint8_t>(steps);
            transport.extensionInfo->hostFeatures = capabilities();
        }
    }

    mapVotesOn = s.mapVotes != 0;
    if (!mapVotesOn && mapVote.active) {
        if (mapVote.kind == 0) {
            // The wait after the match ends when it would have without the vote.
            sim_.intermissionMinEnd = 0;
            if (sim_.intermissionArmed)
                sim_.intermissionEnd = sim_.intermissionEarliest;
        }
        tallyMapVote(std::nullopt);
    }
}

} // namespace qor::server

// Ways on and map changes: a member at an exit holds until the party is
// there; the map exit saves the party and hands each guest the character
// saved; and after a load the map file is compared with the world, so the
// members' clients, which draw the map from their own copy, can be told
// what is gone.

#include "modes/coop/coop_director.h"

#include "server/host/game_host.h"
#include "server/world/handler_atom.h"
#include "server/world/map_names.h"
#include "server/world/world.h"

#include "qor/core/files.h"
#include "qor/map/map_file.h"

#include <fmt/format.h>
#include <algorithm>
#include <cctype>
#include <system_error>

namespace qor::coop {

namespace fs = std::filesystem;
using qor::server::ServerObject;
namespace object_class = qor::server::object_class;
namespace object_flag = qor::server::object_flag;

namespace {

// The gathering's go on its own: 900 frames, 30 seconds.
constexpr std::uint64_t kGoFrames = 899;
// Frames within which a script's move of the host takes the party along.
constexpr std::uint64_t kMovedFrames = 2;
constexpr std::uint8_t kDialog = 0xD0, kDialogClosed = 4;
constexpr std::uint32_t kQuestRules = 0x800;

std::string lowered(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

std::string CoopDirector::playerName(const ServerObject& player) {
    std::string name;
    if (player.playerData)
        for (char16_t u : player.playerData->playerName)
            name.push_back(u >= 128 ? '?' : static_cast<char>(u));
    return name.empty() ? std::string("A player") : name;
}

bool CoopDirector::mayExit(qor::server::Fight& ctx, ServerObject& exit, ServerObject& player) {
    if (!host_)
        return true;
    std::vector<ServerObject*> living = partyObjects();
    std::erase_if(living, [](const ServerObject* o) { return (o->flags & object_flag::DEAD) != 0; });
    std::optional<WayOn>& wayOn = gather_.wayOn_;
    if (living.size() <= 1) {
        wayOn.reset();
        return true;
    }
    qor::server::World& w = world();
    const std::uint64_t now = w.stepCount;
    const std::string name = exitMapName(qor::server::atomName(exit.exitMap));
    const std::string dest = lowered(name);
    if (wayOn && dest != wayOn->map)
        return false;
    if (!wayOn) {
        gather_.exitId = exit.id;
        wayOn = WayOn{dest, now, now, {}, false};
        const std::string text = playerName(player) + " is at the way to " + name +
                                 ". Everyone there, or the party goes in 30 seconds (the host: ?go).";
        for (PartyMember& m : party_)
            tellMember(m, kPartyNotice, text);
    }
    wayOn->arrivals[player.id] = now;
    wayOn->lastTouchAt = now;
    const bool everyone = std::all_of(living.begin(), living.end(), [&](const ServerObject* o) {
        const auto at = wayOn->arrivals.find(o->id);
        return at != wayOn->arrivals.end() && (at->second == now || at->second + 1 == now);
    });
    const bool movedWithHost =
        isHostPlayer(&player) && partyMoved_ && now >= partyMovedAt_ && now - partyMovedAt_ <= kMovedFrames;
    if (!(movedWithHost || everyone || goNow_ || now - wayOn->openedAt > kGoFrames))
        return false;

    partyMoved_ = false;
    wayOn.reset();
    goNow_ = false;
    for (ServerObject* unit : partyObjects()) {
        if (!unit->playerData || unit->playerData->talkingTo == 0)
            continue;
        w.queueMessage({kDialog, kDialogClosed}, 1, unit->id);
        unit->playerData->talkingTo = 0;
        w.unfreeze(ctx, *unit, false);
    }
    return true;
}

bool CoopDirector::mapExit(const std::string& name, ServerObject* exit) {
    std::vector<std::pair<PartyMember*, std::vector<std::uint8_t>>> saved;
    if (host_) {
        // Saves keep the creatures' stock health, and so does the map the
        // world records; the scale comes back once they are done.
        const float scale = healthScale_;
        if (scale != 1.0f)
            applyHealthScale(1.0f);
        for (PartyMember& m : party_) {
            ServerObject* unit = host_->playerObject(m.player);
            if (m.isHost || !unit || !unit->playerData)
                continue;
            std::vector<std::uint8_t> bytes = saveCharacter(m, *unit);
            if (!bytes.empty())
                saved.emplace_back(&m, std::move(bytes));
        }
        writePartyRoll();
        bool result = savedMapExit_ ? savedMapExit_(name, exit) : true;
        if (scale != 1.0f)
            applyHealthScale(scale);
        if (!result)
            return false;
        // A save without an exit (the autosave, a script's) hands the
        // characters back too, so that each guest's stored copy is this one.
        if (exit)
            log(fmt::format("the party goes on to {} ({} characters saved)",
                            exitMapName(qor::server::atomName(exit->exitMap)), saved.size()));
        for (auto& [member, bytes] : saved)
            handCharacter(*member, bytes);
        return true;
    }
    return savedMapExit_ ? savedMapExit_(name, exit) : true;
}

void CoopDirector::compareMapFile() {
    fileStatics_.clear();
    wallRenumber_.clear();
    goneWalls_.clear();
    if (!host_)
        return;
    const fs::path folder = host_->mapsFolder();
    const std::string map = currentMap();
    // The name goes into a path: only a plain name is looked for.
    if (folder.empty() || !qor::server::isPlainMapName(map))
        return;
    const fs::path path = qor::resolveIgnoringCase(folder / map / (map + ".map"));
    std::error_code ec;
    if (!fs::exists(path, ec) || ec)
        return;
    qor::server::World& live = world();
    try {
        const qor::map::MapFile file = qor::map::MapFile::load(path, host_->options.keys);
        qor::server::World scratch;
        scratch.readMapSections(file, host_->simulation().things, kQuestRules, nullptr, nullptr, nullptr, 0, 0, {});
        for (const auto& [id, o] : scratch.objects)
            if (o.hasClass(object_class::CLIENT_PERSIST | object_class::IMMOBILE) && o.linkId >= 1 &&
                o.linkId <= 0x7FFF)
                fileStatics_.push_back(o.linkId);
        for (const auto& [cell, liveWall] : live.wallRecords) {
            const qor::server::WallCell* fileWall = scratch.wallCell(cell.first, cell.second);
            if (fileWall && fileWall->breakable && liveWall.listIndex >= 0 && fileWall->listIndex >= 0 &&
                fileWall->listIndex != liveWall.listIndex)
                wallRenumber_[static_cast<std::uint16_t>(liveWall.listIndex)] =
                    static_cast<std::uint16_t>(fileWall->listIndex);
        }
        for (std::uint64_t packed : scratch.breakableWallCells) {
            const auto x = static_cast<std::int32_t>(packed & 0xFFFFFFFF);
            const auto y = static_cast<std::int32_t>(packed >> 32);
            const qor::server::WallCell* liveWall = live.wallCell(x, y);
            const qor::server::WallCell* fileWall = scratch.wallCell(x, y);
            if ((!liveWall || liveWall->broken) && fileWall)
                goneWalls_.push_back(static_cast<std::uint16_t>(fileWall->listIndex));
        }
    } catch (const std::exception& e) {
        // A bad file must not fail a load that worked: nothing to correct.
        log(fmt::format("can't compare {} with its map file: {}", map, e.what()));
        fileStatics_.clear();
        wallRenumber_.clear();
        goneWalls_.clear();
    }
}

} // namespace qor::coop

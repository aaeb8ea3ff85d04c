// Party saves: every guest's character kept on the host between maps, with
// the party roll that says where each was saved and what followed him;
// loaded back at a join, handed to the next map's clients, restored after a
// saved game; and the catch-up that raises a late member to the party.

#include "modes/coop/coop_director.h"

#include "server/host/game_host.h"
#include "server/motion/wall_grid.h"
#include "server/saves/player_apply.h"
#include "server/saves/player_collect.h"
#include "server/saves/player_sections.h"
#include "server/world/map_names.h"
#include "server/world/world.h"

#include "qor/core/files.h"
#include "qor/player/player_file.h"

#include <fmt/format.h>
#include <algorithm>
#include <sstream>
#include <system_error>

namespace qor::coop {

namespace fs = std::filesystem;
using qor::server::ServerObject;
namespace object_class = qor::server::object_class;
namespace object_flag = qor::server::object_flag;

namespace {

constexpr float kPlaceRadius = 50;
// The roll is small; anything past the upload limit is not a roll.
constexpr std::uintmax_t kRollLimit = 1u << 20;
constexpr std::size_t kHandOverLimit = 60000;

std::size_t knownCount(const qor::server::PlayerData& p) {
    return static_cast<std::size_t>(
               std::count_if(p.spellLevels.begin(), p.spellLevels.end(), [](std::uint8_t l) { return l != 0; })) +
           static_cast<std::size_t>(
               std::count_if(p.guideEntries.begin(), p.guideEntries.end(), [](std::uint8_t g) { return g != 0; }));
}

ServerObject* objectWithExtent(qor::server::World& w, std::uint32_t extent) {
    if (extent == 0)
        return nullptr;
    for (auto& [id, o] : w.objects)
        if (o.linkId == extent && !o.destroyed() && !o.deleted)
            return &o;
    return nullptr;
}

} // namespace

std::string CoopDirector::currentMap() {
    if (!host_)
        return {};
    return std::string(qor::server::mapStem(fs::path(world().mapName).filename().string()));
}

fs::path CoopDirector::partyFolder() const {
    if (!host_ || host_->options.saveFolder.empty())
        return {};
    return host_->options.saveFolder / "Save" / "WORKING" / "Party";
}

std::vector<std::uint8_t> CoopDirector::saveCharacter(PartyMember& member, ServerObject& player) {
    const fs::path folder = partyFolder();
    if (folder.empty() || member.isHost || !player.playerData)
        return {};
    const bool trusted = member.characterHeld || member.uploadApplied || (member.coopClient && member.caughtUp);
    if (!trusted || player.playerData->characterClass != options_.playerClass)
        return {};

    qor::server::World& w = world();
    qor::server::Fight ctx = host_->simulation().fight(w.frame);
    std::optional<qor::player::PlayerFile> file;
    {
        // A dead member is saved as alive and whole; the live one stays as it is.
        const bool dead = (player.flags & object_flag::DEAD) != 0;
        const std::uint16_t health = player.health, mana = player.playerData->mana;
        if (dead) {
            player.health = player.maxHealth;
            player.playerData->mana = player.playerData->maxMana;
        }
        try {
            file = qor::server::collectPlayerFile(ctx, player);
        } catch (const std::exception& e) {
            log(fmt::format("can't save {}: {}", member.name, e.what()));
        }
        if (dead) {
            player.health = health;
            player.playerData->mana = mana;
        }
    }
    if (!file)
        return {};

    std::error_code ignored;
    fs::create_directories(folder, ignored);
    try {
        qor::player::writePlayerFile(folder / (characterStem(member.key) + ".plr"), *file, host_->options.keys);
    } catch (const std::exception& e) {
        // The old file and its roll entry stay.
        log(fmt::format("can't save {}: {}", member.name, e.what()));
        return {};
    }

    PartyRecord& record = partyRoll_[member.key];
    record.key = member.key;
    record.name = member.name;
    record.playerClass = player.playerData->characterClass;
    record.map = currentMap();
    record.x = player.x;
    record.y = player.y;
    record.followers.clear();
    for (const auto& [id, o] : w.objects)
        if (o.ownerId == player.id && &o != &player && o.linkId != 0 && !o.destroyed() &&
            o.hasClass(object_class::MONSTER))
            record.followers.push_back(o.linkId);
    return qor::server::encodePlayerSections(*file);
}

bool CoopDirector::writePartyRoll() {
    const fs::path folder = partyFolder();
    if (folder.empty())
        return false;
    std::string text;
    for (const auto& [key, record] : partyRoll_)
        text += rollLine(record) + '\n';
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    try {
        qor::writeFile(folder / "party.txt", text.data(), text.size());
    } catch (const std::exception& e) {
        log(fmt::format("can't write party.txt: {}", e.what()));
        return false;
    }
    return true;
}

void CoopDirector::readPartyRoll() {
    partyRoll_.clear();
    const fs::path folder = partyFolder();
    if (folder.empty())
        return;
    const fs::path path = folder / "party.txt";
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec)
        return;
    if (size > kRollLimit) {
        log(fmt::format("party.txt ({} bytes) is too big to read", size));
        return;
    }
    std::vector<std::uint8_t> bytes;
    try {
        bytes = qor::readFile(path, kRollLimit);
    } catch (const std::exception& e) {
        log(fmt::format("party.txt not read: {}", e.what()));
        return;
    }
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line;
    while (in && std::getline(in, line))
        if (std::optional<PartyRecord> record = readRollLine(line))
            partyRoll_[record->key] = std::move(*record);
}

bool CoopDirector::loadCharacter(PartyMember& member, ServerObject& player, bool place) {
    const fs::path folder = partyFolder();
    const auto record = partyRoll_.find(member.key);
    if (record == partyRoll_.end() || folder.empty() || !player.playerData ||
        record->second.playerClass != options_.playerClass)
        return false;
    std::vector<std::uint8_t> bytes;
    try {
        bytes = qor::player::readPlayerFileBytes(folder / (characterStem(member.key) + ".plr"));
    } catch (const std::exception&) {
        return false;
    }
    if (bytes.empty())
        return false;
    qor::server::World& w = world();
    qor::server::Fight ctx = host_->simulation().fight(w.frame);
    if (player.flags & object_flag::DEAD)
        w.respawnPlayer(ctx, player, true);
    if (!qor::server::applyEncipheredFile(ctx, player, bytes.data(), bytes.size(), nullptr, true, host_->options.keys))
        return false;
    member.characterHeld = true;
    const bool here = record->second.map == currentMap();
    if (place && here) {
        const qor::server::RayPoint spot = w.clearPointNear(rng_, record->second.x, record->second.y, kPlaceRadius);
        w.teleportObject(player, w.frame, spot.x, spot.y);
    }
    if (here)
        giveFollowers(record->second.followers, player);
    rosterDirty_ = true;
    return true;
}

void CoopDirector::giveFollowers(const std::vector<std::uint32_t>& extents, ServerObject& player) {
    qor::server::World& w = world();
    for (std::uint32_t extent : extents) {
        ServerObject* creature = objectWithExtent(w, extent);
        if (!creature || creature->ownerId != 0 || !creature->hasClass(object_class::MONSTER))
            continue;
        w.changeOwner(&player, *creature);
        // Only a summoned creature is the player's to command and watch;
        // one that merely followed him is his, unannounced.
        if (creature->monsterData && (creature->monsterData->status & qor::server::monster_status::SUMMONED)) {
            creature->subclasses |= qor::server::monster_subclass::MONITOR;
            w.acquireCreature(player, *creature);
        }
    }
}

bool CoopDirector::handCharacter(PartyMember& member, const std::vector<std::uint8_t>& bytes) {
    if (member.coopClient) {
        if (bytes.empty() || bytes.size() > kHandOverLimit) {
            log(fmt::format("{}'s character ({} bytes) is too big to hand over", member.name, bytes.size()));
            return false;
        }
        for (std::vector<std::uint8_t>& chunk : encodeCharacterChunks(bytes))
            sendToMember(member, std::move(chunk));
        return false;
    }
    return host_->sendCharacterSaveTo(member.player);
}

void CoopDirector::restoreParty() {
    readPartyRoll();
    qor::server::World& w = world();
    for (PartyMember& m : party_) {
        ServerObject* unit = host_->playerObject(m.player);
        if (m.isHost || !unit || !unit->playerData)
            continue;
        const bool applied = loadCharacter(m, *unit, true);
        const bool dead = (unit->flags & object_flag::DEAD) != 0;
        if (applied && !dead)
            fallen_.erase(m.player);
        else if (dead)
            fallen_[m.player] = 0;
        if (!applied)
            if (const ServerObject* hostUnit = w.localPlayer()) {
                const qor::server::RayPoint spot = w.clearPointNear(rng_, hostUnit->x, hostUnit->y, kPlaceRadius);
                w.teleportObject(*unit, w.frame, spot.x, spot.y);
            }
    }
    if (ServerObject* hostUnit = w.localPlayer()) {
        const std::string here = currentMap();
        for (const auto& entry : partyRoll_) {
            const PartyRecord& record = entry.second;
            const bool member =
                std::any_of(party_.begin(), party_.end(), [&](const PartyMember& m) { return m.key == record.key; });
            if (!member && record.map == here)
                giveFollowers(record.followers, *hostUnit);
        }
    }
}

void CoopDirector::characterUploaded(std::uint8_t player, bool applied) {
    for (PartyMember& m : party_) {
        if (m.player != player)
            continue;
        m.uploadApplied = applied;
        m.caughtUp = false;
        ServerObject* unit = host_->playerObject(m.player);
        if (m.characterHeld && unit && unit->playerData) {
            // The party's saved character wins over the one the client sent.
            m.characterHeld = false;
            loadCharacter(m, *unit, false);
        }
    }
}

void CoopDirector::catchUpMember(PartyMember& member, ServerObject& player) {
    member.caughtUp = true;
    if (!options_.catchUp || member.characterHeld || !player.playerData)
        return;
    std::optional<std::int32_t> target;
    for (const PartyMember& other : party_) {
        if (other.player == member.player)
            continue;
        const ServerObject* unit = host_->playerObject(other.player);
        if (unit && unit->playerData)
            target = std::min<std::int32_t>(target.value_or(unit->playerData->level), unit->playerData->level);
    }
    qor::server::PlayerData& p = *player.playerData;
    const std::size_t countBefore = knownCount(p);
    const std::int32_t oldLevel = p.level;
    qor::server::World& w = world();
    qor::server::Fight ctx = host_->simulation().fight(w.frame);
    for (std::int32_t level = oldLevel + 1; level <= target.value_or(0); ++level) {
        const float need = w.gameNumber("XPTable", static_cast<std::uint64_t>(level));
        if (need > player.experience)
            w.giveExperience(ctx, player, need - player.experience);
    }
    catchUpKnowledge(player);
    const std::size_t countAfter = knownCount(*player.playerData);
    const std::int32_t newLevel = player.playerData->level;
    if (newLevel == oldLevel && countAfter == countBefore)
        return;
    log(fmt::format("{} caught up (level {})", member.name, newLevel));
    tellMember(member, kPartyNotice,
               "Caught up with the party: level " + std::to_string(newLevel) +
                   (countAfter != countBefore ? ", and the party's spells." : "."));
}

} // namespace qor::coop

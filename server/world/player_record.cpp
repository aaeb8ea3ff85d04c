#include "server/world/player_record.h"

#include "qor/net/game_messages.h"
#include "server/world/world.h"

namespace qor::server {

using namespace object_flag;
using namespace object_class;

void resetPlayerRecord(World& world, ServerObject& unit, std::uint8_t characterClass, std::uint32_t gameFlags,
                       std::int8_t level) {
    if (unit.playerData)
        *unit.playerData = PlayerData{};
    else {
        unit.playerData.make();
        ++world.playerListRevision;
    }
    PlayerData& p = *unit.playerData;
    p.level = level;
    p.characterClass = characterClass;
    p.allClasses = world.allClassPlayers;
    unit.updating = 1;
    unit.collides = 1;
    unit.speedBonus = 0;
    world.seams->player->setPlayerClassNumbers(world, unit, gameFlags);
    const std::uint32_t kind = gameFlags & 0x3000;
    if (characterClass == 0) {
        if (!(gameFlags & world_flag::Arena))
            world.seams->player->awardLevelAbilities(gameFlags, unit, level < 10 ? level : 10);
    } else if (kind != 0x2000 && (gameFlags & world_flag::Quest)) {
        if (characterClass == 1) {
            p.spellLevels[27] = 1; // SPELL_FIREBALL
        } else if (characterClass == 2) {
            p.spellLevels[9] = 1;  // SPELL_CHARM
            p.spellLevels[41] = 1; // SPELL_LESSER_HEAL
        }
    }
    if (kind == 0x2000) {
        for (std::size_t id = 1; id <= 136; ++id)
            p.spellLevels[id] = 3;
        for (std::size_t entry = 1; entry <= 40; ++entry)
            p.guideEntries[entry] = 1;
    }
}

void readyPlayer(Fight& fight, ServerObject& unit, bool heal, bool keepKit) {
    World& world = fight.world;
    if (heal) {
        world.seams->combat->curePoison(world, unit);
        unit.health = unit.maxHealth;
        if (unit.playerData)
            unit.playerData->mana = unit.playerData->maxMana;
    }
    world.seams->ability->cancelAbilities(world, unit);
    if (unit.playerData && (unit.classes & PLAYER))
        world.seams->player->resetCamper(world, unit, fight.frame);
    if (unit.playerData)
        unit.playerData->questObjectIds = {};
    unit.flags &= ~(ALLOW_OVERLAP | SHORT | AIRBORNE | DEAD | IN_HOLE | ON_OBJECT);
    world.setPlayerAction(unit, 13, fight.frame);
    world.seams->combat->clearEnchantments(world, unit);
    if (PlayerData* p = unit.playerData.get()) {
        p->chantStart = 0;
        p->spellQueue = {};
        p->spellQueueWord = 0;
        p->spellQueueCount = p->spellQueueByte = 0;
        p->harpoonTarget = p->harpoonBolt = 0;
        p->reportedHealth = p->reportedMana = -1;
    }
    unit.referenceId = 0;
    if (!keepKit && fight.things) {
        world.seams->item->giveStartingOutfit(fight, unit);
        return;
    }
    const net::PlayerRespawn respawn{static_cast<std::uint16_t>(unit.id), static_cast<std::uint32_t>(fight.frame), 0xFF,
                                     static_cast<std::uint8_t>(keepKit ? 0 : 1)};
    world.queueMessage(net::encodeToBytes(respawn), 1, 0);
}

void playerEntersMap(Fight& fight, ServerObject& unit, bool keepKit) {
    World& world = fight.world;
    world.seams->item->cancelTrade(world, unit);
    if (unit.playerData)
        unit.playerData->inputs.clear();
    if ((world.flags & world_flag::Quest) && unit.playerData) {
        PlayerData& p = *unit.playerData;
        p.questStats[0] = p.mapQuestStats[0];
        p.mapQuestStats[0] = 0;
    }
    const bool idle = world.setPlayerAction(unit, 13, fight.frame);
    const bool coop = (world.flags & world_flag::CoopTeams) != 0;
    // A co-operative player is readied only when he cannot stand idle (he
    // lies dead): he comes back to life but keeps what he carries, as the
    // living keep theirs. Outside co-operative worlds the map decides.
    if (!idle || !coop)
        readyPlayer(fight, unit, true, keepKit || coop);
    if (unit.playerData && (unit.playerData->inputLock & 0x20)) {
        world.seams->team->backIntoPlay(fight, unit);
        unit.playerData->watchedId = 0;
    }
    if (unit.playerData)
        unit.playerData->actionStart = fight.frame;
}

} // namespace qor::server

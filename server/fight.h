#pragma once

// The rules context a phase of the frame builds on the stack and hands to
// rules, behaviour and spell code, which never see the simulation itself.

#include <cstdint>
#include <random>

namespace qor::things {
class ThingDb;
class ModifierDb;
} // namespace qor::things

namespace qor::server {

class World;
class ModeHooks;
class ServerObject;
struct LootItemRow;

struct Fight {
    World& world;
    std::minstd_rand& rng;
    std::uint32_t frame = 0;
    const qor::things::ThingDb* things = nullptr;
    const qor::things::ModifierDb* modifiers = nullptr;
    ModeHooks* modeHooks = nullptr;
    // The missile pass: the wall cell hit in the current step, and whether one was.
    std::int32_t hitWallX = -1, hitWallY = -1;
    std::uint8_t wallHit = 0;

    // The level-up show of a solo game (pause.cpp).
    void levelUpShow(ServerObject* player, std::uint32_t kind);
    void levelUpEnd();
    void levelUpTick();

    // Quest loot (quest_loot.cpp, quest_loot_placement.cpp): a stage's quality
    // bit, a weighted item row, a rolled weapon or armour piece, a marker's
    // reward made at a point, and the markers of a new quest level placed.
    std::uint32_t rollQuality(std::uint32_t stage);
    const LootItemRow* pickLootItem(std::uint32_t kinds, std::uint32_t quality);
    ServerObject* rollLootItem(bool armour, std::uint32_t stage, float x, float y);
    ServerObject* makeQuestReward(const ServerObject& marker, std::uint32_t stage, float x, float y);
    void placeQuestLoot();
};

} // namespace qor::server

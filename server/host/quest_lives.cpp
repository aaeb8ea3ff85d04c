// Quest lives: ankhs, deaths, the game-over penalty and the keys of a
// leaving player.

#include "server/host/quest_lives.h"

#include "server/host/game_numbers.h"
#include "server/host/quest_exits.h"
#include "server/host/quest_stages.h"
#include "server/host/teams.h"

#include "server/items/inventory.h"
#include "server/items/item_prices.h"
#include "server/items/quest_loot_tables.h"
#include "server/motion/wall_grid.h"
#include "server/players/player_levels.h"
#include "server/world/world.h"

#include "qor/core/random.h"
#include "qor/things/thing_db.h"

#include <algorithm>

namespace qor::server {

using namespace object_class;

namespace {

constexpr std::uint32_t kSpellCharm = 9, kSpellFireball = 27, kSpellGlyph = 34, kSpellLesserHeal = 41;
constexpr std::uint32_t kAnkhMemory = 7200, kNoticeQuiet = 45;
constexpr std::uint8_t kLivesUntold = 250; // no count of lives is this: the next upkeep tells it

ServerObject* item(World& w, std::uint32_t id) {
    ServerObject* o = w.objectById(id);
    return o && !o->deleted ? o : nullptr;
}

bool worn(const ServerObject& o) {
    return o.hasFlag(object_flag::EQUIPPED);
}

// Out of the inventory (only with item rules) and marked for removal.
void takeAway(Fight& fight, ServerObject& player, ServerObject& o) {
    if (fight.things)
        Items::of(fight).takeOutOfInventory(player, o);
    fight.world.deleteObject(o);
}

void refuse(Fight& fight, ServerObject& player, const char* key) {
    QuestState& q = fight.world.questRun;
    if (q.ankhNoticeSent && fight.frame - q.ankhNoticeFrame <= kNoticeQuiet)
        return;
    queueInformText(fight.world, player.id, key);
    fight.world.playSound(925, player);
    q.ankhNoticeSent = 1;
    q.ankhNoticeFrame = fight.frame;
}

void keepTaken(PlayerData& pd, std::uint32_t ankh) {
    for (std::uint32_t& slot : pd.takenAnkhs)
        if (slot == 0) {
            slot = ankh;
            return;
        }
}

bool inRewardList(std::uint32_t spell) {
    return std::any_of(spellRewards.begin(), spellRewards.end(),
                       [&](const RewardRow& r) { return (r.weight || r.qualities) && r.id == spell; });
}

bool inGuideList(std::size_t entry) {
    return std::any_of(fieldGuideRewards.begin(), fieldGuideRewards.end(),
                       [&](const RewardRow& r) { return (r.weight || r.qualities) && r.id == entry + 1; });
}

template <class List>
std::size_t pickIndex(Fight& fight, const List& list) {
    return static_cast<std::size_t>(qor::uniformInt(fight.rng, 0, static_cast<int>(list.size()) - 1));
}

std::size_t keysCarried(World& w, const ServerObject& player) {
    std::size_t n = 0;
    for (std::uint32_t id : player.inventory)
        if (ServerObject* o = item(w, id); o && o->hasClass(KEY))
            ++n;
    return n;
}

} // namespace

void pickUpAnkh(Fight& fight, ServerObject& ankh, ServerObject* other) {
    World& w = fight.world;
    if (!other || !other->hasClass(PLAYER) || !other->playerData)
        return;
    PlayerData& pd = *other->playerData;
    auto it = std::find_if(w.questRun.ankhs.begin(), w.questRun.ankhs.end(),
                           [&](const QuestState::AnkhTakers& a) { return a.ankh == ankh.id; });
    if (it == w.questRun.ankhs.end()) {
        w.questRun.ankhs.push_back({});
        it = std::prev(w.questRun.ankhs.end());
        it->ankh = ankh.id;
    }
    QuestState::AnkhTakers& takers = *it;
    const bool known = std::find(pd.takenAnkhs.begin(), pd.takenAnkhs.end(), ankh.id) != pd.takenAnkhs.end();
    for (AnkhTaker& e : takers.entries) {
        if (fight.frame - e.frame > kAnkhMemory)
            e = {};
        if (e.characterClass == pd.characterClass && e.name == pd.playerName && e.account == pd.accountName && e.used) {
            keepTaken(pd, ankh.id);
            refuse(fight, *other, "objcoll.c:ExtraLifeAlreadyAwarded");
            return;
        }
    }
    if (known) {
        refuse(fight, *other, "objcoll.c:ExtraLifeAlreadyAwarded");
        return;
    }
    if (pd.extraLives >= gameInteger(w, "MaxExtraLives")) {
        refuse(fight, *other, "pickup.c:MaxTradableAnkhsReached");
        return;
    }
    if (fight.things && fight.things->find("AnkhTradable"))
        if (ServerObject* token = w.createObject(*fight.things, "AnkhTradable", other->x, other->y))
            w.deleteObject(*token);
    ++pd.extraLives;
    w.playSound(1004, *other);
    w.playSound(1004, ankh);
    w.queuePointMessage(0x82, ankh.x, ankh.y);
    queueInformText(w, other->id, "objcoll.c:AwardExtraLife");
    keepTaken(pd, ankh.id);
    takers.entries[takers.next] = {pd.playerName, pd.characterClass, pd.accountName, fight.frame, true};
    takers.next = static_cast<std::uint8_t>((takers.next + 1) % takers.entries.size());
}

void questPlayerDied(Fight& fight, ServerObject& player) {
    World& w = fight.world;
    if (!player.playerData)
        return;
    PlayerData& pd = *player.playerData;
    if (pd.extraLives > 0) {
        --pd.extraLives;
        if (!player.destroyed())
            ++pd.questTallies.livesUsed;
        return;
    }
    pd.gameOverFrame = fight.frame;
    const PlayerData::QuestTallies& t = pd.questTallies;
    std::vector<std::uint8_t> m{0xF0, 0x02};
    putU16(m, static_cast<std::uint16_t>(t.tenPoint));
    putU16(m, static_cast<std::uint16_t>(t.secrets));
    putU16(m, static_cast<std::uint16_t>(t.kills));
    putU16(m, static_cast<std::uint16_t>(t.stage));
    m.insert(m.end(), 4, 0);
    w.queueMessage(std::move(m), 1, player.id);
    resetQuestTallies(w, player);
    questDeathPenalty(fight, player);
    pd.extraLives = gameInteger(w, "QuestGameStartingExtraLives");
    // His own client hears of the lives given back at once: its ankh would
    // show none through the game-over window and the new life after it.
    pd.perClient[pd.slot & 31] = kLivesUntold;
}

void questDeathPenalty(Fight& fight, ServerObject& player) {
    World& w = fight.world;
    if (!player.playerData)
        return;
    PlayerData& pd = *player.playerData;
    auto inventory = [&] {
        std::vector<ServerObject*> out;
        for (std::uint32_t id : player.inventory)
            if (ServerObject* o = item(w, id))
                out.push_back(o);
        return out;
    };

    spendGold(player, pd.gold / 2);

    for (const char* gem : {"Diamond", "Emerald", "Ruby"}) {
        std::vector<ServerObject*> gems;
        for (ServerObject* o : inventory())
            if (atomName(o->typeAtom) == gem)
                gems.push_back(o);
        const std::size_t n = gems.size();
        std::size_t next = 0;
        if (n % 2 == 1) {
            ServerObject& sold = *gems[next++];
            const std::int32_t price = w.price(fight.modifiers, price_mode::Buy, nullptr, sold);
            takeAway(fight, player, sold);
            w.giveGold(player, static_cast<std::uint32_t>(std::max(price, 0) / 2));
        }
        for (std::size_t k = 0; k < n / 2; ++k)
            takeAway(fight, player, *gems[next++]);
    }

    if (fight.things) {
        const Items items = Items::of(fight);
        const auto all = inventory();
        auto weapon = [](const ServerObject& o) { return o.hasClass(WEAPON | WAND); };
        auto candidate = std::find_if(
            all.begin(), all.end(), [&](ServerObject* o) { return worn(*o) && weapon(*o) && !(o->subclasses & 0x2); });
        if (candidate != all.end()) {
            ServerObject& c = **candidate;
            const bool plain = std::all_of(c.modifiers.begin(), c.modifiers.end(), [](auto m) { return m == 255; });
            const bool kept = ((c.subclasses & (0x4 | 0x100)) && plain) || (c.subclasses & 0x10000);
            const bool spare = std::any_of(all.begin(), all.end(), [&](ServerObject* o) {
                return o != &c && weapon(*o) && !worn(*o) && items.classCanUse(player, *o);
            });
            if (!kept && spare)
                takeAway(fight, player, c);
        }
    }

    loseRandomArmour(fight, player);
    if (pd.characterClass == 0)
        loseRandomArmour(fight, player);
    revokeRandomSpell(fight, player);
    revokeRandomSpell(fight, player);

    if (pd.characterClass == 2 || pd.allClasses)
        for (int round = 0; round < 2; ++round) {
            std::vector<std::size_t> known;
            for (std::size_t i = 0; i < pd.guideEntries.size(); ++i)
                if (pd.guideEntries[i] != 0 && inGuideList(i))
                    known.push_back(i);
            if (known.empty())
                continue;
            const std::size_t i = known[pickIndex(fight, known)];
            pd.guideEntries[i] = 0;
            queueGauntletByte(w, player, 0x13, static_cast<std::uint8_t>(i));
        }

    std::uint8_t* abilities = nullptr;
    if (pd.characterClass == 0)
        abilities = pd.spellLevels.data();
    else if (pd.allClasses)
        abilities = pd.allClassAbilities.data();
    if (abilities) {
        std::vector<std::uint8_t> held;
        for (std::uint8_t a = 1; a <= 5; ++a)
            if (abilities[a] != 0)
                held.push_back(a);
        if (!held.empty()) {
            const std::uint8_t a = held[pickIndex(fight, held)];
            abilities[a] = 0;
            queueGauntletByte(w, player, 0x12, a);
        }
    }
}

void loseRandomArmour(Fight& fight, ServerObject& player) {
    World& w = fight.world;
    std::vector<ServerObject*> worn;
    for (std::uint32_t id : player.inventory)
        if (ServerObject* o = item(w, id);
            o && o->hasClass(ARMOR) && o->hasFlag(object_flag::EQUIPPED) && !(armorBitOf(*o) & 0x405))
            worn.push_back(o);
    if (!worn.empty())
        takeAway(fight, player, *worn[pickIndex(fight, worn)]);
}

void revokeRandomSpell(Fight& fight, ServerObject& player) {
    if (!player.playerData)
        return;
    PlayerData& pd = *player.playerData;
    if (pd.characterClass != 1 && pd.characterClass != 2 && !pd.allClasses)
        return;
    std::vector<std::uint32_t> known;
    for (std::uint32_t s = 0; s < pd.spellLevels.size(); ++s)
        if (pd.spellLevels[s] != 0 && inRewardList(s) && s != kSpellGlyph && s != kSpellCharm &&
            s != kSpellLesserHeal && s != kSpellFireball)
            known.push_back(s);
    if (known.empty())
        return;
    const std::uint32_t s = known[pickIndex(fight, known)];
    pd.spellLevels[s] = 0;
    queueGauntletByte(fight.world, player, 0x11, static_cast<std::uint8_t>(s));
}

void passOnKeys(Fight& fight, ServerObject& player) {
    World& w = fight.world;
    if (questPlayerCount(w) != 0 && fight.things) {
        const Items items = Items::of(fight);
        const std::vector<std::uint32_t> carried = player.inventory;
        for (std::uint32_t id : carried) {
            ServerObject* key = item(w, id);
            if (!key || !key->hasClass(KEY))
                continue;
            ServerObject* taker = nullptr;
            std::size_t fewest = 0;
            for (ServerObject* p : w.playersBySlot()) {
                if (p == &player || p->destroyed() || p->playerData->questState != 1)
                    continue;
                const std::size_t n = keysCarried(w, *p);
                if (!taker || n <= fewest) {
                    taker = p;
                    fewest = n;
                }
            }
            if (!taker)
                break;
            items.takeOutOfInventory(player, *key);
            items.putInInventory(*taker, *key, true);
            queueInformText(w, taker->id, "GeneralPrint:GainedKey");
            w.playSound(820, *taker);
        }
    }
    const std::vector<std::uint32_t> left = player.inventory;
    for (std::uint32_t id : left) {
        ServerObject* key = item(w, id);
        if (!key || !key->hasClass(KEY))
            continue;
        const RayPoint at = w.clearPointNear(fight.rng, player.x, player.y, 60);
        if (fight.things) {
            const Items items = Items::of(fight);
            items.takeOutOfInventory(player, *key);
            items.placeOnGround(*key, at.x, at.y);
        }
    }
}

void queueClearMarker(World& world, ServerObject& marker) {
    marker.questMarkerReached = 1;
    std::vector<std::uint8_t> m{0xF0, 0x0F};
    putU16(m, static_cast<std::uint16_t>(marker.id));
    queueBroadcast(world, std::move(m));
}

void queueGauntletByte(World& world, const ServerObject& player, std::uint8_t subCode, std::uint8_t value) {
    world.queueMessage({0xF0, subCode, value, 0}, 1, player.id);
}

std::pair<float, float> freeSpotNear(World& world, std::minstd_rand& rng, const ServerObject& object) {
    RayPoint at{object.x, object.y};
    for (int i = 0; i < 32; ++i) {
        at = world.clearPointNear(rng, object.x, object.y, 60);
        if (!world.tileBit(at.x, at.y))
            break;
    }
    return {at.x, at.y};
}

} // namespace qor::server

// Quest stages: the stage start with its generators, exit, bosses and loot,
// and the difficulty that scales the players' damage and the monsters' health.

#include "server/host/quest_stages.h"

#include "server/host/game_numbers.h"
#include "server/host/game_rules.h"
#include "server/host/quest_exits.h"
#include "server/host/respawn.h"
#include "server/host/teams.h"

#include "server/devices/generators.h"
#include "server/world/world.h"

#include "qor/core/float_to_int.h"
#include "qor/core/random.h"
#include "qor/tables/monster_db.h"
#include "qor/things/spells.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace qor::server {

using namespace object_class;

namespace {

constexpr std::uint32_t kQuestExit = 0x1;
constexpr const char* kMostAliveNames[] = {"GeneratorMaxActiveCreaturesHigh", "GeneratorMaxActiveCreaturesNormal",
                                           "GeneratorMaxActiveCreaturesLow", "GeneratorMaxActiveCreaturesSingular"};

// The monster types whose generators have a look of their own, in the order
// they are searched, and the exceptions to "<type>Generator".
constexpr const char* kGeneratorLooks[] = {"GruntAxe",
                                           "Scorpion",
                                           "GiantLeech",
                                           "Zombie",
                                           "VileZombie",
                                           "Bear",
                                           "BlackBear",
                                           "Wolf",
                                           "BlackWolf",
                                           "WhiteWolf",
                                           "CarnivorousPlant",
                                           "Mimic",
                                           "StoneGolem",
                                           "MechanicalGolem",
                                           "Wasp",
                                           "Swordsman",
                                           "Ghost",
                                           "Bomber",
                                           "BomberGreen",
                                           "BomberBlue",
                                           "BomberYellow",
                                           "SmallSpider",
                                           "SmallAlbinoSpider",
                                           "Bat",
                                           "Rat",
                                           "Shade",
                                           "Urchin",
                                           "UrchinShaman",
                                           "Archer",
                                           "Imp",
                                           "FlyingGolem",
                                           "EmberDemon",
                                           "MeleeDemon",
                                           "Demon",
                                           "Skeleton",
                                           "SkeletonLord",
                                           "Wizard",
                                           "WizardWhite",
                                           "Beholder",
                                           "Lich",
                                           "LichLord",
                                           "AlbinoSpider",
                                           "SpittingSpider",
                                           "NPC",
                                           "Horrendous",
                                           "WizardGreen",
                                           "Spider",
                                           "OgreWarlord",
                                           "OgreBrute",
                                           "EvilCherub",
                                           "WillOWisp",
                                           "Troll",
                                           "Necromancer"};

std::string generatorLook(std::string_view monster) {
    struct Exception {
        const char* monster;
        const char* look;
    };
    static constexpr Exception exceptions[] = {
        {"BlackBear", "BearGenerator"},        {"BlackWolf", "WolfGenerator"},    {"WhiteWolf", "WolfGenerator"},
        {"BomberGreen", "BomberGenerator"},    {"BomberBlue", "BomberGenerator"}, {"BomberYellow", "BomberGenerator"},
        {"MeleeDemon", "EmberDemonGenerator"}, {"LichLord", "LichGenerator"}};
    for (const char* m : kGeneratorLooks) {
        if (monster != m)
            continue;
        for (const Exception& e : exceptions)
            if (monster == e.monster)
                return e.look;
        return std::string(monster) + "Generator";
    }
    return {};
}

bool isQuestExit(const ServerObject& o) {
    return o.hasClass(EXIT) && (o.subclasses & kQuestExit);
}

bool live(const ServerObject& o) {
    return !o.deleted && !o.hasFlag(object_flag::DEAD | object_flag::DESTROYED);
}

void removeWithEntry(World& w, ServerObject& o) {
    w.deleteObject(o);
    removeRespawnEntry(w, o.id);
}

// A monster's base health: its monster record's, else its type's.
std::int32_t baseHealth(const qor::things::ThingDb* things, const ServerObject& o) {
    if (o.monsterData && o.monsterData->monsterRecord)
        return o.monsterData->monsterRecord->health;
    return typeHealth(things, o);
}

std::uint32_t spellBit(std::string_view name) {
    return qor::things::spellId(name).value_or(0);
}

} // namespace

std::vector<ServerObject*> livePlayers(World& world) {
    std::vector<ServerObject*> out;
    for (ServerObject* p : world.playersHeld())
        if (p->hasClass(PLAYER) && !p->destroyed())
            out.push_back(p);
    std::sort(out.begin(), out.end(), [](const ServerObject* a, const ServerObject* b) { return a->id < b->id; });
    return out;
}

bool takesPart(const ServerObject& unit) {
    return unit.playerData && !unit.destroyed() && unit.playerData->questState == 1;
}

std::uint32_t questPlayerCount(World& world) {
    std::uint32_t n = 0;
    for (ServerObject* p : world.playersHeld())
        n += p->hasClass(PLAYER) && takesPart(*p);
    return n;
}

bool questHasRoom(World& world) {
    std::uint32_t n = 0;
    for (ServerObject* p : world.playersHeld())
        n += p->hasClass(PLAYER) && p->playerData && !p->destroyed() && !p->deleted && p->playerData->questState != 0;
    return n <= 5;
}

void resetQuestTallies(World& world, ServerObject& player) {
    if (!player.playerData)
        return;
    PlayerData::QuestTallies& t = player.playerData->questTallies;
    t = {};
    t.stage = world.questStage;
}

void addQuestKill(ServerObject& player) {
    if (player.playerData && !player.destroyed())
        ++player.playerData->questTallies.kills;
}

void addQuestSecret(ServerObject& player) {
    if (!player.playerData || player.destroyed())
        return;
    ++player.playerData->questTallies.secrets;
    ++player.playerData->questTallies.secretsThisLife;
}

void addQuestExit(ServerObject& player) {
    if (player.playerData && !player.destroyed() && player.playerData->questState == 1)
        ++player.playerData->questTallies.exits;
}

void setQuestStage(World& world, std::uint32_t stage) {
    world.questStage = stage;
    world.questLevel = static_cast<std::int32_t>(stage);
}

std::uint32_t warpTargetStage(std::uint32_t stage) {
    for (std::uint32_t target : {5u, 10u, 15u, 20u})
        if (stage < target)
            return target;
    return stage;
}

std::int32_t typeHealth(const qor::things::ThingDb* things, const ServerObject& object) {
    if (!things)
        return 0;
    const qor::things::ThingType* type = things->find(atomName(object.typeAtom));
    if (!type)
        return 0;
    const auto line = type->lastField("HEALTH");
    if (!line)
        return 0;
    std::string_view text = *line;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    (void)end;
    return error == std::errc{} ? value : 0;
}

std::uint16_t saturatedHealth(double value) {
    // Kept in 16 bits: a larger value saturates rather than wrapping to a
    // small health, and a scale of 0 (or a missing number) still leaves 1.
    const std::int64_t v = saturatedCount(std::fabs(value), 0xFFFF);
    return static_cast<std::uint16_t>(v < 1 ? 1 : v);
}

std::uint8_t doubledMostAlive(std::uint8_t count) {
    return static_cast<std::uint8_t>(std::min(255, count * 2));
}

void startQuestStage(Fight& fight, std::string_view mapName) {
    World& w = fight.world;
    std::vector<std::uint32_t> generators;
    for (auto& [id, o] : w.objects)
        if (o.generatorData && !o.generatorData->prepared)
            generators.push_back(id);
    for (std::uint32_t id : generators)
        if (ServerObject* g = w.objectById(id))
            activateGenerator(w, *g);

    const std::int32_t variant = qor::uniformInt(fight.rng, 0, 2);
    setQuestStage(w, w.questStage + 1);
    w.questRun.variant = variant;
    w.generatorLevel = variant;
    // The marks of the stage before are spent; every ankh offers its life afresh.
    w.questRun.ankhs.clear();
    // The exit countdown of the stage before ends with it: run on, it would
    // move the party on again from the new stage when it ran out.
    if (w.questRun.countdownStarted && w.timerState == 1)
        sendTimerStatus(w, 0, fight.frame);
    w.questRun.countdownStarted = 0;
    for (ServerObject* p : w.playersHeld())
        if (p->playerData)
            p->playerData->exitMark = p->playerData->warpMark = p->playerData->soulGate = 0;

    const std::vector<std::uint32_t> bosses = setUpQuestMap(fight, variant);
    updateQuestDifficulty(w);
    applyQuestDifficulty(w, fight.things, bosses);
    fight.placeQuestLoot();
    if (w.questRun.maps)
        w.questRun.maps->markPlayed(mapName);

    setWarpGates(fight, true);
    if (w.questStage >= static_cast<std::uint32_t>(gameCount(w, "WarpGateCutoffStage")))
        setWarpGates(fight, false);
    w.questRun.soulGateClock = 0;
    w.questRun.lateJoinFrame = fight.frame + 30;
    if (w.questRun.warpPanelShown) {
        w.questRun.warpPanelShown = 0;
        queueBroadcast(w, {0xF0, 0x18, 0});
    }
}

std::vector<std::uint32_t> setUpQuestMap(Fight& fight, std::int32_t variant) {
    World& w = fight.world;
    const std::size_t v = static_cast<std::size_t>(std::clamp(variant, 0, 2));
    const std::uint32_t stage = w.questStage;
    const std::uint32_t hardcore = static_cast<std::uint32_t>(gameCount(w, "QuestHardcoreStage"));

    std::uint32_t exits = 0, dodariz = 0;
    std::vector<std::uint32_t> ids;
    for (auto& [id, o] : w.objects)
        ids.push_back(id);
    for (std::uint32_t id : ids) {
        ServerObject* o = w.objectById(id);
        if (!o || o->holderId != 0 || o->deleted)
            continue;
        if (isQuestExit(*o))
            ++exits;
        if (atomIs(o->typeAtom, "DodarizMarker"))
            ++dodariz;
        if (!o->hasClass(MONSTERGENERATOR) || !o->generatorData)
            continue;
        GeneratorData& d = *o->generatorData;
        if (d.templates[v].empty()) {
            removeWithEntry(w, *o);
            continue;
        }
        const std::uint8_t c = d.limitSlots[v];
        if (c <= 3)
            d.mostAlive = static_cast<std::uint8_t>(std::min(gameCount(w, kMostAliveNames[c]), 255));
        if (stage >= hardcore && c != 3)
            d.mostAlive = doubledMostAlive(d.mostAlive);
        const GeneratorTemplate& first = d.templates[v].front();
        if (first.creature) {
            const std::string look = generatorLook(atomName(first.creature->typeAtom));
            if (!look.empty())
                o->typeAtom = handlerAtom(look);
        }
    }

    if (exits > 1) {
        const std::int32_t keep = qor::uniformInt(fight.rng, 0, static_cast<int>(exits) - 1);
        std::int32_t k = 0;
        for (ServerObject* o : w.groundMapObjects())
            if (isQuestExit(*o) && k++ != keep)
                removeWithEntry(w, *o);
    }

    std::vector<std::uint32_t> bosses;
    w.questRun.bossesOn = 0;
    if (stage > 4) {
        const std::uint32_t always = static_cast<std::uint32_t>(gameCount(w, "MinionsAlwaysStage"));
        const bool come = stage >= always || stage == 5 || ((stage & 1) && qor::uniformInt(fight.rng, 1, 100) >= 50);
        if (come) {
            w.questRun.bossesOn = 1;
            // The markers in the map's own order, which the draw below
            // counts in: ids follow the map's extents, not its order.
            std::vector<std::uint32_t> markers;
            for (ServerObject* o : w.groundMapObjects())
                if (atomIs(o->typeAtom, "DodarizMarker") || atomIs(o->typeAtom, "NecromancerMarker"))
                    markers.push_back(o->id);
            std::int32_t j = dodariz > 0 ? qor::uniformInt(fight.rng, 1, static_cast<int>(dodariz)) : 0;
            for (std::uint32_t id : markers) {
                ServerObject* m = w.objectById(id);
                if (!m)
                    continue;
                const float x = m->x, y = m->y;
                if (atomIs(m->typeAtom, "DodarizMarker")) {
                    if (--j == 0)
                        if (const std::uint32_t boss = spawnQuestBoss(fight, true, x, y))
                            bosses.push_back(boss);
                } else if (qor::uniformInt(fight.rng, 1, 100) >= 50) {
                    if (const std::uint32_t boss = spawnQuestBoss(fight, false, x, y))
                        bosses.push_back(boss);
                }
            }
        }
    }
    std::vector<ServerObject*> markers;
    for (auto& [id, o] : w.objects)
        if (!o.deleted && (atomIs(o.typeAtom, "DodarizMarker") || atomIs(o.typeAtom, "NecromancerMarker")))
            markers.push_back(&o);
    for (ServerObject* m : markers)
        removeWithEntry(w, *m);
    return bosses;
}

std::uint32_t spawnQuestBoss(Fight& fight, bool dodariz, float x, float y) {
    if (!fight.things)
        return 0;
    World& w = fight.world;
    ServerObject* boss = w.createObject(*fight.things, dodariz ? "Dodariz" : "Necromancer", x, y);
    if (!boss)
        return 0;
    if (!boss->monsterData)
        return boss->id;
    const double factor = std::max(1.0, static_cast<double>(w.creatureHealthFactor));
    boss->health = boss->maxHealth = saturatedHealth(baseHealth(fight.things, *boss) * factor);
    boss->resendMask = -1;

    MonsterData& m = *boss->monsterData;
    auto use = [&](const char* spell, std::uint32_t word) {
        if (const std::uint32_t id = spellBit(spell); id > 0 && id < m.spellFlags.size())
            m.spellFlags[id] = word;
    };
    use("SPELL_INVISIBILITY", 0x10000000);
    use("SPELL_SHIELD", 0x10000000);
    use("SPELL_INVERSION", 0x8000000);
    use("SPELL_SLOW", 0x20000000);
    use("SPELL_CHAIN_LIGHTNING", 0x40000000);
    if (dodariz)
        use("SPELL_DEATH_RAY", 0x40000000);
    // A boss waits at its marker on guard until the party comes to it.
    m.initialAction = ai::ACTION_GUARD;
    m.aggression = 0.83f;
    // Dodariz, driven off, comes back to the fight once he has most of his
    // health again.
    if (dodariz)
        m.resumeLevel = 0.85f;
    m.spellLevel = dodariz ? 3 : 1;
    w.giveBossRewards(*boss, w.questStage + 2, dodariz ? 4 : 1);
    return boss->id;
}

void updateQuestDifficulty(World& world) {
    const double n = questPlayerCount(world);
    const double delta = world.gameNumber("PlayerDifficultyDelta");
    world.questRun.difficulty = static_cast<float>(world.questStage * ((n - 1) * delta + 1));
}

void applyQuestDifficulty(World& w, const qor::things::ThingDb* things, std::span<const std::uint32_t> excluded) {
    const double d = static_cast<double>(w.questRun.difficulty) - 1;
    // The cap wins ties, and a factor that is not a number gives the cap.
    auto capped = [&](const char* cap, const char* init, const char* coeff) {
        const double c = w.gameNumber(cap);
        const double value = static_cast<double>(w.gameNumber(init)) + static_cast<double>(w.gameNumber(coeff)) * d;
        return static_cast<float>(c < value ? c : (std::isnan(value) ? c : value));
    };
    w.playerDamageFactor = capped("PlayerDamageCap", "PlayerDamageDiffInit", "PlayerDamageDiffCoeff");
    w.creatureHealthFactor = capped("SystemHealthCap", "SystemHealthDiffInit", "SystemHealthDiffCoeff");
    const double f = w.creatureHealthFactor;
    const std::uint16_t generatorCap =
        static_cast<std::uint16_t>(std::clamp(gameCount(w, "GeneratorMaxHealth"), 0, 0xFFFF));
    for (auto& [id, o] : w.objects) {
        if (!live(o) || o.maxHealth == 0 || o.health != o.maxHealth)
            continue;
        if (std::find(excluded.begin(), excluded.end(), id) != excluded.end())
            continue;
        if (o.hasClass(MONSTERGENERATOR)) {
            const double scaled = static_cast<float>(typeHealth(things, o) * f);
            const std::uint16_t v = std::min(saturatedHealth(scaled), generatorCap);
            o.health = o.maxHealth = v;
            o.resendMask = -1;
        } else if (o.hasClass(MONSTER) && o.monsterData && !(o.monsterData->status & 0x80)) {
            const std::uint16_t v = saturatedHealth(static_cast<float>(baseHealth(things, o)) * f);
            o.health = o.maxHealth = v;
            o.resendMask = -1;
            o.monsterData->healthHistory.fill(v);
        }
    }
}

void questDifficultyTick(Fight& fight) {
    if (fight.frame % 150 != 0)
        return;
    World& w = fight.world;
    const float before = w.questRun.difficulty;
    updateQuestDifficulty(w);
    const float after = w.questRun.difficulty;
    if (before != after || std::isnan(before) || std::isnan(after))
        applyQuestDifficulty(w, fight.things, {});
}

} // namespace qor::server

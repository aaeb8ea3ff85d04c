// The kind records of monsters and NPCs: a snapshot of the creature's AI
// state in the stock layout, with every reference to an object or waypoint
// turned into what survives a reload (a script id, a waypoint id, a name).
// The pairing of fields mirrors applyMonsterXfer, applyNpcXfer and
// restoreAiState in map_records.cpp.

#include "server/maps/object_sections.h"

#include "server/world/directions.h"
#include "server/world/monster_data.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include "qor/audio/sound_names.h"
#include "qor/map/ai_action_table.h"
#include "qor/map/xfer_enchantments.h"
#include "qor/tables/modifier_db.h"
#include "qor/tables/sound_set_db.h"
#include "qor/things/spells.h"
#include "qor/things/thing_db.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace qor::server {

namespace x = qor::map::xfer;

namespace {

// The order in which a creature's enchantments are saved; bits 28, 30 and
// 31 are never saved.
constexpr std::uint8_t buffSaveOrder[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                          16, 17, 18, 19, 20, 21, 22, 24, 25, 27, 29, 26, 23, 0};

// The start actions a record names; any other is saved as invalid.
constexpr std::uint32_t namedStartActions = 0x419;

std::string startActionName(std::int32_t action) {
    if (action >= 0 && action <= 10 && ((namedStartActions >> action) & 1))
        return std::string(aiActionName(action));
    return "ACTION_INVALID";
}

std::uint32_t wordOf(const std::array<std::uint8_t, 8>& bytes) {
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data(), 4);
    return v;
}

// The creature fields both records share.
template <class Record>
void fillCommon(Record& r, ObjectSaver& saver, const ServerObject& c, const MonsterData& m,
                const x::ActionData* sourceState) {
    const DirectionStep step = directionStep(static_cast<std::uint8_t>(c.facing));
    r.direction = {step.x, step.y};
    auto& h = r.handlers;
    h.onSighted = saver.handlerOf(m.handlers[0]);
    h.onDeath = saver.handlerOf(m.handlers[1]);
    h.lookDelay = static_cast<std::uint16_t>(m.lookDelay);
    h.onLooking = saver.handlerOf(m.handlers[2]);
    h.onFocus = saver.handlerOf(m.handlers[3]);
    h.onHit = saver.handlerOf(m.handlers[4]);
    h.onRetreat = saver.handlerOf(m.handlers[5]);
    h.onCollision = saver.handlerOf(m.handlers[6]);
    h.onHear = saver.handlerOf(m.handlers[7]);
    h.onWaypoint = saver.handlerOf(m.handlers[8]);
    h.onLost = saver.handlerOf(m.handlers[9]);
    r.unknown1 = 0;
    r.roam = m.roamFlags;
    r.status = m.status;
    r.startHealth = m.startHealth;
    r.retreat = m.retreatLevel;
    r.resume = m.resumeLevel;
    r.sight = m.sightRange;
    r.aggression = m.aggression;
    r.escort = m.escortName;
    for (std::uint32_t id = 0; id < m.spellFlags.size(); ++id)
        if (m.spellFlags[id] != 0)
            r.spells.push_back({std::string(qor::things::spellName(id)), m.spellFlags[id]});
    for (std::size_t i = 0; i < 5; ++i) {
        r.delay[2 * i] = m.spellDelays[i].min;
        r.delay[2 * i + 1] = m.spellDelays[i].max;
    }
    r.escortDistance = m.escortDistance;
    r.spellPower = m.spellLevel;
    r.aim = m.aimAccuracy;
    for (std::size_t i = 0; i < 3; ++i)
        r.bomb[i] = std::string(qor::things::spellName(m.glyphSpells[i]));
    r.action = startActionName(m.initialAction);
    r.immortal = m.fromTable[from_table::Health];
    r.polygon = m.polygon;
    r.actionData = saver.actionDataOf(c, sourceState);
}

template <class Record>
void recheckHandlers(ObjectSaver& saver, Record& r) {
    auto& h = r.handlers;
    for (qor::map::ScriptHandler* s : {&h.onSighted, &h.onDeath, &h.onLooking, &h.onFocus, &h.onHit, &h.onRetreat,
                                       &h.onCollision, &h.onHear, &h.onWaypoint, &h.onLost})
        *s = saver.handlerOf(*s);
}

x::CreatureColours coloursOf(const MonsterData& m) {
    x::CreatureColours out{};
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = {m.colours[i][0], m.colours[i][1], m.colours[i][2]};
    return out;
}

} // namespace

std::string soundSetName(const World& world, const ServerObject& creature) {
    if (creature.monsterData && creature.monsterData->soundSetName && !creature.monsterData->soundSetName->empty())
        return *creature.monsterData->soundSetName;
    if (world.soundSets)
        if (const qor::things::SoundSet* set = world.soundSets->find(atomName(creature.typeAtom)))
            return set->name;
    return {};
}

x::Buffs ObjectSaver::buffsOf(const ServerObject& c) const {
    x::Buffs b;
    b.version = 2;
    for (std::uint8_t bit : buffSaveOrder) {
        if (!(c.enchantments & (1u << bit)))
            continue;
        x::Buff e;
        e.name = std::string(x::enchantmentNames[bit]);
        e.level = c.enchantPower[bit];
        e.frames = c.enchantFrames[bit];
        if (bit == enchant::SHIELD) {
            std::uint32_t remaining = 0;
            e.shieldHealth = world.seams->lasting->lastingShield(world, c.id, remaining) ? remaining : 100;
        }
        b.entries.push_back(std::move(e));
    }
    return b;
}

x::ActionData ObjectSaver::actionDataOf(const ServerObject& c, const x::ActionData* source) {
    const MonsterData& m = *c.monsterData;
    x::ActionData data;
    data.version = 4;
    data.present = 1;
    x::ActionData::Body& b = data.body.emplace(x::ActionData::Body{});
    b.value1 = now; // the frame the saved frame counts are relative to
    const std::size_t points = std::min<std::size_t>(m.localCount, x::maxActionDataPoints);
    for (std::size_t i = 0; i < points; ++i)
        b.points.push_back({m.localPath[i][0], m.localPath[i][1]});
    b.value3 = m.localIndex;
    b.point1 = {m.localGoalX, m.localGoalY};
    b.value4 = m.localPlanFrame;
    b.byte1 = m.moveResult;
    const std::size_t route = std::min<std::size_t>(m.routeLength, x::maxActionDataWaypoints);
    for (std::size_t i = 0; i < route; ++i) {
        const std::uint32_t n = m.route[i];
        b.waypoints.push_back(n >= 1 && n <= world.waypoints.size() ? world.waypoints[n - 1].id : 0);
    }
    b.value5 = m.routeIndex;
    b.point2 = {m.routeGoalX, m.routeGoalY};
    b.value6 = static_cast<std::uint32_t>(m.homeFacing);
    b.point3 = {m.homeX, m.homeY};
    b.sound = std::string(qor::audio::soundName(m.sound));
    b.point4 = {m.soundX, m.soundY};
    b.value7 = m.soundFrame;
    b.bytes1 = {m.animFrame, m.animTick, m.animDone};
    b.value9 = m.progressFrame;
    b.value10 = m.recognizeFrame;
    b.value11 = m.stuckFrame;

    const std::size_t depth = m.top < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(m.top) + 1, aiStackSize);
    for (std::size_t i = 0; i < depth; ++i) {
        const AiStackEntry& e = m.stack[i];
        x::ActionData::Entry out;
        out.name = std::string(aiActionName(e.kind));
        out.flag = e.started;
        // aiActionName names every kind outside the table "ACTION_INVALID",
        // which takes no arguments.
        if (auto code = x::findAiAction(out.name)) {
            const x::AiActionInfo& row = x::aiActionTable[*code];
            for (std::size_t a = 0; a < row.argumentCount && a < 2; ++a) {
                const auto& bytes = a == 0 ? e.a : e.b;
                const std::uint8_t type = row.argumentTypes[a];
                std::uint64_t value = 0;
                switch (type) {
                    case x::aiArgPoint:
                        std::memcpy(&value, bytes.data(), 8);
                        break;
                    case x::aiArgObject:
                        value = scriptIdOf(wordOf(bytes));
                        break;
                    case x::aiArgWaypoint: {
                        const std::uint32_t n = wordOf(bytes);
                        value = n >= 1 && n <= world.waypoints.size() ? world.waypoints[n - 1].id : 0;
                        break;
                    }
                    case x::aiArgByte:
                        value = bytes[0];
                        break;
                    default:
                        value = wordOf(bytes);
                        break;
                }
                out.arguments.push_back({type, value});
            }
        }
        b.stack.push_back(std::move(out));
    }
    const std::size_t seen = std::min<std::size_t>(m.seenCount, x::maxActionDataObjects);
    for (std::size_t i = 0; i < seen; ++i)
        b.objects.push_back(scriptIdOf(m.seen[i]));
    b.value13 = scriptIdOf(m.enemy);
    b.value14 = m.lastScanFrame;
    b.value15 = m.dialogStart;
    b.value16 = m.dialogEnd;
    b.byte2 = m.dialogType;
    b.byte3 = m.dialogAnswer;
    b.text = m.dialogPicture;

    x::ActionData::Extra& extra = b.extra.emplace(x::ActionData::Extra{});
    // The words the AI keeps no live field for come from the record the
    // creature was made from.
    if (source && source->body && source->body->extra)
        extra = *source->body->extra;
    extra.extra1 = {scriptIdOf(m.soundSource), m.stayDeadFrames, m.corneredFrame};
    extra.extra2 = m.nextAttackFrame;
    extra.extra3 = m.reactedHurtFrame;
    extra.extra4[0] = m.tauntTriggerFrame;
    extra.extra4[1] = m.idleVoiceFrame;
    extra.extra4[2] = m.tauntFrame;
    extra.extra4[3] = std::bit_cast<std::uint32_t>(m.nearestEnemyDistance);
    extra.extra5[0] = m.actionStartFrame;
    extra.extra6 = scriptIdOf(m.lostEnemy);
    extra.extra8 = m.stamina;
    extra.extra10 = {m.nextScanFrame, m.lastCheckFrame};
    extra.extra11 = scriptIdOf(m.chosenFoe);
    extra.scriptIds.clear();
    for (std::uint32_t id : m.openReferences) {
        if (extra.scriptIds.size() >= x::maxActionDataScriptIds)
            break;
        extra.scriptIds.push_back(scriptIdOf(id));
    }

    // The frame counters of the live creature are at least 1 after a save:
    // stock saves are made that way and loads count on it.
    if (ServerObject* live = worldObject(c); live && live->monsterData) {
        MonsterData& lm = *live->monsterData;
        for (std::uint32_t* counter :
             {&lm.localPlanFrame, &lm.soundFrame, &lm.progressFrame, &lm.recognizeFrame, &lm.stuckFrame,
              &lm.lastScanFrame, &lm.corneredFrame, &lm.nextAttackFrame, &lm.reactedHurtFrame, &lm.idleVoiceFrame,
              &lm.tauntFrame, &lm.actionStartFrame, &lm.nextScanFrame, &lm.lastCheckFrame})
            if (static_cast<std::int32_t>(*counter) < 1)
                *counter = 1;
    }
    return data;
}

x::Shop ObjectSaver::shopOf(const ServerObject& c) const {
    x::Shop shop;
    if (!c.shopData) {
        shop.shopBuy = 1.0f;
        shop.shopSell = std::bit_cast<float>(0x3EAAAA3Bu);
        return shop;
    }
    const ShopData& d = *c.shopData;
    shop.shopBuy = d.sellMultiple;
    shop.shopSell = d.buyFraction;
    shop.shopGreeting = d.greeting;
    auto modifierName = [this](std::uint8_t id) {
        const qor::things::Modifier* mod = modifiers ? modifiers->byId(id) : nullptr;
        return mod ? mod->name : std::string();
    };
    for (const ShopItem& item : d.items) {
        x::Shop::Item out;
        out.count = item.count;
        out.type = item.typeName;
        const qor::things::ThingType* type = things.find(item.typeName);
        const std::string_view kind = type ? type->lastField("XFER").value_or("DefaultXfer") : std::string_view();
        if (kind == "FieldGuideXfer")
            out.param = things.find(item.bookName) ? item.bookName : std::string();
        else if (kind == "AbilityRewardXfer")
            out.param = std::string(abilityRewardName(item.number));
        else
            out.param = std::string(qor::things::spellName(item.number));
        out.modifiers = {modifierName(item.modifiers[0]), modifierName(item.modifiers[1]),
                         modifierName(item.modifiers[2]), modifierName(item.modifiers[3])};
        shop.items.push_back(std::move(out));
    }
    return shop;
}

x::Monster ObjectSaver::monsterXferOf(const ServerObject& c, const TypeInfo& info, const x::Monster* source) {
    if (!c.monsterData) {
        if (!source)
            throw std::runtime_error("object save: a MonsterXfer thing without its AI state");
        x::Monster copy = *source;
        recheckHandlers(*this, copy);
        return copy;
    }
    const MonsterData& m = *c.monsterData;
    x::Monster r;
    fillCommon(r, *this, c, m, source ? &source->actionData : nullptr);
    r.health = c.health;
    r.subclass = c.subclasses & 0x180;
    for (std::size_t i = 0; i < 4; ++i)
        r.fromType[i] = m.fromTable[from_table::recordBytes[i]];
    if (info.subclasses & x::shopkeeperSubclassBit)
        r.shop = shopOf(c);
    if (info.subclasses & x::femaleNpcSubclassBit) {
        r.color = coloursOf(m);
        r.voice = soundSetName(world, c);
    }
    if (info.subclasses & x::woundedNpcSubclassBit)
        r.voice2 = soundSetName(world, c);
    r.buffs = buffsOf(c);
    r.poison = c.poison;
    return r;
}

x::Npc ObjectSaver::npcXferOf(const ServerObject& c, const x::Npc* source) {
    if (!c.monsterData) {
        if (!source)
            throw std::runtime_error("object save: an NPCXfer thing without its AI state");
        return *source;
    }
    const MonsterData& m = *c.monsterData;
    x::Npc r;
    fillCommon(r, *this, c, m, source ? &source->actionData : nullptr);
    r.color = coloursOf(m);
    r.strength = static_cast<std::uint8_t>(m.reserved30 & 0xFF);
    r.speed = m.npcSpeedLevel;
    r.health = c.health;
    r.healthMax = c.maxHealth;
    r.experience = c.experience;
    r.subclass = c.subclasses & 0x180;
    r.voice = soundSetName(world, c);
    r.buffs = buffsOf(c);
    r.poison = c.poison;
    return r;
}

} // namespace qor::server

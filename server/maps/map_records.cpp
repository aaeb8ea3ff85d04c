#include "server/maps/map_records.h"
#include "server/maps/object_sections.h"

#include "server/world/monster_data.h"
#include "server/world/object_prototypes.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include "qor/audio/sound_names.h"
#include "qor/core/format_error.h"
#include "qor/map/ai_action_table.h"
#include "qor/map/object_xfer.h"
#include "qor/map/xfer_record.h"
#include "qor/map/xfer_registry.h"
#include "qor/tables/modifier_db.h"
#include "qor/things/spells.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

std::uint32_t readU32(const std::vector<std::uint8_t>& d, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, d.data() + at, 4);
    return v; // the tree is little-endian only
}

const HandlerAtom* internOrNull(std::string_view name) {
    return name.empty() ? nullptr : handlerAtom(name);
}

// The kind data decoded, or none when it is older than the decoder reads or
// the reader rejects it (the step then leaves the object as it was).
template <class T>
std::optional<T> decodeAs(std::string_view kind, const qor::map::ObjectXfer& record, const ServerObject& object) {
    if (record.version < qor::map::firstDecodedXferVersion)
        return std::nullopt;
    try {
        auto decoded = qor::map::readXfer(kind, record.version, record.data.data(), record.data.size(),
                                          {object.classes, object.subclasses}, record.headerSize());
        if (auto* value = std::get_if<T>(&decoded))
            return std::move(*value);
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// The warrior abilities 1 to 5 by name; 0 for any other name.
std::uint32_t abilityByName(std::string_view name) {
    static constexpr std::string_view names[5] = {"ABILITY_BERSERKER_CHARGE", "ABILITY_WARCRY", "ABILITY_HARPOON",
                                                  "ABILITY_TREAD_LIGHTLY", "ABILITY_EYE_OF_THE_WOLF"};
    for (std::uint32_t i = 0; i < 5; ++i)
        if (names[i] == name)
            return i + 1;
    return 0;
}

ScriptHandlerSlot slotOf(const qor::map::ScriptHandler& h) {
    return {h.flags, 0, internOrNull(h.name)};
}

bool updateIs(const ServerObject& o, std::string_view name) {
    return atomName(o.updateAtom) == name;
}
bool collideIs(const ServerObject& o, std::string_view name) {
    return atomName(o.collideAtom) == name;
}

// Facing of a grid step (dx, dy), each -1 to 1.
std::uint16_t facingOfStep(std::int32_t dx, std::int32_t dy) {
    static constexpr std::uint16_t table[3][3] = {
        // dy = -1, 0, 1 for dx = -1
        {160, 128, 96},
        {192, 0, 64},
        {224, 0, 32},
    };
    return table[dx + 1][dy + 1];
}

void readDoor(ServerObject& o, const qor::map::ObjectXfer& r) {
    const auto& d = r.data;
    if (d.size() < 8)
        return;
    o.doorSwing = static_cast<std::uint8_t>(readU32(d, 0) & 31);
    o.doorLock = static_cast<std::uint8_t>(readU32(d, 4) & 0xFF);
    o.doorCurrentSwing =
        (r.version > 40 && d.size() >= 12) ? static_cast<std::uint8_t>(readU32(d, 8) & 31) : o.doorSwing;
    o.doorDirection = o.doorSwing;
    o.doorAngle = static_cast<std::uint16_t>(o.doorSwing * 8);
}

void readElevator(ServerObject& o, const qor::map::ObjectXfer& r) {
    const auto& d = r.data;
    if (d.size() < 4)
        return;
    std::size_t statusAt = 4;
    if (d.size() >= 8 && r.version > 40) {
        o.recordPartnerId = readU32(d, 4);
        statusAt = 8;
    }
    if (r.version > 60 && d.size() > statusAt)
        o.elevatorState = d[statusAt];
}

void readGlyph(ServerObject& o, const qor::map::ObjectXfer& r) {
    const auto& d = r.data;
    std::size_t at = r.version <= 40 ? 4 : 0;
    if (d.size() < at || d.size() - at < 10)
        return;
    GlyphData& g = *o.glyphData;
    o.facing = d[at];
    g.target[0] = readU32(d, at + 1);
    g.target[1] = readU32(d, at + 5);
    const std::uint8_t announced = d[at + 9];
    g.spellCount = std::min<std::uint8_t>(announced, 5);
    at += 10;
    const std::size_t entries = r.version <= 30 ? 5 : announced;
    for (std::size_t i = 0; i < entries; ++i) {
        std::uint32_t id = 0;
        if (r.version <= 30) {
            if (d.size() - at < 4)
                break;
            id = readU32(d, at);
            at += 4;
        } else {
            if (at >= d.size())
                break;
            const std::size_t len = d[at++];
            if (d.size() - at < len)
                break;
            const std::string name(reinterpret_cast<const char*>(d.data() + at), len);
            at += len;
            id = qor::things::spellId(name).value_or(0);
        }
        if (i < 5)
            g.spells[i] = id;
    }
}

void readTrigger(ServerObject& o, const qor::map::ObjectXfer& r) {
    TriggerData& t = o.triggerData.make();
    auto rec = decodeAs<qor::map::xfer::Trigger>("TriggerXfer", r, o);
    if (!rec || r.version <= 59)
        return;
    o.shapeWidth = std::min(static_cast<float>(rec->sizeX), 60.0f);
    o.shapeHeight = std::min(static_cast<float>(rec->sizeY), 60.0f);
    t.flags = rec->flags;
    t.touch = slotOf(rec->onCollided);
    t.press = slotOf(rec->onPressed);
    t.release = slotOf(rec->onReleased);
    t.allowedClasses = rec->allowed;
    t.ignoredClasses = rec->ignored;
    t.allowedTeam = rec->allowedTeam;
    t.ignoredTeam = rec->ignoredTeam;
    t.state = rec->state;
    o.triggerValue = rec->anim;
    // The record's last word is what the writer stores from the shown state:
    // a switch saved on comes back shown on.
    o.animState = rec->anim;
    if (r.version > 60)
        o.triggerValue2 = 0xFFFFFFFFu;
}

// Which rewards a marker may make: kinds, list choice, and the spells,
// abilities and field guides its lists name; unknown names are passed over.
void readRewardMarker(ServerObject& o, const qor::map::ObjectXfer& r) {
    auto rec = decodeAs<qor::map::xfer::RewardMarker>("RewardMarkerXfer", r, o);
    if (!rec)
        return;
    RewardData& reward = *o.rewardData;
    reward.kinds = rec->kinds;
    reward.listChoice = rec->lists;
    for (const auto& name : rec->spells)
        if (auto id = qor::things::spellId(name); id && *id < reward.spells.size())
            reward.spells[*id] = 1;
    for (const auto& name : rec->abilities)
        for (std::uint32_t id = 0; id < reward.abilities.size(); ++id)
            if (abilityRewardName(id) == name) {
                reward.abilities[id] = 1;
                break;
            }
    for (const auto& name : rec->guides)
        for (std::size_t i = 0; i < qor::things::guideNames.size() && i < reward.guides.size(); ++i)
            if (qor::things::guideNames[i] == name) {
                reward.guides[i] = 1;
                break;
            }
    reward.chance = rec->chance;
    reward.flags = rec->flags;
}

void readGenerator(ServerObject& o, const qor::map::ObjectXfer& r, World& world, const qor::things::ThingDb& things,
                   const qor::things::ModifierDb* modifiers, std::uint32_t gameFlags,
                   const std::map<std::uint16_t, std::string>& typeNames, std::uint32_t frame, int nesting) {
    GeneratorData& g = o.generatorData.make();
    if (r.version <= 59)
        return;
    auto rec = decodeAs<qor::map::xfer::MonsterGenerator>("MonsterGeneratorXfer", r, o);
    if (!rec)
        return;
    for (std::size_t i = 0; i < 3 && i < rec->rates.size(); ++i)
        g.rateSlots[i] = rec->rates[i];
    g.aliveCount = rec->alive;
    g.mostAlive = rec->most;
    g.lastSpawnFrame = rec->lastSpawn;
    g.handlers = {slotOf(rec->onHurt), slotOf(rec->onDie), slotOf(rec->onCollide), slotOf(rec->onSpawn)};
    // Templates are made by this same reader; deeper nesting is skipped.
    if (nesting + 1 < maxTemplateNesting) {
        for (std::size_t slot = 0; slot < 3 && slot < rec->groups.size(); ++slot) {
            for (const auto& tpl : rec->groups[slot]) {
                try {
                    const qor::map::ObjectXfer creatureRecord(tpl.record.data);
                    auto creature = std::make_shared<ServerObject>();
                    objectFromRecord(*creature, creatureRecord, tpl.typeName, world, things, modifiers, gameFlags,
                                     typeNames, frame, nesting + 1);
                    GeneratorTemplate entry;
                    entry.creature = std::move(creature);
                    for (const auto& carried : tpl.inventory) {
                        const qor::map::ObjectXfer carriedRecord(carried.data);
                        auto item = std::make_shared<ServerObject>();
                        auto name = typeNames.find(carried.typeId);
                        objectFromRecord(*item, carriedRecord, name == typeNames.end() ? "" : name->second, world,
                                         things, modifiers, gameFlags, typeNames, frame, nesting + 1);
                        entry.carried.push_back(std::move(item));
                    }
                    g.templates[slot].push_back(std::move(entry));
                } catch (const qor::FormatError&) {
                    // A template whose record does not parse is left out.
                }
            }
        }
    }
    for (std::size_t i = 0; i < 3 && i < rec->limits.size(); ++i)
        g.limitSlots[i] = rec->limits[i];
    if (r.version > 62)
        g.spawnMode = rec->mode;
}

// The fixtures whose kind follows from their handlers: trap doors, exits,
// signs, poison clouds, spell pedestals and movers.
void readFixtureKinds(ServerObject& o, const qor::map::ObjectXfer& r) {
    namespace x = qor::map::xfer;
    if ((o.classes & HOLE) && collideIs(o, "TrapDoorCollide")) {
        TrapDoorData& hole = o.trapDoorData.make();
        if (r.version > 59)
            if (auto rec = decodeAs<x::Hole>("HoleXfer", r, o)) {
                hole.argument = rec->onStepped.flags;
                hole.steppedOn = internOrNull(rec->onStepped.name);
                hole.fallX = static_cast<float>(rec->fallX);
                hole.fallY = static_cast<float>(rec->fallY);
                hole.timing1 = rec->opensAt;
                hole.timing2 = rec->timeout;
                hole.stepped = rec->stepped != 0;
            }
    }
    if (collideIs(o, "ExitCollide") && r.version > 59)
        if (auto rec = decodeAs<x::Exit>("ExitXfer", r, o)) {
            o.exitMap = internOrNull(rec->map);
            o.exitPointX = rec->pointX;
            o.exitPointY = rec->pointY;
        }
    if (collideIs(o, "SignCollide")) {
        if (auto rec = decodeAs<x::Readable>("ReadableXfer", r, o))
            o.readableText = internOrNull(rec->text);
    } else if (updateIs(o, "ToxicCloudUpdate") || updateIs(o, "SmallToxicCloudUpdate")) {
        if (auto rec = decodeAs<x::ToxicCloud>("ToxicCloudXfer", r, o))
            o.param = static_cast<std::int32_t>(rec->lifetime);
    }
    if (collideIs(o, "AwardSpellCollide"))
        if (auto rec = decodeAs<x::SpellPagePedestal>("SpellPagePedestalXfer", r, o))
            o.collideNumber1 = static_cast<std::int32_t>(rec->spell);
    if (updateIs(o, "MoverUpdate")) {
        MoverData& mover = o.moverData.make();
        if (auto rec = decodeAs<x::Mover>("MoverXfer", r, o)) {
            mover.state = rec->state;
            mover.values = {rec->speed, rec->waypoint, rec->target, rec->previous};
            mover.more = rec->carries;
            o.baseSpeed = rec->speedBase;
            o.speed = rec->speedCurrent;
        }
    }
}

std::uint8_t modifierId(const qor::things::ModifierDb* modifiers, const std::string& name) {
    const auto* mod = (modifiers && !name.empty()) ? modifiers->find(name) : nullptr;
    return mod ? mod->id : 255;
}

void setModifiers(ServerObject& o, const qor::map::xfer::ModifierNames& names,
                  const qor::things::ModifierDb* modifiers) {
    o.modifiers = {modifierId(modifiers, names.effectiveness), modifierId(modifiers, names.material),
                   modifierId(modifiers, names.enchantment1), modifierId(modifiers, names.enchantment2)};
}

// An item's stored wear, as the game kind allows.
void applyDurability(World& world, ServerObject& o, std::uint16_t durability, bool weapon,
                     const qor::things::ModifierDb* modifiers) {
    const bool quest = (world.flags & world_flag::Quest) != 0;
    const bool arena = (world.flags & world_flag::Arena) != 0;
    // A quest keeps recorded wear once some player came from a character
    // file; until then its items start as the table makes them.
    bool loaded = false;
    if (quest && arena)
        for (const ServerObject* p : world.playersHeld())
            if (p->playerData && p->playerData->fromCharacterFile) {
                loaded = true;
                break;
            }
    if (!arena || (quest && loaded)) {
        o.health = std::min<std::uint16_t>(o.maxHealth, durability);
        return;
    }
    if (!modifiers)
        return;
    const auto* def = weapon ? modifiers->weapon(atomName(o.typeAtom)) : modifiers->armor(atomName(o.typeAtom));
    if (def)
        o.health = o.maxHealth = static_cast<std::uint16_t>(def->durability);
}

} // namespace

void applyTypeXfer(World& world, ServerObject& o, const qor::map::ObjectXfer& r, const qor::things::ThingDb& things,
                   const qor::things::ModifierDb* modifiers, std::string_view knownName,
                   const qor::things::ThingType* knownType) {
    namespace x = qor::map::xfer;
    const std::string_view typeName = atomName(o.typeAtom);
    const qor::things::ThingType* type = knownType && typeName == knownName ? knownType : things.find(typeName);
    if (!type || r.version <= 59)
        return;
    const auto kind = typeFields(world, things, *type).xfer;
    if (!kind)
        return;
    const bool quest = (world.flags & world_flag::Quest) != 0;
    if (*kind == "ReadableXfer") {
        if (auto rec = decodeAs<x::Readable>(*kind, r, o))
            o.readableText = internOrNull(rec->text);
    } else if (*kind == "SpellRewardXfer") {
        if (auto rec = decodeAs<x::SpellReward>(*kind, r, o))
            o.rewardId = static_cast<std::uint8_t>(qor::things::spellId(rec->spell).value_or(0));
    } else if (*kind == "AbilityRewardXfer") {
        if (auto rec = decodeAs<x::AbilityReward>(*kind, r, o))
            o.rewardId = static_cast<std::uint8_t>(abilityByName(rec->ability));
    } else if (*kind == "FieldGuideXfer") {
        if (auto rec = decodeAs<x::FieldGuide>(*kind, r, o))
            o.guideCreature = internOrNull(rec->creature);
    } else if (*kind == "WeaponXfer") {
        if (auto rec = decodeAs<x::Weapon>(*kind, r, o)) {
            if (rec->charges) {
                const auto& c = *rec->charges;
                const bool agrees = o.maxCharges >= c.charges && static_cast<std::int32_t>(c.chargePercent) >= 0 &&
                                    static_cast<std::int32_t>(c.chargePercent) <= o.chargePercent &&
                                    o.maxCharges == c.chargesMax;
                if (!quest || agrees) {
                    o.chargePercent = static_cast<std::int32_t>(c.chargePercent);
                    o.charges = c.charges;
                    o.maxCharges = c.chargesMax;
                } else {
                    o.charges = 0;
                    o.chargePercent = 0;
                }
            }
            if (r.version > 41)
                applyDurability(world, o, rec->durability, true, modifiers);
            if (r.version > 63)
                o.itemFlags = rec->flags;
        }
    } else if (*kind == "ArmorXfer") {
        if (auto rec = decodeAs<x::Armor>(*kind, r, o)) {
            applyDurability(world, o, rec->durability, false, modifiers);
            if (r.version > 61)
                o.itemFlags = rec->flags;
        }
    } else if (*kind == "AmmoXfer") {
        if (auto rec = decodeAs<x::Ammo>(*kind, r, o)) {
            o.charges = rec->charges;
            o.maxCharges = rec->chargesMax;
            if (quest)
                o.chargesInUse = 0;
        }
    }
    // The modifier names of wands, weapons, armour and flags.
    if (!(o.classes & (WAND | WEAPON | ARMOR | FLAG)))
        return;
    if (*kind == "WeaponXfer") {
        if (auto rec = decodeAs<x::Weapon>(*kind, r, o))
            setModifiers(o, rec->modifiers, modifiers);
    } else if (*kind == "ArmorXfer") {
        if (auto rec = decodeAs<x::Armor>(*kind, r, o))
            setModifiers(o, rec->modifiers, modifiers);
    } else if (*kind == "AmmoXfer") {
        if (auto rec = decodeAs<x::Ammo>(*kind, r, o))
            setModifiers(o, rec->modifiers, modifiers);
    } else if (*kind == "TeamXfer") {
        if (auto rec = decodeAs<x::Team>(*kind, r, o)) {
            if (o.flagData) {
                o.flagData->homeX = o.x;
                o.flagData->homeY = o.y;
            }
            setModifiers(o, rec->modifiers, modifiers);
        }
    }
}

ServerObject& objectFromRecord(ServerObject& out, const qor::map::ObjectXfer& record, std::string_view typeName,
                               World& world, const qor::things::ThingDb& things,
                               const qor::things::ModifierDb* modifiers, std::uint32_t gameFlags,
                               const std::map<std::uint16_t, std::string>& typeNames, std::uint32_t frame,
                               int nesting) {
    return objectFromRecord(out, std::make_shared<const qor::map::ObjectXfer>(record), typeName, world, things,
                            modifiers, gameFlags, typeNames, frame, nesting);
}

ServerObject& objectFromRecord(ServerObject& out, std::shared_ptr<const qor::map::ObjectXfer> shared,
                               std::string_view typeName, World& world, const qor::things::ThingDb& things,
                               const qor::things::ModifierDb* modifiers, std::uint32_t gameFlags,
                               const std::map<std::uint16_t, std::string>& typeNames, std::uint32_t frame,
                               int nesting) {
    out = ServerObject{};
    return objectFromRecordFresh(out, std::move(shared), typeName, things.find(typeName), world, things, modifiers,
                                 gameFlags, typeNames, frame, nesting);
}

ServerObject& objectFromRecordFresh(ServerObject& out, std::shared_ptr<const qor::map::ObjectXfer> shared,
                                    std::string_view typeName, const qor::things::ThingType* type, World& world,
                                    const qor::things::ThingDb& things, const qor::things::ModifierDb* modifiers,
                                    std::uint32_t gameFlags, const std::map<std::uint16_t, std::string>& typeNames,
                                    std::uint32_t frame, int nesting, bool typeCopied) {
    const qor::map::ObjectXfer& record = *shared;
    constexpr std::uint32_t keepIds = world_flag::StaticAsObjects | 0x400000u;
    const auto& h = record.header;
    if (!(gameFlags & world_flag::StaticAsObjects))
        ++world.nextScriptId;
    out.id = out.linkId = h.extent;
    out.scriptId = h.scriptId;
    if (out.scriptId == 0 && !(gameFlags & keepIds))
        out.scriptId = world.nextScriptId++;
    if (typeCopied && type)
        applyCopiedType(out, world, things, *type);
    else
        applyType(out, world, things, typeName, type);
    out.mapLinks = shared;
    out.x = out.newX = out.prevX = out.frameStartX = h.x;
    out.y = out.newY = out.prevY = out.frameStartY = h.y;
    if (h.details) {
        const auto& d = *h.details;
        out.flags &= ~(NO_UPDATE | DESTROYED | EQUIPPED | DEAD | TRANSIENT | ENABLED | NO_AUTO_DROP);
        out.flags |= d.flags;
        out.name = internOrNull(d.scriptName);
        out.team = d.team;
        constexpr std::uint32_t replaced = 0x2 | 0x4 | 0x8 | 0x10 | 0x40;
        out.stateBits = (out.stateBits & ~replaced) | d.xStatus;
        if (d.onPickup)
            out.pickupHandler = slotOf(*d.onPickup);
        if (!(gameFlags & keepIds))
            for (std::uint32_t group : d.ownedObjects)
                world.groupMembership.emplace_back(out.scriptId, group);
        if (d.decay && *d.decay > 0 && (out.flags & TRANSIENT))
            out.decayFrame = *d.decay + frame;
        if (type)
            applyTypeInit(world, out, typeFields(world, things, *type).init, false);
    }
    if (out.classes & DOOR)
        readDoor(out, record);
    if (out.classes & ELEVATOR)
        readElevator(out, record);
    // Elevators, shafts and teleporters name their partner's extent first.
    if ((out.classes & (ELEVATOR | ELEVATOR_SHAFT | TRANSPORTER)) && record.data.size() >= 4)
        out.recordLink = readU32(record.data, 0);
    if (updateIs(out, "ObeliskUpdate") && record.version > 60 && record.data.size() >= 4)
        out.param = static_cast<std::int32_t>(readU32(record.data, 0));
    readFixtureKinds(out, record);
    applyTypeXfer(world, out, record, things, modifiers, typeName, type);
    if (out.monsterData && record.version > 59) {
        if (out.subclasses & monster_subclass::SHOPKEEPER)
            out.shopData.make();
        if (type && typeFields(world, things, *type).xfer == std::optional<std::string_view>("NPCXfer"))
            applyNpcXfer(world, out, record, frame);
        else if (auto rec = decodeAs<qor::map::xfer::Monster>("MonsterXfer", record, out))
            applyMonsterXfer(world, out, *rec, record.version, &things, modifiers, frame, gameFlags);
    }
    if (updateIs(out, "SentryGlobeUpdate")) {
        if (!out.sentryData)
            ++world.sentryListRevision;
        SentryData& sentry = out.sentryData.make();
        if (auto rec = decodeAs<qor::map::xfer::Sentry>("SentryXfer", record, out))
            sentry.values = {rec->current, rec->angle, rec->speed};
    }
    if (out.classes & TRANSPORTER)
        out.transporterData.make();
    if (out.classes & TRIGGER)
        readTrigger(out, record);
    if (out.glyphData)
        readGlyph(out, record);
    if (atomName(out.pickupAtom) == "GoldPickup")
        if (auto rec = decodeAs<qor::map::xfer::Gold>("GoldXfer", record, out))
            out.goldAmount = rec->amount;
    if (out.rewardData)
        readRewardMarker(out, record);
    if (out.classes & MONSTERGENERATOR)
        readGenerator(out, record, world, things, modifiers, gameFlags, typeNames, frame, nesting);
    return out;
}

ServerObject& objectFromSavedRecord(ServerObject& out, World& world, const qor::map::ObjectXfer& record,
                                    std::string_view typeName, const qor::things::ThingDb& things,
                                    const qor::things::ModifierDb* modifiers) {
    return objectFromRecord(out, record, typeName, world, things, modifiers, world.flags, {}, world.frame);
}

void applyMonsterXfer(World& world, ServerObject& c, const qor::map::xfer::Monster& rec, std::uint16_t version,
                      const qor::things::ThingDb* things, const qor::things::ModifierDb* modifiers, std::uint32_t frame,
                      std::uint32_t gameFlags) {
    MonsterData& m = *c.monsterData;
    const auto& hs = rec.handlers;
    const qor::map::ScriptHandler* order[10] = {&hs.onSighted,  &hs.onDeath,   &hs.onLooking,   &hs.onFocus,
                                                &hs.onHit,      &hs.onRetreat, &hs.onCollision, &hs.onHear,
                                                &hs.onWaypoint, &hs.onLost};
    for (std::size_t i = 0; i < 10; ++i)
        m.handlers[i] = slotOf(*order[i]);
    m.lookDelay = static_cast<std::int16_t>(hs.lookDelay);
    m.escortName = rec.escort;
    m.roamFlags = rec.roam;
    m.status = rec.status;
    m.startHealth = rec.startHealth;
    m.retreatLevel = rec.retreat;
    m.resumeLevel = rec.resume;
    m.aggression = m.mapAggression = rec.aggression;
    m.sightRange = rec.sight;
    m.escortDistance = rec.escortDistance;
    m.aimAccuracy = rec.aim;
    m.initialAction = aiActionByName(rec.action);
    const auto dx = rec.direction[0], dy = rec.direction[1];
    if (dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1)
        c.facing = facingOfStep(dx, dy);
    m.spellFlags.fill(0);
    for (const auto& spell : rec.spells)
        if (auto id = qor::things::spellId(spell.name); id && *id <= 136)
            m.spellFlags[*id] = spell.flags;
    for (std::size_t i = 0; i < 5; ++i)
        m.spellDelays[i] = {rec.delay[2 * i], rec.delay[2 * i + 1]};
    m.spellLevel = rec.spellPower;
    for (std::size_t i = 0; i < 3; ++i)
        m.glyphSpells[i] = rec.bomb[i].empty() ? 0 : qor::things::spellId(rec.bomb[i]).value_or(0);
    m.fromTable[from_table::Health] = rec.immortal;
    for (std::size_t i = 0; i < 4; ++i)
        m.fromTable[from_table::recordBytes[i]] = rec.fromType[i];
    c.health = rec.health;
    if (rec.color)
        for (int i = 0; i < 6; ++i) {
            const auto& col = (*rec.color)[static_cast<std::size_t>(i)];
            c.setColour(i, col.red, col.green, col.blue);
        }
    if (rec.voice)
        world.setSoundSet(c, *rec.voice);
    if (rec.voice2)
        world.setSoundSet(c, *rec.voice2);
    if (rec.shop) {
        if (!c.shopData)
            c.shopData.make();
        c.shopData->sellMultiple = rec.shop->shopBuy;
        if (version > 60)
            c.shopData->buyFraction = rec.shop->shopSell;
        c.shopData->greeting = rec.shop->shopGreeting;
        for (const auto& item : rec.shop->items) {
            ShopItem entry;
            entry.typeName = item.type;
            entry.count = item.count;
            if (!item.param.empty()) {
                const qor::things::ThingType* itemType = things ? things->find(item.type) : nullptr;
                const auto line = itemType ? itemType->lastField("XFER") : std::nullopt;
                if (line == std::optional<std::string_view>("FieldGuideXfer"))
                    entry.bookName = item.param;
                else if (line == std::optional<std::string_view>("AbilityRewardXfer"))
                    entry.number = abilityByName(item.param);
                else
                    entry.number = qor::things::spellId(item.param).value_or(0);
            }
            const std::string* names[4] = {&item.modifiers.effectiveness, &item.modifiers.material,
                                           &item.modifiers.enchantment1, &item.modifiers.enchantment2};
            for (std::size_t i = 0; i < 4; ++i) {
                const std::string& name = *names[i];
                const auto* mod = (modifiers && !name.empty()) ? modifiers->find(name) : nullptr;
                entry.modifiers[i] = mod ? mod->id : 255;
            }
            c.shopData->items.push_back(std::move(entry));
        }
    }
    m.polygon = rec.polygon;
    c.subclasses |= rec.subclass;
    if (version > 40 && rec.actionData.body)
        restoreAiState(world, c, rec.actionData, rec.actionData.version, frame);
    if (rec.immortal)
        c.health = c.maxHealth = 0;
    if ((c.flags & DEAD) && atomName(c.typeAtom) != "Zombie" && atomName(c.typeAtom) != "VileZombie")
        c.flags |= NO_COLLIDE;
    refreshMonsterData(c, gameFlags);
}

void applyNpcXfer(World& world, ServerObject& c, const qor::map::ObjectXfer& record, std::uint32_t frame) {
    if (!c.monsterData)
        return;
    auto decoded = decodeAs<qor::map::xfer::Npc>("NPCXfer", record, c);
    if (!decoded)
        return;
    const qor::map::xfer::Npc& rec = *decoded;
    MonsterData& m = *c.monsterData;
    const auto& hs = rec.handlers;
    const qor::map::ScriptHandler* order[10] = {&hs.onSighted,  &hs.onDeath,   &hs.onLooking,   &hs.onFocus,
                                                &hs.onHit,      &hs.onRetreat, &hs.onCollision, &hs.onHear,
                                                &hs.onWaypoint, &hs.onLost};
    for (std::size_t i = 0; i < 10; ++i)
        m.handlers[i] = slotOf(*order[i]);
    m.lookDelay = static_cast<std::int16_t>(hs.lookDelay);
    const auto dx = rec.direction[0], dy = rec.direction[1];
    if (dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1)
        c.facing = facingOfStep(dx, dy);
    for (int i = 0; i < 6; ++i) {
        const auto& col = rec.color[static_cast<std::size_t>(i)];
        c.setColour(i, col.red, col.green, col.blue);
    }
    m.roamFlags = rec.roam;
    m.status = rec.status;
    m.startHealth = rec.startHealth;
    m.retreatLevel = rec.retreat;
    m.resumeLevel = rec.resume;
    m.sightRange = rec.sight;
    m.aggression = m.mapAggression = rec.aggression;
    m.escortName = rec.escort;
    m.spellFlags.fill(0);
    for (const auto& spell : rec.spells)
        if (auto id = qor::things::spellId(spell.name); id && *id <= 136)
            m.spellFlags[*id] = spell.flags;
    for (std::size_t i = 0; i < 5; ++i)
        m.spellDelays[i] = {rec.delay[2 * i], rec.delay[2 * i + 1]};
    m.escortDistance = rec.escortDistance;
    m.spellLevel = rec.spellPower;
    m.reserved30 = (m.reserved30 & ~0xFFu) | rec.strength;
    m.npcSpeedLevel = rec.speed;
    m.aimAccuracy = rec.aim;
    for (std::size_t i = 0; i < 3; ++i)
        m.glyphSpells[i] = rec.bomb[i].empty() ? 0 : qor::things::spellId(rec.bomb[i]).value_or(0);
    m.initialAction = aiActionByName(rec.action);
    if (record.version > 40 && rec.actionData.body)
        restoreAiState(world, c, rec.actionData, rec.actionData.version, frame);
    m.fromTable[from_table::Health] = rec.immortal;
    m.polygon = rec.polygon;
    c.subclasses |= rec.subclass;
    c.health = rec.health;
    c.maxHealth = static_cast<std::uint16_t>(rec.healthMax);
    c.experience = rec.experience;
    world.setSoundSet(c, rec.voice);
    if (rec.immortal)
        c.health = c.maxHealth = 0;
    if (c.flags & DEAD)
        c.flags |= NO_COLLIDE;
}

void restoreAiState(World& world, ServerObject& c, const qor::map::xfer::ActionData& state, std::uint16_t version,
                    std::uint32_t frame) {
    if (!state.body || !c.monsterData)
        return;
    const auto& b = *state.body;
    MonsterData& m = *c.monsterData;
    const std::uint32_t d = frame - b.value1;
    auto restored = [d](std::uint32_t f) {
        const std::uint32_t v = f + d;
        return static_cast<std::int32_t>(v) <= 0 ? 1u : v;
    };
    PendingLinks links;
    m.localCount = static_cast<std::uint32_t>(std::min<std::size_t>(b.points.size(), 32));
    for (std::size_t i = 0; i < m.localCount; ++i)
        m.localPath[i] = {b.points[i].x, b.points[i].y};
    m.localIndex = b.value3;
    m.localGoalX = b.point1.x;
    m.localGoalY = b.point1.y;
    m.localPlanFrame = restored(b.value4);
    m.moveResult = b.byte1;
    m.routeLength = static_cast<std::uint32_t>(std::min<std::size_t>(b.waypoints.size(), 16));
    for (std::size_t i = 0; i < m.routeLength; ++i) {
        m.route[i] = 0;
        for (std::size_t w = 0; w < world.waypoints.size(); ++w)
            if (world.waypoints[w].id == b.waypoints[i]) {
                m.route[i] = static_cast<std::uint32_t>(w + 1);
                break;
            }
    }
    m.routeIndex = b.value5;
    m.routeGoalX = b.point2.x;
    m.routeGoalY = b.point2.y;
    m.homeFacing = static_cast<std::int32_t>(b.value6);
    m.homeX = b.point3.x;
    m.homeY = b.point3.y;
    m.sound = qor::audio::soundId(b.sound).value_or(0);
    m.soundX = b.point4.x;
    m.soundY = b.point4.y;
    m.soundFrame = restored(b.value7);
    m.animFrame = b.bytes1[0];
    m.animTick = b.bytes1[1];
    m.animDone = b.bytes1[2];
    m.progressFrame = restored(b.value9);
    m.recognizeFrame = restored(b.value10);
    m.stuckFrame = restored(b.value11);
    // The stack: an empty saved stack leaves the creature idle.
    const std::size_t count = std::min<std::size_t>(b.stack.size(), aiStackSize);
    m.stack = {};
    if (count == 0) {
        m.top = 0;
        m.stack[0].kind = ai::ACTION_IDLE;
    } else {
        m.top = static_cast<std::int32_t>(count) - 1;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const auto& saved = b.stack[i];
        AiStackEntry& e = m.stack[i];
        e.kind = aiActionByName(saved.name);
        if (e.kind == ai::ACTION_INVALID && saved.name != "ACTION_INVALID") {
            for (std::int32_t k = 40; k <= 71; ++k)
                if (aiActionName(k) == saved.name) {
                    e.kind = k;
                    break;
                }
        }
        for (std::size_t a = 0; a < 2 && a < saved.arguments.size(); ++a) {
            const auto& arg = saved.arguments[a];
            auto& bytes = a == 0 ? e.a : e.b;
            const auto low = static_cast<std::uint32_t>(arg.value);
            switch (arg.type) {
                case qor::map::xfer::aiArgPoint:
                    std::memcpy(bytes.data(), &arg.value, 8);
                    break;
                case qor::map::xfer::aiArgObject:
                case qor::map::xfer::aiArgWaypoint: {
                    const std::uint32_t zero = 0;
                    std::memcpy(bytes.data(), &zero, 4);
                    links.stack[i][a] = low;
                    break;
                }
                case qor::map::xfer::aiArgTime: {
                    const std::uint32_t f = restored(low);
                    std::memcpy(bytes.data(), &f, 4);
                    break;
                }
                case qor::map::xfer::aiArgByte:
                    bytes[0] = static_cast<std::uint8_t>(arg.value);
                    break;
                default:
                    std::memcpy(bytes.data(), &low, 4);
                    break;
            }
        }
        e.started = saved.flag != 0;
    }
    m.seen.fill(0);
    m.seenCount = static_cast<std::uint8_t>(std::min<std::size_t>(b.objects.size(), 16));
    links.seen.assign(b.objects.begin(), b.objects.begin() + m.seenCount);
    m.enemy = 0;
    links.enemy = b.value13;
    m.lastScanFrame = restored(b.value14);
    m.dialogStart = b.value15;
    m.dialogEnd = b.value16;
    m.dialogType = b.byte2;
    m.dialogAnswer = b.byte3;
    m.dialogPicture = b.text.substr(0, b.text.find('\0'));
    if (version > 3 && b.extra) {
        const auto& x = *b.extra;
        m.soundSource = 0;
        links.soundSource = x.extra1[0];
        m.stayDeadFrames = x.extra1[1];
        m.corneredFrame = restored(x.extra1[2]);
        m.nextAttackFrame = restored(x.extra2);
        m.reactedHurtFrame = restored(x.extra3);
        // A taunt called for comes back with the others' frames; none stays none.
        m.tauntTriggerFrame = x.extra4[0] != 0 ? restored(x.extra4[0]) : 0;
        m.idleVoiceFrame = restored(x.extra4[1]);
        m.tauntFrame = restored(x.extra4[2]);
        std::memcpy(&m.nearestEnemyDistance, &x.extra4[3], 4);
        m.actionStartFrame = restored(x.extra5[0]);
        m.stamina = static_cast<std::uint8_t>(x.extra8);
        m.lostEnemy = 0;
        links.lostEnemy = x.extra6;
        m.nextScanFrame = restored(x.extra10[0]);
        m.lastCheckFrame = restored(x.extra10[1]);
        m.chosenFoe = 0;
        links.chosenFoe = x.extra11;
        links.second = x.scriptIds;
        m.pathCells.clear();
    }
    m.pendingLinks = std::move(links);
}

} // namespace qor::server

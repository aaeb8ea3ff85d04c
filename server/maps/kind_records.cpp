// The kind records of items and simple things: each field from the live
// object where it keeps one, else from the map record it was made from,
// else a fixed default. The field pairing mirrors the readers of
// map_records.cpp, so a record written here reads back into the same fields.

#include "server/maps/object_sections.h"

#include "server/world/host_client.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include "qor/map/object_xfer.h"
#include "qor/map/xfer_registry.h"
#include "qor/tables/modifier_db.h"
#include "qor/things/spells.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace qor::server {

namespace x = qor::map::xfer;
using namespace object_class;

std::string_view abilityRewardName(std::uint32_t ability) {
    static constexpr std::string_view names[6] = {"ABILITY_INVALID",       "ABILITY_BERSERKER_CHARGE",
                                                  "ABILITY_WARCRY",        "ABILITY_HARPOON",
                                                  "ABILITY_TREAD_LIGHTLY", "ABILITY_EYE_OF_THE_WOLF"};
    return ability < 6 ? names[ability] : std::string_view();
}

namespace {

template <class T>
const T* sourceOf(const std::optional<qor::map::XferRecord>& source) {
    return source ? std::get_if<T>(&*source) : nullptr;
}

qor::map::ScriptHandler emptyHandler() {
    qor::map::ScriptHandler h;
    h.version = 1;
    return h;
}

std::uint32_t wholeNumber(float v) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
}

std::string withNul(std::string_view text) {
    std::string s(text);
    s.push_back('\0');
    return s;
}

} // namespace

qor::map::xfer::ModifierNames ObjectSaver::modifierNames(const ServerObject& object) const {
    auto name = [this](std::uint8_t id) {
        const qor::things::Modifier* m = modifiers ? modifiers->byId(id) : nullptr;
        return m ? m->name : std::string();
    };
    return {name(object.modifiers[0]), name(object.modifiers[1]), name(object.modifiers[2]), name(object.modifiers[3])};
}

qor::map::XferRecord ObjectSaver::xferOf(const ServerObject& o, const TypeInfo& info,
                                         const qor::map::ObjectXfer* record) {
    // The map record decoded for this kind, on first use: most kinds never
    // need it. A record that does not decode counts as absent.
    std::optional<qor::map::XferRecord> decoded;
    bool tried = false;
    auto source = [&]() -> const std::optional<qor::map::XferRecord>& {
        if (tried)
            return decoded;
        tried = true;
        if (!record || record->version < qor::map::firstDecodedXferVersion)
            return decoded;
        const auto row = std::find_if(qor::map::xferReaders.begin(), qor::map::xferReaders.end(),
                                      [&](const qor::map::XferReaderEntry& e) { return e.kind == info.xferKind; });
        if (row == qor::map::xferReaders.end() || record->version > row->version)
            return decoded;
        try {
            decoded = qor::map::readXfer(info.xferKind, record->version, record->data.data(), record->data.size(),
                                         {info.classes, info.subclasses}, record->headerSize());
        } catch (const std::exception&) {
        }
        return decoded;
    };
    const std::string_view kind = info.xferKind;

    if (kind == "SpellPagePedestalXfer") {
        const auto* s = sourceOf<x::SpellPagePedestal>(source());
        return x::SpellPagePedestal{s ? s->spell : 0};
    }
    if (kind == "ReadableXfer")
        return x::Readable{withNul(textUpToNul(atomName(o.readableText)))};
    if (kind == "ExitXfer") {
        x::Exit e;
        e.map = withNul(textUpToNul(atomName(o.exitMap)));
        e.pointX = o.exitPointX;
        e.pointY = o.exitPointY;
        return e;
    }
    if (kind == "DoorXfer")
        return x::Door{o.doorSwing, o.doorLock, o.doorDirection};
    if (kind == "TriggerXfer") {
        const auto* s = sourceOf<x::Trigger>(source());
        x::Trigger t;
        t.sizeX = wholeNumber(o.shapeWidth);
        t.sizeY = wholeNumber(o.shapeHeight);
        if (s) {
            t.edge = s->edge;
            t.back = s->back;
        } else {
            t.edge = {0x5A, 0x5A, 0x5A};
            t.back = {0x0A, 0x0A, 0x0A};
        }
        if (const TriggerData* d = o.triggerData.get()) {
            t.flags = d->flags;
            t.onPressed = handlerOf(d->press);
            t.onReleased = handlerOf(d->release);
            t.onCollided = handlerOf(d->touch);
            t.allowed = d->allowedClasses;
            t.ignored = d->ignoredClasses;
            t.allowedTeam = d->allowedTeam;
            t.ignoredTeam = d->ignoredTeam;
            t.state = d->state;
        } else {
            t.onPressed = t.onReleased = t.onCollided = emptyHandler();
        }
        t.stateByte = s ? s->stateByte : 0;
        t.anim = o.animState;
        return t;
    }
    if (kind == "HoleXfer") {
        x::Hole h;
        if (const TrapDoorData* d = o.trapDoorData.get()) {
            h.stepped = d->stepped;
            h.onStepped = handlerOf(ScriptHandlerSlot{d->argument, d->running, d->steppedOn});
            h.fallX = static_cast<std::int32_t>(d->fallX);
            h.fallY = static_cast<std::int32_t>(d->fallY);
            h.opensAt = d->timing1;
            h.timeout = d->timing2;
        } else {
            if (const auto* s = sourceOf<x::Hole>(source()))
                h = *s;
            else
                h.onStepped = emptyHandler();
            h.onStepped = handlerOf(h.onStepped);
        }
        return h;
    }
    if (kind == "TransporterXfer") {
        if (!o.transporterData) {
            const auto* s = sourceOf<x::Transporter>(source());
            return x::Transporter{s ? s->target : 0};
        }
        const std::uint32_t target = o.transporterData->target;
        if (target == 0)
            return x::Transporter{0};
        // The target as the map named it, when the object came from the map.
        if (record && record->data.size() >= 4)
            return x::Transporter{linkOrPartner(record, o)};
        return x::Transporter{target};
    }
    if (kind == "ElevatorXfer")
        return x::Elevator{linkOrPartner(record, o), static_cast<std::uint32_t>(o.elevatorLevel), o.elevatorState};
    if (kind == "ElevatorShaftXfer")
        return x::ElevatorShaft{linkOrPartner(record, o)};
    if (kind == "MoverXfer") {
        x::Mover m;
        if (const MoverData* d = o.moverData.get()) {
            m.speed = d->values[0];
            m.waypoint = d->values[1];
            m.carries = d->more;
            m.state = d->state;
            m.target = d->values[2];
            m.previous = d->values[3];
            m.speedBase = o.baseSpeed;
            m.speedCurrent = o.speed;
        } else if (const auto* s = sourceOf<x::Mover>(source())) {
            m = *s;
        }
        return m;
    }
    if (kind == "GlyphXfer") {
        x::Glyph g;
        g.direction = static_cast<std::uint8_t>(o.facing & 0xFF);
        if (const GlyphData* d = o.glyphData.get()) {
            g.targetX = std::bit_cast<float>(d->target[0]);
            g.targetY = std::bit_cast<float>(d->target[1]);
            const std::size_t count = std::min<std::size_t>(d->spellCount, d->spells.size());
            for (std::size_t i = 0; i < count; ++i)
                g.spells.emplace_back(qor::things::spellName(d->spells[i]));
        }
        return g;
    }
    if (kind == "InvisibleLightXfer") {
        if (const auto* s = sourceOf<x::InvisibleLight>(source()))
            return *s;
        return x::InvisibleLight{}; // every field 0 but the byte before the last word, 128
    }
    if (kind == "SentryXfer") {
        x::Sentry s;
        if (const SentryData* d = o.sentryData.get()) {
            s.angle = d->values[1];
            s.speed = d->values[2];
            s.current = d->values[0];
        } else if (const auto* src = sourceOf<x::Sentry>(source())) {
            s = *src;
        }
        return s;
    }
    if (kind == "SpellRewardXfer") {
        const auto* s = sourceOf<x::SpellReward>(source());
        if (o.rewardId == 0 && s)
            return *s;
        return x::SpellReward{std::string(qor::things::spellName(o.rewardId))};
    }
    if (kind == "AbilityRewardXfer") {
        const auto* s = sourceOf<x::AbilityReward>(source());
        if (o.rewardId == 0 && s)
            return *s;
        return x::AbilityReward{std::string(abilityRewardName(o.rewardId))};
    }
    if (kind == "FieldGuideXfer") {
        if (o.guideCreature)
            return x::FieldGuide{std::string(textUpToNul(atomName(o.guideCreature)))};
        const auto* s = sourceOf<x::FieldGuide>(source());
        return x::FieldGuide{s ? s->creature : std::string()};
    }
    if (kind == "WeaponXfer") {
        x::Weapon w;
        w.modifiers = modifierNames(o);
        if ((info.classes & x::wandClassBit) && (info.subclasses & x::chargedStaffSubclassMask))
            w.charges = x::WeaponCharges{o.charges, o.maxCharges, static_cast<std::uint32_t>(o.chargePercent)};
        w.durability = o.health;
        w.flags = o.itemFlags;
        return w;
    }
    if (kind == "ArmorXfer") {
        x::Armor a;
        a.modifiers = modifierNames(o);
        a.durability = o.health;
        a.flags = o.itemFlags;
        return a;
    }
    if (kind == "AmmoXfer")
        return x::Ammo{modifierNames(o), o.charges, o.maxCharges};
    if (kind == "TeamXfer")
        return x::Team{modifierNames(o)};
    if (kind == "GoldXfer")
        return x::Gold{o.goldAmount};
    if (kind == "ObeliskXfer") {
        const auto* s = sourceOf<x::Obelisk>(source());
        x::Obelisk ob{static_cast<std::uint32_t>(o.param), s ? s->known : std::uint8_t{0}};
        // The front end's minimap knows which obelisks its player has found;
        // a solo save keeps that.
        if (world.hostClient) {
            const bool solo = (world.flags & world_flag::Solo) != 0;
            ob.known = (solo && o.linkId <= 0x7FFF &&
                        world.hostClient->knowsObject(static_cast<std::uint16_t>(o.linkId | 0x8000), world))
                           ? 1
                           : 0;
        }
        return ob;
    }
    if (kind == "ToxicCloudXfer")
        return x::ToxicCloud{static_cast<std::uint32_t>(o.param)};
    if (kind == "RewardMarkerXfer") {
        const auto* s = sourceOf<x::RewardMarker>(source());
        const RewardData* d = o.rewardData.get();
        if (!d)
            return s ? *s : x::RewardMarker{};
        x::RewardMarker r;
        r.kinds = d->kinds;
        r.lists = d->listChoice;
        for (std::uint32_t id = 0; id < d->spells.size(); ++id)
            if (d->spells[id])
                r.spells.emplace_back(qor::things::spellName(id));
        for (std::uint32_t i = 0; i < d->abilities.size(); ++i)
            if (d->abilities[i])
                r.abilities.emplace_back(abilityRewardName(i));
        for (std::size_t i = 0; i < d->guides.size() && i < qor::things::guideNames.size(); ++i)
            if (d->guides[i])
                r.guides.emplace_back(qor::things::guideNames[i]);
        if (s)
            r.reserved = s->reserved;
        r.chance = d->chance;
        r.flags = d->flags;
        return r;
    }
    if (kind == "MonsterXfer")
        return monsterXferOf(o, info, sourceOf<x::Monster>(source()));
    if (kind == "NPCXfer")
        return npcXferOf(o, sourceOf<x::Npc>(source()));
    if (kind == "MonsterGeneratorXfer")
        return generatorXferOf(o, sourceOf<x::MonsterGenerator>(source()));
    return x::Default{};
}

} // namespace qor::server

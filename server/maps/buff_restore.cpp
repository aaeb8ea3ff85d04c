#include "server/maps/buff_restore.h"

#include "server/world/fight.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include "qor/map/object_xfer.h"
#include "qor/map/xfer_enchantments.h"
#include "qor/map/xfer_registry.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <optional>
#include <random>

namespace qor::server {

namespace {

struct SavedBuffs {
    qor::map::xfer::Buffs buffs;
    std::uint8_t poison = 0;
};

// The buffs of a creature's map record, when its kind and version carry them.
std::optional<SavedBuffs> savedBuffs(const ServerObject& creature, const qor::things::ThingDb& things) {
    const qor::map::ObjectXfer& record = *creature.mapLinks;
    const qor::things::ThingType* type = things.find(atomName(creature.typeAtom));
    if (!type)
        return std::nullopt;
    const std::string_view kind = type->lastField("XFER").value_or("DefaultXfer");
    const bool monster = kind == "MonsterXfer" && record.version > 61;
    const bool npc = kind == "NPCXfer" && record.version > 60;
    if (!monster && !npc)
        return std::nullopt;
    try {
        const qor::map::XferRecord decoded =
            qor::map::readXfer(kind, record.version, record.data.data(), record.data.size(),
                               {type->classBits(), type->subclassBits()}, record.headerSize());
        if (monster)
            if (const auto* m = std::get_if<qor::map::xfer::Monster>(&decoded))
                return SavedBuffs{m->buffs, record.version >= 64 ? m->poison : std::uint8_t{0}};
        if (npc)
            if (const auto* n = std::get_if<qor::map::xfer::Npc>(&decoded))
                return SavedBuffs{n->buffs, record.version >= 62 ? n->poison : std::uint8_t{0}};
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

} // namespace

void restoreCreatureBuffs(World& world, const qor::things::ThingDb& things) {
    std::minstd_rand fallback(1);
    Fight ctx{world, world.rng ? *world.rng : fallback, world.frame, &things, world.modifierTable, world.modeHooks};
    // Objects made while the pass runs are not visited.
    const std::vector<std::uint32_t> ids = world.mapPlacedIds;
    for (std::uint32_t id : ids) {
        ServerObject* creature = world.objectById(id);
        if (!creature || !creature->monsterData || !creature->mapLinks || creature->mapLinks->version < 60)
            continue;
        const std::optional<SavedBuffs> saved = savedBuffs(*creature, things);
        if (!saved)
            continue;
        for (const qor::map::xfer::Buff& buff : saved->buffs.entries) {
            const std::uint32_t bit = enchantmentIndex(buff.name);
            if (bit == noEnchantment)
                break; // the rest of the list is not applied
            if (const std::uint32_t spell = enchantmentSpell(bit))
                world.seams->spell->castSpell(ctx, spell, *creature, creature, buff.level, creature->x, creature->y);
            // The cast may have moved or removed the creature.
            creature = world.objectById(id);
            if (!creature)
                break;
            creature->enchantFrames[bit] = static_cast<std::uint16_t>(std::min<std::uint32_t>(buff.frames, 0xFFFF));
            if (bit == enchant::SHIELD && saved->buffs.version > 1)
                world.seams->lasting->setLastingShield(world, id, buff.shieldHealth);
        }
        if (creature && saved->poison != 0)
            world.setPoison(*creature, saved->poison);
    }
}

} // namespace qor::server

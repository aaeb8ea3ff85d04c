#include "server/spells/glyphs.h"
#include "server/spells/spell_rules.h"

#include "server/spells/spell_cast.h"
#include "server/spells/spell_requests.h"
#include "server/world/creature_control.h"
#include "server/world/fight.h"
#include "server/world/handler_atom.h"
#include "server/world/player_data.h"
#include "server/world/server_object.h"
#include "server/world/world.h"
#include "server/world/world_sounds.h"

#include "qor/core/float_to_int.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

constexpr std::uint32_t spellDetonateGlyphs = 19;
constexpr std::uint32_t spellTriggerGlyph = 129;
constexpr std::uint32_t flagNeedsTarget = 0x1; // cast only at a unit that stepped on the glyph
constexpr std::uint8_t fxBlueSparks = 0x81;
constexpr std::uint32_t soundGlyphSprung = 40;
constexpr std::uint32_t soundBomberSummoned = 367;
constexpr std::uint32_t abilityTreadLightly = 4;
constexpr std::uint32_t rayMode = 5;
constexpr float chainReach = 100.0f;
constexpr float detonateReach = 300.0f;
constexpr int ownerChainLength = 16;

const qor::things::ThingDb* thingsOf(const Fight& fight) {
    return fight.things ? fight.things : fight.world.thingDb;
}

bool isGlyph(const ServerObject& o) {
    return atomIs(o.typeAtom, "Glyph");
}

// Whether `owner` is among the first 16 objects of the chain from `object`
// (the object itself first).
bool chainReaches(const World& w, const ServerObject& object, const ServerObject& owner) {
    const ServerObject* o = &object;
    for (int steps = 0; o && steps < ownerChainLength; ++steps) {
        if (o == &owner)
            return true;
        o = o->ownerId ? w.objectById(o->ownerId) : nullptr;
    }
    return false;
}

// The object itself when a player, else the first player up its owner chain
// (at most 16 steps), or the last object found.
const ServerObject& topOwner(const World& w, const ServerObject& object) {
    const ServerObject* o = &object;
    for (int steps = 0; !(o->classes & PLAYER) && o->ownerId != 0 && steps < ownerChainLength; ++steps) {
        const ServerObject* owner = w.objectById(o->ownerId);
        if (!owner)
            break;
        o = owner;
    }
    return *o;
}

// Wizards, and warriors who may do what every class may, count their glyphs.
bool countsGlyphs(const PlayerData& p) {
    return p.characterClass == 1 || (p.characterClass != 2 && p.allClasses);
}

void dropQueuedSpells(SpellCaster& state) {
    state.queuedSpells = {};
    state.queuedCount = 0;
}

void playSpellSound(Fight& fight, std::uint32_t spell, const ServerObject& at) {
    if (const qor::things::ThingDb* things = thingsOf(fight))
        fight.world.playSoundNamed(spellSound(*things, spell, 0), at);
}

// Gone with blue sparks, removed at the end of the frame.
void vanish(World& w, ServerObject& o) {
    w.queuePointMessage(fxBlueSparks, o.x, o.y);
    o.flags |= DESTROYED;
    noteDeletion(w, o);
}

GridBox squareAbout(const ServerObject& o, float reach) {
    return {o.x - reach, o.y - reach, o.x + reach, o.y + reach};
}

} // namespace

namespace Spells {

bool castGlyph(Fight& fight, ServerObject& caster, ServerObject& source, float x, float y) {
    if (!(caster.classes & PLAYER) || !caster.playerData)
        return true;
    World& w = fight.world;
    SpellCaster& state = w.spellCasters[caster.id];
    if (static_cast<std::int64_t>(caster.playerData->trapCount) >= qor::floatToInt32(w.gameNumber("MaxTrapCount"))) {
        sendResult(w, caster, spell_result::TooManyGlyphs);
        return false;
    }
    if (state.queuedCount == 0) {
        sendResult(w, caster, spell_result::CantCastGlyph);
        return false;
    }
    const qor::things::ThingDb* things = thingsOf(fight);
    if (!things || !things->find("Glyph"))
        return false;
    PlayerData& pd = *caster.playerData;
    ServerObject* glyph = nullptr;
    if (pd.characterClass == 2) {
        int bombers = 0;
        for (const auto& [id, o] : w.objects)
            if (o.ownerId == caster.id && (o.classes & MONSTER) && (o.subclasses & monster_subclass::BOMBER) &&
                !o.destroyed())
                ++bombers;
        if (bombers >= qor::floatToInt32(w.gameNumber("MaxBomberCount"))) {
            sendResult(w, caster, spell_result::TooManyGlyphs);
            return false;
        }
        if (!w.seams->spell->mayControlBomber(w, caster))
            return false;
        float bx = source.x, by = source.y;
        w.seams->motion->clearPointNear(w, fight.rng, bx, by, 50.0f);
        ServerObject* bomber = summonCreature(fight, "Bomber", &caster, caster.facing, bx, by);
        if (bomber)
            glyph = w.createObject(*things, "Glyph", bomber->x, bomber->y);
        if (!glyph) {
            w.playSound(soundBomberSummoned, source);
            dropQueuedSpells(state);
            return true;
        }
        w.changeOwner(bomber, *glyph);
        glyph->holderId = bomber->id;
        bomber->inventory.push_back(glyph->id);
        w.playSound(soundBomberSummoned, source);
    } else {
        glyph = w.createObject(*things, "Glyph", source.x, source.y);
        if (!glyph)
            return false;
        w.changeOwner(&caster, *glyph);
        glyph->flags |= ACTIVE;
        playSpellSound(fight, spellGlyph, source);
    }
    glyph->createdFrame = fight.frame;
    glyph->facing = source.facing;
    if (GlyphData* data = glyph->glyphData.get()) {
        data->spellCount = 0;
        const std::size_t queued = std::min<std::size_t>(state.queuedCount, state.queuedSpells.size());
        for (std::size_t i = 0; i < queued && data->spellCount < data->spells.size(); ++i)
            if (things->spell(state.queuedSpells[i]))
                data->spells[data->spellCount++] = state.queuedSpells[i];
        data->target = {0, 0};
        data->pointX = x;
        data->pointY = y;
    }
    dropQueuedSpells(state);
    glyph->resendMask = -1;
    if (countsGlyphs(pd) && pd.trapCount < 255)
        ++pd.trapCount;
    return true;
}

void springGlyph(Fight& fight, ServerObject& glyph, ServerObject* target) {
    if (!glyph.destroyed() && glyph.glyphData)
        fireGlyph(fight, glyph, target);
}

void fireGlyph(Fight& fight, ServerObject& glyph, ServerObject* target) {
    World& w = fight.world;
    ServerObject& top = w.ownerTop(glyph);
    if (glyph.holderId != 0) {
        if (ServerObject* holder = w.objectById(glyph.holderId))
            std::erase(holder->inventory, glyph.id);
        glyph.holderId = 0;
    }
    glyph.flags |= DESTROYED;
    noteDeletion(w, glyph);
    if (top.playerData && countsGlyphs(*top.playerData) && top.playerData->trapCount > 0)
        --top.playerData->trapCount;
    const bool explicitTarget = target != nullptr;
    if (!target)
        target = w.nearestFoe(glyph, w.gameNumber("GlyphRange"));
    if (glyph.glyphData) {
        GlyphData& data = *glyph.glyphData;
        data.target[0] = target ? target->id : 0;
        const qor::things::ThingDb* things = thingsOf(fight);
        // A copy: the casts may change the glyph's record.
        const auto spells = data.spells;
        const std::size_t count = std::min<std::size_t>(data.spellCount, spells.size());
        const float px = data.pointX, py = data.pointY;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t spell = spells[i];
            const qor::things::SpellRecord* record = things ? things->spell(spell) : nullptr;
            if (record && (record->flags & flagNeedsTarget) && !explicitTarget)
                continue;
            if (checkLegal(w, top, spell) != spell_result::Ok)
                continue;
            const int level = (top.classes & PLAYER) ? spellLevel(w, top, spell) : 2;
            cast(fight, spell, top, target, level, &glyph, px, py, nullptr);
        }
    }
    w.queuePointMessage(fxBlueSparks, glyph.x, glyph.y);
    w.playSound(soundGlyphSprung, glyph);

    std::vector<ServerObject*> near;
    const bool searched =
        w.objectGrid.query(squareAbout(glyph, chainReach), ObjectGrid::CellList::Box, [&](ServerObject& o) {
            if (&o != &glyph && !o.deleted && o.glyphData && isGlyph(o))
                near.push_back(&o);
            return true;
        });
    if (!searched)
        return;
    for (ServerObject* o : near) {
        if (!w.seams->motion->traceRay(w, rayMode, glyph.x, glyph.y, o->x, o->y))
            continue;
        o->updateAtom = handlerAtom("GlyphChainUpdate");
        o->updating = 1;
        w.unlinkObject(*o);
    }
}

bool glyphTriggeredBy(World& world, const ServerObject& glyph, const ServerObject& other) {
    if (world.flags & world_flag::Solo) {
        const auto players = world.playerObjects();
        if (!players->empty() && players->front()->hasFlag(NO_UPDATE))
            return false;
    }
    if (world.sameSide(glyph, other))
        return false;
    if (world.flags & world_flag::CoopTeams) {
        if ((topOwner(world, glyph).classes & PLAYER) && (topOwner(world, other).classes & PLAYER))
            return false;
    }
    return !world.seams->ability->abilityActive(world, other, abilityTreadLightly);
}

bool triggerNearestGlyph(Fight& fight, ServerObject& caster) {
    World& w = fight.world;
    ServerObject* nearest = nullptr;
    double best = 0;
    for (auto& [id, o] : w.objects) {
        // A glyph already set off this frame is not there to trigger.
        if (!isGlyph(o) || o.holderId != 0 || o.deleted || o.destroyed() || !chainReaches(w, o, caster))
            continue;
        const double dx = static_cast<double>(o.x) - caster.x, dy = static_cast<double>(o.y) - caster.y;
        const double d = dx * dx + dy * dy;
        if (!nearest || d < best) {
            nearest = &o;
            best = d;
        }
    }
    if (!nearest)
        return false;
    playSpellSound(fight, spellTriggerGlyph, caster);
    springGlyph(fight, *nearest, nullptr);
    return true;
}

bool detonateGlyphs(Fight& fight, ServerObject& caster, ServerObject& source) {
    World& w = fight.world;
    playSpellSound(fight, spellDetonateGlyphs, caster);
    const ServerObject& side = w.ownerTop(source);
    const bool sideIsPlayer = (side.classes & PLAYER) != 0;
    std::vector<ServerObject*> found;
    for (;;) {
        found.clear();
        // Each glyph set off is marked for removal (and a destroyed one is
        // never set off again), so the search runs out.
        const bool searched =
            w.objectGrid.query(squareAbout(source, detonateReach), ObjectGrid::CellList::Box, [&](ServerObject& o) {
                if (isGlyph(o) && o.glyphData && !o.deleted && !o.destroyed() &&
                    (chainReaches(w, o, side) || (o.ownerId == 0 && !sideIsPlayer)))
                    found.push_back(&o);
                return true;
            });
        if (!searched)
            break;
        ServerObject* last = nullptr;
        for (ServerObject* o : found)
            if (w.seams->motion->traceRay(w, rayMode, source.x, source.y, o->x, o->y))
                last = o;
        if (!last)
            break;
        springGlyph(fight, *last, nullptr);
    }
    return true;
}

} // namespace Spells

void removeOwnedObjects(World& world, ServerObject& unit) {
    PlayerData* record = unit.playerData.get();
    if (record && countsGlyphs(*record)) {
        for (auto& [id, o] : world.objects)
            if (isGlyph(o) && !o.destroyed() && o.holderId == 0 && chainReaches(world, o, unit)) {
                vanish(world, o);
                if (record->trapCount > 0)
                    --record->trapCount;
            }
    }
    if (record && (record->characterClass == 2 || record->allClasses)) {
        for (auto& [id, o] : world.objects) {
            if (o.destroyed() || !world.ownedBy(unit, o))
                continue;
            const std::vector<std::uint32_t> carried = o.inventory;
            for (std::uint32_t itemId : carried) {
                if (ServerObject* item = world.objectById(itemId)) {
                    world.deleteObject(*item);
                    item->flags |= DESTROYED;
                }
            }
            vanish(world, o);
        }
    }
    for (auto& [id, o] : world.objects) {
        if (o.ownerId == unit.id && (o.classes & MISSILE) && !o.destroyed()) {
            noteDeletion(world, o);
            o.flags |= DESTROYED;
        }
    }
}

bool SpellRules::glyphSpell(Fight& fight, std::uint32_t spell, ServerObject& caster, ServerObject* /*target*/,
                            ServerObject& source, float x, float y) {
    switch (spell) {
        case spellGlyph:
            return Spells::castGlyph(fight, caster, source, x, y);
        case spellTriggerGlyph:
            return Spells::triggerNearestGlyph(fight, caster);
        case spellDetonateGlyphs:
            return Spells::detonateGlyphs(fight, caster, source);
        default:
            return false;
    }
}

void SpellRules::springGlyph(Fight& fight, ServerObject& glyph, ServerObject* target) {
    Spells::springGlyph(fight, glyph, target);
}

void SpellRules::removeOwnedObjects(Fight& fight, ServerObject& unit) {
    qor::server::removeOwnedObjects(fight.world, unit);
}

} // namespace qor::server

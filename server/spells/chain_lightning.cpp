// Chain Lightning as a lasting spell: each frame the bolt picks its foes
// afresh (the caster's pick or the nearest foe, then foe to foe by level),
// shows the bolts that changed, hurts every foe struck and makes the caster
// pay; it runs on while it strikes and ends a search time after the last.

#include "server/spells/chain_lightning.h"

#include "server/combat/damage.h"
#include "server/creatures/sensing.h"
#include "server/spells/lasting_spells.h"
#include "server/world/fight.h"
#include "server/world/object_grid.h"
#include "server/world/player_data.h"
#include "server/world/world.h"
#include "server/world/world_services.h"
#include "server/world/world_sounds.h"

#include "qor/core/float_to_int.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

constexpr std::uint32_t spellLightning = 24;
constexpr std::uint32_t enchantRun = 8;
constexpr std::uint32_t noSpellTarget = 0x8000; // a creature's NO_SPELL_TARGET
constexpr std::uint32_t staffLightning = 1u << 18;
constexpr std::uint8_t fxBlueSparks = 0x81;
constexpr std::uint8_t opReportCharges = 0x64;
constexpr std::uint32_t soundLightningBolt = 78;
constexpr std::uint32_t rayClearSight = 9;
constexpr std::uint8_t actionChannelling = 10;
constexpr std::uint8_t actionStaffChannelling = 22;
constexpr int damageElectric = damage_type::AIRBORNE_ELECTRIC;

const qor::things::ThingDb* thingsOf(const Fight& fight) {
    return fight.things ? fight.things : fight.world.thingDb;
}

// The live creatures, players (and, for the chain, generators) a bolt may strike.
bool strikable(const ServerObject& o, std::uint32_t classes) {
    if (o.deleted || !(o.classes & classes) || o.hasFlag(DEAD | DESTROYED))
        return false;
    return !((o.classes & MONSTER) && (o.subclasses & noSpellTarget));
}

std::vector<ServerObject*> objectsWithin(World& w, float x, float y, float radius) {
    std::vector<ServerObject*> found;
    if (!(radius > 0) || !std::isfinite(x) || !std::isfinite(y))
        return found;
    const GridBox box{x - radius, y - radius, x + radius, y + radius};
    w.objectGrid.query(box, ObjectGrid::CellList::Box, [&](ServerObject& o) {
        const float dx = o.x - x, dy = o.y - y;
        if (dx * dx + dy * dy < radius * radius)
            found.push_back(&o);
        return true;
    });
    return found;
}

void castSoundAt(Fight& fight, const DurationSpell& r, const ServerObject& at) {
    if (const qor::things::ThingDb* things = thingsOf(fight))
        fight.world.playSoundNamed(spellSound(*things, r.spell, 0), at);
}

// A glyph's bolt strikes every foe in range once.
int glyphStrike(Fight& fight, DurationSpell& r, ServerObject* caster, float range) {
    World& w = fight.world;
    const int amount = qor::floatToInt32(w.gameNumber("LightningGlyphDamage"));
    std::vector<std::uint32_t> struck;
    for (ServerObject* o : objectsWithin(w, r.fromX, r.fromY, range)) {
        if (!strikable(*o, MONSTER | PLAYER) || o == caster)
            continue;
        if (caster && !w.isEnemy(*caster, *o))
            continue;
        if (!w.seams->motion->traceRay(w, rayClearSight, r.fromX, r.fromY, o->x, o->y))
            continue;
        struck.push_back(o->id);
    }
    for (std::uint32_t id : struck) {
        ServerObject* o = w.objectById(id);
        if (!o)
            continue;
        w.damage(fight, *o, nullptr, 0, amount, damageElectric);
        if ((o = w.objectById(id)) == nullptr)
            continue;
        w.queuePointMessageAt(*o, fxBlueSparks);
        castSoundAt(fight, r, *o);
    }
    return 1;
}

// Whether the caster's pay ends the spell.
bool payForFrame(Fight& fight, DurationSpell& r, ServerObject& caster) {
    World& w = fight.world;
    if (!caster.playerData)
        return false;
    if (r.staffId != 0) {
        ServerObject* staff = w.objectById(r.staffId);
        if (!staff || staff->charges == 0)
            return true;
        --staff->charges;
        w.setPlayerAction(caster, actionStaffChannelling, fight.frame);
        w.queueForPlayer(caster, {opReportCharges, static_cast<std::uint8_t>(staff->id),
                                  static_cast<std::uint8_t>(staff->id >> 8), staff->charges, staff->maxCharges});
        return staff->charges == 0;
    }
    w.setPlayerAction(caster, actionChannelling, fight.frame);
    caster.addMana(-1);
    return caster.playerData->mana == 0;
}

} // namespace

namespace Spells {

int chainLightningBegin(Fight& fight, DurationSpell& r) {
    World& w = fight.world;
    r.carry = 0;
    r.staffId = 0;
    if (ServerObject* caster = w.objectById(r.casterId)) {
        endLastingOf(fight, spellLightning, *caster);
        if (!r.fromGlyph && caster->playerData) {
            ServerObject* staff = w.objectById(caster->playerData->weaponId);
            if (staff && (staff->subclasses & staffLightning) && staff->casting) {
                r.withStaff = 1;
                r.staffId = staff->id;
            }
        }
    }
    w.queuePointMessage(fxBlueSparks, r.fromX, r.fromY);
    return 0;
}

ServerObject* nearestChainTarget(Fight& fight, ServerObject& from, ServerObject* caster,
                                 const std::vector<ServerObject*>& hit, float x, float y, float radius) {
    World& w = fight.world;
    ServerObject* best = nullptr;
    float bestDistance = 0;
    for (ServerObject* o : objectsWithin(w, x, y, radius)) {
        if (!strikable(*o, MONSTER | PLAYER | MONSTERGENERATOR) || o == &from || o == caster)
            continue;
        if (caster && !w.isEnemy(*caster, *o))
            continue;
        if (std::find(hit.begin(), hit.end(), o) != hit.end())
            continue;
        if (!canSeeObject(w, from, *o))
            continue;
        const float dx = o->x - from.x, dy = o->y - from.y;
        const float d = dx * dx + dy * dy;
        if (!best || d < bestDistance) {
            best = o;
            bestDistance = d;
        }
    }
    return best;
}

int chainLightningFrame(Fight& fight, DurationSpell& r, ServerObject* caster) {
    World& w = fight.world;
    if (caster && ((caster->enchantments >> enchantRun) & 1))
        return 1;
    if (!caster && !r.fromGlyph)
        return 1;
    const float range = w.gameNumber("LightningRange");
    if (r.fromGlyph)
        return glyphStrike(fight, r, caster, range);

    if (caster->playerData && caster->playerData->mana == 0)
        return 1;
    if (fight.frame - r.startFrame > 2 && caster->maxHealth != 0 &&
        (caster->lastHurtFrame == fight.frame || caster->lastHurtFrame + 1 == fight.frame))
        return 1;
    if ((caster->classes & MONSTER) && (std::fabs(caster->x - r.fromX) >= 5 || std::fabs(caster->y - r.fromY) >= 5))
        return 1;

    r.previousBolts = std::move(r.bolts);
    r.bolts.clear();
    std::vector<ServerObject*> hit;

    ServerObject* first = nullptr;
    if (caster->playerData)
        if (ServerObject* picked = w.objectById(caster->playerData->cursorTarget))
            if (w.isEnemy(*caster, *picked) && edgeDistance(*caster, *picked) <= range)
                first = picked;
    if (!first)
        first = nearestChainTarget(fight, *caster, caster, hit, r.fromX, r.fromY, range);
    if (!first) {
        const auto old = std::move(r.previousBolts);
        r.previousBolts.clear();
        for (const auto& [from, to] : old)
            chainBoltFx(w, r, false, from, to);
        if (fight.frame % 10 == 0)
            w.playSound(soundLightningBolt, *caster);
        return 0;
    }

    hit.push_back(first);
    struct Jump {
        std::int32_t level;
        std::size_t from;
        std::size_t needs;
        float factor;
    };
    static constexpr Jump jumps[] = {{2, 0, 1, 0.95f}, {3, 0, 1, 0.9f}, {4, 1, 2, 0.85f}, {5, 2, 3, 0.8f}};
    for (const Jump& j : jumps) {
        if (r.level < j.level || hit.size() < j.needs)
            continue;
        ServerObject* entry = hit[j.from];
        if (ServerObject* next = nearestChainTarget(fight, *entry, caster, hit, entry->x, entry->y, range * j.factor))
            hit.push_back(next);
    }

    r.addBoltFront(caster->id, hit[0]->id);
    static constexpr std::pair<std::size_t, std::size_t> links[] = {{0, 1}, {0, 2}, {1, 3}, {2, 4}};
    for (std::size_t k = 0; k < std::size(links); ++k) {
        const auto [from, to] = links[k];
        if (r.level >= static_cast<std::int32_t>(k) + 2 && to < hit.size())
            r.addBoltFront(hit[from]->id, hit[to]->id);
    }
    const std::uint32_t firstId = hit[0]->id;

    const float total = w.gameNumber("LightningDamage") + r.carry;
    const std::int32_t amount = qor::floatToInt32(total);
    r.carry = total - static_cast<float>(amount);
    const auto bolts = r.bolts; // damage may end lives, never this list
    for (std::size_t m = 0; m < bolts.size(); ++m) {
        const auto& bolt = bolts[m];
        if (m < r.previousBolts.size()) {
            const auto& old = r.previousBolts[m];
            if (old != bolt) {
                chainBoltFx(w, r, false, old.first, old.second);
                chainBoltFx(w, r, true, bolt.first, bolt.second);
            }
        } else {
            chainBoltFx(w, r, true, bolt.first, bolt.second);
        }
        ServerObject* target = w.objectById(bolt.second);
        if (!target)
            continue;
        if (amount > 0) {
            ServerObject* source = w.objectById(r.casterId);
            w.damage(fight, *target, source, 0, amount, damageElectric);
        }
        if ((target = w.objectById(bolt.second)) != nullptr && target->hasFlag(DEAD | DESTROYED))
            w.queuePointMessageAt(*target, fxBlueSparks);
    }
    for (std::size_t m = bolts.size(); m < r.previousBolts.size(); ++m)
        chainBoltFx(w, r, false, r.previousBolts[m].first, r.previousBolts[m].second);

    // The strikes may have taken the caster.
    caster = w.objectById(r.casterId);
    if (!caster)
        return 1;
    if (payForFrame(fight, r, *caster))
        return 1;
    if (fight.frame % 10 == 0) {
        w.playSound(soundLightningBolt, *caster);
        if (ServerObject* firstFoe = w.objectById(firstId))
            w.playSound(soundLightningBolt, *firstFoe);
    }
    r.endFrame = fight.frame + static_cast<std::uint32_t>(qor::floatToInt32(w.gameNumber("LightningSearchTime")));
    return 0;
}

int chainLightningFrame(Fight& fight, DurationSpell& r) {
    return chainLightningFrame(fight, r, fight.world.objectById(r.casterId));
}

} // namespace Spells
} // namespace qor::server

#include "server/spells/spell_cast.h"
#include "server/spells/spell_rules.h"

#include "server/creatures/missile_touch.h"
#include "server/devices/blasts.h"
#include "server/items/inventory.h"
#include "server/motion/wall_grid.h"
#include "server/spells/lasting_spells.h"
#include "server/spells/spell_operations.h"
#include "server/spells/spell_requests.h"
#include "server/spells/spell_services.h"
#include "server/world/directions.h"
#include "server/world/fight.h"
#include "server/world/handler_atom.h"
#include "server/world/object_changes.h"
#include "server/world/player_data.h"
#include "server/world/server_object.h"
#include "server/world/world.h"
#include "server/world/world_sounds.h"

#include "qor/core/byte_writer.h"
#include "qor/core/float_to_int.h"
#include "qor/core/random.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

constexpr std::uint32_t flagMagicMissile = 0x4;
constexpr std::uint32_t flagOffensive = 0x20;
constexpr std::uint32_t flagCreaturesOnly = 0x80;
constexpr std::uint32_t flagCounterable = 0x40000;

constexpr std::uint8_t fxSmokeBlast = 0x8A;
constexpr std::uint8_t fxSparkExplosion = 0x93;
constexpr std::uint8_t fxDeathRay = 0x94;
constexpr std::uint8_t opClientPredictLinear = 0xB5;

constexpr std::uint32_t enchantTelekinesis = 24;
constexpr std::uint32_t enchantBlinded = 2;
constexpr std::uint32_t enchantHeld = 5;
constexpr std::uint32_t enchantDetecting = 6;
constexpr std::uint32_t enchantRun = 8;
constexpr std::uint32_t enchantVillain = 10;
constexpr std::uint32_t enchantAnchored = 14;
constexpr std::uint32_t enchantLight = 15;
constexpr std::uint32_t enchantFreeze = 25;

// A count read from the game data is held to this many objects per cast, so
// that a wild number cannot stall the host making objects.
constexpr int mostMadeByOneCast = 256;

constexpr std::uint32_t spellLightning = 24;
constexpr std::uint32_t spellOvalShield = 67;

std::uint16_t wholeUnits(float v) {
    return static_cast<std::uint16_t>(qor::floatToInt32(v));
}

// One enchantment spell: the enchantment, its frames (a fixed number, or a
// rule when `rule` is given) and whether the kill-credit mark follows.
struct EnchantRow {
    std::uint32_t spell;
    std::uint32_t bit;
    std::uint32_t frames;
    const char* rule;
    bool mark;
};

constexpr std::array<EnchantRow, 22> enchantRows{{
    {1, enchantAnchored, 0, "AnchorEnchantDuration", true},
    {3, enchantBlinded, 120, nullptr, true},
    {12, enchant::CONFUSED, 0, "ConfuseEnchantDuration", true},
    {15, enchant::DEATH, 450, nullptr, true},
    {17, enchantDetecting, 1800, nullptr, false},
    {26, enchant::AFRAID, 0, "FearEnchantDuration", false},
    {32, enchantFreeze, 120, nullptr, true},
    {36, enchant::HASTED, 0, "HasteEnchantDuration", false},
    {37, enchant::INFRAVISION, 0, "InfravisionEnchantDuration", false},
    {39, enchant::INVISIBLE, 0, "InvisibilityEnchantDuration", false},
    {40, enchant::INVULNERABLE, 0, "InvulnerabilityEnchantDuration", false},
    {42, enchantLight, 0, "LightEnchantDuration", true},
    {55, enchant::ANTI_MAGIC, 0, "WarCryDuration", true},
    {61, enchant::PROTECT_FROM_ELECTRICITY, 0, "ProtectElectricityEnchantDuration", false},
    {62, enchant::PROTECT_FROM_FIRE, 0, "ProtectFireEnchantDuration", false},
    {64, enchant::PROTECT_FROM_POISON, 0, "ProtectPoisonEnchantDuration", false},
    {70, enchantRun, 0, "RunEnchantDuration", true},
    {71, enchant::SHOCK, 0, "ShockEnchantDuration", false},
    {72, enchant::SLOWED, 0, "SlowEnchantDuration", true},
    {74, enchantHeld, 0, "StunEnchantDuration", true},
    {130, enchant::VAMPIRISM, 0, "VampirismEnchantDuration", false},
    {131, enchantVillain, 0, nullptr, true},
}};

const EnchantRow* enchantRowOf(std::uint32_t spell) {
    for (const EnchantRow& row : enchantRows)
        if (row.spell == spell)
            return &row;
    return nullptr;
}

std::uint16_t framesOf(std::int64_t frames) {
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(frames, 0, 0xFFFF));
}

constexpr std::array<std::string_view, 10> cleansingFlames{
    "SmallFlameCleanse", "SmallFlameCleanse",     "MediumFlameCleanse",    "FlameCleanse",
    "LargeFlameCleanse", "SmallBlueFlameCleanse", "SmallBlueFlameCleanse", "MediumBlueFlameCleanse",
    "BlueFlameCleanse",  "LargeBlueFlameCleanse",
};

// What castById answers: whether the spell happened, and whether it went to
// a lasting start (which counts as handled either way).
struct Outcome {
    bool ok = false;
    bool lasting = false;
};

// One cast in progress.
struct Cast {
    Fight& f;
    World& w;
    const qor::things::ThingDb* things;
    std::uint32_t spell;
    ServerObject& caster;
    ServerObject* target;
    std::int32_t level;
    ServerObject& source;
    float x, y;
    ServerObject& subject;
    const CastOptions& options;

    Outcome run();

    float rule(std::string_view name) const { return w.gameNumber(name); }
    float ruleAtLevel(std::string_view name) const {
        return w.gameNumber(name, static_cast<std::uint64_t>(std::max(level - 1, 0)));
    }
    std::uint32_t flags() const {
        const qor::things::SpellRecord* record = things ? things->spell(spell) : nullptr;
        return record ? record->flags : 0;
    }
    bool hasType(std::string_view name) const { return things && things->find(name); }
    bool sourceIsGlyph() const { return atomIs(source.typeAtom, "Glyph"); }

    void castSound(const ServerObject& at) const {
        if (things)
            w.playSoundNamed(spellSound(*things, spell, 0), at);
    }
    void castSoundAt(float px, float py) const {
        if (things)
            w.playSoundNamedAt(spellSound(*things, spell, 0), 0, 0, px, py);
    }
    void onSound(const ServerObject& at) const {
        if (things)
            w.playSoundNamed(spellSound(*things, spell, 1), at);
    }
    void tell(const ServerObject& player, std::string_view key) const {
        if (player.playerData)
            w.informText(player, key);
    }
    // The wall test from the source to the point; a blocked one tells a
    // player source that the point is unseen.
    bool rayClear(std::uint32_t mask) const {
        if (w.seams->motion->traceRay(w, mask, source.x, source.y, x, y))
            return true;
        if (source.playerData)
            Spells::sendResult(w, source, spell_result::UnseenTarget);
        return false;
    }
    int ownedCount(std::initializer_list<std::string_view> names, bool skipDestroyed) const {
        return ownedCount(std::span<const std::string_view>(names.begin(), names.size()), skipDestroyed);
    }
    int ownedCount(std::span<const std::string_view> names, bool skipDestroyed) const {
        int count = 0;
        for (const auto& [id, o] : w.objects) {
            if (o.ownerId != caster.id || o.deleted || (skipDestroyed && o.destroyed()))
                continue;
            const std::string_view name = atomName(o.typeAtom);
            if (std::find(names.begin(), names.end(), name) != names.end())
                ++count;
        }
        return count;
    }
    ServerObject* make(std::string_view type, float px, float py) const {
        if (!things)
            return nullptr;
        ServerObject* o = w.createObject(*things, type, px, py);
        if (o) {
            o->createdFrame = f.frame;
            o->resendMask = -1;
        }
        return o;
    }
    void killCreditMark() const {
        if (target && (caster.classes & PLAYER) && (target->classes & PLAYER))
            markHarpooned(caster, f.frame)(*target);
    }

    Outcome lasting(ServerObject* lastingCaster, std::uint32_t duration) const {
        return {Spells::startLasting(f, spell, &subject, lastingCaster, &source, target, x, y, level, duration, false),
                true};
    }
    bool enchantment(const EnchantRow& row);
    bool fallingObject();
    bool cleansingFlame();
    bool counterspell();
    bool curePoison();
    bool deathRay();
    bool earthquake();
    bool fireball();
    bool standsInPath(ServerObject& missile, float fromX, float fromY, float toX, float toY) const;
    bool fumble();
    bool lock();
    bool mark();
    bool magicMissiles();
    bool pixies();
    bool telekinesis();
};

Outcome Cast::run() {
    if (const EnchantRow* row = enchantRowOf(spell))
        return {enchantment(*row), false};
    if (isSummonSpell(spell) && spell != 79)
        return lasting(&caster, 0);
    switch (spell) {
        case 0:
        case 117:
        case 118:
        case 119:
        case 120:
        case 121:
            return {false, false};
        case 6:
        case 7:
        case 18:
        case 20:
        case 25:
        case 30:
        case 57:
        case 63:
        case 73:
        case 79:
        case 134:
        case 135:
        case 136:
            return {true, false};
        case 4:
        case 8:
        case 9:
        case 22:
        case 35:
        case 56:
        case 115:
        case 116:
        case 122:
        case 123:
        case 124:
        case 125:
        case 126:
        case 132:
            return lasting(&caster, 0);
        case 51:
        case 54:
        case 67:
            return lasting(target, 0);
        case 21:
            return lasting(&caster, 70);
        case 24:
        case 43:
            return lasting(&caster, 30);
        case 28:
            return lasting(&caster, 90);
        case 31:
            return lasting(&caster, 20);
        case 59:
            return lasting(&caster, static_cast<std::uint32_t>(qor::floatToInt32(rule("PlasmaSearchTime"))));
        case 2: {
            if (!rayClear(9))
                return {};
            if (things)
                if (ServerObject* focus = w.spawnObject(*things, "ArachnaphobiaFocus", f.frame, x, y))
                    focus->ownerId = caster.id;
            return {true, false};
        }
        case 5:
        case 29:
        case 52:
        case 53:
        case 128:
            return {fallingObject(), false};
        case 10:
        case 11:
            return {cleansingFlame(), false};
        case 13:
            return {counterspell(), false};
        case 14:
            return {curePoison(), false};
        case 16:
            return {deathRay(), false};
        case 19:
            w.seams->spell->glyphSpell(f, spell, caster, target, source, x, y);
            return {true, false};
        case 23:
            return {earthquake(), false};
        case 27:
            return {fireball(), false};
        case 33:
            return {fumble(), false};
        case 34:
        case 129:
            return {w.seams->spell->glyphSpell(f, spell, caster, target, source, x, y), false};
        case 38:
            Spells::reflectSweep(f, source.x, source.y, rule("InversionRange"), caster);
            castSound(source);
            return {true, false};
        case 41: {
            if (!target)
                return {};
            if (target == &caster && target->health >= target->maxHealth) {
                // A whole caster has nothing to heal: he hears the spell fail
                // and is told why, where he saw nothing at all happen.
                if (caster.playerData)
                    Spells::sendResult(w, caster, spell_result::BadTarget);
                return {};
            }
            w.heal(*target, qor::floatToInt32(rule("LesserHealAmount")));
            onSound(*target);
            return {true, false};
        }
        case 44:
            return {lock(), false};
        case 45:
        case 46:
        case 47:
        case 48:
        case 49:
            return {mark(), false};
        case 50:
            return {magicMissiles(), false};
        case 58:
            return {pixies(), false};
        case 60:
            if (!target)
                return {};
            w.poison(f, *target, level, level);
            killCreditMark();
            return {true, false};
        case 65:
        case 66: {
            const float coefficient = rule(spell == 66 ? "PushPowerCoeff" : "PullPowerCoeff");
            const float power = coefficient * static_cast<float>(level);
            w.blastTargets(f, &source, source.x, source.y, 600, 10, spell == 66 ? power : -power);
            castSound(caster);
            return {true, false};
        }
        case 68:
        case 133:
            if (!target)
                return {};
            if (target->maxHealth > 0) {
                target->health = target->maxHealth;
                w.playSound(754, *target);
                target->resendMask = -1;
            }
            return {true, false};
        case 69:
            if (!target)
                return {};
            if (target->playerData) {
                target->playerData->mana = target->playerData->maxMana;
                w.playSound(755, *target);
            }
            return {true, false};
        case 127:
            return {telekinesis(), false};
        default:
            return {false, false};
    }
}

bool Cast::enchantment(const EnchantRow& row) {
    if (!target)
        return false;
    ServerObject& t = *target;
    std::uint32_t bit = row.bit;
    std::int64_t frames = row.frames;
    if (row.rule)
        frames = qor::floatToInt32(rule(row.rule));
    if (spell == 131)
        frames = 360 * static_cast<std::int64_t>(level);
    switch (spell) {
        case 15:
            if (t.enchantments & (1u << enchant::DEATH))
                return false;
            break;
        case 39:
        case 40:
            Spells::endOffensiveLasting(f, t);
            break;
        case 71:
            if (sourceIsGlyph()) {
                w.damage(f, t, &caster, 0, qor::floatToInt32(ruleAtLevel("ShockTrapDamage")), 9);
                return true;
            }
            break;
        case 74:
            if ((t.playerData && (t.classes & PLAYER) && t.playerData->characterClass == 0) ||
                ((t.classes & MONSTER) && t.mass > 15.0f))
                bit = enchant::SLOWED;
            break;
        case 130:
            if (w.flags & world_flag::Quest)
                frames = qor::floatToInt32(static_cast<double>(frames) *
                                           static_cast<double>(rule("QuestVampDurMultiplier")));
            break;
        default:
            break;
    }
    w.enchant(t, bit, framesOf(frames), static_cast<std::uint8_t>(level));
    if (spell == 39)
        w.queuePointMessage(fxSmokeBlast, t.x, t.y);
    if (row.mark)
        killCreditMark();
    return true;
}

bool Cast::fallingObject() {
    if (spell == 29 && ownedCount({"SmallFist", "MediumFist", "LargeFist"}, true) > 0) {
        tell(caster, "ExecSpel.c:TooManyFists");
        return false;
    }
    if (spell == 52 && ownedCount({"Meteor"}, true) > 0) {
        tell(caster, "ExecSpel.c:TooManyMeteors");
        return false;
    }
    ServerObject* made = nullptr;
    if (spell == 5 && sourceIsGlyph()) {
        if (!hasType("MediumFlame"))
            return true;
        made = make("MediumFlame", source.x, source.y);
    } else {
        std::uint32_t mask = 9;
        if ((spell == 29 || spell == 52 || spell == 53) && !(w.flags & world_flag::Solo))
            mask = 73;
        if (!rayClear(mask))
            return false;
        static constexpr std::array<std::string_view, 5> fists{"SmallFist", "MediumFist", "LargeFist", "LargeFist",
                                                               "LargeFist"};
        std::string_view type;
        switch (spell) {
            case 5:
                type = "MediumFlame";
                break;
            case 29:
                type = fists[static_cast<std::size_t>(std::clamp(level, 1, 5) - 1)];
                break;
            case 52:
                type = "Meteor";
                break;
            case 53:
                type = "MeteorShower";
                break;
            default:
                type = "ToxicCloud";
                break;
        }
        if (!hasType(type))
            return true;
        made = make(type, x, y);
    }
    if (!made)
        return true;
    ServerObject& o = *made;
    o.ownerId = (spell == 5 || spell == 29) ? source.id : caster.id;
    o.flags |= ACTIVE;
    const auto dropFromSky = [&](float speed) {
        if (o.z != 255)
            setHeight(o, 255);
        o.vz = -speed;
    };
    switch (spell) {
        case 5: {
            // Burned out by the objects pass's expiry, like any flame on the ground.
            o.decayFrame = f.frame + static_cast<std::uint32_t>(qor::floatToInt32(rule("BurnDuration")));
            std::vector<std::uint8_t> b{fxSparkExplosion};
            qor::appendU16(b, wholeUnits(o.x));
            qor::appendU16(b, wholeUnits(o.y));
            b.push_back(64);
            w.queueMessage(std::move(b), 0, 0);
            castSound(o);
            break;
        }
        case 29:
            o.param = qor::floatToInt32(ruleAtLevel("FistOfVengeanceDamage"));
            dropFromSky(rule("FistSpeed"));
            // A fist that overlaps what it falls on, rather than push it
            // aside, still has to meet a creature standing still under it.
            o.contactAlways = 1;
            o.flags |= BOUNCY;
            o.bounce = 9.0f;
            castSound(source);
            break;
        case 52:
            o.param = qor::floatToInt32(ruleAtLevel("MeteorDamage"));
            dropFromSky(rule("MeteorSpeed"));
            castSoundAt(x, y);
            break;
        case 53:
            o.param = qor::floatToInt32(ruleAtLevel("MeteorDamage"));
            castSound(caster);
            break;
        default:
            o.param = qor::floatToInt32(static_cast<double>(rule("ToxicCloudLifetime")) * 30.0);
            castSound(o);
            break;
    }
    return true;
}

bool Cast::cleansingFlame() {
    if (ownedCount(std::span<const std::string_view>(cleansingFlames), false) > 0) {
        tell(caster, "plyrspel.c:TooManySpells");
        return false;
    }
    const int base = (w.flags & world_flag::Solo) ? level : 4;
    for (int attempt = 0; attempt < 48; ++attempt) {
        const int d = base - qor::uniformInt(f.rng, 0, 1);
        const int index = spell == 11 ? d + 5 : d;
        std::string_view type;
        if (index > 9) {
            type = cleansingFlames[9];
        } else {
            if (d <= 0)
                continue;
            type = cleansingFlames[static_cast<std::size_t>(index)];
        }
        if (!hasType(type))
            continue;
        const auto direction = static_cast<std::uint8_t>(qor::uniformInt(f.rng, 0, 255));
        float radius = 0;
        if (const auto extent = things->find(type)->lastField("EXTENT")) {
            if (extent->substr(0, 6) == "CIRCLE")
                radius = readFloatTruncated(extent->substr(6));
        }
        const DirectionVector v = directionVector(direction);
        const double reach = static_cast<double>(radius) + static_cast<double>(source.shapeRadius) + 4.0;
        const auto sx = static_cast<float>(static_cast<double>(source.x) + static_cast<double>(v.x) * reach);
        const auto sy = static_cast<float>(static_cast<double>(source.y) + static_cast<double>(v.y) * reach);
        if (!w.seams->motion->traceRay(w, 65, source.x, source.y, sx, sy))
            continue;
        ServerObject* flame = make(type, sx, sy);
        if (!flame)
            continue;
        flame->ownerId = source.id;
        flame->facing = direction;
        flame->vx = v.x * 4.0f;
        flame->vy = v.y * 4.0f;
        flame->timer = f.frame + static_cast<std::uint32_t>(qor::uniformInt(f.rng, 90, 180));
        flame->targetX = source.x;
        flame->targetY = source.y;
        flame->destX = sx;
        flame->destY = sy;
        flame->updateAtom = handlerAtom("FlameCleanseUpdate");
        flame->updating = 1;
        w.unlinkObject(*flame);
        flame->flags |= ACTIVE;
        flame->classes |= CLIENT_PREDICT;
        std::vector<std::uint8_t> b{opClientPredictLinear};
        qor::appendU16(b, flame->id);
        qor::appendU16(b, flame->typeId);
        qor::appendU16(b, wholeUnits(sx));
        qor::appendU16(b, wholeUnits(sy));
        qor::appendU16(b, direction);
        b.push_back(0);
        b.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(qor::floatToInt32(flame->vx * 16))));
        b.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(qor::floatToInt32(flame->vy * 16))));
        w.queueMessage(std::move(b), 0, 0);
    }
    castSound(source);
    return true;
}

bool Cast::counterspell() {
    const float r = rule("CounterspellRange");
    const GridBox square{source.x - r, source.y - r, source.x + r, source.y + r};
    std::vector<ServerObject*> missiles;
    w.objectGrid.query(square, ObjectGrid::CellList::Centre, [&](ServerObject& o) {
        const float dx = o.x - source.x, dy = o.y - source.y;
        if ((o.subclasses & 0x1) && (o.classes & MISSILE) && dx * dx + dy * dy < r * r)
            missiles.push_back(&o);
        return true;
    });
    for (ServerObject* missile : missiles)
        Spells::counterMissile(f, *missile);
    for (DurationSpell& record : w.lastingSpells.records) {
        const qor::things::SpellRecord* entry = things ? things->spell(record.spell) : nullptr;
        if (!entry || !(entry->flags & flagCounterable))
            continue;
        if (record.summoned && record.spell != spellChainLightning)
            continue;
        const float dx = record.fromX - source.x, dy = record.fromY - source.y;
        if (dx * dx + dy * dy < r * r)
            Spells::stopLasting(f, record);
    }
    Spells::counterEnchantments(f, source.x, source.y, r, source);
    castSound(source);
    return true;
}

bool Cast::curePoison() {
    if (!target)
        return false;
    ServerObject& t = *target;
    if (t.poison > 0) {
        std::string_view text;
        if (level >= t.poison) {
            w.curePoison(t);
            text = "ExecSpel.c:PoisonClean";
        } else {
            w.poisonFade(t, level);
            text = "ExecSpel.c:PoisonCure";
        }
        tell(t, text);
        castSound(t);
        return true;
    }
    if (&t == &caster && caster.playerData) {
        if (options.pendingCost) {
            refundCost(caster, *options.pendingCost);
            *options.pendingCost = SpellCost{};
        } else {
            const qor::things::SpellRecord* record = things ? things->spell(spell) : nullptr;
            PlayerData& p = *caster.playerData;
            const int mana = p.mana + (record ? record->manaCost : 0);
            p.mana = static_cast<std::uint16_t>(std::min(mana, static_cast<int>(p.maxMana)));
        }
    }
    return true;
}

bool Cast::deathRay() {
    if (!rayClear(9))
        return false;
    w.damageAt(f, qor::floatToInt32(rule("DeathRayDamage")), 16, &caster, nullptr, true, x, y,
               rule("DeathRayOutRadius"), rule("DeathRayInRadius"));
    std::vector<std::uint8_t> b{fxDeathRay};
    qor::appendU16(b, wholeUnits(source.x));
    qor::appendU16(b, wholeUnits(source.y));
    qor::appendU16(b, wholeUnits(x));
    qor::appendU16(b, wholeUnits(y));
    w.queueMessage(std::move(b), 0, 0);
    if (things)
        spawnScorchMark(w, *things, 1, f.rng, f.frame, x, y);
    castSound(source);
    return true;
}

bool Cast::earthquake() {
    const float range = rule("EarthquakeRange");
    Spells::quakeSweep(f, source.x, source.y, range * range, range, ruleAtLevel("EarthquakeDamage"), source,
                       w.owningPlayer(&source));
    w.seams->player->jiggle(w, qor::floatToInt32(ruleAtLevel("EarthquakeJiggle")), source.x, source.y);
    castSound(source);
    return true;
}

// Whether a unit the missile may touch, other than the one it starts from,
// reaches the stretch from (fromX, fromY) to (toX, toY).
bool Cast::standsInPath(ServerObject& missile, float fromX, float fromY, float toX, float toY) const {
    const float dx = toX - fromX, dy = toY - fromY;
    const float length2 = dx * dx + dy * dy;
    const GridBox stretch{std::min(fromX, toX), std::min(fromY, toY), std::max(fromX, toX), std::max(fromY, toY)};
    bool found = false;
    w.objectGrid.query(stretch, ObjectGrid::CellList::Box, MONSTER | PLAYER, [&](ServerObject& o) {
        if (&o == &source || &o == &caster || o.shapeKind != 2 || o.hasFlag(DEAD) || missileCanHit(w, missile, o) == 0)
            return true;
        // The nearest point of the stretch to the unit's centre.
        const float t =
            length2 > 0 ? std::clamp(((o.x - fromX) * dx + (o.y - fromY) * dy) / length2, 0.0f, 1.0f) : 0.0f;
        const float px = fromX + dx * t - o.x, py = fromY + dy * t - o.y;
        found = px * px + py * py <= o.shapeRadius * o.shapeRadius;
        return !found;
    });
    return found;
}

bool Cast::fireball() {
    static constexpr std::array<std::string_view, 5> types{"Fireball", "StrongFireball", "TitanFireball",
                                                           "TitanFireball", "TitanFireball"};
    const std::string_view type = types[static_cast<std::size_t>(std::clamp(level, 1, 5) - 1)];
    if (!hasType(type))
        return true;
    const DirectionVector v = directionVector(static_cast<std::uint8_t>(source.facing));
    float sx = source.x + v.x * (2 * source.shapeRadius) + source.vx;
    float sy = source.y + v.y * (2 * source.shapeRadius) + source.vy;
    if (!w.seams->motion->traceRay(w, 5, source.x, source.y, sx, sy)) {
        sx = source.x;
        sy = source.y;
    }
    ServerObject* ball = make(type, sx, sy);
    if (!ball)
        return true;
    ball->ownerId = source.id;
    ball->team = caster.team;
    ball->flags |= ACTIVE;
    ball->speed *= ruleAtLevel("FireballSpeedCoeff");
    ball->vx = v.x * ball->speed + source.vx;
    ball->vy = v.y * ball->speed + source.vy;
    ball->facing = source.facing;
    // The ball is made two radii ahead of the caster, and its flight looks
    // for what it touches only from there on: a creature against him, or
    // one he presses on at, stands where the ball is made or before it and
    // would be flown through. Such a ball starts at his edge instead, so
    // that its first step meets the creature.
    const float edgeX = source.x + v.x * source.shapeRadius, edgeY = source.y + v.y * source.shapeRadius;
    if (standsInPath(*ball, edgeX, edgeY, sx, sy)) {
        sx = edgeX;
        sy = edgeY;
        ball->x = ball->newX = ball->frameStartX = sx;
        ball->y = ball->newY = ball->frameStartY = sy;
        if (w.objectGrid.isLinked(*ball))
            w.moveObject(*ball, nullptr, sx, sy);
    }
    ball->prevX = sx;
    ball->prevY = sy;
    castSound(source);
    return true;
}

bool Cast::fumble() {
    if (!target)
        return false;
    ServerObject& t = *target;
    Items items = Items::of(f);
    if (t.playerData || ((t.classes & MONSTER) && (t.subclasses & monster_subclass::NPC))) {
        const std::vector<std::uint32_t> carried = t.inventory;
        for (std::uint32_t id : carried) {
            ServerObject* item = w.objectById(id);
            if (!item || !item->hasFlag(EQUIPPED))
                continue;
            const bool shield = (item->classes & ARMOR) && (item->subclasses & item_mask::ShieldSubclass);
            if (!(item->classes & (WEAPON | WAND)) && !shield)
                continue;
            float px = t.x, py = t.y;
            w.seams->motion->clearPointNear(w, f.rng, px, py, 50);
            items.drop(t, *item, px, py);
        }
        if (ServerObject* ball = w.ballHeldBy(t.id)) {
            w.seams->motion->pushAway(w, *ball, t.x, t.y, 100);
            w.clearOwner(*ball);
            w.playSound(926, t);
        }
    } else if ((t.classes & MONSTER) && (t.subclasses & monster_subclass::BOMBER)) {
        // A bomber keeps what it carries.
    } else {
        w.seams->item->dropAll(f, t);
        w.seams->motion->pushAway(w, t, source.x, source.y, 50);
    }
    castSound(t);
    return true;
}

bool Cast::lock() {
    float best = std::numeric_limits<float>::max();
    ServerObject* door = Spells::nearestDoor(f, source, best);
    if (!door)
        return false;
    if (door->ownerId != 0 && door->ownerId != caster.id) {
        tell(caster, "ExecSpel.c:DoorAlreadyLocked");
        return false;
    }
    const std::uint32_t until = f.frame + 1800;
    door->ownerId = caster.id;
    door->timer = until;
    if (const auto cell = w.doorCell(door->id)) {
        const float cx = static_cast<float>(cell->first * 23), cy = static_cast<float>(cell->second * 23);
        Spells::doorOwnerSweep(f, GridBox{cx - 34, cy - 34, cx + 34, cy + 34}, caster.id, until);
    }
    castSound(*door);
    return true;
}

bool Cast::mark() {
    if (!caster.playerData || !(caster.classes & PLAYER))
        return true;
    PlayerData& p = *caster.playerData;
    std::size_t slot = 0;
    if (spell >= 46) {
        slot = spell - 46;
    } else {
        bool found = false;
        for (std::size_t i = 0; i < p.markerIds.size() && !found; ++i) {
            if (p.markerIds[i] == 0 || !w.objectById(p.markerIds[i])) {
                slot = i;
                found = true;
            }
        }
        if (!found) {
            std::uint32_t oldest = f.frame;
            for (std::size_t i = 0; i < p.markerIds.size(); ++i) {
                const ServerObject* marker = w.objectById(p.markerIds[i]);
                if (marker && marker->createdFrame < oldest) {
                    oldest = marker->createdFrame;
                    slot = i;
                }
            }
        }
    }
    const ServerObject& at = sourceIsGlyph() ? source : caster;
    const float mx = at.x, my = at.y;
    if (ServerObject* marker = w.objectById(p.markerIds[slot])) {
        w.placeObject(*marker, f.frame, mx, my);
        marker->createdFrame = f.frame;
    } else {
        static constexpr std::array<std::string_view, 4> markers{"TeleportGlyph1", "TeleportGlyph2", "TeleportGlyph3",
                                                                 "TeleportGlyph4"};
        ServerObject* made = make(markers[slot], mx, my);
        if (made) {
            made->ownerId = caster.id;
            p.markerIds[slot] = made->id;
        }
    }
    p.markerUses[slot] = 3;
    castSound(caster);
    return true;
}

bool Cast::magicMissiles() {
    if (!hasType("MagicMissile"))
        return true;
    const int count = std::min(qor::floatToInt32(ruleAtLevel("MagicMissileCount")), mostMadeByOneCast) -
                      ownedCount({"MagicMissile"}, true);
    if (count <= 0) {
        tell(caster, "mmissile.c:TooManyMissiles");
        return false;
    }
    static constexpr std::array<int, 5> offsets{0, -16, 16, -32, 32};
    for (int i = 1; i <= count; ++i) {
        const int offset = i <= 5 ? offsets[static_cast<std::size_t>(i - 1)] : 32;
        const auto direction = static_cast<std::uint8_t>(source.facing + offset);
        const DirectionVector v = directionVector(direction);
        const float reach = source.shapeRadius + 4;
        const float sx = source.x + v.x * reach + source.vx;
        const float sy = source.y + v.y * reach + source.vy;
        if (!w.seams->motion->traceRay(w, 5, source.x, source.y, sx, sy))
            continue;
        ServerObject* missile = make("MagicMissile", sx, sy);
        if (!missile)
            continue;
        missile->ownerId = caster.id;
        missile->team = caster.team;
        missile->flags |= ACTIVE | AIRBORNE;
        missile->facing = direction;
        std::uint32_t value = 0;
        do {
            value = static_cast<std::uint32_t>(f.rng());
        } while (value - 1 >= 2130706432u);
        const std::uint32_t u = (value - 1) / 127;
        const float scaled = static_cast<float>(u) * 32768.0f / 16777216.0f;
        const std::int32_t n = std::min(static_cast<std::int32_t>(scaled), 32767);
        const double factor = 0.8 + 0.4 * static_cast<double>(n) / 32767.0;
        const auto speed = static_cast<float>(static_cast<double>(missile->speed) * factor);
        missile->speed = speed;
        missile->vx = v.x * speed * 0.1f + source.vx;
        missile->vy = v.y * speed * 0.1f + source.vy;
        missile->prevX = sx;
        missile->prevY = sy;
        if (options.asEffect && target && target != &caster) {
            missile->homingTargetId = target->id;
        } else {
            RayPoint cursor{};
            const RayPoint* point = nullptr;
            if (source.playerData && (source.classes & PLAYER)) {
                cursor = RayPoint{source.playerData->cursorX, source.playerData->cursorY};
                point = &cursor;
            }
            ServerObject* homing = w.spellTarget(point, missile, flags(), 0, &caster, 600);
            missile->homingTargetId = homing ? homing->id : 0;
        }
    }
    castSound(caster);
    return true;
}

bool Cast::pixies() {
    const int have = ownedCount({"Pixie"}, true);
    const int limit = std::min(qor::floatToInt32(ruleAtLevel("PixieCount")), mostMadeByOneCast);
    if (have >= limit || !hasType("Pixie"))
        return true;
    bool made = false;
    for (int i = have; i < limit; ++i) {
        const auto direction = static_cast<std::uint8_t>(qor::uniformInt(f.rng, 0, 255));
        const DirectionVector v = directionVector(direction);
        const float reach = source.shapeRadius + 4;
        const float sx = source.x + v.x * reach, sy = source.y + v.y * reach;
        if (!w.seams->motion->traceRay(w, 5, source.x, source.y, sx, sy))
            continue;
        ServerObject* pixie = make("Pixie", sx, sy);
        if (!pixie)
            continue;
        made = true;
        pixie->ownerId = caster.id;
        pixie->team = caster.team;
        pixie->vx = pixie->vy = 0;
        pixie->flags |= ACTIVE;
        pixie->facing = direction;
        pixie->targetX = source.x;
        pixie->targetY = source.y;
        ServerObject* homing = w.spellTarget(nullptr, pixie, flags(), 0, &caster, 600);
        pixie->homingTargetId = homing ? homing->id : 0;
        pixie->carriedSpell = static_cast<std::int32_t>(spell);
        pixie->endFrame = f.frame + 30 * static_cast<std::uint32_t>(qor::uniformInt(f.rng, 30, 90));
    }
    if (made)
        castSound(source);
    return true;
}

bool Cast::telekinesis() {
    if (!target)
        return false;
    ServerObject& t = *target;
    if (!(t.classes & PLAYER) || !t.playerData || !hasType("TelekinesisHand"))
        return true;
    if (ServerObject* hand = make("TelekinesisHand", t.x, t.y)) {
        hand->ownerId = t.id;
        hand->flags |= ACTIVE;
    }
    w.enchant(t, enchantTelekinesis, 600, static_cast<std::uint8_t>(level));
    Spells::endLastingOf(f, spellLightning, t);
    Spells::endLastingOf(f, spellChainLightning, t);
    onSound(t);
    return true;
}

} // namespace

namespace Spells {

bool cast(Fight& fight, std::uint32_t spell, ServerObject& caster, ServerObject* target, std::int32_t level,
          ServerObject* source, float x, float y, ServerObject* subject, const CastOptions& options) {
    World& w = fight.world;
    if (spell == 0 || spell > highestSpellId)
        return false;
    const qor::things::ThingDb* things = fight.things ? fight.things : w.thingDb;
    const qor::things::SpellRecord* record = things ? things->spell(spell) : nullptr;
    if (record && (record->flags & flagCreaturesOnly) && target && !(target->classes & (MONSTER | PLAYER)))
        return false;
    if (level == 0)
        level = spellLevel(w, caster, spell);
    level = std::clamp(level, 1, 5);
    ServerObject& from = source ? *source : caster;
    ServerObject& lastingSubject = subject ? *subject : caster;
    const Outcome outcome =
        Cast{fight, w, things, spell, caster, target, level, from, x, y, lastingSubject, options}.run();
    if (outcome.ok)
        return true;
    if (!outcome.lasting && !options.asEffect)
        w.playSound(soundSpellFailed, from);
    return false;
}

bool castByUnit(Fight& fight, std::uint32_t spell, ServerObject& caster, ServerObject* target, float x, float y,
                const CastOptions& options) {
    World& w = fight.world;
    const qor::things::ThingDb* things = fight.things ? fight.things : w.thingDb;
    const qor::things::SpellRecord* record =
        (things && spell != 0 && spell <= highestSpellId) ? things->spell(spell) : nullptr;
    const std::uint32_t flags = record ? record->flags : 0;
    if (flags & flagOffensive) {
        w.endEnchantment(caster, enchant::INVISIBLE);
        w.endEnchantment(caster, enchant::INVULNERABLE);
        for (DurationSpell& lasting : w.lastingSpells.records)
            if (lasting.spell == spellOvalShield && lasting.casterId == caster.id)
                stopLasting(fight, lasting);
    }
    if ((flags & flagMagicMissile) && target && target != &caster)
        return launchMagic(fight, caster, target, spell);
    return cast(fight, spell, caster, target, 0, nullptr, x, y, nullptr, options);
}

} // namespace Spells

bool SpellRules::castSpell(Fight& fight, std::uint32_t spell, ServerObject& caster, ServerObject* target,
                           std::uint8_t power, float x, float y) {
    return Spells::cast(fight, spell, caster, target, power, nullptr, x, y, nullptr);
}

bool SpellRules::castAsEffect(Fight& fight, std::uint32_t spell, ServerObject& caster, ServerObject* target,
                              std::uint8_t power, float x, float y) {
    CastOptions options;
    options.asEffect = true;
    return Spells::cast(fight, spell, caster, target, power, nullptr, x, y, nullptr, options);
}

bool SpellRules::castByUnit(Fight& fight, std::uint32_t spell, ServerObject& caster, ServerObject* target, float x,
                            float y, SpellCost* pendingCost) {
    CastOptions options;
    options.pendingCost = pendingCost;
    return Spells::castByUnit(fight, spell, caster, target, x, y, options);
}

} // namespace qor::server

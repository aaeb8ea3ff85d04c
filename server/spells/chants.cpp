#include "server/spells/chants.h"
#include "server/spells/spell_rules.h"

#include "server/spells/spell_requests.h"
#include "server/world/mode_hooks.h"
#include "server/world/player_data.h"
#include "server/world/world.h"
#include "server/world/world_sounds.h"

#include "qor/core/byte_writer.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <span>
#include <vector>

namespace qor::server {

namespace {

using namespace object_flag;

constexpr std::uint32_t flagHostile = 0x20;
constexpr std::uint32_t flagNoDoneReport = 0x100000;
constexpr std::uint32_t soundPermanentFizzle = 231;
constexpr std::uint32_t soundManaEmpty = 232;
constexpr std::uint8_t actionCasting = 2;
constexpr std::uint8_t actionIdle = 13;
constexpr std::uint32_t framesPerGesture = 3;
constexpr std::size_t chantSlots = 5;

const qor::things::ThingDb* thingsOf(const Fight& ctx) {
    return ctx.things;
}

const qor::things::SpellRecord* recordOf(const Fight& ctx, std::uint32_t spell) {
    const qor::things::ThingDb* things = thingsOf(ctx);
    return things && spell != 0 && spell <= highestSpellId ? things->spell(spell) : nullptr;
}

// The player leaves the casting action.
void stopCasting(Fight& ctx, ServerObject& player) {
    if (player.playerData && player.playerData->action == actionCasting)
        ctx.world.setPlayerAction(player, actionIdle, ctx.frame);
}

void tellUnknown(Fight& ctx, ServerObject& player) {
    stopCasting(ctx, player);
    ctx.world.informText(player, "plyrspel.c:SpellUnknown");
}

bool chantListed(const World& world, std::uint32_t id) {
    return std::find(world.castingPlayers.begin(), world.castingPlayers.end(), id) != world.castingPlayers.end();
}

bool isQueued(const SpellCaster& state, std::uint32_t spell) {
    const std::size_t n = std::min<std::size_t>(state.queuedCount, state.queuedSpells.size());
    return std::find(state.queuedSpells.begin(), state.queuedSpells.begin() + static_cast<std::ptrdiff_t>(n), spell) !=
           state.queuedSpells.begin() + static_cast<std::ptrdiff_t>(n);
}

// A trap request pays for each of its spells as its gestures are done.
void queueTrapSpell(Fight& ctx, ServerObject& player, SpellCaster& state, std::uint32_t spell) {
    World& w = ctx.world;
    if (isQueued(state, spell)) {
        Spells::sendResult(w, player, spell_result::DuplicateGlyphSpell);
        return;
    }
    const SpellCost cost = Spells::cost(w, player, spell, true);
    if (!canPay(player, cost)) {
        Spells::sendResult(w, player, spell_result::NotEnoughManaCast);
        w.playSound(soundManaEmpty, player);
        return;
    }
    payCost(player, cost);
    if (state.queuedCount < state.queuedSpells.size())
        state.queuedSpells[state.queuedCount++] = spell;
}

// The gesture voice of a chanting player, for every other player's ears.
void speakGesture(World& w, const ServerObject& player, std::uint8_t gesture) {
    if (w.phonemeOptionA && !w.phonemeOptionB)
        return;
    const std::uint32_t sound = phonemeSound(player, gesture);
    const auto players = w.playerObjects();
    for (const ServerObject* other : *players)
        if (other && other != &player)
            w.playSound(sound, player, 2, other->id);
}

// A unit's own cast at its own level; `paid` is what the cast cost, when it
// was paid for now (Cure Poison on oneself gives it back).
bool castByUnit(Fight& ctx, std::uint32_t spell, ServerObject& caster, ServerObject* target, float x, float y,
                SpellCost* paid) {
    return ctx.world.seams->spell->castByUnit(ctx, spell, caster, target, x, y, paid);
}

// One frame of one player's chant: a gesture, the next spell or the end.
void chantStep(Fight& ctx, ServerObject& player, SpellCaster& state) {
    World& w = ctx.world;
    SpellQueue& q = state.queue;
    if (ctx.frame < q.frame)
        return;
    if (q.position >= chantSlots) {
        Spells::endChant(ctx, player);
        return;
    }
    const std::uint32_t spell = q.spells[q.position];
    if (q.gesturePosition == 0)
        w.queueForPlayer(player, {0x70, static_cast<std::uint8_t>(spell)});
    const qor::things::SpellRecord* record = recordOf(ctx, spell);
    const std::size_t length = record ? record->phonemes.size() : 0;
    if (q.gesturePosition < length) {
        const auto gesture = static_cast<std::uint8_t>(record->phonemes[q.gesturePosition]);
        speakGesture(w, player, gesture);
        if (const qor::things::ThingDb* things = thingsOf(ctx))
            things->addGesture(state.gestures, gesture);
        state.spokenGestures = state.gestures;
        ++q.gesturePosition;
        q.frame = ctx.frame + framesPerGesture;
        return;
    }
    const std::uint32_t next = q.position <= 3 ? q.spells[q.position + 1u] : 0u;
    const bool lastSpell = next == 0 || q.position > 3;
    if (!q.asTrap) {
        if (spell == spellGlyph || lastSpell) {
            Spells::endChant(ctx, player);
            return;
        }
    } else {
        if (spell == spellGlyph) {
            Spells::endChant(ctx, player);
            return;
        }
        queueTrapSpell(ctx, player, state, spell);
        if (lastSpell) {
            Spells::endChant(ctx, player);
            return;
        }
    }
    ++q.position;
    q.gesturePosition = 0;
    state.gestures.emplace();
    q.frame = ctx.frame + framesPerGesture;
}

} // namespace

namespace Spells {

void reportSpellStatus(Fight& ctx, const ServerObject& player, std::uint32_t spell, std::uint8_t status) {
    ctx.world.queueForPlayer(
        player, {0xDF, static_cast<std::uint8_t>(spell), static_cast<std::uint8_t>(spell >> 8), 0, 0, status});
}

void chantFrame(Fight& ctx) {
    World& w = ctx.world;
    // A copy: a cast may change the list; an id taken off it meanwhile is skipped.
    const std::vector<std::uint32_t> ids = w.castingPlayers;
    for (std::uint32_t id : ids) {
        if (!chantListed(w, id))
            continue;
        auto object = w.objects.find(id);
        auto state = w.spellCasters.find(id);
        if (object == w.objects.end() || !object->second.playerData || state == w.spellCasters.end() ||
            !state->second.queue.active) {
            std::erase(w.castingPlayers, id);
            continue;
        }
        ServerObject& player = object->second;
        if (player.hasFlag(DEAD | DESTROYED) || player.deleted) {
            state->second.queue.active = false;
            state->second.gestures.reset();
            std::erase(w.castingPlayers, id);
            continue;
        }
        chantStep(ctx, player, state->second);
    }
}

void endChant(Fight& ctx, ServerObject& player) {
    World& w = ctx.world;
    if (!player.playerData)
        return;
    PlayerData& pd = *player.playerData;
    SpellCaster& state = w.spellCasters[player.id];
    pd.aimX = pd.cursorX;
    pd.aimY = pd.cursorY;
    state.castTargetId = state.queue.extra ? player.id : pd.cursorTarget;
    castChanted(ctx, player);
    pd.chantStart = 0;
    pd.chantHeld = 0;
    pd.chant.reset();
    state.castStartMark = 0;
    state.castingStartFrame = 0;
    state.queuedSpells = {};
    state.queuedCount = 0;
    state.queue = SpellQueue{};
    state.gestures.reset();
    state.spokenGestures.reset();
    std::erase(w.castingPlayers, player.id);
}

void castChanted(Fight& ctx, ServerObject& player) {
    World& w = ctx.world;
    if (!player.playerData)
        return;
    PlayerData& pd = *player.playerData;
    SpellCaster& state = w.spellCasters[player.id];
    if (!state.spokenGestures) {
        tellUnknown(ctx, player);
        return;
    }
    const std::vector<std::uint8_t>& spoken = *state.spokenGestures;
    const qor::things::ThingDb* things = thingsOf(ctx);
    const std::uint32_t spell = things ? things->spellByGestures(spoken) : 0u;
    if (spoken.empty()) {
        stopCasting(ctx, player);
        reportSpellStatus(ctx, player, 0, spell_status::Done);
        return;
    }
    if (spell == 0 || spell > highestSpellId) {
        tellUnknown(ctx, player);
        return;
    }
    const qor::things::SpellRecord* record = recordOf(ctx, spell);
    const bool hostile = record && (record->flags & flagHostile);
    const bool quest = (w.flags & world_flag::Quest) != 0;
    if (hostile && !quest && pd.cursorTarget != 0) {
        ServerObject* pointed = w.objectById(pd.cursorTarget);
        if (pointed && !pointed->destroyed() && !w.isEnemy(player, *pointed))
            return;
    }
    if (pd.spellLevels[spell] == 0 && spell != spellGlyph) {
        tellUnknown(ctx, player);
        return;
    }
    std::uint32_t code = checkLegal(w, player, spell);
    if (code == 0)
        code = checkCast(w, player, spell, false);
    if (code != 0) {
        sendResult(w, player, code);
        w.playSound(soundPermanentFizzle, player);
        stopCasting(ctx, player);
        reportSpellStatus(ctx, player, spell, spell_status::Failed);
        return;
    }
    SpellCost price = cost(w, player, spell, false);
    if (!canPay(player, price)) {
        sendResult(w, player, spell_result::NotEnoughManaCast);
        w.playSound(soundManaEmpty, player);
        stopCasting(ctx, player);
        reportSpellStatus(ctx, player, spell, spell_status::Failed);
        return;
    }
    payCost(player, price);
    ServerObject* target = state.castTargetId ? w.objectById(state.castTargetId) : nullptr;
    if (quest && hostile && target && !w.isEnemy(player, *target))
        target = nullptr;
    const std::size_t madeBefore = w.newObjectIds.size();
    const float x = pd.cursorX, y = pd.cursorY;
    const bool cast = castByUnit(ctx, spell, player, target, x, y, &price);
    if (!cast) {
        refundCost(player, price);
        stopCasting(ctx, player);
        reportSpellStatus(ctx, player, spell, spell_status::Failed);
        return;
    }
    std::vector<std::uint8_t> success{0xA9, 1};
    qor::appendU32(success, spell);
    w.queueForPlayer(player, std::move(success));
    if (w.modeHooks) {
        const std::size_t from = std::min(madeBefore, w.newObjectIds.size());
        const std::vector<std::uint32_t> made(w.newObjectIds.begin() + static_cast<std::ptrdiff_t>(from),
                                              w.newObjectIds.end());
        w.modeHooks->spellCast(w, player, spell, target, x, y, made);
    }
    stopCasting(ctx, player);
    if (!(record && (record->flags & flagNoDoneReport)))
        reportSpellStatus(ctx, player, spell, spell_status::Done);
}

bool castQueued(Fight& ctx, ServerObject& player, ServerObject* target, bool takeLast) {
    World& w = ctx.world;
    if (!player.playerData)
        return false;
    auto found = w.spellCasters.find(player.id);
    if (found == w.spellCasters.end() || found->second.queuedCount == 0)
        return false;
    SpellCaster& state = found->second;
    const std::size_t count = std::min<std::size_t>(state.queuedCount, state.queuedSpells.size());
    const std::size_t at = takeLast ? count - 1 : 0;
    const std::uint32_t spell = state.queuedSpells[at];
    if (const std::uint32_t code = checkCast(w, player, spell, false)) {
        sendResult(w, player, code);
        w.playSound(soundPermanentFizzle, player);
    } else {
        const PlayerData& pd = *player.playerData;
        castByUnit(ctx, spell, player, target, pd.aimX, pd.aimY, nullptr);
    }
    if (!takeLast)
        std::shift_left(state.queuedSpells.begin(), state.queuedSpells.begin() + static_cast<std::ptrdiff_t>(count), 1);
    state.queuedSpells[count - 1] = 0;
    state.queuedCount = static_cast<std::uint8_t>(count - 1);
    return true;
}

} // namespace Spells

void SpellRules::finishChant(Fight& ctx, ServerObject& unit) {
    Spells::endChant(ctx, unit);
}

void SpellRules::addGesture(Fight& ctx, ServerObject& unit, std::uint8_t gesture) {
    if (!unit.playerData || !ctx.things)
        return;
    PlayerData& pd = *unit.playerData;
    ctx.things->addGesture(pd.chant, gesture);
    ctx.world.spellCasters[unit.id].spokenGestures = pd.chant;
}

void SpellRules::castQueued(Fight& ctx, ServerObject& unit, bool newest, ServerObject* target) {
    Spells::castQueued(ctx, unit, target, newest);
}

} // namespace qor::server

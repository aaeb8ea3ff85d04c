#include "qorsdl/src/app/spell_bars.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/award_flight.h"
#include "qorsdl/src/app/game_frame.h"
#include "qorsdl/src/app/game_windows.h"
#include "qorsdl/src/app/log_file.h"
#include "qorsdl/src/app/spell_book.h"
#include "qorsdl/src/ingame/hud_space.h"

#include "qor/audio/sound_names.h"
#include "qor/strings/string_table.h"
#include "qor/strings/text_conversion.h"

#include <SDL3/SDL.h>

#include <fmt/format.h>

#include <optional>

namespace qorsdl {

namespace {

constexpr std::uint8_t kGlyph = 34;

bool knowsGlyph(const LiveGame& game) {
    if (!game.session)
        return false;
    const auto& levels = game.session->client.world.spellLevels;
    const auto it = levels.find(kGlyph);
    return it != levels.end() && it->second > 0;
}

} // namespace

SpellFacts spellFacts(const LiveGame& game) {
    SpellFacts f;
    f.playerClass = game.playerClass();
    f.things = &game.process.things;
    f.frameClock = game.process.gameTicks();
    if (game.session) {
        const auto& world = game.session->client.world;
        f.mixedBar = world.castersBarForWarriors;
        f.gameFlags = world.gameFlags;
    }
    f.knowsGlyph = knowsGlyph(game);
    f.trapsOff = game.session && game.session->client.bookIsTheMod;
    return f;
}

std::string guispellText(const Process& process, std::string_view key) {
    if (process.strings) {
        if (auto found = process.strings->text(fmt::format("guispell.c:{}", key)))
            return qor::strings::toUtf8(*found);
        if (auto found = process.strings->text(key))
            return qor::strings::toUtf8(*found);
    }
    return std::string(key);
}

SpellActions spellActions(LiveGame& game) {
    SpellActions a;
    a.trySpell = [&game](const std::vector<std::uint32_t>& spells, std::uint8_t target) {
        if (game.session)
            game.session->client.trySpell(spells.data(), std::min<std::size_t>(spells.size(), 5), target);
    };
    a.tryAbility = [&game](std::uint8_t ability) {
        if (game.session)
            game.session->client.tryAbility(ability);
    };
    a.sound = [&game](std::string_view name) {
        if (const auto id = qor::audio::soundId(name))
            game.process.playSound(*id, 100);
    };
    a.message = [&game](const std::string& text) { game.systemMessage(text); };
    a.text = [&game](std::string_view key) { return guispellText(game.process, key); };
    // Where the player stood and aimed: the tracker knows the missiles
    // that cast puts out by it.
    a.predictCast = [&game](std::uint32_t spell) {
        if (!game.session)
            return;
        const auto& client = game.session->client;
        const auto pointer = game.process.mousePosition();
        const auto [cx, cy] = game.process.screenToWorld(pointer[0], pointer[1]);
        game.missileTracker.addCast({static_cast<std::int32_t>(spell), game.process.gameTicks(),
                                     static_cast<float>(client.localX), static_cast<float>(client.localY),
                                     std::trunc(cx), std::trunc(cy)});
    };
    return a;
}

void loadSpellBars(LiveGame& game) {
    const SpellFacts facts = spellFacts(game);
    SpellBarState& state = game.spellBarState;
    state.classAtLoad = facts.playerClass;
    state.mixedAtLoad = facts.mixedBar;
    state.expanded = false;
    state.lastInvokedSlot = -1;
    state.aim = {};
    state.drag = {};
    state.keptToBook = false;
    state.inPlaySince = 0;
    game.spellBars = loadSpellBarsFrom(game.characterFile, facts, game.process.random, logLine);
}

namespace {

// The host reports what the player knows a moment after play begins (a
// quest applies the uploaded character, a new map grants its first
// spells): the bars are kept to the book once that is in.
constexpr std::uint64_t kBookSettleMs = 2500;

// Bars loaded from a file or the class's defaults may name what this game
// does not give the character (a quest's book starts anew, a save's bars may
// hold what its book lost): once play has begun, what the book does not hold
// leaves the bars, so every key does what the book says.
void keepBarsToBookOnce(LiveGame& game) {
    SpellBarState& state = game.spellBarState;
    if (state.keptToBook || state.classAtLoad < 0 || !game.session)
        return;
    const auto& client = game.session->client;
    if (client.state != qor::client::ClientState::InGame || client.localPlayerId == 0)
        return;
    const std::uint64_t now = SDL_GetTicks();
    if (state.inPlaySince == 0)
        state.inPlaySince = now;
    if (now - state.inPlaySince < kBookSettleMs)
        return;
    state.keptToBook = true;
    const PlayerView view = playerView(game);
    // A game whose book shows everything takes nothing away.
    if (view.everythingKnown || !view.world)
        return;
    const qor::client::World* world = view.world;
    const auto holdsSpell = [world](std::int32_t spell) {
        return knownSpell(world, static_cast<std::uint32_t>(spell));
    };
    const auto holdsAbility = [world](std::int32_t ability) {
        return heldAbility(world, static_cast<std::uint32_t>(ability));
    };
    const SpellFacts facts = spellFacts(game);
    if (const int emptied = keepToBook(game.spellBars, facts, holdsSpell, holdsAbility); emptied > 0)
        logLine(fmt::format("spell bars: {} slot{} the book does not hold emptied", emptied, emptied == 1 ? "" : "s"));
    placeAwardsAwaitingSlot(game.spellBars, state, facts, spellActions(game), holdsSpell, holdsAbility);
}

} // namespace

void saveSpellBars(LiveGame& game) {
    setSpellBarExpanded(game, false);
    const SpellBarState& state = game.spellBarState;
    if (game.characterFile.empty() || state.classAtLoad < 0 || state.mixedAtLoad)
        return;
    if (game.session && (game.session->client.world.gameFlags & (0x800u | 0x1000u)) != 0)
        return;
    const auto profileClass = static_cast<std::uint8_t>(game.process.playerSetup.playerClass);
    if (game.playerClass() != profileClass)
        return;
    saveSpellBarsTo(game.characterFile, game.spellBars, profileClass, logLine);
}

bool selectSpellSet(LiveGame& game, int set) {
    return qorsdl::selectSpellSet(game.spellBars, game.spellBarState, spellFacts(game), spellActions(game), set);
}

bool stepSpellSet(LiveGame& game, int delta) {
    return qorsdl::stepSpellSet(game.spellBars, game.spellBarState, spellFacts(game), spellActions(game), delta);
}

void setSpellBarExpanded(LiveGame& game, bool open) {
    qorsdl::setSpellBarExpanded(game.spellBars, game.spellBarState, spellFacts(game), spellActions(game), open);
}

namespace {

// SelectSpellSet's quick presses counted: the n-th press in a row, each
// within 499 ms of the one before, chooses set n - 1; none while the bar is
// open, for abilities alone, or past the fifth press (which keeps the last
// set, without a sound).
std::optional<int> tappedSet(LiveGame& game, const SpellFacts& facts) {
    if (game.spellBarState.expanded || facts.abilitiesOnly())
        return std::nullopt;
    const std::uint64_t now = SDL_GetTicks();
    if (game.setTapAt == 0 || now - game.setTapAt > 499) {
        game.setTaps = 0;
    } else if (++game.setTaps > 4) {
        game.setTaps = 4;
        game.setTapAt = now;
        game.spellBars.currentSet = 4;
        return std::nullopt;
    }
    game.setTapAt = now;
    return game.setTaps;
}

} // namespace

void invokeSlot(LiveGame& game, int slot) {
    if (!game.session)
        return;
    qorsdl::invokeSlot(game.spellBars, game.spellBarState, spellFacts(game), spellActions(game), slot);
}

bool spellBarControl(LiveGame& game, std::string_view name) {
    const bool slotKey = name.size() == 11 && name.starts_with("InvokeSlot") && name[10] >= '1' && name[10] <= '5';
    const bool stepKey = name == "PreviousSpellSet" || name == "NextSpellSet";
    if (!slotKey && !stepKey && name != "SelectSpellSet" && name != "PlaceTrapBomber")
        return false;
    const SpellFacts facts = spellFacts(game);
    const SpellActions actions = spellActions(game);
    qor::player::SpellSets& bars = game.spellBars;
    SpellBarState& state = game.spellBarState;
    if (name == "SelectSpellSet") {
        if (const auto set = tappedSet(game, facts))
            qorsdl::selectSpellSet(bars, state, facts, actions, *set);
    } else if (slotKey) {
        if (game.session)
            qorsdl::invokeSlot(bars, state, facts, actions, name[10] - '1');
    } else if (stepKey) {
        qorsdl::stepSpellSet(bars, state, facts, actions, name == "NextSpellSet" ? 1 : -1);
    } else if (game.session) {
        qorsdl::castTrap(bars, state, facts, actions);
    }
    return true;
}

void castSpell(LiveGame& game, std::uint32_t spell, bool onSelf) {
    qorsdl::castSpell(game.spellBarState, spellFacts(game), spellActions(game), spell, onSelf);
}

void useAbility(LiveGame& game, std::uint32_t ability) {
    qorsdl::useAbility(game.spellBarState, spellActions(game), ability);
}

void castTrap(LiveGame& game) {
    if (!game.session)
        return;
    qorsdl::castTrap(game.spellBars, game.spellBarState, spellFacts(game), spellActions(game));
}

bool trapBarAvailable(const LiveGame& game) {
    return qorsdl::trapBarAvailable(spellFacts(game));
}

std::pair<qor::player::SpellSets::Slot, bool> dropSpell(LiveGame& game, const qor::player::SpellSets::Slot& entry,
                                                        bool fromBook, bool barOnly, float x, float y) {
    if (!game.hud)
        return {{}, false};
    const SpellFacts facts = spellFacts(game);
    const SpellActions actions = spellActions(game);
    const BookView view = hudView(game);
    if (!barOnly)
        if (const auto trap = game.hud->trapSlotAt(view, game.process.screenWidth, game.process.screenHeight, x, y)) {
            dropOnTrap(game.spellBars, facts, actions, *trap, entry.id);
            return {{}, false};
        }
    const auto slot = game.hud->slotAt(view, game.process.screenWidth, game.process.screenHeight, x, y);
    if (!slot)
        return {{}, false};
    const auto old = dropOnSlot(game.spellBars, facts, actions, slot->first, slot->second, entry, fromBook);
    return old ? std::pair{*old, true} : std::pair{qor::player::SpellSets::Slot{}, false};
}

namespace {

// 50 sparks rising over the trap bar, in layout units, with the book's.
void spawnTrapGlows(LiveGame& game) {
    if (!game.spellBook)
        return;
    GlowOverlay& o = game.spellBook->sparkles;
    const float s = hudScale(game.process.screenWidth, game.process.screenHeight);
    const int w = static_cast<int>(static_cast<float>(game.process.screenWidth) / s);
    const int h = static_cast<int>(static_cast<float>(game.process.screenHeight) / s);
    for (int i = 0; i < 50; ++i) {
        const int x = (w - 320) / 2 + 260 + 10 + o.random(0, 20);
        const int y = h - 74 + 10 + o.random(0, 20);
        const int vx = o.random(-5, 5);
        const int vy = o.random(-20, -5);
        const int size = o.random(3, 6);
        const int countdown = o.random(4, 6);
        o.spawn(0, x, y, vx, vy, 1, size, countdown, 0, 0);
    }
}

void onBookEvents(LiveGame& game) {
    if (!game.session)
        return;
    auto& awards = game.session->client.world.awards;
    if (awards.empty())
        return;
    const std::deque<qor::client::AwardEvent> events = std::move(awards);
    awards.clear();
    const SpellFacts facts = spellFacts(game);
    SpellBarState& state = game.spellBarState;
    for (const qor::client::AwardEvent& e : events) {
        if (e.kind == qor::client::AwardEvent::SpellAwarded && e.id == kGlyph && !state.trapBarShown &&
            trapBarAvailable(facts)) {
            const auto& levels = game.session->client.world.spellLevels;
            const auto level = levels.find(kGlyph);
            if (e.flagA && level != levels.end() && level->second == 1) {
                state.trapBarDirection = 1;
                state.trapBarSteppedAt = facts.frameClock;
                spawnTrapGlows(game);
            }
            state.trapBarShown = true;
        }
        removeLost(game.spellBars, facts, e.kind, e.id);
        bookAward(game, e);
    }
}

} // namespace

void spellBarsFrame(LiveGame& game) {
    if (!game.session)
        return;
    SpellBarState& state = game.spellBarState;
    const SpellFacts facts = spellFacts(game);
    if (state.classAtLoad >= 0 && (facts.playerClass != state.classAtLoad || facts.mixedBar != state.mixedAtLoad))
        loadSpellBars(game);
    onBookEvents(game);
    keepBarsToBookOnce(game);
    awardFlightFrame(game);
    if (game.hud)
        stepTrapBar(state, spellFacts(game));

    // The player's own missiles, and the spells that have them all out.
    auto& client = game.session->client;
    game.missileTracker.update(client.world, client.localPlayerId, game.process.gameTicks());
    if (game.hud) {
        const auto spent = spentMissileSpells(game.missileTracker, client.world, &game.process.gameData,
                                              client.world.gameFlags, client.bookIsTheMod);
        game.hud->limitedSpells.clear();
        for (const std::int32_t spell : spent)
            game.hud->limitedSpells.insert(static_cast<std::uint32_t>(spell));
    }
    // The incantation, in the player's voice.
    const auto me = client.world.players.find(client.localPlayerId);
    const bool female = me != client.world.players.end() && me->second.female;
    game.spellGestures.step(static_cast<std::uint32_t>(clientGameTime(game)), female,
                            [&game](std::uint16_t sound) { game.process.playSound(sound, 100); });
}

} // namespace qorsdl

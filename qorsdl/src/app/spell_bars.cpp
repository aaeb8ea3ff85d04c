#include "qorsdl/src/app/spell_bars.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/award_flight.h"
#include "qorsdl/src/app/game_frame.h"
#include "qorsdl/src/app/game_input.h"
#include "qorsdl/src/app/game_windows.h"
#include "qorsdl/src/app/log_file.h"
#include "qorsdl/src/app/spell_book.h"
#include "qorsdl/src/ingame/hud_space.h"

#include "qor/audio/sound_names.h"
#include "qor/strings/string_table.h"
#include "qor/strings/text_conversion.h"

#include <SDL3/SDL.h>

#include <fmt/format.h>

namespace qorsdl {

namespace {

constexpr std::uint8_t kGlyph = 34;

bool knowsGlyph(const App& app) {
    if (!app.game.session)
        return false;
    const auto& levels = app.game.session->client.world.spellLevels;
    const auto it = levels.find(kGlyph);
    return it != levels.end() && it->second > 0;
}

} // namespace

SpellFacts spellFacts(const App& app) {
    SpellFacts f;
    f.playerClass = playerClass(app);
    f.things = &app.process.things;
    f.frameClock = app.process.gameTicks();
    if (app.game.session) {
        const auto& world = app.game.session->client.world;
        f.mixedBar = world.castersBarForWarriors;
        f.gameFlags = world.gameFlags;
    }
    f.knowsGlyph = knowsGlyph(app);
    f.trapsOff = app.game.session && app.game.session->client.bookIsTheMod;
    return f;
}

std::string guispellText(const App& app, std::string_view key) {
    if (app.process.strings) {
        if (auto found = app.process.strings->text(fmt::format("guispell.c:{}", key)))
            return qor::strings::toUtf8(*found);
        if (auto found = app.process.strings->text(key))
            return qor::strings::toUtf8(*found);
    }
    return std::string(key);
}

SpellActions spellActions(App& app) {
    SpellActions a;
    a.trySpell = [&app](const std::vector<std::uint32_t>& spells, std::uint8_t target) {
        if (app.game.session)
            app.game.session->client.trySpell(spells.data(), std::min<std::size_t>(spells.size(), 5), target);
    };
    a.tryAbility = [&app](std::uint8_t ability) {
        if (app.game.session)
            app.game.session->client.tryAbility(ability);
    };
    a.sound = [&app](std::string_view name) {
        if (const auto id = qor::audio::soundId(name))
            app.process.playSound(*id, 100);
    };
    a.message = [&app](const std::string& text) { app.game.systemMessage(text); };
    a.text = [&app](std::string_view key) { return guispellText(app, key); };
    // Where the player stood and aimed: the tracker knows the missiles
    // that cast puts out by it.
    a.predictCast = [&app](std::uint32_t spell) {
        if (!app.game.session)
            return;
        const auto& client = app.game.session->client;
        const auto pointer = app.process.mousePosition();
        const auto [cx, cy] = screenToWorld(app, pointer[0], pointer[1]);
        app.game.missileTracker.addCast({static_cast<std::int32_t>(spell), app.process.gameTicks(),
                                         static_cast<float>(client.localX), static_cast<float>(client.localY),
                                         std::trunc(cx), std::trunc(cy)});
    };
    return a;
}

void loadSpellBars(App& app) {
    const SpellFacts facts = spellFacts(app);
    SpellBarState& state = app.game.spellBarState;
    state.classAtLoad = facts.playerClass;
    state.mixedAtLoad = facts.mixedBar;
    state.expanded = false;
    state.lastInvokedSlot = -1;
    state.aim = {};
    state.drag = {};
    app.game.spellBars = loadSpellBarsFrom(app.game.characterFile, facts, app.process.random, logLine);
}

void saveSpellBars(App& app) {
    setSpellBarExpanded(app, false);
    const SpellBarState& state = app.game.spellBarState;
    if (app.game.characterFile.empty() || state.classAtLoad < 0 || state.mixedAtLoad)
        return;
    if (app.game.session && (app.game.session->client.world.gameFlags & (0x800u | 0x1000u)) != 0)
        return;
    const auto profileClass = static_cast<std::uint8_t>(app.process.playerSetup.playerClass);
    if (playerClass(app) != profileClass)
        return;
    saveSpellBarsTo(app.game.characterFile, app.game.spellBars, profileClass, logLine);
}

bool selectSpellSet(App& app, int set) {
    return qorsdl::selectSpellSet(app.game.spellBars, app.game.spellBarState, spellFacts(app), spellActions(app), set);
}

bool stepSpellSet(App& app, int delta) {
    return qorsdl::stepSpellSet(app.game.spellBars, app.game.spellBarState, spellFacts(app), spellActions(app), delta);
}

void setSpellBarExpanded(App& app, bool open) {
    qorsdl::setSpellBarExpanded(app.game.spellBars, app.game.spellBarState, spellFacts(app), spellActions(app), open);
}

void tapSpellSet(App& app) {
    if (app.game.spellBarState.expanded || spellFacts(app).abilitiesOnly())
        return;
    const std::uint64_t now = SDL_GetTicks();
    if (app.game.setTapAt == 0 || now - app.game.setTapAt > 499) {
        app.game.setTaps = 0;
    } else if (++app.game.setTaps > 4) {
        // Past the last set the presses keep it, without a sound.
        app.game.setTaps = 4;
        app.game.setTapAt = now;
        app.game.spellBars.currentSet = 4;
        return;
    }
    app.game.setTapAt = now;
    selectSpellSet(app, app.game.setTaps);
}

void invokeSlot(App& app, int slot) {
    if (!app.game.session)
        return;
    qorsdl::invokeSlot(app.game.spellBars, app.game.spellBarState, spellFacts(app), spellActions(app), slot);
}

void castSpell(App& app, std::uint32_t spell, bool onSelf) {
    qorsdl::castSpell(app.game.spellBarState, spellFacts(app), spellActions(app), spell, onSelf);
}

void useAbility(App& app, std::uint32_t ability) {
    qorsdl::useAbility(app.game.spellBarState, spellActions(app), ability);
}

void castTrap(App& app) {
    if (!app.game.session)
        return;
    qorsdl::castTrap(app.game.spellBars, app.game.spellBarState, spellFacts(app), spellActions(app));
}

bool trapBarAvailable(const App& app) {
    return qorsdl::trapBarAvailable(spellFacts(app));
}

std::pair<qor::player::SpellSets::Slot, bool> dropSpell(App& app, const qor::player::SpellSets::Slot& entry,
                                                        bool fromBook, bool barOnly, float x, float y) {
    if (!app.game.hud)
        return {{}, false};
    const SpellFacts facts = spellFacts(app);
    const SpellActions actions = spellActions(app);
    const BookView view = hudView(app);
    if (!barOnly)
        if (const auto trap = app.game.hud->trapSlotAt(view, app.process.screenWidth, app.process.screenHeight, x, y)) {
            dropOnTrap(app.game.spellBars, facts, actions, *trap, entry.id);
            return {{}, false};
        }
    const auto slot = app.game.hud->slotAt(view, app.process.screenWidth, app.process.screenHeight, x, y);
    if (!slot)
        return {{}, false};
    const auto old = dropOnSlot(app.game.spellBars, facts, actions, slot->first, slot->second, entry, fromBook);
    return old ? std::pair{*old, true} : std::pair{qor::player::SpellSets::Slot{}, false};
}

namespace {

// 50 sparks rising over the trap bar, in layout units, with the book's.
void spawnTrapGlows(App& app) {
    if (!app.game.spellBook)
        return;
    GlowOverlay& o = app.game.spellBook->sparkles;
    const float s = hudScale(app.process.screenWidth, app.process.screenHeight);
    const int w = static_cast<int>(static_cast<float>(app.process.screenWidth) / s);
    const int h = static_cast<int>(static_cast<float>(app.process.screenHeight) / s);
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

void onBookEvents(App& app) {
    if (!app.game.session)
        return;
    auto& awards = app.game.session->client.world.awards;
    if (awards.empty())
        return;
    const std::deque<qor::client::AwardEvent> events = std::move(awards);
    awards.clear();
    const SpellFacts facts = spellFacts(app);
    SpellBarState& state = app.game.spellBarState;
    for (const qor::client::AwardEvent& e : events) {
        if (e.kind == qor::client::AwardEvent::SpellAwarded && e.id == kGlyph && !state.trapBarShown &&
            trapBarAvailable(facts)) {
            const auto& levels = app.game.session->client.world.spellLevels;
            const auto level = levels.find(kGlyph);
            if (e.flagA && level != levels.end() && level->second == 1) {
                state.trapBarDirection = 1;
                state.trapBarSteppedAt = facts.frameClock;
                spawnTrapGlows(app);
            }
            state.trapBarShown = true;
        }
        removeLost(app.game.spellBars, facts, e.kind, e.id);
        bookAward(app, e);
    }
}

} // namespace

void spellBarsFrame(App& app) {
    if (!app.game.session)
        return;
    SpellBarState& state = app.game.spellBarState;
    const SpellFacts facts = spellFacts(app);
    if (state.classAtLoad >= 0 && (facts.playerClass != state.classAtLoad || facts.mixedBar != state.mixedAtLoad))
        loadSpellBars(app);
    onBookEvents(app);
    awardFlightFrame(app);
    if (app.game.hud)
        stepTrapBar(state, spellFacts(app));

    // The player's own missiles, and the spells that have them all out.
    auto& client = app.game.session->client;
    app.game.missileTracker.update(client.world, client.localPlayerId, app.process.gameTicks());
    if (app.game.hud) {
        const auto spent = spentMissileSpells(app.game.missileTracker, client.world, &app.process.gameData,
                                              client.world.gameFlags, client.bookIsTheMod);
        app.game.hud->limitedSpells.clear();
        for (const std::int32_t spell : spent)
            app.game.hud->limitedSpells.insert(static_cast<std::uint32_t>(spell));
    }
    // The incantation, in the player's voice.
    const auto me = client.world.players.find(client.localPlayerId);
    const bool female = me != client.world.players.end() && me->second.female;
    app.game.spellGestures.step(static_cast<std::uint32_t>(clientGameTime(app)), female,
                                [&app](std::uint16_t sound) { app.process.playSound(sound, 100); });
}

} // namespace qorsdl

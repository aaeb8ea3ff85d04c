#include "qorsdl/src/app/spell_book.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/award_flight.h"
#include "qorsdl/src/app/game_input.h"
#include "qorsdl/src/app/spell_bars.h"

#include "client/world.h"
#include "qor/player/spell_sets.h"

namespace qorsdl {

PlayerView playerView(const App& app) {
    PlayerView v;
    v.playerClass = playerClass(app);
    v.frameClock = app.process.gameTicks();
    if (app.game.session) {
        const auto& client = app.game.session->client;
        v.world = &client.world;
        v.quest = (client.world.gameFlags & 0x1000u) != 0;
        v.trapsOff = client.bookIsTheMod;
        v.everythingKnown = (client.world.gameFlags & 0x3000u) == 0x2000u && !v.trapsOff;
        v.mixedBar = client.world.castersBarForWarriors;
    }
    return v;
}

void startBook(App& app) {
    if (!app.game.hud) {
        app.game.spellBook.reset();
        return;
    }
    if (app.game.spellBook)
        app.game.spellBook->sparkles.releaseHalo();
    app.game.spellBook = std::make_unique<SpellBook>(app.process.things, app.process.strings.get(),
                                                     app.process.sprites.get(), app.process.font.get());
    app.game.spellBook->playSound = [&app](std::uint32_t sound) { app.process.playSound(sound, 100); };
    app.game.spellBook->showMessage = [&app](const std::string& text) { app.game.systemMessage(text); };
    app.game.bookOptionsApplied = false;
}

BookActions bookActions(App& app) {
    BookActions a;
    a.drop = [&app](std::uint32_t entry, float x, float y) {
        dropSpell(app, {static_cast<std::int32_t>(entry), false}, true, false, x, y);
    };
    a.invoke = [&app](std::uint32_t entry) { invokeFromBook(app, entry); };
    return a;
}

void invokeFromBook(App& app, std::uint32_t number) {
    SpellBarState& state = app.game.spellBarState;
    if (state.aim.on) {
        state.aim = {};
        return;
    }
    if (abilitiesOnly(app) || (number & kMixedAbilityBit) != 0) {
        useAbility(app, number & 0xFFFFu);
    } else if (number != 0) {
        const bool onSelf =
            (qor::player::spellFlags(&app.process.things, static_cast<std::int32_t>(number)) & 0x600u) != 0;
        castSpell(app, number, onSelf);
    }
}

void toggleBook(App& app) {
    if (app.game.spellBook && app.game.session)
        app.game.spellBook->toggle(playerView(app));
}

bool bookMouse(App& app, const SDL_Event& e, int w, int h) {
    if (!app.game.spellBook)
        return false;
    SpellBook& book = *app.game.spellBook;
    switch (e.type) {
        case SDL_EVENT_MOUSE_MOTION:
            book.drag(w, h, e.motion.x, e.motion.y);
            return false; // the pointer still moves over the game
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
            return e.button.button == SDL_BUTTON_LEFT && book.press(w, h, playerView(app), e.button.x, e.button.y);
        case SDL_EVENT_MOUSE_BUTTON_UP:
            return e.button.button == SDL_BUTTON_LEFT &&
                   book.release(w, h, playerView(app), bookActions(app), e.button.x, e.button.y);
        default:
            return false;
    }
}

void bookAward(App& app, const qor::client::AwardEvent& event) {
    if (!app.game.spellBook)
        return;
    BookContext context;
    if (event.flagA) {
        context.windowHoldsInput =
            app.game.tradeScreens && (app.game.tradeScreens->shopOpen || app.game.tradeScreens->tradeOpen);
        const std::int32_t status = app.game.localPlayerStatus();
        context.statusHolds = status < 0 || status == 1 || status == 2 || status == 51;
        context.solo = app.game.isSoloGame();
    }
    context.flightOn = app.game.awardFlight.on;
    context.bookMoment = app.game.awardFlight.on && app.game.isSoloGame();
    const auto entry = app.game.spellBook->onBookEvent(event, playerView(app), context);
    if (!entry)
        return;
    // The entry flies out of the book into its slot (or goes in at once).
    startAwardFlight(app, *entry, event.kind == qor::client::AwardEvent::AbilityAwarded);
}

void applyBookOptions(App& app) {
    if (app.game.bookOptionsApplied || !app.game.session ||
        app.game.session->client.state != qor::client::ClientState::InGame)
        return;
    // The host reports the spells a moment after the game begins (a new
    // character's first map gives them then): the book opens two seconds in.
    const std::uint64_t now = SDL_GetTicks();
    if (app.game.bookOptionsSince == 0)
        app.game.bookOptionsSince = now;
    if (app.process.options.openBook && now - app.game.bookOptionsSince < 2000)
        return;
    app.game.bookOptionsApplied = true;
    if (app.process.options.allSpellSets)
        setSpellBarExpanded(app, true);
    if (!app.process.options.openBook || !app.game.spellBook)
        return;
    SpellBook& book = *app.game.spellBook;
    const PlayerView view = playerView(app);
    book.open(view);
    const std::int32_t n = *app.process.options.openBook;
    if (book.isOpen && n >= 0 && static_cast<std::size_t>(n) < book.entries.size())
        book.openAt(n, view);
}

void drawBook(App& app, int w, int h) {
    if (app.game.spellBook && app.process.renderer)
        app.game.spellBook->draw(app.process.renderer, playerView(app), w, h);
}

} // namespace qorsdl

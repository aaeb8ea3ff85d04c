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
    v.frameClock = app.gameTicks();
    if (app.session) {
        const auto& client = app.session->client;
        v.world = &client.world;
        v.quest = (client.world.gameFlags & 0x1000u) != 0;
        v.trapsOff = client.bookIsTheMod;
        v.everythingKnown = (client.world.gameFlags & 0x3000u) == 0x2000u && !v.trapsOff;
        v.mixedBar = client.world.castersBarForWarriors;
    }
    return v;
}

void startBook(App& app) {
    if (!app.hud) {
        app.spellBook.reset();
        return;
    }
    if (app.spellBook)
        app.spellBook->sparkles.releaseHalo();
    app.spellBook = std::make_unique<SpellBook>(app.things, app.strings.get(), app.sprites.get(), app.font.get());
    app.spellBook->playSound = [&app](std::uint32_t sound) { app.playSound(sound, 100); };
    app.spellBook->showMessage = [&app](const std::string& text) { app.systemMessage(text); };
    app.bookOptionsApplied = false;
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
    SpellBarState& state = app.spellBarState;
    if (state.aim.on) {
        state.aim = {};
        return;
    }
    if (abilitiesOnly(app) || (number & kMixedAbilityBit) != 0) {
        useAbility(app, number & 0xFFFFu);
    } else if (number != 0) {
        const bool onSelf = (qor::player::spellFlags(&app.things, static_cast<std::int32_t>(number)) & 0x600u) != 0;
        castSpell(app, number, onSelf);
    }
}

void toggleBook(App& app) {
    if (app.spellBook && app.session)
        app.spellBook->toggle(playerView(app));
}

bool bookMouse(App& app, const SDL_Event& e, int w, int h) {
    if (!app.spellBook)
        return false;
    SpellBook& book = *app.spellBook;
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
    if (!app.spellBook)
        return;
    BookContext context;
    if (event.flagA) {
        context.windowHoldsInput = app.tradeScreens && (app.tradeScreens->shopOpen || app.tradeScreens->tradeOpen);
        const std::int32_t status = app.localPlayerStatus();
        context.statusHolds = status < 0 || status == 1 || status == 2 || status == 51;
        context.solo = app.isSoloGame();
    }
    context.flightOn = app.awardFlight.on;
    context.bookMoment = app.awardFlight.on && app.isSoloGame();
    const auto entry = app.spellBook->onBookEvent(event, playerView(app), context);
    if (!entry)
        return;
    // The entry flies out of the book into its slot (or goes in at once).
    startAwardFlight(app, *entry, event.kind == qor::client::AwardEvent::AbilityAwarded);
}

void applyBookOptions(App& app) {
    if (app.bookOptionsApplied || !app.session || app.session->client.state != qor::client::ClientState::InGame)
        return;
    // The host reports the spells a moment after the game begins (a new
    // character's first map gives them then): the book opens two seconds in.
    const std::uint64_t now = SDL_GetTicks();
    if (app.bookOptionsSince == 0)
        app.bookOptionsSince = now;
    if (app.options.openBook && now - app.bookOptionsSince < 2000)
        return;
    app.bookOptionsApplied = true;
    if (app.options.allSpellSets)
        setSpellBarExpanded(app, true);
    if (!app.options.openBook || !app.spellBook)
        return;
    SpellBook& book = *app.spellBook;
    const PlayerView view = playerView(app);
    book.open(view);
    const std::int32_t n = *app.options.openBook;
    if (book.isOpen && n >= 0 && static_cast<std::size_t>(n) < book.entries.size())
        book.openAt(n, view);
}

void drawBook(App& app, int w, int h) {
    if (app.spellBook && app.renderer)
        app.spellBook->draw(app.renderer, playerView(app), w, h);
}

} // namespace qorsdl

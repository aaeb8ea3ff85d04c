#include "qorsdl/src/app/spell_book.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/award_flight.h"
#include "qorsdl/src/app/spell_bars.h"
#include "qorsdl/src/cinematics/cinematics.h"

#include "client/world.h"
#include "qor/player/spell_sets.h"

namespace qorsdl {

PlayerView playerView(const LiveGame& game) {
    PlayerView v;
    v.playerClass = game.playerClass();
    v.frameClock = game.process.gameTicks();
    if (game.session) {
        const auto& client = game.session->client;
        v.world = &client.world;
        v.quest = (client.world.gameFlags & 0x1000u) != 0;
        v.trapsOff = client.bookIsTheMod;
        v.everythingKnown = (client.world.gameFlags & 0x3000u) == 0x2000u && !v.trapsOff;
        v.mixedBar = client.world.castersBarForWarriors;
    }
    return v;
}

void startBook(LiveGame& game) {
    if (!game.hud) {
        game.spellBook.reset();
        return;
    }
    if (game.spellBook)
        game.spellBook->sparkles.releaseHalo();
    game.spellBook = std::make_unique<SpellBook>(game.process.things, game.process.strings.get(),
                                                 game.process.sprites.get(), game.process.font.get());
    game.spellBook->playSound = [&game](std::uint32_t sound) { game.process.playSound(sound, 100); };
    game.spellBook->showMessage = [&game](const std::string& text) { game.systemMessage(text); };
    game.bookOptionsApplied = false;
}

BookActions bookActions(LiveGame& game) {
    BookActions a;
    a.drop = [&game](std::uint32_t entry, float x, float y) {
        dropSpell(game, {static_cast<std::int32_t>(entry), false}, true, false, x, y);
    };
    a.invoke = [&game](std::uint32_t entry) { invokeFromBook(game, entry); };
    return a;
}

void invokeFromBook(LiveGame& game, std::uint32_t number) {
    SpellBarState& state = game.spellBarState;
    if (state.aim.on) {
        state.aim = {};
        return;
    }
    if (game.abilitiesOnly() || (number & kMixedAbilityBit) != 0) {
        useAbility(game, number & 0xFFFFu);
    } else if (number != 0) {
        const bool onSelf =
            (qor::player::spellFlags(&game.process.things, static_cast<std::int32_t>(number)) & 0x600u) != 0;
        castSpell(game, number, onSelf);
    }
}

void toggleBook(LiveGame& game) {
    if (game.spellBook && game.session)
        game.spellBook->toggle(playerView(game));
}

bool bookMouse(LiveGame& game, const SDL_Event& e, int w, int h) {
    if (!game.spellBook)
        return false;
    SpellBook& book = *game.spellBook;
    switch (e.type) {
        case SDL_EVENT_MOUSE_MOTION:
            book.drag(w, h, e.motion.x, e.motion.y);
            return false; // the pointer still moves over the game
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
            return e.button.button == SDL_BUTTON_LEFT && book.press(w, h, playerView(game), e.button.x, e.button.y);
        case SDL_EVENT_MOUSE_BUTTON_UP:
            return e.button.button == SDL_BUTTON_LEFT &&
                   book.release(w, h, playerView(game), bookActions(game), e.button.x, e.button.y);
        default:
            return false;
    }
}

void bookAward(LiveGame& game, const qor::client::AwardEvent& event) {
    if (!game.spellBook)
        return;
    BookContext context;
    if (event.flagA) {
        context.windowHoldsInput = game.modalOpen();
        context.cinematic = game.cinematics && game.cinematics->active();
        const std::int32_t status = game.localPlayerStatus();
        context.statusHolds = status < 0 || status == 1 || status == 2 || status == 51;
        context.solo = game.isSoloGame();
    }
    context.flightOn = game.awardFlight.on;
    context.bookMoment = game.awardFlight.on && game.isSoloGame();
    const auto entry = game.spellBook->onBookEvent(event, playerView(game), context);
    if (!entry)
        return;
    // The entry flies out of the book into its slot (or goes in at once).
    startAwardFlight(game, *entry, event.kind == qor::client::AwardEvent::AbilityAwarded);
}

void applyBookOptions(LiveGame& game) {
    if (game.bookOptionsApplied || !game.session || game.session->client.state != qor::client::ClientState::InGame)
        return;
    // The host reports the spells a moment after the game begins (a new
    // character's first map gives them then): the book opens two seconds in.
    const std::uint64_t now = SDL_GetTicks();
    if (game.bookOptionsSince == 0)
        game.bookOptionsSince = now;
    if (game.process.options.openBook && now - game.bookOptionsSince < 2000)
        return;
    game.bookOptionsApplied = true;
    if (game.process.options.allSpellSets)
        setSpellBarExpanded(game, true);
    if (!game.process.options.openBook || !game.spellBook)
        return;
    SpellBook& book = *game.spellBook;
    const PlayerView view = playerView(game);
    book.open(view);
    const std::int32_t n = *game.process.options.openBook;
    if (book.isOpen && n >= 0 && static_cast<std::size_t>(n) < book.entries.size())
        book.openAt(n, view);
}

void drawBook(LiveGame& game, int w, int h) {
    if (game.spellBook && game.process.renderer)
        game.spellBook->draw(game.process.renderer, playerView(game), w, h);
}

} // namespace qorsdl

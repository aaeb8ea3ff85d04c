#include "qorsdl/src/app/solo_death.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/cinematics/cinematics.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string>

namespace qorsdl {

SoloDeathWatch::Step SoloDeathWatch::step(const Frame& frame) {
    if (!frame.solo || !frame.dead || frame.map != map_) {
        died_ = shown_ = offered_ = false;
        map_ = frame.map;
        if (!frame.solo || !frame.dead)
            return Step::None;
    }
    if (!died_) {
        died_ = true;
        diedAt_ = frame.nowMs;
        return Step::Died;
    }
    if (!offered_ && frame.choiceOpen) {
        offered_ = true;
        return Step::ChoiceOffered;
    }
    if (!offered_ && frame.lossUp && frame.nowMs - diedAt_ >= kChoiceDueMs)
        return Step::OfferChoice;
    if (shown_ || frame.nowMs - diedAt_ < kFallShownMs)
        return Step::None;
    // The map's own death screen shows this death; a menu the player
    // opened holds it back until it closes.
    if (frame.briefingUp) {
        shown_ = true;
        return Step::None;
    }
    if (frame.menuUp)
        return Step::None;
    shown_ = true;
    return Step::ShowDeathScreen;
}

namespace {

const qor::client::PlayerInfo* localPlayer(const LiveGame& game) {
    if (!game.session)
        return nullptr;
    const auto& client = game.session->client;
    const auto it = client.world.players.find(client.localPlayerId);
    return it == client.world.players.end() ? nullptr : &it->second;
}

// What the map script's death screen does, from the front end: the game
// stops, the screen fades to black over the interface, the world is no
// longer drawn and the chapter's loss screen comes, leading to the load
// menu.
void startDeathScreen(LiveGame& game) {
    Cinematics& cinematics = *game.cinematics;
    if (game.localHost)
        game.localHost->setPaused(1, Cinematics::kPauseBriefing);
    const unsigned chapter = game.characterInfo ? game.characterInfo->chapter : 0u;
    const std::uint8_t index = static_cast<std::uint8_t>(std::max(chapter, 1u) - 1u);
    cinematics.fadeToBlack(25, true, [&game, index] {
        if (!game.cinematics)
            return;
        game.cinematics->setMapDrawn(false);
        const std::array<std::uint8_t, 3> chapterEnd{0xD6, index, 0};
        game.cinematics->onMessage(chapterEnd.data(), chapterEnd.size());
    });
}

} // namespace

void soloDeathStep(LiveGame& game) {
    const qor::client::PlayerInfo* me = localPlayer(game);
    SoloDeathWatch::Frame frame;
    frame.solo = me && game.localHost && !game.localHost->hasMode() && game.cinematics &&
                 (game.session->client.world.gameFlags & 0x800u) != 0;
    frame.dead = me && me->dead;
    frame.map = game.session ? game.session->client.mapsLoaded : 0;
    if (game.cinematics) {
        frame.briefingUp = game.cinematics->inBriefingSequence();
        frame.menuUp = game.cinematics->loadMenuOpen() || game.cinematics->dialogOpen() ||
                       game.cinematics->findEffect(Cinematics::kFadeToBlack).has_value() ||
                       (game.quitMenu && game.quitMenu->showing());
        frame.lossUp = game.cinematics->lossChoiceDue();
        frame.choiceOpen = game.cinematics->loadMenuOpen();
    }
    frame.nowMs = SDL_GetTicks();
    switch (game.soloDeath.step(frame)) {
        case SoloDeathWatch::Step::Died:
            logLine(fmt::format("solo: {} died on {}; the death screen follows", me->name, game.process.mapName));
            break;
        case SoloDeathWatch::Step::ShowDeathScreen:
            startDeathScreen(game);
            break;
        case SoloDeathWatch::Step::OfferChoice:
            // The menu opens this frame; the next one logs it.
            game.cinematics->offerLossChoice();
            break;
        case SoloDeathWatch::Step::ChoiceOffered:
            logLine(fmt::format("solo: after the death ({:.1f} s ago) the choice is offered: load a save or quit",
                                static_cast<double>(game.soloDeath.sinceDeath(frame.nowMs)) / 1000.0));
            break;
        case SoloDeathWatch::Step::None:
            break;
    }
}

void soloDeathChoice(LiveGame& game, const std::string& choice) {
    if (game.soloDeath.deathPending())
        logLine("solo: after the death the player " + choice);
}

} // namespace qorsdl

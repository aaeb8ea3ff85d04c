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
        died_ = shown_ = false;
        map_ = frame.map;
        if (!frame.solo || !frame.dead)
            return Step::None;
    }
    if (!died_) {
        died_ = true;
        diedAt_ = frame.nowMs;
        return Step::Died;
    }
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

const qor::client::PlayerInfo* localPlayer(const App& app) {
    if (!app.game.session)
        return nullptr;
    const auto& client = app.game.session->client;
    const auto it = client.world.players.find(client.localPlayerId);
    return it == client.world.players.end() ? nullptr : &it->second;
}

// What the map script's death screen does, from the front end: the game
// stops, the screen fades to black over the interface, the world is no
// longer drawn and the chapter's loss screen comes, leading to the load
// menu.
void startDeathScreen(App& app) {
    Cinematics& cinematics = *app.game.cinematics;
    if (app.game.localHost)
        app.game.localHost->setPaused(1, Cinematics::kPauseBriefing);
    const unsigned chapter = app.game.characterInfo ? app.game.characterInfo->chapter : 0u;
    const std::uint8_t index = static_cast<std::uint8_t>(std::max(chapter, 1u) - 1u);
    cinematics.fadeToBlack(25, true, [&app, index] {
        if (!app.game.cinematics)
            return;
        app.game.cinematics->setMapDrawn(false);
        const std::array<std::uint8_t, 3> chapterEnd{0xD6, index, 0};
        app.game.cinematics->onMessage(chapterEnd.data(), chapterEnd.size());
    });
}

} // namespace

void soloDeathStep(App& app) {
    const qor::client::PlayerInfo* me = localPlayer(app);
    SoloDeathWatch::Frame frame;
    frame.solo = me && app.game.localHost && !app.game.localHost->hasMode() && app.game.cinematics &&
                 (app.game.session->client.world.gameFlags & 0x800u) != 0;
    frame.dead = me && me->dead;
    frame.map = app.game.session ? app.game.session->client.mapsLoaded : 0;
    if (app.game.cinematics) {
        frame.briefingUp = app.game.cinematics->inBriefingSequence();
        frame.menuUp = app.game.cinematics->loadMenuOpen() || app.game.cinematics->dialogOpen() ||
                       app.game.cinematics->findEffect(Cinematics::kFadeToBlack).has_value() ||
                       (app.game.quitMenu && app.game.quitMenu->showing());
    }
    frame.nowMs = SDL_GetTicks();
    switch (app.game.soloDeath.step(frame)) {
        case SoloDeathWatch::Step::Died:
            logLine(fmt::format("solo: {} died on {}; the death screen follows", me->name, app.process.mapName));
            break;
        case SoloDeathWatch::Step::ShowDeathScreen:
            startDeathScreen(app);
            break;
        case SoloDeathWatch::Step::None:
            break;
    }
}

void soloDeathChoice(App& app, const std::string& choice) {
    if (app.game.soloDeath.deathPending())
        logLine("solo: after the death the player " + choice);
}

} // namespace qorsdl

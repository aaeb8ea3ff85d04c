#include "qorsdl/src/app/award_flight.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/spell_bars.h"
#include "qorsdl/src/ingame/hud_space.h"
#include "qorsdl/src/ingame/quick_bar.h"

#include "server/host/game_host.h"

#include <fmt/format.h>

namespace qorsdl {
namespace {

std::array<int, 2> outputPixels(const App& app) {
    int w = app.process.screenWidth, h = app.process.screenHeight;
    if (app.process.renderer)
        SDL_GetCurrentRenderOutputSize(app.process.renderer, &w, &h);
    return {w, h};
}

bool hostHasPendingRequest(App& app) {
    if (!app.game.localHost)
        return false;
    return app.game.localHost->withGame(
        [](qor::server::GameHost& hosted) { return hosted.world().pendingEventKind() != 0; });
}

void fillSlot(App& app, std::uint32_t number, bool ability, int set, int slot, int setAfter) {
    landAwardSlot(app.game.spellBars, app.game.spellBarState, spellFacts(app), spellActions(app), number, ability,
                  AwardTarget{set, slot, setAfter});
}

} // namespace

void bookMoment(App& app, bool begin, std::uint32_t kind) {
    if (!app.game.localHost)
        return;
    const bool paused = app.game.localHost->withGame([&](qor::server::GameHost& hosted) {
        auto& sim = hosted.simulation();
        if (begin)
            sim.flightBegins(kind);
        else
            sim.flightLands();
        return (hosted.world().flags & 0x40000u) != 0;
    });
    logLine(fmt::format("book flight {}: the game {}", begin ? "begins" : "lands", paused ? "paused" : "running"));
}

void startAwardFlight(App& app, std::uint32_t number, bool ability) {
    if (app.game.awardFlight.on)
        return;
    const SpellFacts facts = spellFacts(app);
    const SpellActions actions = spellActions(app);
    const auto target = awardTarget(app.game.spellBars, app.game.spellBarState, facts, actions, number, ability,
                                    app.process.options.awardFlight);
    if (!target)
        return;
    const auto [w, h] = outputPixels(app);
    const HudLayout layout = hudLayout(w, h);
    const std::array<float, 2> from = app.game.spellBook
                                          ? app.game.spellBook->iconCorner(static_cast<int>(layout.height))
                                          : std::array<float, 2>{0, 0};
    const SlotPosition to = spellSlotPosition(w, h, target->set, target->slot, false, app.game.spellBars.currentSet);
    const bool solo = app.game.isSoloGame();
    if (solo)
        bookMoment(app, true, ability ? 3 : 2);
    const bool fly = app.game.spellBook &&
                     ((solo && !hostHasPendingRequest(app) && !(app.game.quitMenu && app.game.quitMenu->showing())) ||
                      app.process.options.awardFlight);
    if (!fly) {
        landAward(app, number, ability, target->set, target->slot, target->setAfter, from[0], from[1], to.left, to.top,
                  solo);
        return;
    }
    app.game.awardFlight = makeAwardFlight(number, ability, target->set, target->slot, target->setAfter, from[0],
                                           from[1], to.left, to.top);
    app.game.awardFlight.lastStep = app.process.gameTicks();
}

void stepAwardFlight(App& app) {
    AwardFlight& f = app.game.awardFlight;
    if (!f.on)
        return;
    if (!app.game.spellBook) {
        // The book went (a new game's windows) mid-flight: land now, so the
        // solo game does not stay paused.
        finishAwardFlight(app);
        return;
    }
    const auto [w, h] = outputPixels(app);
    const SpellActions actions = spellActions(app);
    if (!qorsdl::stepAwardFlight(f, app.game.spellBook->sparkles, hudLayout(w, h).width,
                                 [&actions](std::string_view s) { actions.play(s); }))
        return;
    const AwardFlight landed = f;
    f = AwardFlight{};
    fillSlot(app, landed.number, landed.ability, landed.set, landed.slot, landed.setAfter);
    bookMoment(app, false, 0);
}

void awardFlightFrame(App& app) {
    if (!app.game.awardFlight.on)
        return;
    const std::uint32_t clock = app.process.gameTicks();
    for (std::uint32_t due = awardStepsDue(app.game.awardFlight.lastStep, clock); due > 0 && app.game.awardFlight.on;
         --due) {
        ++app.game.awardFlight.lastStep;
        stepAwardFlight(app);
    }
}

void drawAwardFlight(App& app, int w, int h) {
    const AwardFlight& f = app.game.awardFlight;
    if (!f.on || f.steps <= AwardFlight::kRestSteps || !app.process.sprites || !app.process.renderer)
        return;
    const auto icon = iconImage(app.process.things, f.number, f.ability, false);
    if (!icon)
        return;
    Sprite* s = app.process.sprites->get(*icon);
    if (!s)
        return;
    const float scale = hudScale(w, h);
    s->scaleMode = SDL_SCALEMODE_LINEAR;
    const SDL_FRect dest{(f.x + s->offsetX) * scale, (f.y + s->offsetY) * scale, s->width * scale, s->height * scale};
    drawSprite(app.process.renderer, s, nullptr, &dest);
}

void finishAwardFlight(App& app) {
    AwardFlight& f = app.game.awardFlight;
    if (!f.on)
        return;
    const AwardFlight running = f;
    f = AwardFlight{};
    landAward(app, running.number, running.ability, running.set, running.slot, running.setAfter, running.x, running.y,
              running.targetX, running.targetY, app.game.isSoloGame());
}

void landAward(App& app, std::uint32_t number, bool ability, int set, int slot, int setAfter, float fromX, float fromY,
               float toX, float toY, bool solo) {
    if (app.game.spellBook)
        awardPlacedBurst(app.game.spellBook->sparkles, ability ? 3u : 0u, fromX, fromY, toX, toY);
    fillSlot(app, number, ability, set, slot, setAfter);
    if (solo)
        bookMoment(app, false, 0);
}

} // namespace qorsdl

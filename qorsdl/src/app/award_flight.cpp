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
    int w = app.screenWidth, h = app.screenHeight;
    if (app.renderer)
        SDL_GetCurrentRenderOutputSize(app.renderer, &w, &h);
    return {w, h};
}

bool hostHasPendingRequest(App& app) {
    if (!app.localHost)
        return false;
    return app.localHost->withGame([](qor::server::GameHost& game) { return game.world().pendingEventKind() != 0; });
}

void fillSlot(App& app, std::uint32_t number, bool ability, int set, int slot, int setAfter) {
    landAwardSlot(app.spellBars, app.spellBarState, spellFacts(app), spellActions(app), number, ability,
                  AwardTarget{set, slot, setAfter});
}

} // namespace

void bookMoment(App& app, bool begin, std::uint32_t kind) {
    if (!app.localHost)
        return;
    const bool paused = app.localHost->withGame([&](qor::server::GameHost& game) {
        auto& sim = game.simulation();
        if (begin)
            sim.flightBegins(kind);
        else
            sim.flightLands();
        return (game.world().flags & 0x40000u) != 0;
    });
    logLine(fmt::format("book flight {}: the game {}", begin ? "begins" : "lands", paused ? "paused" : "running"));
}

void startAwardFlight(App& app, std::uint32_t number, bool ability) {
    if (app.awardFlight.on)
        return;
    const SpellFacts facts = spellFacts(app);
    const SpellActions actions = spellActions(app);
    const auto target =
        awardTarget(app.spellBars, app.spellBarState, facts, actions, number, ability, app.options.awardFlight);
    if (!target)
        return;
    const auto [w, h] = outputPixels(app);
    const HudLayout layout = hudLayout(w, h);
    const std::array<float, 2> from =
        app.spellBook ? app.spellBook->iconCorner(static_cast<int>(layout.height)) : std::array<float, 2>{0, 0};
    const SlotPosition to = spellSlotPosition(w, h, target->set, target->slot, false, app.spellBars.currentSet);
    const bool solo = app.isSoloGame();
    if (solo)
        bookMoment(app, true, ability ? 3 : 2);
    const bool fly =
        app.spellBook && ((solo && !hostHasPendingRequest(app) && !(app.quitMenu && app.quitMenu->showing())) ||
                          app.options.awardFlight);
    if (!fly) {
        landAward(app, number, ability, target->set, target->slot, target->setAfter, from[0], from[1], to.left, to.top,
                  solo);
        return;
    }
    app.awardFlight = makeAwardFlight(number, ability, target->set, target->slot, target->setAfter, from[0], from[1],
                                      to.left, to.top);
    app.awardFlight.lastStep = app.gameTicks();
}

void stepAwardFlight(App& app) {
    AwardFlight& f = app.awardFlight;
    if (!f.on)
        return;
    if (!app.spellBook) {
        // The book went (a new game's windows) mid-flight: land now, so the
        // solo game does not stay paused.
        finishAwardFlight(app);
        return;
    }
    const auto [w, h] = outputPixels(app);
    const SpellActions actions = spellActions(app);
    if (!qorsdl::stepAwardFlight(f, app.spellBook->sparkles, hudLayout(w, h).width,
                                 [&actions](std::string_view s) { actions.play(s); }))
        return;
    const AwardFlight landed = f;
    f = AwardFlight{};
    fillSlot(app, landed.number, landed.ability, landed.set, landed.slot, landed.setAfter);
    bookMoment(app, false, 0);
}

void awardFlightFrame(App& app) {
    if (!app.awardFlight.on)
        return;
    const std::uint32_t clock = app.gameTicks();
    for (std::uint32_t due = awardStepsDue(app.awardFlight.lastStep, clock); due > 0 && app.awardFlight.on; --due) {
        ++app.awardFlight.lastStep;
        stepAwardFlight(app);
    }
}

void drawAwardFlight(App& app, int w, int h) {
    const AwardFlight& f = app.awardFlight;
    if (!f.on || f.steps <= AwardFlight::kRestSteps || !app.sprites || !app.renderer)
        return;
    const auto icon = iconImage(app.things, f.number, f.ability, false);
    if (!icon)
        return;
    Sprite* s = app.sprites->get(*icon);
    if (!s)
        return;
    const float scale = hudScale(w, h);
    s->scaleMode = SDL_SCALEMODE_LINEAR;
    const SDL_FRect dest{(f.x + s->offsetX) * scale, (f.y + s->offsetY) * scale, s->width * scale, s->height * scale};
    drawSprite(app.renderer, s, nullptr, &dest);
}

void finishAwardFlight(App& app) {
    AwardFlight& f = app.awardFlight;
    if (!f.on)
        return;
    const AwardFlight running = f;
    f = AwardFlight{};
    landAward(app, running.number, running.ability, running.set, running.slot, running.setAfter, running.x, running.y,
              running.targetX, running.targetY, app.isSoloGame());
}

void landAward(App& app, std::uint32_t number, bool ability, int set, int slot, int setAfter, float fromX, float fromY,
               float toX, float toY, bool solo) {
    if (app.spellBook)
        awardPlacedBurst(app.spellBook->sparkles, ability ? 3u : 0u, fromX, fromY, toX, toY);
    fillSlot(app, number, ability, set, slot, setAfter);
    if (solo)
        bookMoment(app, false, 0);
}

} // namespace qorsdl

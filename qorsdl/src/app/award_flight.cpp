#include "qorsdl/src/app/award_flight.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/spell_bars.h"
#include "qorsdl/src/ingame/hud_space.h"
#include "qorsdl/src/ingame/quick_bar.h"

#include "server/host/game_host.h"

#include <fmt/format.h>

namespace qorsdl {
namespace {

std::array<int, 2> outputPixels(const Process& process) {
    return process.outputSize();
}

bool hostHasPendingRequest(LiveGame& game) {
    if (!game.localHost)
        return false;
    return game.localHost->withGame(
        [](qor::server::GameHost& hosted) { return hosted.world().pendingEventKind() != 0; });
}

void fillSlot(LiveGame& game, std::uint32_t number, bool ability, int set, int slot, int setAfter) {
    landAwardSlot(game.spellBars, game.spellBarState, spellFacts(game), spellActions(game), number, ability,
                  AwardTarget{set, slot, setAfter});
}

} // namespace

void bookMoment(LiveGame& game, bool begin, std::uint32_t kind) {
    if (!game.localHost)
        return;
    const bool paused = game.localHost->withGame([&](qor::server::GameHost& hosted) {
        auto& sim = hosted.simulation();
        if (begin)
            sim.flightBegins(kind);
        else
            sim.flightLands();
        return (hosted.world().flags & 0x40000u) != 0;
    });
    logLine(fmt::format("book flight {}: the game {}", begin ? "begins" : "lands", paused ? "paused" : "running"));
}

void startAwardFlight(LiveGame& game, std::uint32_t number, bool ability) {
    if (game.awardFlight.on)
        return;
    const SpellFacts facts = spellFacts(game);
    const SpellActions actions = spellActions(game);
    const auto target = awardTarget(game.spellBars, game.spellBarState, facts, actions, number, ability,
                                    game.process.options.awardFlight);
    if (!target) {
        // The bars not yet kept to the book may free a slot for it then.
        if (!game.spellBarState.keptToBook)
            game.spellBarState.awardsAwaitingSlot.emplace_back(number, ability);
        return;
    }
    const auto [w, h] = outputPixels(game.process);
    const HudLayout layout = hudLayout(w, h);
    const std::array<float, 2> from =
        game.spellBook ? game.spellBook->iconCorner(static_cast<int>(layout.height)) : std::array<float, 2>{0, 0};
    const SlotPosition to = spellSlotPosition(w, h, target->set, target->slot, false, game.spellBars.currentSet);
    const bool solo = game.isSoloGame();
    if (solo)
        bookMoment(game, true, ability ? 3 : 2);
    const bool fly =
        game.spellBook && ((solo && !hostHasPendingRequest(game) && !(game.quitMenu && game.quitMenu->showing())) ||
                           game.process.options.awardFlight);
    if (!fly) {
        landAward(game, number, ability, target->set, target->slot, target->setAfter, from[0], from[1], to.left, to.top,
                  solo);
        return;
    }
    game.awardFlight = makeAwardFlight(number, ability, target->set, target->slot, target->setAfter, from[0], from[1],
                                       to.left, to.top);
    game.awardFlight.lastStep = game.process.gameTicks();
}

void stepAwardFlight(LiveGame& game) {
    AwardFlight& f = game.awardFlight;
    if (!f.on)
        return;
    if (!game.spellBook) {
        // The book went (a new game's windows) mid-flight: land now, so the
        // solo game does not stay paused.
        finishAwardFlight(game);
        return;
    }
    const auto [w, h] = outputPixels(game.process);
    const SpellActions actions = spellActions(game);
    if (!qorsdl::stepAwardFlight(f, game.spellBook->sparkles, hudLayout(w, h).width,
                                 [&actions](std::string_view s) { actions.play(s); }))
        return;
    const AwardFlight landed = f;
    f = AwardFlight{};
    fillSlot(game, landed.number, landed.ability, landed.set, landed.slot, landed.setAfter);
    bookMoment(game, false, 0);
}

void awardFlightFrame(LiveGame& game) {
    if (!game.awardFlight.on)
        return;
    const std::uint32_t clock = game.process.gameTicks();
    for (std::uint32_t due = awardStepsDue(game.awardFlight.lastStep, clock); due > 0 && game.awardFlight.on; --due) {
        ++game.awardFlight.lastStep;
        stepAwardFlight(game);
    }
}

void drawAwardFlight(LiveGame& game, int w, int h) {
    const AwardFlight& f = game.awardFlight;
    if (!f.on || f.steps <= AwardFlight::kRestSteps || !game.process.sprites || !game.process.renderer)
        return;
    const auto icon = iconImage(game.process.things, f.number, f.ability, false);
    if (!icon)
        return;
    Sprite* s = game.process.sprites->get(*icon);
    if (!s)
        return;
    const float scale = hudScale(w, h);
    s->scaleMode = SDL_SCALEMODE_LINEAR;
    const SDL_FRect dest{(f.x + s->offsetX) * scale, (f.y + s->offsetY) * scale, s->width * scale, s->height * scale};
    drawSprite(game.process.renderer, s, nullptr, &dest);
}

void finishAwardFlight(LiveGame& game) {
    AwardFlight& f = game.awardFlight;
    if (!f.on)
        return;
    const AwardFlight running = f;
    f = AwardFlight{};
    landAward(game, running.number, running.ability, running.set, running.slot, running.setAfter, running.x, running.y,
              running.targetX, running.targetY, game.isSoloGame());
}

void landAward(LiveGame& game, std::uint32_t number, bool ability, int set, int slot, int setAfter, float fromX,
               float fromY, float toX, float toY, bool solo) {
    if (game.spellBook)
        awardPlacedBurst(game.spellBook->sparkles, ability ? 3u : 0u, fromX, fromY, toX, toY);
    fillSlot(game, number, ability, set, slot, setAfter);
    if (solo)
        bookMoment(game, false, 0);
}

} // namespace qorsdl

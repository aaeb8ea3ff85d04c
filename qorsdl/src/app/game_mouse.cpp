#include "qorsdl/src/app/game_mouse.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/game_input.h"
#include "qorsdl/src/app/game_windows.h"
#include "qorsdl/src/app/spell_bars.h"
#include "qorsdl/src/app/spell_book.h"

#include "qor/player/spell_sets.h"

namespace qorsdl {
namespace {

using Slot = qor::player::SpellSets::Slot;

std::array<int, 2> outputPixels(const Process& process) {
    return process.outputSize();
}

Slot& barSlot(LiveGame& game, int set, int slot) {
    return game.spellBars.sets[static_cast<std::size_t>(set)][static_cast<std::size_t>(slot)];
}

Slot& trapEntry(LiveGame& game, int entry) {
    return game.spellBars.trapSets[game.spellBars.currentTrapSet % 3][static_cast<std::size_t>(entry)];
}

bool allowed(const LiveGame& game, std::int32_t spell) {
    return !game.session || spellAllowed(game.session->client.world, static_cast<std::uint32_t>(spell));
}

// The release of an aim: a cast at the point, unless it lands on a slot,
// the open book or, for a trap, the lay-trap button.
void releaseAim(LiveGame& game, float x, float y, int w, int h) {
    SpellBarState& state = game.spellBarState;
    const SpellBarState::Aim aim = state.aim;
    state.aim = {};
    auto& client = game.session->client;
    const BookView view = hudView(game);
    if (game.hud && game.hud->slotAt(view, w, h, x, y))
        return;
    if (game.spellBook && game.spellBook->hitTest(w, h, x, y))
        return;
    if (aim.trap && game.hud)
        if (const auto hit = game.hud->hitTest(client.world, client.localPlayerId, view, w, h, x, y);
            hit && hit->code == static_cast<int>(HudElement::TrapButton))
            return;
    std::array<float, 2> at{x, y};
    if (const auto aimed = game.process.view3d.pickScreenPoint(
            Camera{game.process.camera[0], game.process.camera[1], game.process.zoom, game.process.screenWidth,
                   game.process.screenHeight},
            true))
        at = *aimed;
    const auto [wx, wy] = game.process.screenToWorld(at[0], at[1]);
    client.setCursor(static_cast<std::int32_t>(wx), static_cast<std::int32_t>(wy));
    if (aim.trap) {
        castTrap(game);
    } else if (aim.ability) {
        if ((aim.number & 0xFFu) != 0)
            client.tryAbility(static_cast<std::uint8_t>(aim.number & 0xFFu));
    } else {
        const std::uint32_t spell = aim.number;
        client.trySpell(&spell, 1, 0);
        state.lastCastOnSelf = false;
        spellActions(game).predictCast(spell);
    }
}

void hudPress(LiveGame& game, const HudHit& hit) {
    SpellBarState& state = game.spellBarState;
    const SpellActions actions = spellActions(game);
    const std::uint64_t now = SDL_GetTicks();
    switch (static_cast<HudElement>(hit.code)) {
        case HudElement::SpellSlot: {
            const Slot slot = barSlot(game, hit.set, hit.sub);
            if (slot.id != 0 && (game.abilitiesOnly() || allowed(game, slot.id))) {
                state.drag = {true, hit.set, hit.sub, slot};
                actions.play("SpellPickup");
            }
            break;
        }
        case HudElement::SlotTarget: {
            Slot& slot = barSlot(game, hit.set, hit.sub);
            if (slot.id == 0)
                break;
            if ((qor::player::spellFlags(&game.process.things, slot.id) & (0x400u | 0x200000u)) != 0) {
                actions.play("NoCanDo");
            } else {
                slot.flag = !slot.flag;
                actions.play("ShellClick");
            }
            break;
        }
        case HudElement::PrevSpellSet:
        case HudElement::NextSpellSet: {
            const bool next = hit.code == static_cast<int>(HudElement::NextSpellSet);
            state.pressedButton = next ? 1 : 0;
            state.pressedAt = now;
            if (!state.expanded) {
                state.lastInvokedSlot = -1;
                selectSpellSet(game, (game.spellBars.currentSet + (next ? 1 : 4)) % 5);
            }
            break;
        }
        case HudElement::AllSpellSets:
            state.pressedButton = 2;
            state.pressedAt = now;
            setSpellBarExpanded(game, !state.expanded);
            break;
        case HudElement::TrapSlot: {
            if (hit.sub < 0 || hit.sub > 2)
                break;
            const Slot entry = trapEntry(game, hit.sub);
            if (entry.id != 0 && allowed(game, entry.id)) {
                state.drag = {true, -1, hit.sub, entry};
                actions.play("SpellPickup");
            }
            break;
        }
        case HudElement::PrevTrapSet:
        case HudElement::NextTrapSet: {
            const bool next = hit.code == static_cast<int>(HudElement::NextTrapSet);
            state.pressedButton = next ? 4 : 3;
            state.pressedAt = now;
            game.spellBars.currentTrapSet =
                static_cast<std::uint8_t>((game.spellBars.currentTrapSet + (next ? 1 : 2)) % 3);
            actions.play("ChangeSpellbar");
            break;
        }
        case HudElement::TrapTray:
            if (state.trapEditorOpen) {
                state.trapEditorOpen = false;
                actions.play("TrapEditorClose");
            } else if (state.trapBarShown) {
                setSpellBarExpanded(game, false);
                state.trapEditorOpen = true;
                actions.play("TrapEditorOpen");
            }
            break;
        case HudElement::TrapButton: {
            state.trapButtonAt = now;
            bool aims = false;
            if (game.playerClass() == 1)
                for (const Slot& entry : game.spellBars.trapSets[game.spellBars.currentTrapSet % 3])
                    if (entry.id != 0 && (qor::player::spellFlags(&game.process.things, entry.id) & 0x8u) != 0)
                        aims = true;
            if (aims) {
                if (!state.aim.on)
                    state.aim = {true, 0, false, true};
                else {
                    state.aim.number = 0;
                    state.aim.ability = false;
                    state.aim.trap = true;
                }
            } else {
                castTrap(game);
            }
            break;
        }
        case HudElement::Tubes:
            if (game.hud)
                game.hud->showMeters ^= 1;
            actions.play("ManaClick");
            break;
        case HudElement::PotionSlot:
            quickPotion(game, hit.sub);
            break;
        case HudElement::SpellbookButton:
            toggleBook(game);
            break;
        default:
            break;
    }
}

void hudRelease(LiveGame& game, float x, float y, int w, int h) {
    SpellBarState& state = game.spellBarState;
    const SpellBarState::Drag drag = state.drag;
    state.drag = {};
    const SpellActions actions = spellActions(game);
    const BookView view = hudView(game);
    const bool onHud = overQuickBar(w, h, x, y) ||
                       (game.hud && game.hud->hitTest(game.session->client.world, game.session->client.localPlayerId,
                                                      view, w, h, x, y));
    if (drag.set < 0) {
        // From a trap entry.
        const auto entry = game.hud ? game.hud->trapSlotAt(view, w, h, x, y) : std::nullopt;
        if (!entry) {
            const auto [replaced, placed] = dropSpell(game, drag.entry, false, true, x, y);
            if (placed)
                trapEntry(game, drag.slot) = replaced;
            else if (!onHud)
                trapEntry(game, drag.slot) = {};
        } else if (*entry != drag.slot) {
            std::swap(trapEntry(game, *entry), trapEntry(game, drag.slot));
            actions.play("SpellDrop");
        }
        return;
    }
    const auto slot = game.hud ? game.hud->slotAt(view, w, h, x, y) : std::nullopt;
    if (!slot || slot->first != drag.set) {
        const bool onTrap = game.hud && game.hud->trapSlotAt(view, w, h, x, y);
        const auto [replaced, placed] = dropSpell(game, drag.entry, false, false, x, y);
        if (onTrap)
            return; // copied into the trap; the slot keeps it
        if (placed)
            barSlot(game, drag.set, drag.slot) = replaced;
        else if (!onHud)
            barSlot(game, drag.set, drag.slot) = {};
        return;
    }
    if (slot->second == drag.slot) {
        const Slot s = barSlot(game, drag.set, drag.slot);
        if (game.abilitiesOnly() || (static_cast<std::uint32_t>(s.id) & kMixedAbilityBit) != 0) {
            useAbility(game, static_cast<std::uint32_t>(s.id) & 0xFFFFu);
        } else if (s.id != 0) {
            if (!allowed(game, s.id))
                return;
            castSpell(game, static_cast<std::uint32_t>(s.id), s.flag);
        }
        state.lastInvokedSlot = drag.slot;
        state.lastInvokedAt = game.process.gameTicks();
        return;
    }
    std::swap(barSlot(game, drag.set, drag.slot), barSlot(game, slot->first, slot->second));
    actions.play("SpellDrop");
}

} // namespace

bool inventoryMouse(LiveGame& game, bool pressed, float x, float y) {
    if (!game.inventory || !game.session)
        return false;
    const auto [w, h] = outputPixels(game.process);
    const auto& world = game.session->client.world;
    if (pressed)
        return game.inventory->mouseDown(w, h, world, game.process.gameTicks(), x, y);
    const auto toWorld = [&game](float sx, float sy) {
        const auto [wx, wy] = game.process.screenToWorld(sx, sy);
        return SDL_Point{static_cast<int>(wx), static_cast<int>(wy)};
    };
    return game.inventory->mouseUp(x, y, w, h, world, game.process.gameTicks(), toWorld, inventoryActions(game));
}

bool leftMouse(LiveGame& game, bool pressed, float x, float y) {
    if (!game.session)
        return false;
    const auto [w, h] = outputPixels(game.process);
    auto& client = game.session->client;
    SpellBarState& state = game.spellBarState;
    if (state.aim.on) {
        if (!pressed)
            releaseAim(game, x, y, w, h);
        return true;
    }
    if (game.creaturePanel && game.creaturePanel->state != CreaturePanel::Hidden) {
        if (pressed) {
            if (game.creaturePanel->hitTest(w, h, x, y))
                return true;
        } else {
            const auto command = [&client](std::uint16_t id, std::uint8_t c) { client.tryCreatureCommand(id, c); };
            if (game.creaturePanel->mouseUp(w, h, client.world, command, x, y))
                return true;
        }
    }
    if (game.spellBook) {
        SpellBook& book = *game.spellBook;
        if (pressed ? book.press(w, h, playerView(game), x, y)
                    : book.release(w, h, playerView(game), bookActions(game), x, y))
            return true;
    }
    if (inventoryMouse(game, pressed, x, y))
        return true;
    if (!game.hud)
        return false;
    if (pressed) {
        const auto hit = game.hud->hitTest(client.world, client.localPlayerId, hudView(game), w, h, x, y);
        if (!hit)
            return false;
        hudPress(game, *hit);
        return true;
    }
    if (!state.drag.on)
        return false;
    hudRelease(game, x, y, w, h);
    return true;
}

} // namespace qorsdl

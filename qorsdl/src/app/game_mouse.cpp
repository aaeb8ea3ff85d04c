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

std::array<int, 2> outputPixels(const App& app) {
    int w = app.process.screenWidth, h = app.process.screenHeight;
    if (app.process.renderer)
        SDL_GetCurrentRenderOutputSize(app.process.renderer, &w, &h);
    return {w, h};
}

Slot& barSlot(App& app, int set, int slot) {
    return app.game.spellBars.sets[static_cast<std::size_t>(set)][static_cast<std::size_t>(slot)];
}

Slot& trapEntry(App& app, int entry) {
    return app.game.spellBars.trapSets[app.game.spellBars.currentTrapSet % 3][static_cast<std::size_t>(entry)];
}

bool allowed(const App& app, std::int32_t spell) {
    return !app.game.session || spellAllowed(app.game.session->client.world, static_cast<std::uint32_t>(spell));
}

// The release of an aim: a cast at the point, unless it lands on a slot,
// the open book or, for a trap, the lay-trap button.
void releaseAim(App& app, float x, float y, int w, int h) {
    SpellBarState& state = app.game.spellBarState;
    const SpellBarState::Aim aim = state.aim;
    state.aim = {};
    auto& client = app.game.session->client;
    const BookView view = hudView(app);
    if (app.game.hud && app.game.hud->slotAt(view, w, h, x, y))
        return;
    if (app.game.spellBook && app.game.spellBook->hitTest(w, h, x, y))
        return;
    if (aim.trap && app.game.hud)
        if (const auto hit = app.game.hud->hitTest(client.world, client.localPlayerId, view, w, h, x, y);
            hit && hit->code == static_cast<int>(HudElement::TrapButton))
            return;
    std::array<float, 2> at{x, y};
    if (const auto aimed =
            app.process.view3d.pickScreenPoint(Camera{app.process.camera[0], app.process.camera[1], app.process.zoom,
                                                      app.process.screenWidth, app.process.screenHeight},
                                               true))
        at = *aimed;
    const auto [wx, wy] = screenToWorld(app, at[0], at[1]);
    client.setCursor(static_cast<std::int32_t>(wx), static_cast<std::int32_t>(wy));
    if (aim.trap) {
        castTrap(app);
    } else if (aim.ability) {
        if ((aim.number & 0xFFu) != 0)
            client.tryAbility(static_cast<std::uint8_t>(aim.number & 0xFFu));
    } else {
        const std::uint32_t spell = aim.number;
        client.trySpell(&spell, 1, 0);
        state.lastCastOnSelf = false;
        spellActions(app).predictCast(spell);
    }
}

void hudPress(App& app, const HudHit& hit) {
    SpellBarState& state = app.game.spellBarState;
    const SpellActions actions = spellActions(app);
    const std::uint64_t now = SDL_GetTicks();
    switch (static_cast<HudElement>(hit.code)) {
        case HudElement::SpellSlot: {
            const Slot slot = barSlot(app, hit.set, hit.sub);
            if (slot.id != 0 && (abilitiesOnly(app) || allowed(app, slot.id))) {
                state.drag = {true, hit.set, hit.sub, slot};
                actions.play("SpellPickup");
            }
            break;
        }
        case HudElement::SlotTarget: {
            Slot& slot = barSlot(app, hit.set, hit.sub);
            if (slot.id == 0)
                break;
            if ((qor::player::spellFlags(&app.process.things, slot.id) & (0x400u | 0x200000u)) != 0) {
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
                selectSpellSet(app, (app.game.spellBars.currentSet + (next ? 1 : 4)) % 5);
            }
            break;
        }
        case HudElement::AllSpellSets:
            state.pressedButton = 2;
            state.pressedAt = now;
            setSpellBarExpanded(app, !state.expanded);
            break;
        case HudElement::TrapSlot: {
            if (hit.sub < 0 || hit.sub > 2)
                break;
            const Slot entry = trapEntry(app, hit.sub);
            if (entry.id != 0 && allowed(app, entry.id)) {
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
            app.game.spellBars.currentTrapSet =
                static_cast<std::uint8_t>((app.game.spellBars.currentTrapSet + (next ? 1 : 2)) % 3);
            actions.play("ChangeSpellbar");
            break;
        }
        case HudElement::TrapTray:
            if (state.trapEditorOpen) {
                state.trapEditorOpen = false;
                actions.play("TrapEditorClose");
            } else if (state.trapBarShown) {
                setSpellBarExpanded(app, false);
                state.trapEditorOpen = true;
                actions.play("TrapEditorOpen");
            }
            break;
        case HudElement::TrapButton: {
            state.trapButtonAt = now;
            bool aims = false;
            if (playerClass(app) == 1)
                for (const Slot& entry : app.game.spellBars.trapSets[app.game.spellBars.currentTrapSet % 3])
                    if (entry.id != 0 && (qor::player::spellFlags(&app.process.things, entry.id) & 0x8u) != 0)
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
                castTrap(app);
            }
            break;
        }
        case HudElement::Tubes:
            if (app.game.hud)
                app.game.hud->showMeters ^= 1;
            actions.play("ManaClick");
            break;
        case HudElement::PotionSlot:
            quickPotion(app, hit.sub);
            break;
        case HudElement::SpellbookButton:
            toggleBook(app);
            break;
        default:
            break;
    }
}

void hudRelease(App& app, float x, float y, int w, int h) {
    SpellBarState& state = app.game.spellBarState;
    const SpellBarState::Drag drag = state.drag;
    state.drag = {};
    const SpellActions actions = spellActions(app);
    const BookView view = hudView(app);
    const bool onHud =
        overQuickBar(w, h, x, y) ||
        (app.game.hud && app.game.hud->hitTest(app.game.session->client.world, app.game.session->client.localPlayerId,
                                               view, w, h, x, y));
    if (drag.set < 0) {
        // From a trap entry.
        const auto entry = app.game.hud ? app.game.hud->trapSlotAt(view, w, h, x, y) : std::nullopt;
        if (!entry) {
            const auto [replaced, placed] = dropSpell(app, drag.entry, false, true, x, y);
            if (placed)
                trapEntry(app, drag.slot) = replaced;
            else if (!onHud)
                trapEntry(app, drag.slot) = {};
        } else if (*entry != drag.slot) {
            std::swap(trapEntry(app, *entry), trapEntry(app, drag.slot));
            actions.play("SpellDrop");
        }
        return;
    }
    const auto slot = app.game.hud ? app.game.hud->slotAt(view, w, h, x, y) : std::nullopt;
    if (!slot || slot->first != drag.set) {
        const bool onTrap = app.game.hud && app.game.hud->trapSlotAt(view, w, h, x, y);
        const auto [replaced, placed] = dropSpell(app, drag.entry, false, false, x, y);
        if (onTrap)
            return; // copied into the trap; the slot keeps it
        if (placed)
            barSlot(app, drag.set, drag.slot) = replaced;
        else if (!onHud)
            barSlot(app, drag.set, drag.slot) = {};
        return;
    }
    if (slot->second == drag.slot) {
        const Slot s = barSlot(app, drag.set, drag.slot);
        if (abilitiesOnly(app) || (static_cast<std::uint32_t>(s.id) & kMixedAbilityBit) != 0) {
            useAbility(app, static_cast<std::uint32_t>(s.id) & 0xFFFFu);
        } else if (s.id != 0) {
            if (!allowed(app, s.id))
                return;
            castSpell(app, static_cast<std::uint32_t>(s.id), s.flag);
        }
        state.lastInvokedSlot = drag.slot;
        state.lastInvokedAt = app.process.gameTicks();
        return;
    }
    std::swap(barSlot(app, drag.set, drag.slot), barSlot(app, slot->first, slot->second));
    actions.play("SpellDrop");
}

} // namespace

bool inventoryMouse(App& app, bool pressed, float x, float y) {
    if (!app.game.inventory || !app.game.session)
        return false;
    const auto [w, h] = outputPixels(app);
    const auto& world = app.game.session->client.world;
    if (pressed)
        return app.game.inventory->mouseDown(w, h, world, app.process.gameTicks(), x, y);
    const auto toWorld = [&app](float sx, float sy) {
        const auto [wx, wy] = screenToWorld(app, sx, sy);
        return SDL_Point{static_cast<int>(wx), static_cast<int>(wy)};
    };
    return app.game.inventory->mouseUp(x, y, w, h, world, app.process.gameTicks(), toWorld, inventoryActions(app));
}

bool leftMouse(App& app, bool pressed, float x, float y) {
    if (!app.game.session)
        return false;
    const auto [w, h] = outputPixels(app);
    auto& client = app.game.session->client;
    SpellBarState& state = app.game.spellBarState;
    if (state.aim.on) {
        if (!pressed)
            releaseAim(app, x, y, w, h);
        return true;
    }
    if (app.game.creaturePanel && app.game.creaturePanel->state != CreaturePanel::Hidden) {
        if (pressed) {
            if (app.game.creaturePanel->hitTest(w, h, x, y))
                return true;
        } else {
            const auto command = [&client](std::uint16_t id, std::uint8_t c) { client.tryCreatureCommand(id, c); };
            if (app.game.creaturePanel->mouseUp(w, h, client.world, command, x, y))
                return true;
        }
    }
    if (app.game.spellBook) {
        SpellBook& book = *app.game.spellBook;
        if (pressed ? book.press(w, h, playerView(app), x, y)
                    : book.release(w, h, playerView(app), bookActions(app), x, y))
            return true;
    }
    if (inventoryMouse(app, pressed, x, y))
        return true;
    if (!app.game.hud)
        return false;
    if (pressed) {
        const auto hit = app.game.hud->hitTest(client.world, client.localPlayerId, hudView(app), w, h, x, y);
        if (!hit)
            return false;
        hudPress(app, *hit);
        return true;
    }
    if (!state.drag.on)
        return false;
    hudRelease(app, x, y, w, h);
    return true;
}

} // namespace qorsdl

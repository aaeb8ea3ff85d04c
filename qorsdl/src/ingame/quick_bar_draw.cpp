#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/draw/thing_art.h"
#include "qorsdl/src/ingame/quick_bar.h"
#include "qorsdl/src/ingame/quick_bar_tables.h"
#include "qorsdl/src/ingame/quick_potions.h"

#include "client/world.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace qorsdl {
namespace {

constexpr const auto& kT = kQuickBarSlotOffsets;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::array<const char*, 5> kSlotLetters{"A", "S", "D", "F", "G"};
constexpr std::array<const char*, 3> kPotionLetters{"X", "C", "Z"};
constexpr std::array<float, 3> kPotionX{34, 62, 6};

const qor::player::SpellSets& emptyBar() {
    static const qor::player::SpellSets bar{};
    return bar;
}

// A slot as the drawing reads it: the number (bit 16 for an ability in a
// mixed bar) and whether it is cast on the caster.
struct SlotValue {
    std::uint32_t value = 0;
    bool target = false;
};

SlotValue slotValue(const qor::player::SpellSets::Slot& slot) {
    return {slot.id > 0 ? static_cast<std::uint32_t>(slot.id) : 0u, slot.flag};
}

} // namespace

struct QuickBar::DrawContext {
    SDL_Renderer* renderer;
    Font* font;
    const qor::client::World& world;
    const BookView& view;
    const qor::player::SpellSets& bar;
    HudPlayer player;
    float s, W, H, X0, Y0;
    int frame;
    bool newFrame;
    bool allSets;

    void fill(float x, float y, float w, float h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
              std::uint8_t a) const {
        fillScaled(renderer, x, y, w, h, s, r, g, b, a);
    }
    void text(const std::string& t, float x, float y) const {
        if (font)
            font->drawScaled(t, kWhite, x, y, s);
    }
};

void QuickBar::drawImage(std::string_view name, float x, float y) {
    const auto* record = images_.find(name);
    if (!record || !renderer_ || !sprites_)
        return;
    const auto* image = NamedImages::firstImage(*record);
    Sprite* sprite = image ? sprites_->get(*image) : nullptr;
    if (!sprite)
        return;
    if (sprite->texture)
        SDL_SetTextureColorMod(sprite->texture, 255, 255, 255);
    drawSpriteAt(renderer_, sprite, x, y, scale_);
    if (sprite->texture)
        SDL_SetTextureColorMod(sprite->texture, 255, 255, 255);
}

void QuickBar::draw(SDL_Renderer* renderer, Font* font, SpriteCache& sprites, const qor::client::World& world,
                    std::uint16_t myId, const BookView& view, int w, int h, int frame) {
    const HudLayout l = hudLayout(w, h);
    renderer_ = renderer;
    sprites_ = &sprites;
    scale_ = l.scale;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    const float X0 = std::floor((l.width - 320) / 2);
    const bool newFrame = frame != lastFrame;
    DrawContext c{renderer,
                  font,
                  world,
                  view,
                  view.spellBar ? *view.spellBar : emptyBar(),
                  hudPlayer(world, myId, view),
                  l.scale,
                  l.width,
                  l.height,
                  X0,
                  l.height - 74,
                  frame,
                  newFrame,
                  view.allSets != 0};
    const float W = c.W, H = c.H, Y0 = c.Y0;
    const int current = std::min<int>(c.bar.currentSet, 4);

    if (c.allSets)
        for (int k = 0; k < 4; ++k)
            drawSpellRow(c, k, false);
    drawSpellRow(c, current, true);

    if (!c.player.warriorBar) {
        if (view.trapAvailable) {
            std::string part = c.player.playerClass == 1 ? "QuickBarTrap" : "QuickBarBomber";
            if (view.trapFlash)
                part += "Hit";
            drawImage(part, X0 - 3, Y0 + view.trapOffset);
            drawImage(view.trayOpen ? "QuickBarTrapButtonLit" : "QuickBarTrapButton", X0 - 5, Y0 + view.trapOffset - 4);
        } else {
            drawImage("QuickBarWarriorRight", X0 - 3, Y0 + view.trapOffset);
        }
        if (view.trayOpen) {
            drawImage("QuickBarTrapTray", X0 + 72, H - 126);
            if (view.litButton == 3)
                drawImage("QuickBarTrapTrayUpLit", X0 + 72, H - 126);
            else if (view.litButton == 4)
                drawImage("QuickBarTrapTrayDownLit", X0 + 72, H - 126);
            drawTrapSlots(c);
            if (font) {
                const std::string label = "Trap Set " + std::to_string(std::min<int>(c.bar.currentTrapSet, 2) + 1);
                c.text(label, X0 + 132 + (110 - font->measureScaled(label, c.s)) / 2 - 8, H - 113);
            }
        }
        drawImage("QuickBarSpellSetBase", X0, Y0);
        if (view.litButton == 0)
            drawImage("QuickBarSpellSetUpLit", X0, Y0);
        else if (view.litButton == 1)
            drawImage("QuickBarSpellSetDownLit", X0, Y0);
        else if (view.litButton == 2)
            drawImage("QuickBarSpellSetMaxLit", X0, Y0);
        if (c.allSets) {
            for (int k = 0; k < 4; ++k)
                drawNuggets(c, k, false);
        } else if (!view.trayOpen) {
            drawImage("QuickBarTitle", X0, Y0);
            if (font) {
                const std::string label = "Spell Set " + std::to_string(current + 1);
                c.text(label, X0 + 115 + (101 - font->measureScaled(label, c.s)) / 2, Y0 + 7);
            }
        }
        drawNuggets(c, current, true);
    } else {
        drawImage("QuickBarWarriorLeft", X0, Y0);
        drawImage("QuickBarWarriorRight", X0 - 3, Y0);
        if (c.allSets)
            for (int k = 0; k < 4; ++k)
                drawNuggets(c, k, false);
        drawNuggets(c, current, true);
    }
    drawImage(view.bookOpen ? "SpellbookButtonLit" : "SpellbookButton", X0 - 1, Y0 + 35);
    for (int i = 0; i < 5; ++i)
        c.text(kSlotLetters[static_cast<std::size_t>(i)], X0 + 82 + static_cast<float>(kT[static_cast<std::size_t>(i)]),
               H - 13);

    if (world.maxHealth != lastMaxHealth) {
        flashSteps = 32;
        lastMaxHealth = world.maxHealth;
    }
    char tubeName[32];
    std::snprintf(tubeName, sizeof tubeName, "HealthMana%d", flashCounter / 8 + 1);
    drawImage(tubeName, W - 91, H - 201);
    drawImage(c.player.warriorBar ? "WarriorHealthTube" : "HealthManaTubes", W - 91, H - 201);
    lastFrame = frame;
    if (newFrame && flashSteps > 0) {
        --flashSteps;
        if (++flashCounter > 79)
            flashCounter = 0;
    }
    if (c.player.poisoned)
        drawImage(c.player.warriorBar ? "WarriorPoisonTube" : "PoisonTube", W - 91, H - 201);
    drawTube(c, 0, world.health, world.maxHealth, W - 57);
    if (!c.player.warriorBar)
        drawTube(c, 1, world.mana, world.maxMana, W - 31);

    for (int i = 0; i < 3; ++i) {
        if (i == 1 && c.player.warriorBar)
            continue;
        const float x = W - 91 + kPotionX[static_cast<std::size_t>(i)], yb = H - 35;
        if (view.potions && view.potions->slotCount[static_cast<std::size_t>(i)] > 0) {
            const TypeArt* art = art_.byType(view.potions->slotType[static_cast<std::size_t>(i)]);
            if (art && art->defaultImage)
                if (Sprite* sprite = sprites.get(*art->defaultImage))
                    drawSpriteAt(renderer, sprite, x + 14 - art->halfSize[0], yb + 15 - art->halfSize[1] - art->z, c.s);
            if (font) {
                char count[16];
                std::snprintf(count, sizeof count, "%d",
                              static_cast<int>(view.potions->slotCount[static_cast<std::size_t>(i)]));
                c.text(count, x - 2, yb + 1);
            }
        }
        c.text(kPotionLetters[static_cast<std::size_t>(i)], x - 2, yb + 24);
    }

    if (showMeters) {
        const auto record = world.players.find(myId);
        if (record != world.players.end() && !(record->second.status & 1)) {
            const float mx = std::floor(W / 2);
            if (c.player.poisoned)
                drawMeter(c, mx + 15, world.health, world.maxHealth, {0, 255, 0, 255}, {0, 100, 0});
            else
                drawMeter(c, mx + 15, world.health, world.maxHealth, {255, 0, 0, 255}, {100, 0, 0});
            if (!c.player.warriorBar)
                drawMeter(c, mx + 21, world.mana, world.maxMana, {0, 0, 255, 255}, {0, 0, 140});
        }
    }

    if (world.ctfState[0] && world.ctfState[1] >= 1) {
        const int n = world.ctfState[1];
        const float fx = n <= 4 ? W - 131 : W - 171;
        const float fy = n <= 4 ? H - 40.0f * static_cast<float>(n) : (n <= 8 ? H - 156 : H - 312);
        static constexpr const char* kColours[] = {"Red", "Blue", "Green", "Yellow"};
        for (int j = 1; j <= std::min(n, 16); ++j) {
            const auto& o = kFlagGrid[static_cast<std::size_t>(j - 1)];
            const float x = fx + static_cast<float>(o[0]), y = fy + static_cast<float>(o[1]);
            const std::uint8_t state = world.flagState[static_cast<std::size_t>(j - 1)];
            char name[40];
            std::snprintf(name, sizeof name, "%s%s",
                          state == 1   ? "FlagCarried"
                          : state == 2 ? "FlagDroppedInField"
                                       : "FlagAtHome",
                          j <= 4 ? kColours[j - 1] : "Red");
            drawImage(name, x, y);
            const int myTeam = c.player.hasRecord ? c.player.team : 0;
            if (j == myTeam)
                drawImage("FlagTeamBorder", x - 4, y - 4);
        }
    }
    renderer_ = nullptr;
    sprites_ = nullptr;
}

void QuickBar::drawSpellRow(DrawContext& c, int set, bool active) {
    const float yoff = active ? 0 : -static_cast<float>((4 - set) * 60);
    drawImage("QuickBarBase", c.X0 - 2, c.H - 75 + yoff);
    for (int i = 0; i < 5; ++i) {
        const SlotValue slot = slotValue(c.bar.sets[static_cast<std::size_t>(set)][static_cast<std::size_t>(i)]);
        if (slot.value == 0)
            continue;
        const float x = c.X0 + 69 + static_cast<float>(kT[static_cast<std::size_t>(i)]), y = c.H - 42 + yoff;
        const bool flash = active && c.view.lastCastSlot == i && c.frame > 10 &&
                           static_cast<std::uint32_t>(c.frame - c.view.lastCastFrame) < 10;
        if (const auto icon = iconImage(things_, slot.value, c.player.warriorBar, flash))
            if (Sprite* sprite = sprites_->get(*icon))
                drawSpriteAt(c.renderer, sprite, x, y, c.s);
        if (c.player.warriorBar || (slot.value & 0x10000)) {
            const std::uint32_t a = (slot.value & 0x10000) ? (slot.value & 0xFFFF) : slot.value;
            if (const int height = cooldownHeight(c.world, a, flash, c.frame); height > 0)
                c.fill(x, y, 34, static_cast<float>(height), 0, 0, 0, 128);
            continue;
        }
        if (c.player.cannotCast || !spellAllowed(c.world, slot.value)) {
            c.fill(x, y, 30, 30, 0, 0, 0, 128);
        } else if (limitedSpells.count(slot.value)) {
            c.fill(x, y, 30, 30, 70, 0, 0, 150);
        } else {
            const int cost = spellManaCost(things_, slot.value);
            if (cost != 0 && cost > c.world.mana) {
                const int dim = (cost - c.world.mana) * 30 / cost;
                if (dim != 0)
                    c.fill(x, y, 30, static_cast<float>(dim), 0, 0, 0, 128);
            }
        }
    }
}

void QuickBar::drawNuggets(DrawContext& c, int set, bool active) {
    const float yoff = active ? 0 : -static_cast<float>((4 - set) * 60);
    char name[40];
    for (int n = 1; n <= 5; ++n) {
        const SlotValue slot = slotValue(c.bar.sets[static_cast<std::size_t>(set)][static_cast<std::size_t>(n - 1)]);
        if (c.player.warriorBar)
            std::snprintf(name, sizeof name, "QuickBarWarriorNugget%d", n);
        else
            std::snprintf(name, sizeof name, "QuickBarNugget%d%s", n, slot.target && slot.value ? "Lit" : "");
        drawImage(name, c.X0 - 1, c.H - 75 + yoff);
    }
}

void QuickBar::drawTrapSlots(DrawContext& c) {
    int budget = c.world.mana;
    const int set = std::min<int>(c.bar.currentTrapSet, 2);
    for (int i = 0; i < 3; ++i) {
        const SlotValue slot = slotValue(c.bar.trapSets[static_cast<std::size_t>(set)][static_cast<std::size_t>(i)]);
        if (slot.value == 0)
            continue;
        const float x = c.X0 + 143 + static_cast<float>(kT[static_cast<std::size_t>(i)]), y = c.H - 91;
        if (const auto icon = iconImage(things_, slot.value, false, false))
            if (Sprite* sprite = sprites_->get(*icon))
                drawSpriteAt(c.renderer, sprite, x, y, c.s);
        if (c.player.cannotCast || !spellAllowed(c.world, slot.value)) {
            c.fill(x, y, 30, 30, 0, 0, 0, 128);
        } else {
            const int cost = spellManaCost(things_, slot.value);
            if (cost != 0 && cost > budget) {
                const long long dim = static_cast<long long>(cost - budget) * 30 / cost;
                if (dim != 0)
                    c.fill(x, y, 30, static_cast<float>(std::min<long long>(dim, 30)), 0, 0, 0, 128);
            }
        }
        budget -= trapCost(slot.value);
    }
}

void QuickBar::drawTube(DrawContext& c, int tube, int value, int max, float left) {
    const float x0 = left + 5, y0 = c.H - 167;
    std::array<std::uint8_t, 3> colour{0, 0, 255};
    if (tube == 0)
        colour = c.player.poisoned ? std::array<std::uint8_t, 3>{0, 255, 0} : std::array<std::uint8_t, 3>{255, 0, 0};
    if (max == 0) {
        c.fill(x0, y0, 15, 125, 0, 0, 0, 128);
        return;
    }
    const int uncapped = value * 125 / max;
    const int level = std::min(uncapped, 125);
    c.fill(x0, y0, 15, static_cast<float>(125 - level), 0, 0, 0, 128);
    c.fill(x0, y0 + 125 - static_cast<float>(level), 15, static_cast<float>(level), colour[0], colour[1], colour[2],
           128);
    c.fill(x0, y0 + 125 - static_cast<float>(level), 15, 1, colour[0], colour[1], colour[2], 255);
    auto& list = bubbles[static_cast<std::size_t>(tube)];
    for (Bubble& b : list) {
        if (!b.alive)
            continue;
        if ((b.y >> 4) < 125 - level) {
            b.alive = 0;
            continue;
        }
        const float row = static_cast<float>(b.y >> 4) + y0;
        std::array<std::uint8_t, 4> bc{b.r, b.g, b.b, b.a};
        if (c.player.poisoned)
            bc = {colour[0], colour[1], colour[2], 255};
        const float bx = x0 + static_cast<float>(b.x);
        if (b.size < 3) {
            c.fill(bx, row, static_cast<float>(b.size), static_cast<float>(b.size), bc[0], bc[1], bc[2], bc[3]);
        } else {
            c.fill(bx + 1, row, 1, 3, bc[0], bc[1], bc[2], bc[3]);
            c.fill(bx, row + 1, 3, 1, bc[0], bc[1], bc[2], bc[3]);
        }
        if (c.newFrame)
            b.y -= b.speed;
    }
    if (!c.newFrame || uncapped <= 1)
        return;
    auto next = [this] {
        random = random * 1103515245u + 12345u;
        return random >> 16;
    };
    for (Bubble& b : list) {
        if (b.alive)
            continue;
        const std::uint32_t u = next() % 100;
        int cap = 14;
        if (u < 79) {
            b.size = 1;
            b.y = 1984;
        } else if (u < 94) {
            b.size = 2;
            b.y = 1968;
            cap = 13;
        } else {
            b.size = 3;
            b.y = 1952;
            cap = 12;
        }
        b.x = std::min(static_cast<int>(next() % 15), cap);
        b.speed = static_cast<int>(next() % 45 + 4);
        const auto shade = static_cast<std::uint8_t>(next() % 65);
        if (tube == 0) {
            b.r = 255;
            b.g = shade;
            b.b = shade;
        } else {
            b.r = shade;
            b.g = shade;
            b.b = 255;
        }
        b.a = 255;
        b.alive = 1;
    }
}

void QuickBar::drawMeter(DrawContext& c, float x, int value, int max, std::array<std::uint8_t, 4> fill,
                         std::array<std::uint8_t, 3> outline) {
    const float y0 = c.H / 2 - 48;
    c.fill(x, y0, 2, 48, 0, 0, 0, 255);
    const float f = max == 0 ? 0.0f : std::trunc(static_cast<float>(value) * 48.0f / static_cast<float>(max));
    c.fill(x, y0 + 48 - f, 2, f, fill[0], fill[1], fill[2], fill[3]);
    SDL_SetRenderDrawColor(c.renderer, outline[0], outline[1], outline[2], 255);
    const SDL_FRect frame{(x - 1) * c.s, (c.H / 2 - 49) * c.s, 4 * c.s, 50 * c.s};
    SDL_RenderRect(c.renderer, &frame);
}

void QuickBar::drawDragIcon(SDL_Renderer* renderer, SpriteCache& sprites, std::uint32_t value, bool isAbility, int w,
                            float mx, float my, int h) {
    const float s = hudScale(w, h);
    const auto icon = iconImage(things_, value, isAbility, false);
    if (!icon)
        return;
    drawSpriteAt(renderer, sprites.get(*icon), mx / s - 15, my / s - 15, s);
}

} // namespace qorsdl

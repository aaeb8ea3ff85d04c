#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/draw/thing_art.h"
#include "qorsdl/src/ingame/hud_space.h"
#include "qorsdl/src/ingame/inventory.h"
#include "qorsdl/src/ingame/inventory_tables.h"

#include "client/world.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace qorsdl {
namespace {

constexpr std::uint32_t kWand = 0x1000, kWeapon = 0x1000000, kQuiver = 0x2;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu, kYellow = 0xFF00FFFFu, kPaleYellow = 0xFF80FFFFu, kShadow = 0xC8000000u;

struct ShapeRow {
    std::uint8_t dx, dy, width;
};
constexpr std::array<ShapeRow, 61> kCrescent{{
    {4, 7, 6},   {5, 8, 8},   {6, 9, 8},   {7, 10, 8},  {8, 11, 7},  {8, 12, 8},  {9, 13, 8},  {10, 14, 7}, {11, 15, 7},
    {11, 16, 7}, {12, 17, 7}, {12, 18, 7}, {13, 19, 7}, {13, 20, 7}, {14, 21, 6}, {14, 22, 7}, {14, 23, 7}, {15, 24, 6},
    {15, 25, 7}, {15, 26, 7}, {15, 27, 7}, {16, 28, 6}, {16, 29, 7}, {16, 30, 7}, {16, 31, 7}, {16, 32, 7}, {16, 33, 7},
    {17, 34, 6}, {17, 35, 6}, {17, 36, 6}, {17, 37, 6}, {17, 38, 6}, {17, 39, 6}, {17, 40, 6}, {17, 41, 6}, {16, 42, 7},
    {16, 43, 7}, {16, 44, 7}, {16, 45, 7}, {16, 46, 6}, {15, 47, 7}, {15, 48, 7}, {15, 49, 7}, {15, 50, 6}, {14, 51, 7},
    {14, 52, 7}, {14, 53, 6}, {13, 54, 7}, {13, 55, 7}, {12, 56, 7}, {12, 57, 7}, {11, 58, 7}, {10, 59, 8}, {10, 60, 7},
    {9, 61, 8},  {8, 62, 8},  {7, 63, 8},  {7, 64, 7},  {6, 65, 8},  {5, 66, 7},  {4, 67, 5},
}};

} // namespace

std::vector<int> chargeMeterRows(int maximum, int count) {
    // Per row: -1 undrawn, 0 dim, 1 bright, 2 the magenta of an unknown maximum.
    std::vector<int> rows(61, -1);
    // Charges travel as bytes; a larger preview number would only spin here.
    maximum = std::min(maximum, 255);
    if (maximum < 1) {
        std::fill(rows.begin(), rows.end(), 2);
        return rows;
    }
    const int small = maximum <= 30 ? 1 : 0;
    const int g = 61 + small;
    const int q = g / maximum, r = g % maximum;
    const int size = std::max(1, q - small);
    const float frac = static_cast<float>(r) / static_cast<float>(maximum);
    float acc = 0.001f;
    int start = 61 - q + small;
    for (int i = 0; i < maximum; ++i) {
        acc += frac;
        const int colour = i < count ? 1 : 0;
        int first = start, last = start + size - 1;
        if (acc >= 1) {
            acc -= 1;
            first = start - 1;
            start -= q + 1;
        } else {
            start -= q;
        }
        first = std::max(first, 0);
        for (int row = first; row <= last && row <= 60; ++row)
            if (rows[static_cast<std::size_t>(row)] < 0)
                rows[static_cast<std::size_t>(row)] = colour;
    }
    return rows;
}

void Inventory::drawChargeMeter(SDL_Renderer* renderer, int maximum, int count, float base, float s) {
    const auto rows = chargeMeterRows(maximum, count);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] < 0)
            continue;
        const std::uint8_t c = rows[i] == 1 ? 255 : 50;
        const ShapeRow& row = kCrescent[i];
        if (rows[i] == 2)
            fillScaled(renderer, 78.0f + row.dx, base + 40 + row.dy, row.width, 1, s, 255, 0, 255, 128);
        else
            fillScaled(renderer, 78.0f + row.dx, base + 40 + row.dy, row.width, 1, s, c, 0, c, 128);
    }
}

void Inventory::draw(SDL_Renderer* renderer, const qor::client::World& world, std::uint16_t localId, float mouseX,
                     float mouseY, int width, int height) {
    const float s = hudScale(width, height);
    const float H = static_cast<float>(height) / s;
    const float X = mouseX / s, Y = mouseY / s;
    const float o = static_cast<float>(offset);
    const float Yw = Y - o;
    const float base = H - 127;
    const int small = font_ ? font_->sizeForHeight(6, 8, s) : 0;
    const int large = font_ ? font_->sizeForHeight(6, 10, s) : 0;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);

    drawNamed(renderer, (mode == 1 || mode == 2) ? "CurrentWeaponLit" : "CurrentWeapon", -1, base, s);
    const qor::client::InventoryItem* weapon = nullptr;
    const qor::client::InventoryItem* quiver = nullptr;
    for (const auto& [id, item] : world.inventory) {
        if (!item.equipped)
            continue;
        const TypeArt* art = artOf(item.type);
        if (!art)
            continue;
        if (((art->classes & kWeapon) && !(art->subclasses & kQuiver)) || (art->classes & kWand))
            weapon = &item;
        else if ((art->classes & kWeapon) && (art->subclasses & kQuiver))
            quiver = &item;
    }
    if (weapon)
        drawItemIcon(renderer, weapon->type, weapon->modifiers, 49, base + 77, s);
    else if (!(hideFist && hideFist()))
        drawNamed(renderer, "GUIFist", 20, base + 50, s);

    std::optional<std::pair<int, int>> meter; // (maximum, count)
    if (weapon && weapon->chargesKnown && weapon->maxChargesKnown && weapon->maxCharges != 0)
        meter = {{weapon->maxCharges, weapon->charges}};
    else if (quiver && quiver->chargesKnown)
        meter = {{quiver->maxChargesKnown ? quiver->maxCharges : 0, quiver->charges}};
    else if (chargePreview)
        meter = {{chargeMax, chargeCount}};
    if (meter && chargePreview)
        meter = {{chargeMax, chargeCount}};
    if (meter) {
        drawChargeMeter(renderer, meter->first, meter->second, base, s);
        if (font_) {
            const std::string count = std::to_string(meter->second);
            const float w = font_->measure(count, large);
            const float cx = 69 * s, cy = (base + 30.5f) * s;
            const float x = cx - (w + 1) / 2, y = cy - font_->ascent(large) + 0.35f * static_cast<float>(large);
            font_->draw(count, large, kShadow, x + 1, y + 1);
            font_->draw(count, large, kWhite, x, y);
            font_->draw(count, large, kWhite, x + 1, y);
        }
    }
    if (font_)
        font_->drawScaled("V", kWhite, 18, base + 102, s);
    drawStatusIcons(renderer, world, s);
    if (mode == 0)
        return;

    const float top = std::max(0.0f, o + 13);
    const SDL_Rect clip{static_cast<int>(254 * s), static_cast<int>(top * s), static_cast<int>(260 * s),
                        static_cast<int>((o + 163 - top) * s)};
    if (clip.h > 0) {
        SDL_SetRenderClipRect(renderer, &clip);
        if (journalPage)
            drawJournalPage(renderer, world, 254, o + 13, s);
        else
            drawTrayAndGrid(renderer, world, s);
        SDL_SetRenderClipRect(renderer, nullptr);
    }

    if (identifyMode) {
        drawIdentifyPage(renderer, world, 0, o, s);
        drawNamed(renderer, "InventoryIdentifyBase", 0, o, s);
    } else if (statsPage) {
        drawStatsPage(renderer, world, localId, 0, o, s);
        drawNamed(renderer, "InventoryIdentifyBase", 0, o, s);
    } else {
        drawDoll(renderer, world, localId, 11, o + 15, s);
        drawNamed(renderer, "InventoryBase", 0, o, s);
        if (world.secondaryWeapon != 0) {
            if (const auto it = world.inventory.find(world.secondaryWeapon); it != world.inventory.end()) {
                drawItemIcon(renderer, it->second.type, it->second.modifiers, 198, o + 199, s);
                if (font_)
                    font_->draw("V", small, kWhite, 195 * s, (o + 207) * s);
            }
        }
    }
    if (!identifyMode && font_) {
        const auto lines = font_->wrap(titledName(world, localId), large, 196 * s);
        for (std::size_t k = 0; k < lines.size(); ++k)
            font_->draw(lines[k], large, kWhite, 13 * s, (o + 17 + 10 * static_cast<float>(k)) * s);
    }

    const bool inUp = X >= 522 && X < 542 && Yw >= 2 && Yw < 27;
    const bool inDown = X >= 522 && X < 542 && Yw >= 148 && Yw < 173;
    drawNamed(renderer, inUp ? "InventoryUpButtonLit" : "InventoryUpButton", 522, o + 2, s);
    drawNamed(renderer, inDown ? "InventoryDownButtonLit" : "InventoryDownButton", 522, o + 148, s);
    int m = 850;
    if (journalPage) {
        m = journalHeight - 150;
        if (m <= 0)
            m = 1;
    }
    drawNamed(renderer, "InventorySliderButton", 524,
              o + 42 + static_cast<float>(std::min(scroll, m)) * 75.0f / static_cast<float>(m), s);

    const bool onStats = X >= 5 && X < 39 && Yw >= 186 && Yw < 220;
    const bool onJournal = X >= 243 && X < 277 && Yw >= 170 && Yw < 204;
    if (statsPage) {
        if (onStats)
            drawNamed(renderer, "InventoryDollButtonLit", 0, o, s);
    } else {
        drawNamed(renderer, onStats ? "InventoryStatsButtonLit" : "InventoryStatsButton", 0, o, s);
    }
    if (journalPage)
        drawNamed(renderer, onJournal ? "InventoryInventoryButtonLit" : "InventoryInventoryButton", 0, o, s);
    else if (onJournal)
        drawNamed(renderer, "InventoryJournalButtonLit", 0, o, s);
    if (X >= 547 && X < 563 && Yw >= 2 && Yw < 18)
        drawNamed(renderer, "InventoryCloseButtonLit", 0, o, s);

    if (dragging)
        if (const auto it = world.inventory.find(drag.id); it != world.inventory.end())
            drawItemIcon(renderer, it->second.type, it->second.modifiers, X, Y, s);
}

void Inventory::drawTrayAndGrid(SDL_Renderer* renderer, const qor::client::World& world, float s) {
    const float o = static_cast<float>(offset);
    const int small = font_ ? font_->sizeForHeight(6, 8, s) : 0;
    drawNamed(renderer, "InventoryTraySpecial", 254, o + 13, s);
    if (identifyMode)
        drawNamed(renderer, "InventoryTrayIdentifyLit", 254, o + 63, s);
    if (mapLit)
        drawNamed(renderer, "InventoryTrayMapLit", 254, o + 113, s);
    if (font_) {
        const std::string gold = std::to_string(world.gold);
        const float w = font_->measure(gold, small);
        font_->draw(gold, small, kYellow, (297 - w / s) * s, (o + 49) * s);
    }
    for (int r = 0; r < ItemGrid::kRows; ++r) {
        const float y = o + 13 - static_cast<float>(scroll) + 50.0f * static_cast<float>(r);
        if (y <= o - 37 || y > o + 163)
            continue;
        drawNamed(renderer, "InventoryTray" + std::to_string(r % 3 + 1), 314, y, s);
        for (int c = 0; c < ItemGrid::kColumns; ++c) {
            const float x = 314 + 50.0f * static_cast<float>(c);
            const auto& slot = grid.slots[static_cast<std::size_t>(ItemGrid::slotIndex(c, r))];
            if (slot.ids.empty())
                continue;
            const auto found = world.inventory.find(slot.ids.front());
            if (found == world.inventory.end())
                continue;
            const auto& item = found->second;
            if (item.durabilityKnown && item.maxDurabilityKnown && item.maxDurability != 0 &&
                2 * item.durability < item.maxDurability) {
                if (4 * item.durability < item.maxDurability)
                    fillScaled(renderer, x, y, 50, 50, s, 255, 0, 0, 64);
                else
                    fillScaled(renderer, x, y, 50, 50, s, 255, 255, 0, 64);
            }
            const char* ring = nullptr;
            for (const std::uint16_t id : slot.ids)
                if (const auto it = world.inventory.find(id); it != world.inventory.end() && it->second.equipped)
                    ring = "InventoryEquipRing";
            if (!ring && world.secondaryWeapon != 0 &&
                std::find(slot.ids.begin(), slot.ids.end(), world.secondaryWeapon) != slot.ids.end())
                ring = "InventoryQuickItemRing";
            if (ring)
                if (const auto* record = findImage(ring); record && record->image)
                    if (Sprite* sprite = sprites_.get(*record->image)) {
                        if (sprite->texture)
                            SDL_SetTextureAlphaMod(sprite->texture, 128);
                        drawSpriteAt(renderer, sprite, x, y, s);
                        if (sprite->texture)
                            SDL_SetTextureAlphaMod(sprite->texture, 255);
                    }
            drawItemIcon(renderer, item.type, item.modifiers, x + 25, y + 25, s);
            if (!font_)
                continue;
            if (slot.ids.size() > 1)
                font_->draw(std::to_string(slot.ids.size()), small, kWhite, (x + 6) * s, (y + 6) * s);
            if (item.maxChargesKnown && item.maxCharges != 0) {
                const std::string charges = std::to_string(item.chargesKnown ? item.charges : 0);
                const float w = font_->measure(charges, small);
                const float x0 = ((x + 44) - w / s) * s - 1, y0 = (y + 6) * s;
                font_->draw(charges, small, kShadow, x0 + 1, y0 + 1);
                font_->draw(charges, small, kShadow, x0 + 2, y0 + 1);
                font_->draw(charges, small, kWhite, x0, y0);
                font_->draw(charges, small, kWhite, x0 + 1, y0);
            }
        }
    }
}

void Inventory::drawStatusIcons(SDL_Renderer* renderer, const qor::client::World& world, float s) {
    const float o = static_cast<float>(offset);
    const qor::client::Drawable* me = world.find(world.localId);
    const std::uint32_t bits = me ? me->enchantments : 0;
    float y = o + 234;
    if (topBar > 0 && topBar / s + 4 > o + 224)
        y = topBar / s + 14;
    float x = 10;
    for (int b = 0; b < 30; ++b) {
        if (!(bits & (1u << b)))
            continue;
        const std::uint32_t spell = kEnchantmentSpells[static_cast<std::size_t>(b)];
        if (spell != 0)
            if (const auto* record = things_.spell(spell))
                drawImage(renderer, record->icon, nullptr, x, y, s);
        x += 35;
    }
    for (const ItemEffectIcon& effect : kItemEffectIcons)
        if (world.itemEnchantment & effect.mask) {
            drawNamed(renderer, effect.image, x, y, s);
            x += 35;
        }
    if (!(world.gameFlags & 0x1000))
        return;
    float keyX = x + 2, keyY = o + 181;
    const auto* lives = findImage("ExtraLives");
    if (lives && lives->animation && !lives->animation->frames.empty()) {
        const auto& frames = lives->animation->frames;
        drawImage(renderer, frames[lastTick % frames.size()], nullptr, x - 52, o + 186, s);
        if (font_)
            font_->draw("X " + std::to_string(world.lives), font_->sizeForHeight(6, 8, s), kPaleYellow, (x + 26) * s,
                        (o + 248) * s);
        keyX = x + 8;
        keyY = o + 186;
    }
    if (world.sharedKey)
        drawNamed(renderer, "SharedKeyMode", keyX, keyY, s);
}

} // namespace qorsdl

#include "qorsdl/src/ingame/creature_panel.h"

#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/ingame/hud_space.h"
#include "qorsdl/src/ingame/item_names.h"

#include "client/world.h"
#include "qor/strings/string_table.h"
#include "qor/strings/text_conversion.h"
#include "qor/things/spells.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qorsdl {
namespace {

constexpr std::array<int, 5> kMenuRows{0, 1, 3, 4, 5}; // BANISH, OBSERVE, GUARD, ESCORT, HUNT
constexpr std::array<const char*, 6> kCommandKeys{"ccs:BANISH", "ccs:OBSERVE", "ccs:IDLE",
                                                  "ccs:GUARD",  "ccs:ESCORT",  "ccs:HUNT"};

bool presentSlot(const qor::client::World& world, int slot) {
    return slot >= 0 && slot < 4 && world.creatures[static_cast<std::size_t>(slot)].used;
}

const qor::client::CreatureSlot* presentWithId(const qor::client::World& world, std::uint16_t id) {
    for (const auto& c : world.creatures)
        if (c.used && c.id == id)
            return &c;
    return nullptr;
}

} // namespace

int creatureAtCell(const qor::client::World& world, int column, int row) {
    if (column < 0 || column > 1 || row < 0 || row > 1)
        return -1;
    const int slot = world.creatureGrid[static_cast<std::size_t>(column * 2 + row)];
    return presentSlot(world, slot) ? slot : -1;
}

CreaturePanel::CreaturePanel(const qor::things::ThingDb& things, const qor::strings::StringTable* strings,
                             SpriteCache& sprites, Font* font)
    : things_(things), strings_(strings), sprites_(sprites), font_(font), images_(things) {}

std::string CreaturePanel::text(std::string_view key) const {
    if (!strings_)
        return {};
    if (auto found = strings_->text(key))
        return qor::strings::toUtf8(*found);
    return {};
}

float CreaturePanel::panelLeft(int w, int h) const {
    return static_cast<float>(w) / hudScale(w, h) - 95;
}

CreaturePanel::Rect CreaturePanel::commandButtonRect(int w, int h) const {
    return {panelLeft(w, h) + 27, static_cast<float>(offset) + 12, 34, 34};
}

CreaturePanel::Rect CreaturePanel::slotGridRect(int w, int h) const {
    return {panelLeft(w, h) + 5, static_cast<float>(offset) + 38, 76, 76};
}

void CreaturePanel::update(const qor::client::World& world, std::uint32_t clock, int w, int h, float mouseX,
                           float mouseY) {
    const bool any = std::any_of(world.creatures.begin(), world.creatures.end(), [](const auto& c) { return c.used; });
    if (any && (state == Hidden || state == SlidingOut))
        state = SlidingIn;
    else if (!any && (state == SlidingIn || state == Shown))
        state = SlidingOut;
    if (lastClock == 0 || clock < lastClock) {
        lastClock = clock;
    } else {
        const std::uint32_t n = clock - lastClock;
        if (n <= 300)
            for (std::uint32_t i = 0; i < n; ++i) {
                if (state == SlidingIn) {
                    offset += 20;
                    if (offset >= 0) {
                        state = Shown;
                        offset = 0;
                    }
                } else if (state == SlidingOut) {
                    offset -= 20;
                    if (offset < -144) {
                        state = Hidden;
                        offset = -145;
                    }
                }
            }
        lastClock = clock;
    }
    if (menuOpen) {
        const float s = hudScale(w, h);
        if (menuSingle && !presentWithId(world, menuTarget))
            closeMenu();
        else if (!menu.contains(mouseX / s, mouseY / s))
            closeMenu();
    }
}

bool CreaturePanel::hitTest(int w, int h, float mouseX, float mouseY) const {
    if (menuOpen)
        return true;
    if (state == Hidden)
        return false;
    const float s = hudScale(w, h);
    const Rect panel{panelLeft(w, h), static_cast<float>(offset), 87, 115};
    return panel.contains(mouseX / s, mouseY / s) || commandButtonRect(w, h).contains(mouseX / s, mouseY / s);
}

std::optional<std::uint16_t> CreaturePanel::slotAt(const qor::client::World& world, int w, int h, float x,
                                                   float y) const {
    const Rect grid = slotGridRect(w, h);
    if (!grid.contains(x, y))
        return std::nullopt;
    const int column = static_cast<int>((x - grid.left) / 38), row = static_cast<int>((y - grid.top) / 38);
    const int slot = creatureAtCell(world, column, row);
    if (slot < 0)
        return std::nullopt;
    return world.creatures[static_cast<std::size_t>(slot)].id;
}

std::optional<int> CreaturePanel::menuItemAt(float x, float y) const {
    if (!menuOpen || !menu.contains(x, y))
        return std::nullopt;
    for (int i = 0; i < 5; ++i) {
        const float top = menu.top + rowStep * static_cast<float>(i);
        if (top <= y && y < top + rowHeight)
            return kMenuRows[static_cast<std::size_t>(i)];
    }
    return std::nullopt;
}

void CreaturePanel::openMenu(std::uint16_t target, bool single, int w, int h, float x, float y) {
    const float s = hudScale(w, h);
    float width = 0;
    if (font_) {
        const int size = font_->sizeForHeight(6, 10, s);
        for (const int c : kMenuRows)
            width =
                std::max(width, std::trunc(font_->measure(text(kCommandKeys[static_cast<std::size_t>(c)]), size) / s));
    }
    width += 8;
    const float W = static_cast<float>(w) / s, H = static_cast<float>(h) / s;
    float left = std::floor(x - width / 2);
    if (left < 0)
        left = 0;
    else if (left + width >= W)
        left = W - width - 1;
    float top = std::floor(y - 36);
    if (top < 0)
        top = 0;
    else if (top + 72 >= H)
        top = H - 73;
    menu = {left, top, width, 72};
    menuTarget = target;
    menuSingle = single ? 1 : 0;
    rowHeight = 13;
    rowStep = 14;
    menuOpen = 1;
    play(791);
}

void CreaturePanel::closeMenu() {
    menuOpen = 0;
    play(920);
}

bool CreaturePanel::mouseUp(int w, int h, const qor::client::World& world, const CommandCallback& command, float mouseX,
                            float mouseY) {
    const float s = hudScale(w, h);
    const float x = mouseX / s, y = mouseY / s;
    if (menuOpen) {
        const auto c = menuItemAt(x, y);
        if (!c)
            return true;
        if (!menuSingle && *c == static_cast<int>(CreatureCommand::Observe))
            return true;
        if (command)
            command(menuSingle ? menuTarget : std::uint16_t{0}, static_cast<std::uint8_t>(*c));
        closeMenu();
        play(*c == static_cast<int>(CreatureCommand::Banish) ? 777 : 898);
        return true;
    }
    if (state == Hidden)
        return false;
    if (commandButtonRect(w, h).contains(x, y)) {
        openMenu(0, false, w, h, x, y);
        return true;
    }
    if (const auto id = slotAt(world, w, h, x, y)) {
        openMenu(*id, true, w, h, x, y);
        return true;
    }
    return hitTest(w, h, mouseX, mouseY);
}

std::string CreaturePanel::tooltip(int w, int h, const qor::client::World& world, float mouseX, float mouseY) const {
    if (state == Hidden || menuOpen)
        return {};
    const float s = hudScale(w, h);
    const float x = mouseX / s, y = mouseY / s;
    if (commandButtonRect(w, h).contains(x, y)) {
        const int c = world.creatureCommand;
        return c >= 3 && c <= 5 ? text(kCommandKeys[static_cast<std::size_t>(c)]) : std::string();
    }
    if (const auto id = slotAt(world, w, h, x, y))
        if (const auto* slot = presentWithId(world, *id); slot && slot->type != 0 && slot->type <= things_.types.size())
            return prettyName(things_.types[slot->type - 1u], strings_);
    return {};
}

std::set<std::uint16_t> CreaturePanel::highlighted(int w, int h, const qor::client::World& world, float mouseX,
                                                   float mouseY) const {
    std::set<std::uint16_t> out;
    if (state == Hidden)
        return out;
    const float s = hudScale(w, h);
    const float x = mouseX / s, y = mouseY / s;
    if (commandButtonRect(w, h).contains(x, y)) {
        for (const auto& c : world.creatures)
            if (c.used)
                out.insert(c.id);
    } else if (const auto id = slotAt(world, w, h, x, y)) {
        out.insert(*id);
    }
    return out;
}

bool CreaturePanel::isCarnivorousPlant(const qor::client::World& world, std::uint16_t id) const {
    const auto* slot = presentWithId(world, id);
    return slot && qor::client::thingTypeName(world, slot->type) == "CarnivorousPlant";
}

void CreaturePanel::drawImage(SDL_Renderer* renderer, std::string_view name, float x, float y, float scale) {
    const auto* record = images_.find(name);
    if (!record)
        return;
    if (const auto* image = NamedImages::firstImage(*record))
        drawSpriteAt(renderer, sprites_.get(*image), x, y, scale);
}

void CreaturePanel::draw(SDL_Renderer* renderer, const qor::client::World& world, int w, int h, float mouseX,
                         float mouseY) {
    if (state == Hidden)
        return;
    const float s = hudScale(w, h);
    const float left = panelLeft(w, h), top = static_cast<float>(offset);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    drawImage(renderer, "CreatureCageBottom", left, top, s);
    const Rect grid = slotGridRect(w, h);
    for (const auto& c : world.creatures) {
        if (!c.used)
            continue;
        const float x = grid.left + static_cast<float>(std::clamp(c.column, 0, 1)) * 38 + 2;
        const float y = grid.top + static_cast<float>(std::clamp(c.row, 0, 1)) * 38 + 2;
        const float width = c.size == 4 ? 72.0f : 34.0f, height = c.size == 1 ? 34.0f : 72.0f;
        const std::string name = qor::client::thingTypeName(world, c.type);
        const bool guide = std::find(qor::things::guideNames.begin(), qor::things::guideNames.end(), name) !=
                           qor::things::guideNames.end();
        if (guide && images_.find("CreatureCage" + name)) {
            drawImage(renderer, "CreatureCage" + name, x, y, s);
        } else {
            const float cx = x + std::trunc(width / 2), cy = y + std::trunc(height / 2);
            for (int j = -9; j <= 9; ++j) {
                const float k = std::trunc(std::sqrt(static_cast<float>(81 - j * j)));
                fillScaled(renderer, cx - k, cy + static_cast<float>(j), 2 * k + 1, 1, s, 115, 115, 115, 255);
            }
            for (int i = 0; i < 64; ++i) {
                const double a = i * 2 * 3.14159265358979323846 / 64;
                fillScaled(renderer, cx + 9 * static_cast<float>(std::cos(a)), cy + 9 * static_cast<float>(std::sin(a)),
                           1, 1, s, 8, 8, 8, 255);
            }
        }
        if (const auto m = world.monitored.find(c.id); m != world.monitored.end()) {
            const bool red = m->second.poison != 0;
            const float f = m->second.maxHealth == 0
                                ? 0
                                : std::trunc(static_cast<float>(m->second.health) * height / m->second.maxHealth);
            fillScaled(renderer, x + width - 2, y, 2, height, s, red ? 100 : 0, red ? 0 : 100, 0, 255);
            fillScaled(renderer, x + width - 2, y + height - f, 2, f, s, red ? 255 : 0, red ? 0 : 255, 0, 255);
        }
    }
    drawImage(renderer, "CreatureCageTop", left, top, s);
    const int command = world.creatureCommand;
    std::string button = command == 3   ? "CreatureCageGuardButton"
                         : command == 5 ? "CreatureCageHuntButton"
                                        : "CreatureCageEscortButton";
    if (commandButtonRect(w, h).contains(mouseX / s, mouseY / s) || (menuOpen && !menuSingle))
        button += "Lit";
    drawImage(renderer, button, left, top, s);
    if (!menuOpen || !font_)
        return;
    fillScaled(renderer, menu.left, menu.top, menu.width, menu.height, s, 0, 0, 0, 128);
    fillScaled(renderer, menu.left + 1, menu.top, menu.width - 2, 1, s, 0, 0, 140, 255);
    fillScaled(renderer, menu.left + 1, menu.top + menu.height - 1, menu.width - 2, 1, s, 0, 0, 140, 255);
    fillScaled(renderer, menu.left, menu.top + 1, 1, menu.height - 2, s, 0, 0, 140, 255);
    fillScaled(renderer, menu.left + menu.width - 1, menu.top + 1, 1, menu.height - 2, s, 0, 0, 140, 255);
    const auto under = menuItemAt(mouseX / s, mouseY / s);
    if (under && *under != hovered) {
        hovered = *under;
        play(920);
    }
    bool allPlants = true;
    for (const auto& c : world.creatures)
        if (c.used && !isCarnivorousPlant(world, c.id))
            allPlants = false;
    const int size = font_->sizeForHeight(6, 10, s);
    for (int i = 0; i < 5; ++i) {
        const int c = kMenuRows[static_cast<std::size_t>(i)];
        if (!menuSingle && c == static_cast<int>(CreatureCommand::Observe))
            continue;
        const std::string label = text(kCommandKeys[static_cast<std::size_t>(c)]);
        const bool walking =
            c == static_cast<int>(CreatureCommand::Escort) || c == static_cast<int>(CreatureCommand::Hunt);
        std::uint32_t colour;
        if (under && *under == c)
            colour = 0xFF00FFFFu;
        else if (menuSingle)
            colour = walking && isCarnivorousPlant(world, menuTarget) ? 0xFF737373u : 0xFFFFFFFFu;
        else
            colour = walking && allPlants ? 0xFF737373u : 0xFFFFA000u;
        const float tw = std::trunc(font_->measure(label, size) / s);
        const float x = menu.left + 1 + std::trunc((menu.width - tw) / 2);
        const float y = menu.top + 3 + 14 * static_cast<float>(i);
        for (const auto& d : {std::array<float, 2>{-1, -1}, {1, -1}, {-1, 1}, {1, 1}})
            font_->draw(label, size, 0xFF000000u, (x + d[0]) * s, (y + d[1]) * s);
        font_->draw(label, size, colour, x * s, y * s);
    }
}

} // namespace qorsdl

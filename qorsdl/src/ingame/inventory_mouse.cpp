#include "qorsdl/src/draw/thing_art.h"
#include "qorsdl/src/ingame/cursors.h"
#include "qorsdl/src/ingame/hud_space.h"
#include "qorsdl/src/ingame/inventory.h"
#include "qorsdl/src/ingame/inventory_tables.h"
#include "qorsdl/src/ingame/item_names.h"

#include "client/world.h"
#include "qor/things/thing_db.h"
#include "qor/things/type_bits.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace qorsdl {
namespace {

constexpr std::uint32_t kWand = 0x1000, kWeapon = 0x1000000, kArmor = 0x2000000, kQuiver = 0x2;

struct Point {
    float X, Y, Yw, H;
};

Point layoutPoint(int w, int h, float x, float y, int offset) {
    const float s = hudScale(w, h);
    return {x / s, y / s, y / s - static_cast<float>(offset), static_cast<float>(h) / s};
}

bool onHudButton(const Point& p) {
    return p.X >= 4 && p.X < 32 && p.Y >= p.H - 116 && p.Y < p.H - 87;
}
bool inRect(float x, float y, float left, float top, float right, float bottom) {
    return x >= left && x < right && y >= top && y < bottom;
}
bool inTray(const Point& p) {
    return p.X >= 254 && p.X <= 313 && p.Yw >= 13 && p.Yw <= 162;
}
bool inGrid(const Point& p) {
    return p.X >= 314 && p.X <= 513 && p.Yw >= 13 && p.Yw <= 162;
}
bool inDoll(const Point& p) {
    return p.X >= 11 && p.X <= 210 && p.Yw >= 15 && p.Yw <= 214;
}
bool inQuickSlot(const Point& p) {
    return p.X >= 173 && p.X <= 222 && p.Yw >= 174 && p.Yw <= 223;
}
int roundDown50(int v) {
    return v - (((v % 50) + 50) % 50);
}

} // namespace

bool Inventory::hitTest(int w, int h, float x, float y) const {
    const Point p = layoutPoint(w, h, x, y, offset);
    if (onHudButton(p))
        return true;
    if (mode == 0)
        return false;
    if (!(p.Yw >= 0 && p.Yw < 224 && p.X >= 0 && p.X < 563))
        return false;
    if (p.X < 277)
        return !(p.X >= 211 && p.Yw >= 204);
    return p.Yw < 176;
}

std::optional<int> Inventory::gridSlotAt(float x, float y) const {
    if (!(x >= 314 && x <= 513 && y >= 13 && y <= 162))
        return std::nullopt;
    const int column = (static_cast<int>(x) - 314) / 50;
    const int row = (scroll + static_cast<int>(y) - 13) / 50;
    if (column < 0 || column > 3 || row < 0 || row > 20)
        return std::nullopt;
    return ItemGrid::slotIndex(column, row);
}

int Inventory::journalLimit() const {
    return std::max(0, journalHeight - 150);
}

void Inventory::scrollUp() {
    scroll = roundDown50(std::max(0, scroll - 25));
}

void Inventory::scrollDown() {
    const int limit = journalPage ? journalLimit() : 850;
    scroll = std::min(limit, roundDown50(scroll + 50));
}

bool Inventory::mouseDown(int w, int h, const qor::client::World& world, std::uint32_t time, float x, float y) {
    const Point p = layoutPoint(w, h, x, y, offset);
    if (onHudButton(p)) {
        toggle();
        return true;
    }
    if (mode != 2 || !hitTest(w, h, x, y))
        return false;
    if (inRect(p.X, p.Yw, 522, 2, 542, 27)) {
        scrollUp();
        playIf(766);
    } else if (inRect(p.X, p.Yw, 522, 148, 542, 173)) {
        scrollDown();
        playIf(766);
    } else if (inRect(p.X, p.Yw, 524, 42, 540, 133)) {
        const int m = journalPage ? journalLimit() : 850;
        const float v = (p.Yw - 42) * static_cast<float>(m) / 91.0f;
        scroll = std::clamp(static_cast<int>(v), 0, m);
    } else if (inRect(p.X, p.Yw, 547, 2, 563, 18)) {
        toggle();
    } else if (identifyMode) {
        if (!journalPage)
            if (const auto slot = gridSlotAt(p.X, p.Yw))
                if (const auto& s = grid.slots[static_cast<std::size_t>(*slot)]; !s.ids.empty()) {
                    identifyId = s.ids.front();
                    identifyChosen = true;
                }
    } else if (inRect(p.X, p.Yw, 243, 170, 277, 204)) {
        if (journalPage) {
            journalScroll = scroll;
            scroll = gridScroll;
        } else {
            gridScroll = scroll;
            scroll = std::min(journalScroll, journalLimit());
        }
        journalPage = !journalPage;
    } else if (inRect(p.X, p.Yw, 5, 186, 39, 220)) {
        statsPage = !statsPage;
    } else if (journalPage && inGrid(p)) {
    } else if (inTray(p)) {
    } else if (shopClick != 0) {
        if (const auto slot = gridSlotAt(p.X, p.Yw))
            if (const auto& s = grid.slots[static_cast<std::size_t>(*slot)]; !s.ids.empty() && askPrice)
                askPrice(s.ids.front());
    } else if (inDoll(p)) {
        if (const auto id = dollSlotAt(world, p.X, p.Yw)) {
            const auto it = world.inventory.find(*id);
            drag = {*id, it != world.inventory.end() ? it->second.type : std::uint16_t{0}, 0, 0, p.X, p.Yw, time};
            dragging = true;
            playIf(791);
        }
    } else if (const auto slot = gridSlotAt(p.X, p.Yw)) {
        auto& s = grid.slots[static_cast<std::size_t>(*slot)];
        if (!s.ids.empty() && world.inventory.count(s.ids.front())) {
            const std::uint16_t type = s.type;
            const std::uint16_t id = *grid.takeFirst(*slot);
            drag = {id, type, *slot, 1, p.X, p.Yw, time};
            dragging = true;
            if (id == world.secondaryWeapon && clearQuickWeapon)
                clearQuickWeapon();
            playIf(791);
        }
    }
    return true;
}

bool Inventory::mouseUp(float x, float y, int w, int h, const qor::client::World& world, std::uint32_t time,
                        const std::function<SDL_Point(float, float)>& toWorld, const Actions& actions) {
    const Point p = layoutPoint(w, h, x, y, offset);
    if (!dragging) {
        if (mode != 2)
            return false;
        if (!journalPage && inTray(p) && static_cast<int>(p.Yw) >= 63 && static_cast<int>(p.Yw) <= 112) {
            identifyMode = !identifyMode;
            identifyChosen = false;
            return true;
        }
        return hitTest(w, h, x, y);
    }
    dragging = false;
    const Drag d = drag;
    const auto found = world.inventory.find(d.id);
    if (found == world.inventory.end())
        return true;
    const auto& item = found->second;
    const TypeArt* art = artOf(item.type);
    const std::uint32_t classes = art ? art->classes : 0;
    const bool gear = (classes & (kWeapon | kArmor | kWand)) != 0;
    const bool weaponish = (classes & (kWeapon | kWand)) != 0;

    if (!hitTest(w, h, x, y)) {
        const SDL_Point at = toWorld ? toWorld(x, y) : SDL_Point{0, 0};
        if (!d.fromGrid) {
            if (actions.drop)
                actions.drop(d.id, at.x, at.y);
            return true;
        }
        const auto slotIds = d.slot >= 0 && d.slot < ItemGrid::kSlots
                                 ? grid.slots[static_cast<std::size_t>(d.slot)].ids.size()
                                 : std::size_t{0};
        returnDragged(d, false);
        if (slotIds == 0 || !askCount) {
            if (actions.drop)
                actions.drop(d.id, at.x, at.y);
            return true;
        }
        auto drop = actions.drop;
        const std::uint16_t id = d.id;
        CountAction dropCount = [this, drop, id, at](int n) {
            const auto slot = grid.slotOf(id);
            if (!slot)
                return;
            const std::vector<std::uint16_t> ids = grid.slots[static_cast<std::size_t>(*slot)].ids;
            for (int i = 0; i < n && i < static_cast<int>(ids.size()); ++i)
                if (drop)
                    drop(ids[static_cast<std::size_t>(i)], at.x, at.y);
        };
        askCount(text("guiinv.c:DropLabel"), item.type, item.modifiers.data(), static_cast<int>(slotIds) + 1,
                 SDL_FPoint{x, y}, std::move(dropCount));
        return true;
    }

    const float ddx = p.X - d.x, ddy = p.Yw - d.y;
    const bool click = static_cast<std::uint32_t>(time - d.time) <= 332 && ddx * ddx + ddy * ddy < 100;
    const bool dollPage = !identifyMode && !statsPage;
    if (click) {
        returnDragged(d, false);
        if (gear) {
            if (item.equipped) {
                if (actions.dequip)
                    actions.dequip(d.id);
            } else if (actions.equip) {
                actions.equip(d.id);
            }
        } else if (actions.use) {
            actions.use(d.id);
        }
    } else if (dollPage && inDoll(p) && !(p.X >= 173 && p.Yw >= 174)) {
        returnDragged(d, false);
        if (d.fromGrid && gear && !item.equipped && actions.equip)
            actions.equip(d.id);
    } else if (dollPage && inQuickSlot(p)) {
        if (d.fromGrid) {
            returnDragged(d, false);
            if (weaponish && !item.equipped) {
                if (actions.weaponKind && actions.weaponKind(item.type) == 2) {
                    bool bowWorn = false;
                    for (const auto& [id, other] : world.inventory)
                        if (other.equipped && (actions.weaponKind(other.type) & 0xC))
                            bowWorn = true;
                    if (bowWorn && actions.setQuickWeapon)
                        actions.setQuickWeapon(d.id);
                } else if (actions.setQuickWeapon) {
                    actions.setQuickWeapon(d.id);
                }
            }
        } else if (weaponish && actions.swapWeapon) {
            actions.swapWeapon(d.id);
        }
    } else if (const auto target = !journalPage && inGrid(p) ? gridSlotAt(p.X, p.Yw) : std::nullopt) {
        if (d.fromGrid) {
            if (grid.moveTo(d.slot, target, d.id, d.type))
                playIf(792);
        } else {
            const auto& t = grid.slots[static_cast<std::size_t>(*target)];
            const auto first = t.ids.empty() ? world.inventory.end() : world.inventory.find(t.ids.front());
            const TypeArt* firstArt = first != world.inventory.end() ? artOf(first->second.type) : nullptr;
            if (!firstArt || !art) {
                if (actions.dequip)
                    actions.dequip(d.id);
            } else if ((firstArt->classes & kArmor) && (classes & kArmor) && firstArt->subclasses == art->subclasses) {
                if (actions.equip)
                    actions.equip(first->first);
            } else if ((firstArt->classes & (kWeapon | kWand)) && (classes & (kWeapon | kWand))) {
                if (actions.equip)
                    actions.equip(first->first);
            } else if (actions.dequip) {
                actions.dequip(d.id);
            }
        }
    } else {
        returnDragged(d, false);
    }
    return true;
}

bool Inventory::wheel(int w, int h, int direction, float x, float y) {
    if (mode != 2)
        return false;
    const bool hit = hitTest(w, h, x, y);
    if (hit) {
        if (direction > 0)
            scrollUp();
        else
            scrollDown();
    }
    return hit;
}

bool Inventory::overQuickSlot(int w, int h, float x, float y) const {
    return mode == 2 && !identifyMode && !statsPage && hitTest(w, h, x, y) &&
           inQuickSlot(layoutPoint(w, h, x, y, offset));
}

std::optional<int> Inventory::identifyCursor(int w, int h, float x, float y) const {
    if (!identifyMode || mode != 2)
        return std::nullopt;
    const Point p = layoutPoint(w, h, x, y, offset);
    constexpr int identify = static_cast<int>(CursorKind::CursorIdentify);
    constexpr int identifyNo = static_cast<int>(CursorKind::CursorIdentifyNo);
    if (inGrid(p))
        return identify;
    if (inTray(p))
        return static_cast<int>(p.Yw) >= 63 && static_cast<int>(p.Yw) <= 112 ? identify : identifyNo;
    if (inDoll(p))
        return std::nullopt;
    return identifyNo;
}

Inventory::StatusIcon Inventory::statusIconAt(const qor::client::World& world, float x) const {
    const int tx = static_cast<int>(std::floor(x));
    const int n = tx < 40 ? 0 : (tx - 40) / 35 + 1;
    const qor::client::Drawable* me = world.find(world.localId);
    const std::uint32_t bits = me ? me->enchantments : 0;
    int k = 0;
    for (int b = 0; b < 30; ++b)
        if (bits & (1u << b)) {
            if (k++ == n)
                return {kEnchantmentSpells[static_cast<std::size_t>(b)], 0, true};
        }
    for (const ItemEffectIcon& e : kItemEffectIcons)
        if (world.itemEnchantment & e.mask) {
            if (k++ == n)
                return {0, e.mask, true};
        }
    return {};
}

Inventory::Tooltip Inventory::tooltipAt(int w, int h, const qor::client::World& world, float x, float y) const {
    Tooltip out;
    const float s = hudScale(w, h);
    const Point p = layoutPoint(w, h, x, y, offset);
    if (onHudButton(p)) {
        out.onHudButton = true;
        out.open = mode == 2;
        return out;
    }
    float top = static_cast<float>(offset) + 224;
    if (topBar > 0)
        top = std::max(top, topBar / s + 4);
    if (p.Y >= top && p.Y < top + 40) {
        const StatusIcon icon = statusIconAt(world, p.X);
        if (icon.found) {
            std::string t;
            if (icon.spellId != 0) {
                if (const auto* spell = things_.spell(icon.spellId))
                    t = text(spell->title);
            } else {
                for (const ItemEffectIcon& e : kItemEffectIcons)
                    if (e.mask == icon.itemEffect)
                        t = text(e.tooltipKey);
            }
            if (!t.empty()) {
                out.text = std::move(t);
                return out;
            }
        }
    }
    if (world.gameFlags & 0x1000) {
        const qor::client::Drawable* me = world.find(world.localId);
        const std::uint32_t bits = me ? me->enchantments : 0;
        int icons = 0;
        for (int b = 0; b < 30; ++b)
            icons += (bits >> b) & 1;
        for (const ItemEffectIcon& e : kItemEffectIcons)
            icons += (world.itemEnchantment & e.mask) ? 1 : 0;
        const float v = 10 + 35.0f * static_cast<float>(icons);
        const float o = static_cast<float>(offset);
        if (p.X >= v - 24 && p.X <= v + 36 && p.Y >= o + 219 && p.Y <= o + 259) {
            out.text = text("thing.db:AnkhGUI");
            return out;
        }
        if (world.sharedKey) {
            const auto* lives = findImage("ExtraLives");
            const bool animated = lives && lives->animation && !lives->animation->frames.empty();
            const float f = animated ? 72 : 66, g = animated ? 244 : 239;
            if (p.X >= v + f - 30 && p.X <= v + f + 30 && p.Y >= o + g - 20 && p.Y <= o + g + 20) {
                out.text = text("GeneralPrint:TooltipKeyIcon");
                return out;
            }
        }
    }
    if (p.X >= 23 && p.X < 76 && p.Y >= p.H - 76 && p.Y < p.H - 23) {
        out.weaponArea = true;
        for (const auto& [id, item] : world.inventory) {
            if (!item.equipped)
                continue;
            const TypeArt* art = artOf(item.type);
            if (art && (((art->classes & kWeapon) && !(art->subclasses & kQuiver)) || (art->classes & kWand))) {
                out.weaponId = id;
                out.hasWeapon = true;
            } else if (qor::things::weaponFlag(qor::client::thingTypeName(world, item.type)) == 2) {
                out.quiverId = id;
                out.hasQuiver = true;
            }
        }
        return out;
    }
    if (mode == 2 && hitTest(w, h, x, y)) {
        if (inRect(p.X, p.Yw, 243, 170, 277, 204)) {
            out.text = text(journalPage ? "guiinv.c:InventoryModeTT" : "guiinv.c:JournalModeTT");
        } else if (inRect(p.X, p.Yw, 547, 2, 563, 18)) {
            out.text = text("guiinv.c:CloseInventoryTT");
        } else if (journalPage && inGrid(p)) {
        } else if (!journalPage && inTray(p)) {
            static constexpr const char* kTray[] = {"Gold", "Identify", "AutoMap"};
            const int row = (static_cast<int>(p.Yw) - 13) / 50;
            if (row >= 0 && row < 3)
                if (const auto* type = things_.find(kTray[row]))
                    out.text = prettyName(*type, strings_);
        } else if (inRect(p.X, p.Yw, 5, 186, 39, 220)) {
            out.text = text(statsPage ? "guiinv.c:PaperDollModeTT" : "guiinv.c:StatsModeTT");
        } else if (inDoll(p)) {
            if (!statsPage && !identifyMode)
                if (const auto id = dollSlotAt(world, p.X, p.Yw)) {
                    out.itemId = *id;
                    out.hasItem = true;
                }
        } else if (const auto slot = gridSlotAt(p.X, p.Yw)) {
            if (const auto& sl = grid.slots[static_cast<std::size_t>(*slot)]; !sl.ids.empty()) {
                out.itemId = sl.ids.front();
                out.hasItem = true;
            }
        }
    }
    return out;
}

} // namespace qorsdl

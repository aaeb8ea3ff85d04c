#include "qorsdl/src/ingame/inventory.h"

#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/draw/thing_art.h"
#include "qorsdl/src/map_view/player_art.h"

#include "client/world.h"
#include "qor/strings/string_table.h"
#include "qor/strings/text_conversion.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <string_view>

namespace qorsdl {
namespace {

constexpr std::uint32_t kFood = 0x10, kNotStackable = 0x4000000;

bool hiddenFromGrid(std::string_view name) {
    return name == "Gold" || name == "AutoMap" || name == "Identify" || name == "QuestGoldPile" ||
           name == "QuestGoldChest";
}

} // namespace

Inventory::Inventory(const qor::things::ThingDb& things, ThingArt& art, const qor::things::ModifierDb& modifiers,
                     const qor::strings::StringTable* strings, SpriteCache& sprites, Font* font)
    : things_(things),
      art_(art),
      modifiers_(modifiers),
      strings_(strings),
      sprites_(sprites),
      font_(font),
      images_(things) {
    grid.isStackable = [&things](std::uint16_t type) {
        return type != 0 && type <= things.types.size() && (things.types[type - 1u].classBits() & kNotStackable) == 0;
    };
    const auto kinds = quickItemKinds(things);
    potions.init(kinds, kinds[4]);
    potions.refresh(grid);
}

const TypeArt* Inventory::artOf(std::uint16_t type) const {
    return art_.byType(type);
}

void Inventory::update(const qor::client::World& world, std::uint32_t tick) {
    syncGrid(world);
    slide(tick);
}

void Inventory::syncGrid(const qor::client::World& world) {
    for (auto it = known.begin(); it != known.end();) {
        const auto item = world.inventory.find(it->first);
        if (item != world.inventory.end() && item->second.order == it->second) {
            ++it;
            continue;
        }
        const std::uint16_t id = it->first;
        it = known.erase(it);
        if (dragging && drag.id == id) {
            dragging = false;
            if (isFood(drag.type))
                potions.refresh(grid);
        } else if (const auto slot = grid.slotOf(id)) {
            const std::uint16_t type = grid.slots[static_cast<std::size_t>(*slot)].type;
            grid.remove(id);
            if (isFood(type))
                potions.refresh(grid);
        }
    }
    // Keyed by the map's id: the record's own id field is not trusted.
    std::vector<std::pair<std::uint16_t, const qor::client::InventoryItem*>> fresh;
    for (const auto& [id, item] : world.inventory) {
        if (known.count(id))
            continue;
        if (hiddenFromGrid(qor::client::thingTypeName(world, item.type)))
            continue;
        fresh.emplace_back(id, &item);
    }
    std::stable_sort(fresh.begin(), fresh.end(),
                     [](const auto& a, const auto& b) { return a.second->order < b.second->order; });
    for (const auto& [id, item] : fresh) {
        if (dragging && drag.id == id)
            continue;
        // An item without room stays unknown, so that it is tried again, in
        // sequence order, as soon as a slot frees.
        if (!grid.add(id, item->type))
            continue;
        if (isFood(item->type))
            potions.refresh(grid);
        known[id] = item->order;
    }
}

void Inventory::slide(std::uint32_t now) {
    if (lastTick == 0 || lastTick > now || now - lastTick > 300) {
        lastTick = now;
        return;
    }
    for (std::uint32_t n = now - lastTick; n > 0; --n) {
        if (mode == 1) {
            offset += 64;
            if (offset > 0) {
                mode = 2;
                offset = 0;
            }
        } else if (mode == 3) {
            offset -= 32;
            if (offset < -224) {
                mode = 0;
                offset = -225;
                if (journalPage) {
                    journalScroll = scroll;
                    scroll = gridScroll;
                }
                journalPage = false;
                statsPage = false;
            }
        }
    }
    lastTick = now;
}

void Inventory::toggle() {
    if (mode == 1 || mode == 2) {
        mode = 3;
        if (dragging) {
            dragging = false;
            returnDragged(drag, true);
        }
        identifyMode = false;
        identifyChosen = false;
        playIf(790);
    } else {
        mode = 1;
        playIf(789);
    }
}

void Inventory::cancelDrag() {
    if (!dragging)
        return;
    dragging = false;
    returnDragged(drag, true);
}

void Inventory::returnDragged(const Drag& record, bool retry) {
    if (!record.fromGrid)
        return;
    if (!retry) {
        grid.moveTo(record.slot, std::nullopt, record.id, record.type);
        return;
    }
    if (grid.put(record.slot, record.id, record.type))
        return;
    if (grid.add(record.id, record.type) && isFood(record.type))
        potions.refresh(grid);
}

std::array<Inventory::SnapshotEntry, 80> Inventory::snapshot(int flags) const {
    std::array<SnapshotEntry, 80> out{};
    for (int row = 0; row < ItemGrid::kFilledRows; ++row)
        for (int column = 0; column < ItemGrid::kColumns; ++column) {
            const auto& slot = grid.slots[static_cast<std::size_t>(ItemGrid::slotIndex(column, row))];
            SnapshotEntry& e = out[static_cast<std::size_t>(row * 4 + column)];
            if (slot.ids.empty())
                continue;
            e.type = slot.type;
            e.count = static_cast<std::uint16_t>(slot.ids.size());
            const TypeArt* art = artOf(slot.type);
            if (!art)
                continue;
            if (art->classes & kFood)
                e.limit = (flags & 0x1800) ? 9 : 3;
            e.stackable = (art->classes & kNotStackable) == 0 ? 1 : 0;
        }
    return out;
}

int Inventory::roomFor(std::uint16_t type, int count, const qor::client::World&, int flags) const {
    int room = 0;
    for (const SnapshotEntry& e : snapshot(flags)) {
        if (e.count == 0)
            ++room;
        else if (e.stackable && e.type == type && e.limit >= count + e.count)
            ++room;
    }
    return room;
}

int Inventory::stackSize(std::uint16_t id) const {
    const auto slot = grid.slotOf(id);
    if (!slot)
        return 1;
    return std::max<int>(1, static_cast<int>(grid.slots[static_cast<std::size_t>(*slot)].ids.size()));
}

std::string Inventory::text(std::string_view key) const {
    if (!strings_)
        return {};
    if (auto found = strings_->text(key))
        return qor::strings::toUtf8(*found);
    return {};
}

int Inventory::weightOf(std::uint16_t type) const {
    if (type == 0 || type > things_.types.size())
        return 0;
    const auto weight = things_.types[type - 1u].field("WEIGHT");
    return weight ? parseInt(*weight) : 0;
}

bool Inventory::isFood(std::uint16_t type) const {
    return type != 0 && type <= things_.types.size() && (things_.types[type - 1u].classBits() & kFood) != 0;
}

void Inventory::drawImage(SDL_Renderer* renderer, const qor::things::ImageRef& image, const ColourSet* colours, float x,
                          float y, float scale) {
    Sprite* sprite = nullptr;
    if (colours) {
        // The inventory's pictures are few and drawn by the plain draw, which
        // knows nothing of the GPU renderer's material colours: they are
        // recoloured in their pixels on every renderer.
        GpuRenderState* const material = sprites_.materialState;
        sprites_.materialState = nullptr;
        sprite = sprites_.recoloured(image, *colours);
        sprites_.materialState = material;
    } else {
        sprite = sprites_.get(image);
    }
    drawSpriteAt(renderer, sprite, x, y, scale);
}

void Inventory::drawNamed(SDL_Renderer* renderer, std::string_view name, float x, float y, float scale) {
    const auto* record = images_.find(name);
    if (!record)
        return;
    if (const auto* image = NamedImages::firstImage(*record))
        drawImage(renderer, *image, nullptr, x, y, scale);
}

void Inventory::drawItemIcon(SDL_Renderer* renderer, std::uint16_t type, const std::array<std::uint8_t, 4>& modifiers,
                             float cx, float cy, float scale) {
    const TypeArt* art = artOf(type);
    if (!art || !art->defaultImage)
        return;
    const std::uint32_t ids =
        static_cast<std::uint32_t>(modifiers[0]) | (static_cast<std::uint32_t>(modifiers[1]) << 8) |
        (static_cast<std::uint32_t>(modifiers[2]) << 16) | (static_cast<std::uint32_t>(modifiers[3]) << 24);
    const auto look = typeLook(*art, ids, modifiers_);
    drawImage(renderer, *art->defaultImage, look ? &*look : nullptr, cx - art->halfSize[0],
              cy - art->halfSize[1] - art->z, scale);
}

} // namespace qorsdl

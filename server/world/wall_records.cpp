// The map's wall records: made by the map load and the Wall spell, found by
// cell through the 256 x 256 index (cells outside it by the record map).

#include "server/world/wall_records.h"

#include "server/world/world.h"

#include <algorithm>
#include <new>
#include <type_traits>
#include <utility>

namespace qor::server {

// Records are placed into raw block storage and reused after an erase
// without running a destructor.
static_assert(std::is_trivially_destructible_v<WallRecords::value_type>);

struct WallRecords::Block {
    explicit Block(std::size_t size)
        : storage(std::make_unique_for_overwrite<std::byte[]>(size * sizeof(value_type))), capacity(size) {}
    std::unique_ptr<std::byte[]> storage;
    std::size_t used = 0, capacity;
};

WallRecords::WallRecords() = default;
WallRecords::~WallRecords() = default;
// A store moved from is left empty: its presence bits are cleared with the
// index they describe.
WallRecords::WallRecords(WallRecords&& other) noexcept
    : index_(std::move(other.index_)),
      bits_(other.bits_),
      alongX_(other.alongX_),
      gridCount_(std::exchange(other.gridCount_, 0)),
      blocks_(std::move(other.blocks_)),
      freed_(std::move(other.freed_)),
      offGrid_(std::move(other.offGrid_)) {
    other.index_.clear();
    other.bits_.fill(0);
    other.alongX_.fill(0);
    other.blocks_.clear();
    other.freed_.clear();
    other.offGrid_.clear();
}

WallRecords& WallRecords::operator=(WallRecords&& other) noexcept {
    if (this != &other) {
        this->~WallRecords();
        ::new (this) WallRecords(std::move(other));
    }
    return *this;
}

WallRecords::value_type* WallRecords::allocate(std::int32_t x, std::int32_t y) {
    void* place = nullptr;
    if (!freed_.empty()) {
        place = freed_.back();
        freed_.pop_back();
    } else {
        // Blocks grow from a small first one, so a test world with a few
        // walls stays small and a map's tens of thousands take few blocks.
        constexpr std::size_t firstBlock = 64, largestBlock = 4096;
        if (blocks_.empty() || blocks_.back()->used == blocks_.back()->capacity)
            blocks_.push_back(std::make_unique<Block>(
                blocks_.empty() ? firstBlock : std::min(largestBlock, blocks_.back()->capacity * 2)));
        Block& b = *blocks_.back();
        static_assert(alignof(value_type) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        place = b.storage.get() + b.used++ * sizeof(value_type);
    }
    return ::new (place) value_type(key_type{x, y}, WallCell{});
}

std::pair<WallCell*, bool> WallRecords::emplace(std::int32_t x, std::int32_t y) {
    if (!onGridCell(x, y)) {
        auto [it, made] = offGrid_.try_emplace({x, y});
        return {&it->second, made};
    }
    if (index_.empty())
        index_.assign(wallGridCells, nullptr);
    const std::size_t i = gridIndex(x, y);
    if (value_type* pair = index_[i])
        return {&pair->second, false};
    value_type* pair = allocate(x, y);
    index_[i] = pair;
    setPresence(x, y, true);
    ++gridCount_;
    return {&pair->second, true};
}

WallCell* WallRecords::findOffGrid(std::int32_t x, std::int32_t y) const {
    auto it = offGrid_.find({x, y});
    return it == offGrid_.end() ? nullptr : const_cast<WallCell*>(&it->second);
}

bool WallRecords::erase(std::int32_t x, std::int32_t y) {
    if (!onGridCell(x, y))
        return offGrid_.erase({x, y}) != 0;
    if (index_.empty())
        return false;
    const std::size_t i = gridIndex(x, y);
    value_type* pair = index_[i];
    if (!pair)
        return false;
    index_[i] = nullptr;
    setPresence(x, y, false);
    --gridCount_;
    freed_.push_back(pair);
    return true;
}

std::pair<WallCell*, bool> World::makeWallCell(std::int32_t x, std::int32_t y) {
    auto made = wallRecords.emplace(x, y);
    if (made.second)
        made.first->serial = wallRecordCount++;
    // A new record is a wall the rays meet; its fields are written after,
    // and their writers note the change again.
    noteWallChange();
    return made;
}

WallCell* World::wallCell(std::int32_t x, std::int32_t y) const {
    return wallRecords.find(x, y);
}

void World::clearDoorCell(std::int32_t x, std::int32_t y, bool keepWall) {
    if (!keepWall) {
        wallRecords.erase(x, y);
    } else if (WallCell* c = wallCell(x, y)) {
        c->doorId = 0;
        c->doorOnly = 0;
    }
    noteWallChange();
}

std::optional<std::pair<std::int32_t, std::int32_t>> World::doorCell(std::uint32_t doorId) const {
    for (const auto& [cell, record] : wallRecords)
        if (record.doorId == doorId)
            return cell;
    return std::nullopt;
}

void World::releaseDoorCell(const ServerObject& door) {
    const auto cell = doorCell(door.id);
    if (!cell)
        return;
    const WallCell* c = wallCell(cell->first, cell->second);
    clearDoorCell(cell->first, cell->second, !(c && c->doorOnly));
}

} // namespace qor::server

#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace qorsdl {

// The inventory's 84 slots: 4 columns of 21 rows (slot = column * 21 + row);
// rows 0 to 19 receive items. A slot holds one type, at most 32 ids.
class ItemGrid {
public:
    static constexpr int kColumns = 4, kRows = 21, kFilledRows = 20, kSlots = 84;
    static constexpr std::size_t kStack = 32;

    struct Slot {
        std::uint16_t type = 0;
        std::vector<std::uint16_t> ids;
    };

    std::array<Slot, kSlots> slots;
    std::function<bool(std::uint16_t type)> isStackable;

    static int slotIndex(int column, int row) { return column * kRows + row; }

    std::optional<int> slotOf(std::uint16_t id) const;
    std::optional<int> slotOfType(std::uint16_t type) const;
    std::optional<int> add(std::uint16_t id, std::uint16_t type);
    bool put(int slot, std::uint16_t id, std::uint16_t type);
    std::optional<std::uint16_t> takeFirst(int slot);
    bool remove(std::uint16_t id);
    bool moveTo(int slot, std::optional<int> target, std::uint16_t id, std::uint16_t type);
    void compact();
    std::vector<std::uint16_t> orderedIds() const;

private:
    bool stacks(std::uint16_t type) const { return !isStackable || isStackable(type); }
};

} // namespace qorsdl

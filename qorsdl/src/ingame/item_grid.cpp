#include "qorsdl/src/ingame/item_grid.h"

#include <algorithm>

namespace qorsdl {

std::optional<int> ItemGrid::slotOf(std::uint16_t id) const {
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            const Slot& s = slots[static_cast<std::size_t>(slotIndex(column, row))];
            if (std::find(s.ids.begin(), s.ids.end(), id) != s.ids.end())
                return slotIndex(column, row);
        }
    return std::nullopt;
}

std::optional<int> ItemGrid::slotOfType(std::uint16_t type) const {
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            const Slot& s = slots[static_cast<std::size_t>(slotIndex(column, row))];
            if (!s.ids.empty() && s.type == type)
                return slotIndex(column, row);
        }
    return std::nullopt;
}

std::optional<int> ItemGrid::add(std::uint16_t id, std::uint16_t type) {
    if (stacks(type))
        for (int row = 0; row < kFilledRows; ++row)
            for (int column = 0; column < kColumns; ++column) {
                Slot& s = slots[static_cast<std::size_t>(slotIndex(column, row))];
                if (!s.ids.empty() && s.type == type && s.ids.size() < kStack) {
                    s.ids.push_back(id);
                    return slotIndex(column, row);
                }
            }
    for (int row = 0; row < kFilledRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            Slot& s = slots[static_cast<std::size_t>(slotIndex(column, row))];
            if (s.ids.empty()) {
                s.type = type;
                s.ids.push_back(id);
                return slotIndex(column, row);
            }
        }
    return std::nullopt;
}

bool ItemGrid::put(int slot, std::uint16_t id, std::uint16_t type) {
    if (slot < 0 || slot >= kSlots)
        return false;
    Slot& s = slots[static_cast<std::size_t>(slot)];
    if (!s.ids.empty()) {
        if ((isStackable && !isStackable(type)) || s.type != type)
            return false;
    }
    if (s.ids.size() >= kStack)
        return false;
    if (s.ids.empty())
        s.type = type;
    s.ids.push_back(id);
    return true;
}

std::optional<std::uint16_t> ItemGrid::takeFirst(int slot) {
    if (slot < 0 || slot >= kSlots)
        return std::nullopt;
    Slot& s = slots[static_cast<std::size_t>(slot)];
    if (s.ids.empty())
        return std::nullopt;
    const std::uint16_t id = s.ids.front();
    s.ids.erase(s.ids.begin());
    if (s.ids.empty())
        s.type = 0;
    return id;
}

bool ItemGrid::remove(std::uint16_t id) {
    const auto slot = slotOf(id);
    if (!slot)
        return false;
    Slot& s = slots[static_cast<std::size_t>(*slot)];
    s.ids.erase(std::find(s.ids.begin(), s.ids.end(), id));
    if (s.ids.empty())
        s.type = 0;
    compact();
    return true;
}

bool ItemGrid::moveTo(int slot, std::optional<int> target, std::uint16_t id, std::uint16_t type) {
    if (target && slot >= 0 && slot < kSlots && slots[static_cast<std::size_t>(slot)].ids.empty() &&
        put(*target, id, type)) {
        compact();
        return true;
    }
    put(slot, id, type);
    return false;
}

void ItemGrid::compact() {
    // Row-major positions over the rows that receive items.
    auto at = [this](int position) -> Slot& {
        return slots[static_cast<std::size_t>(slotIndex(position % kColumns, position / kColumns))];
    };
    constexpr int kPositions = kColumns * kFilledRows;
    for (int h = 0; h < kPositions; ++h) {
        while (at(h).ids.empty()) {
            int s = h + 1;
            while (s < kPositions && at(s).ids.empty())
                ++s;
            if (s >= kPositions)
                return;
            Slot& source = at(s);
            if (stacks(source.type)) {
                for (int row = 0; row < kFilledRows && !source.ids.empty(); ++row)
                    for (int column = 0; column < kColumns; ++column) {
                        const int t = row * kColumns + column;
                        Slot& target = at(t);
                        if (t == s || target.ids.empty() || target.ids.size() >= kStack || target.type != source.type)
                            continue;
                        while (target.ids.size() < kStack && !source.ids.empty()) {
                            target.ids.push_back(source.ids.back());
                            source.ids.pop_back();
                        }
                        break;
                    }
                if (source.ids.empty()) {
                    source.type = 0;
                    continue;
                }
            }
            Slot& hole = at(h);
            hole.type = source.type;
            hole.ids = std::move(source.ids);
            source.ids.clear();
            source.type = 0;
        }
    }
}

std::vector<std::uint16_t> ItemGrid::orderedIds() const {
    std::vector<std::uint16_t> out;
    for (int row = 0; row < kFilledRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            const Slot& s = slots[static_cast<std::size_t>(slotIndex(column, row))];
            out.insert(out.end(), s.ids.begin(), s.ids.end());
        }
    return out;
}

} // namespace qorsdl

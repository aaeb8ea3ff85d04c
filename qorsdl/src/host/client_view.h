#pragma once

// What the host thread knows of the local player's front end between two
// meetings with it: the screen's state and the inventory, taken on the main
// thread and copied for the host thread each step.

#include <array>
#include <cstdint>

namespace qorsdl {

// One of the inventory's 80 cells (20 rows of 4).
struct InventoryCell {
    std::uint16_t type = 0;
    std::uint16_t count = 0; // 0: empty
    std::uint16_t capacity = 31;
    std::uint8_t flag = 0; // the type stacks in a cell
    std::uint8_t spare = 0;
};

struct ClientView {
    bool mapDrawn = true;
    bool wideScreenOn = false;
    bool barsShown = false; // also while they fade out
    bool briefingShown = false;
    bool awardFlightOn = false;
    bool inventoryKnown = false; // the cells are filled
    std::array<InventoryCell, 80> cells{};
    // The two weapon fields of the front end's client.
    std::uint16_t secondaryWeapon = 0, lastQuiver = 0;
    // The last bridge call run when the view was made.
    std::uint64_t lastRunSeq = 0;
};

} // namespace qorsdl

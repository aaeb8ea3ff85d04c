#pragma once

// The Tide's tuning data as the engine keeps it: read once per process from
// the built-in module "server/data.luau" of package "tide", every table
// checked, and the values the engine's own code needs kept in one record
// that never changes after the read. The mode's scripts read the rest of the
// module themselves.

#include "modes/script/lobby_things.h"
#include "qor/tables/mode_text_keys.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qor::modes {
struct LuauData;
}

namespace qor::server {

struct TideData : TideTexts {
    struct Icon {
        std::int32_t spell = 0;   // a stock spell number, 0 none
        std::string_view item;    // views the weapon's own iconItemName
        std::int32_t ability = 0; // a warrior ability number, 0 none
    };
    // One auto-weapon; its place in `weapons` is its kind number.
    struct Weapon {
        std::string name, text;
        std::uint8_t classes = 0; // 1 warrior, 2 wizard, 4 conjurer
        std::string iconItemName;
        Icon icon;

        Weapon() = default;
        // Copies and moves point the icon's view at their own name.
        Weapon(const Weapon& other);
        Weapon(Weapon&& other) noexcept;
        Weapon& operator=(const Weapon& other);
        Weapon& operator=(Weapon&& other) noexcept;
        ~Weapon() = default;
    };
    struct Passive {
        std::string name, text;
        std::int32_t most = 0;
    };
    struct Difficulty {
        std::string name, about;
    };
    struct Lobby {
        float signNear = 60;
        std::int32_t signEvery = 150;
        float boardNear = 100;
        float gateNear = 40;
        std::int32_t askWait = 450;
    };
    struct Gems {
        float take = 18, base = 6;
        std::int32_t jitter = 4;
        float pull = 200, near = 20;
        std::int32_t life = 3600;
        std::uint64_t most = 150;
    };
    struct PickupField {
        float touch = 30;
        std::int32_t life = 1800;
        std::uint64_t most = 25;
    };
    struct Timers {
        std::int32_t glow = 60, body = 90, openChest = 600, ended = 300, passives = 15, charms = 15, offer = 300;
    };
    struct Scenery {
        std::uint32_t classes = 0, working = 0;
        std::vector<std::string> collides;
        std::string collidePrefix;
    };

    static constexpr std::size_t kWeapons = 37, kPassives = 6, kDifficulties = 4;

    std::vector<Weapon> weapons;
    std::int32_t weaponMost = 5;
    std::vector<Passive> passives;
    std::vector<Difficulty> difficulties;
    std::vector<std::string> pickupTypes;
    float shrineReach = 45;
    Lobby lobby;
    qor::modes::LobbyThings things;
    Gems gems;
    PickupField pickupField;
    Timers timers;
    Scenery scenery;
    std::uint32_t disarm = 0;
    std::vector<std::string> rules;
};

// The process-wide record, read on the first call from any thread. A read
// that throws keeps nothing: the exception reaches that caller and the next
// call reads again.
const TideData& tideData();

// Reads and checks the built-in module.
TideData readTideData();
// Checks a module's returned table (fixtures pass their own).
TideData readTideData(const qor::modes::LuauData& root);

} // namespace qor::server

#pragma once

// The Vadov's tuning data as the engine keeps it: the built-in module
// "server/data.luau" of package "delve" read once per process, every table
// checked against its shape, and only what the engine's own code uses kept,
// in one record that never changes after the read. The scripts read the
// rest of the module themselves.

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

// A list of names and views of the same strings, for callers that take a
// span of views. Copies and moves point the views at their own strings.
struct DelveNames {
    std::vector<std::string> strings;
    std::vector<std::string_view> views;

    DelveNames() = default;
    explicit DelveNames(std::vector<std::string> names);
    DelveNames(const DelveNames& other);
    DelveNames(DelveNames&& other) noexcept;
    DelveNames& operator=(const DelveNames& other);
    DelveNames& operator=(DelveNames&& other) noexcept;
    ~DelveNames() = default;

    void pointViews();
};

struct DelveData : DelveTexts {
    using Names = DelveNames;
    struct Blessing {
        std::string name, text;
    };
    struct ChampionClass {
        std::string word;
        std::vector<std::string> gear;
        std::vector<std::int32_t> spells;
    };
    // Reaches in world units.
    struct Near {
        float sign = 0, board = 0, portal = 0, boss = 0, gateSign = 0, gateSignSpeaks = 0, shrine = 0, campfire = 0,
              altar = 0, seal = 0;
    };
    // Cadences in frames at 30 a second.
    struct Every {
        std::uint32_t sign = 0, board = 0, levelLine = 0, wipe = 0, gateSign = 0, renewal = 0, regenerate = 0,
                      purge = 0, celebration = 0, sparks = 0, championWait = 0, championFallen = 0;
    };

    static constexpr std::size_t kTiers = 5, kDifficulties = 4, kRooms = 7, kMysteries = 7, kTraits = 5, kBlessings = 8,
                                 kClasses = 3;

    std::vector<std::string> difficultyNames;
    Names rules;
    std::vector<std::string> roomNames;
    std::vector<Blessing> blessings;
    Names breakables;
    std::vector<ChampionClass> championClasses; // warrior, wizard, conjurer
    std::int32_t championLateSpell = 0;
    qor::modes::LobbyThings things;
    Near near;
    Every every;
    std::vector<std::vector<std::int32_t>> firstSpells; // warrior, wizard, conjurer
    std::uint64_t boardSent = 0;
    std::uint32_t heatEvery = 0;
};

// The process-wide record, read on the first call from any thread. A read
// that throws keeps nothing: the exception reaches that caller and the next
// call reads again.
const DelveData& delveData();

// Reads and checks the built-in module; the first fault throws
// std::runtime_error naming the value by its path.
DelveData readDelveData();
// Checks a module's returned table (fixtures pass their own).
DelveData readDelveData(const qor::modes::LuauData& root);
// A non-empty list of strings ("<path>: none" when empty).
DelveNames readDelveNames(const qor::modes::LuauData& value);
// The `text` table checked against the Vadov's lines; the kept ones copied.
void readDelveText(const qor::modes::LuauData& text, DelveData& data);

} // namespace qor::server

namespace qor::client {

// A blessing's words from the process-wide data: "?" and "" past the last.
std::string_view delveBlessingName(std::uint8_t blessing);
std::string_view delveBlessingText(std::uint8_t blessing);

} // namespace qor::client

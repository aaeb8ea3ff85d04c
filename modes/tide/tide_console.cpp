// The Tide mode's "tide" console commands and its status line.

#include "modes/tide/tide_director.h"
#include "modes/tide/tide_mode.h"
#include "modes/tide_data/tide_data.h"
#include "server/host/game_host.h"
#include "server/world/world.h"

#include <cstdio>
#include <sstream>

namespace qor::modes {

namespace {

// Lower case (ASCII), spaces taken out.
std::string keyOf(std::string_view text) {
    std::string key;
    for (const char c : text) {
        if (c == ' ')
            continue;
        key.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return key;
}

std::vector<std::string_view> weaponNames() {
    std::vector<std::string_view> names;
    for (const auto& w : qor::server::tideData().weapons)
        names.emplace_back(w.name);
    return names;
}

std::vector<std::string_view> passiveNames() {
    std::vector<std::string_view> names;
    for (const auto& p : qor::server::tideData().passives)
        names.emplace_back(p.name);
    return names;
}

} // namespace

std::optional<std::size_t> findTideNamed(const std::vector<std::string_view>& names, std::string_view word) {
    const std::string wanted = keyOf(word);
    if (wanted.empty())
        return std::nullopt;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (keyOf(names[i]).starts_with(wanted))
            return i;
    return std::nullopt;
}

std::optional<std::vector<std::string>> TideMode::console(qor::server::GameHost& host, std::string_view line) {
    if (!director_ || line.size() <= 4 || !line.starts_with("tide "))
        return std::nullopt;
    std::istringstream words{std::string(line.substr(5))};
    std::string command;
    words >> command;
    const std::vector<std::string> usage{kUsage};
    const auto givenOr = [](bool given) {
        return std::vector<std::string>{given ? "given" : "no such player in the arena"};
    };
    if (command == "start") {
        startRun(host);
        return std::vector<std::string>{};
    }
    if (command == "xp") {
        std::string name;
        int xp = 0;
        if (!(words >> name >> xp))
            return usage;
        return givenOr(director_->giveXp(host, name, xp));
    }
    if (command == "give" || command == "passive") {
        const bool weapon = command == "give";
        std::string name, what;
        int level = 0;
        if (!(words >> name >> what >> level))
            return usage;
        std::optional<std::size_t> found;
        if (weapon && keyOf(what) == "sword")
            found = 0;
        else
            found = findTideNamed(weapon ? weaponNames() : passiveNames(), what);
        if (!found)
            return std::vector<std::string>{(weapon ? "no weapon named " : "no passive named ") + what};
        const int number = static_cast<int>(*found);
        return givenOr(weapon ? director_->giveWeapon(name, number, level)
                              : director_->givePassive(name, number, level));
    }
    return usage;
}

double creaturesInView(const qor::server::GameHost& host) {
    // The grid's query marks what it visits, so it needs the world as a
    // whole; nothing else is changed.
    auto& world = const_cast<qor::server::World&>(host.world());
    std::size_t players = 0, seen = 0;
    for (const auto& [peer, player] : host.clients) {
        const qor::server::ServerObject* unit = world.objectById(player.objectId);
        if (!unit)
            continue;
        ++players;
        const qor::server::GridBox view{unit->x - 360, unit->y - 280, unit->x + 360, unit->y + 280};
        world.objectGrid.query(view, qor::server::ObjectGrid::CellList::Box, [&seen](qor::server::ServerObject& o) {
            if (o.monsterData && !(o.flags & qor::server::object_flag::DEAD))
                ++seen;
            return true;
        });
    }
    return players == 0 ? 0.0 : static_cast<double>(seen) / static_cast<double>(players);
}

std::optional<std::string> TideMode::statusLine(const qor::server::GameHost& host) const {
    if (!director_)
        return std::nullopt;
    char text[160];
    std::snprintf(text, sizeof text,
                  "zavede zire: %zu creatures of the tide, %.1f live creatures in a player's view (at the end)",
                  director_->hordeSize(), creaturesInView(host));
    return std::string(text);
}

} // namespace qor::modes

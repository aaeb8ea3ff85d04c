// The host's rules files: those of the map in play applied to the world
// (the spells and item types players may not have), and the server options
// window's reading, writing, listing and deleting of any map's files.

#include "server/host/game_host.h"

#include "server/world/world.h"

#include "qor/core/files.h"
#include "qor/things/thing_db.h"

namespace qor::server {

namespace {

constexpr std::uint32_t kSwitchableSpell = 0x1000000 | 0x2000000 | 0x4000000;

} // namespace

RuleSet GameHost::loadRulesFor(std::string_view map, std::uint32_t modeFlags,
                               std::optional<std::string_view> fileName) {
    return loadRules(mapsFolder(), map, fileName, 7, modeFlags, sim_.things, true, world().internetGame != 0);
}

std::optional<RuleSet> GameHost::internetRules() {
    if (!world().internetGame)
        return std::nullopt;
    return loadRules(mapsFolder(), "", std::nullopt, kInternetRules, kAllModes, sim_.things, true, true);
}

std::vector<std::string> GameHost::listRules(std::string_view map) {
    return listRulesFiles(mapsFolder(), map);
}

bool GameHost::saveRules(std::string_view map, std::string_view name, const RuleSet& rules, std::uint32_t modeFlags) {
    if (!qor::isPlainFileName(name))
        return false;
    return writeRulesFile(mapsFolder(), map, std::string(name) + ".rul", rules, modeFlags, sim_.things,
                          world().internetGame != 0);
}

void GameHost::deleteRules(std::string_view map, std::string_view name) {
    const std::optional<std::filesystem::path> own = mapRulesFolder(mapsFolder(), map);
    if (!own || !qor::isPlainFileName(name))
        return;
    std::error_code ec;
    std::filesystem::remove(*own / (std::string(name) + ".rul"), ec);
}

void GameHost::applyActiveRules() {
    World& w = world();
    if ((w.flags & world_flag::Arena) && !(w.flags & world_flag::ChatMap))
        activeRules = loadRules(mapsFolder(), currentMapName(), std::nullopt, kUserRules | kMapRules, w.flags,
                                sim_.things, true, false);
    else
        activeRules = RuleSet{};
    w.spellDisabled.fill(0);
    for (std::uint32_t id = 1; id < w.spellDisabled.size(); ++id) {
        const qor::things::SpellRecord* record = sim_.things.spell(id);
        if (record && (record->flags & kSwitchableSpell) && !activeRules.spellAllowed(id))
            w.spellDisabled[id] = 1;
    }
    applyItemRules(activeRules, w.disabledItemTypes);
    activeWeapons = activeRules.weapons;
    activeArmour = activeRules.armor;
    listingChanged = true;
}

} // namespace qor::server

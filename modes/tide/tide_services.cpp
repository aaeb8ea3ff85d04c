// The director's services to its mode, console and host: runners found by
// key, name or network slot, the console's gifts, object ids kept across a
// map change, and the clearing of old generated map folders.

#include "modes/tide/tide_director.h"

#include "modes/common/id_carry.h"
#include "modes/common/shared_routines.h"
#include "modes/common/watchers.h"
#include "modes/tide_data/tide_data.h"

#include "server/host/game_host.h"
#include "server/host/key_carry.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <algorithm>
#include <system_error>

namespace qor::server {

namespace {

namespace fs = std::filesystem;

// The files a generated map's folder may hold: the map and its compressed
// form, each also half-written.
bool onlyMapFiles(const fs::path& dir, const std::string& name) {
    const std::string allowed[4] = {name + ".map", name + ".qxz", name + ".map.tmp", name + ".qxz.tmp"};
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; it != end; it.increment(ec)) {
        if (ec)
            return false;
        std::error_code typeError;
        if (it->symlink_status(typeError).type() != fs::file_type::regular)
            return false;
        const std::string file = it->path().filename().string();
        if (std::find(std::begin(allowed), std::end(allowed), file) == std::end(allowed))
            return false;
    }
    return !ec;
}

} // namespace

bool takesTideMessages(const GameHost& host, std::uint8_t peer) {
    const auto* record = host.clientRecord(peer);
    return record && record->extended;
}

TideDirector::Runner* TideDirector::findRunner(std::string_view name) {
    const auto byKey = runners.find(std::string(name));
    if (byKey != runners.end())
        return &byKey->second;
    for (auto& [key, runner] : runners)
        if (runner.name == name)
            return &runner;
    return nullptr;
}

TideDirector::Runner* TideDirector::runnerOfPeer(GameHost& host, std::uint8_t peer) {
    const auto player = host.clients.find(peer);
    if (player == host.clients.end())
        return nullptr;
    const auto it = runners.find(runnerKey(player->second));
    return it == runners.end() ? nullptr : &it->second;
}

bool TideDirector::giveWeapon(std::string_view name, int kind, int level) {
    Runner* runner = findRunner(name);
    if (!runner)
        return false;
    // A kind the weapons table lacks would make every client refuse the HUD.
    if (kind < 0 || static_cast<std::size_t>(kind) >= tideData().weapons.size())
        return true;
    const auto byte = static_cast<std::uint8_t>(kind);
    const auto top = static_cast<std::uint8_t>(std::clamp(std::min(level, tideData().weaponMost), 0, 255));
    const auto held = std::find_if(runner->weapons.begin(), runner->weapons.end(),
                                   [byte](const Weapon& w) { return w.kind == byte; });
    if (held != runner->weapons.end()) {
        if (level > 0)
            held->level = top;
        else
            runner->weapons.erase(held);
    } else if (level > 0) {
        runner->weapons.push_back({byte, top, 0});
    }
    return true;
}

bool TideDirector::givePassive(std::string_view name, int which, int level) {
    Runner* runner = findRunner(name);
    if (!runner)
        return false;
    const auto byte = static_cast<std::uint8_t>(which);
    const auto& passives = tideData().passives;
    if (byte < passives.size() && byte < runner->passives.size())
        runner->passives[byte] = static_cast<std::uint8_t>(std::clamp(std::min(passives[byte].most, level), 0, 255));
    return true;
}

bool TideDirector::giveXp(GameHost& host, std::string_view name, int amount) {
    Runner* runner = findRunner(name);
    if (!runner || amount <= 0)
        return false;
    ServerObject* unit = host.world().objectById(runner->unit);
    if (!unit || !unit->playerData)
        return false;
    grantXp(host, *unit, *runner, amount);
    return true;
}

void TideDirector::remapHeldIds(const KeyCarry& carry) {
    // Every id the director keeps, under the rule that keeps it as it is
    // while the host carries objects across.
    constexpr CarryRule keep = CarryRule::Keep;
    const auto one = [&carry](std::uint32_t& id) { id = remapObjectId(&carry, id, keep); };
    for (auto& [key, runner] : runners)
        one(runner.unit);
    one(shrineId);
    one(boardId);
    remapObjectIds(&carry, lobbySigns, keep);
    one(gateId);
    for (auto& [peer, ask] : asks)
        one(ask.unit);
    detail::remapIds(&carry, boardWaiting, keep);
    detail::remapIds(&carry, prepared, keep);
    for (Timed& glow : glows)
        one(glow.id);
    for (Chest& chest : chests)
        one(chest.id);
    for (Timed& opened : openedChests)
        one(opened.id);
    for (Timed& body : bodies)
        one(body.id);
    one(guardianId);
    detail::remapIds(&carry, charms, keep);
    // The weapons' rings, summons and waits follow their units and things
    // under the ready timers' own rules.
    readyTimers.carry(&carry);
    // The watchers' zones and lists follow the objects that came across.
    if (watchers)
        detail::remapWatchers(&carry, *watchers);
}

int TideDirector::removeOldTideMaps(const std::filesystem::path& folder) {
    return removeFoldersWhere(folder, [&folder](std::string_view name) {
        // A user's own folder of such a name, or one holding anything else,
        // stays.
        const std::string text(name);
        return generatedMapName(name) && onlyMapFiles(folder / text, text);
    });
}

} // namespace qor::server

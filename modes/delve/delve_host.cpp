#include "modes/delve/delve_host.h"

#include "modes/delve/messages/delve_messages.h"
#include "modes/delve_data/delve_data.h"
#include "server/world/world.h"

namespace qor::server {

std::filesystem::path setUpDelveHost(DelveDirector& director, GameHost::Options& options, bool conjurersOnly,
                                     std::function<void(const DelveDirector&)> report) {
    director.removeGeneratedMaps();
    std::filesystem::path result = director.writeLobbyMap();
    options.quest = true;
    // The quest's own switches are off: the mode tells its levels on its
    // own screen, so no stage page covers the level while its creatures
    // come on; a run keeps no character; no class is forced but below.
    options.questScreens = 0;
    options.characterSaving = 0;
    options.forceClass = 0;
    options.forcedClass = 0;
    // The portal's "startSoloQuest" starts the quest only with this switch.
    options.worldSwitch = 1;
    options.questMaps = {director.options().levelMap};
    // The quest the portal starts opens each book empty: the mode's first
    // spells come once the bars have been cleared of what the run does not
    // give (`DelveDirector::startBook`), so that they find free slots there.
    // The stock quest's own first spells would be told and taken back.
    options.questFirstSpells = std::array<std::vector<std::int32_t>, 3>{};
    if (conjurersOnly) {
        options.forcedClass = 2;
        options.forceClass = 1;
    } else {
        options.pickupAnyClass = 1;
    }
    options.gameName = DelveDirector::gameNameFor(0);
    options.mapHook = [d = &director, report = std::move(report)](const std::filesystem::path& path, World& world) {
        if (d->prepareLevelGuarded(path, world) && report)
            report(*d);
    };
    hookDelveHost(director, options);
    return result;
}

void hookDelveHost(DelveDirector& director, GameHost::Options& options) {
    DelveDirector* d = &director;
    options.monstersAlert = true;
    options.chatHook = [d](GameHost& host, std::uint8_t peer, std::u16string_view text) {
        return d->onChat(host, peer, text);
    };
    options.onKeysCarried = [d](GameHost&, const KeyCarry& carry) { d->remapIds(&carry); };
    options.modeMessages[delvemap::kCode] = [d](GameHost& host, std::uint8_t peer,
                                                std::span<const std::uint8_t> bytes) {
        d->onModeMessage(host, peer, bytes);
    };
    options.onClientReady = [](GameHost& host, std::uint8_t peer) {
        const ServerObject* unit = host.playerObject(peer);
        if (!unit || !unit->playerData || !host.peerHasExtension(peer))
            return;
        host.sendExtensionMessage(peer, delvemap::anyClassItemsMessage(1));
    };
}

} // namespace qor::server

#include "modes/tide/tide_host.h"

#include "modes/tide/messages/tide_messages.h"
#include "modes/tide/tide_director.h"

namespace qor::server {

std::filesystem::path setUpTideHost(TideDirector& director, GameHost::Options& options,
                                    std::function<void(const TideDirector&)> arenaGenerated) {
    director.removeGeneratedMaps();
    std::filesystem::path lobby = director.writeLobbyMap();
    options.quest = true;
    options.questScreens = 0;
    options.characterSaving = 0;
    options.forceClass = 0;
    options.forcedClass = 0;
    options.questMaps = {director.options.arenaMap};
    // The lobby's "startSoloQuest" starts the quest only with this switch.
    options.worldSwitch = 1;
    options.gameName = director.listedName(std::nullopt);
    options.monstersAlert = true;
    TideDirector* d = &director;
    options.mapHook = [d, report = std::move(arenaGenerated)](const std::filesystem::path& path, World&) {
        if (d->mapChange(path.string()) && report)
            report(*d);
    };
    options.chatHook = [d](GameHost& host, std::uint8_t peer, std::u16string_view line) {
        return d->onChatLine(host, peer, line);
    };
    options.onKeysCarried = [d](GameHost&, const KeyCarry& carry) { d->remapHeldIds(carry); };
    options.modeMessages[qor::modes::tide::kCode] = [d](GameHost& host, std::uint8_t peer,
                                                        std::span<const std::uint8_t> message) {
        d->onMessage(host, peer, message);
    };
    return lobby;
}

} // namespace qor::server

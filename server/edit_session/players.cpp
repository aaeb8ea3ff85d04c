// The session's characters in the running game: play-test rounds that run
// the map's real mode, scored and with deaths as the host asks.

#include "server/edit_session/director.h"

namespace qor::server {

namespace {

// The game-mode bits of a mode word.
constexpr std::uint32_t gameModeBits = 0x17f0;

} // namespace

bool EditSessionDirector::startPlayTest(SessionHost& host, std::uint32_t modeFlags, bool playersCanDie) {
    if (playTest_)
        return false;
    playTest_ = true;
    playTestMode_ = (modeFlags & gameModeBits) != 0 ? (modeFlags & gameModeBits) : gameMode_;
    host.setPlayersCantDie(!playersCanDie);
    host.setScoreless(false);
    if (log_.empty()) {
        host.changeMap(config_.mapName, playTestMode_);
        mapLoaded_ = true;
    } else if (!publish(host, true)) {
        playTest_ = false;
        host.setPlayersCantDie(config_.playersCantDie);
        host.setScoreless(true);
        return false;
    }
    announce(host, "Play-test started");
    sendHelloToAll(host);
    return true;
}

void EditSessionDirector::endPlayTest(SessionHost& host) {
    if (!playTest_)
        return;
    playTest_ = false;
    host.setPlayersCantDie(config_.playersCantDie);
    host.setScoreless(true);
    host.clearGameOver();
    host.changeMap(config_.mapName, gameMode_);
    mapLoaded_ = true;
    announce(host, "Play-test ended: back to editing");
    sendHelloToAll(host);
}

} // namespace qor::server

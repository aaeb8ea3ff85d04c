// The relay's operations in the interface's order. Each passes the call to
// the local front end first; the cinematic ones then go to the director for
// the other members, and the stock clients get the nearest stock message.

#include "modes/coop/cine_relay.h"

#include "modes/coop/coop_director.h"

#include "qor/net/game_messages.h"

namespace qor::coop {

using qor::server::HostClient;

void CineRelay::relay(std::uint8_t event, std::uint8_t arg, std::uint16_t value, std::string_view text) {
    CinematicEvent e;
    e.event = event;
    e.arg = arg;
    e.value = value;
    e.text = std::string(text);
    director_->relayCinematic(e);
}

void CineRelay::stock(std::uint8_t code, std::uint8_t a, std::uint8_t b, bool stockOnly) {
    director_->sendToMembers({code, a, b}, stockOnly);
}

bool CineRelay::saveMustWait() {
    return wrapped_ ? wrapped_->saveMustWait() : HostClient::saveMustWait();
}

bool CineRelay::holdsPause() {
    return wrapped_ ? wrapped_->holdsPause() : HostClient::holdsPause();
}

bool CineRelay::playerMustStay() {
    return wrapped_ ? wrapped_->playerMustStay() : HostClient::playerMustStay();
}

void CineRelay::blind() {
    if (wrapped_)
        wrapped_->blind();
    relay(1, 0);
    stock(qor::net::FadeBegin::kCode, 0, 0, true);
}

void CineRelay::unblind() {
    if (wrapped_)
        wrapped_->unblind();
    relay(2, 0);
    stock(qor::net::FadeBegin::kCode, 1, 0, true);
}

void CineRelay::fadeToBlack(int frames, bool overHud, std::function<void()> then) {
    // The local front end alone holds the script up: the members' fades run
    // on their own clocks.
    if (wrapped_)
        wrapped_->fadeToBlack(frames, overHud, std::move(then));
    else if (then)
        then();
    relay(3, overHud ? 1 : 0, static_cast<std::uint16_t>(frames));
    stock(qor::net::FadeBegin::kCode, 0, overHud ? 1 : 0, true);
}

void CineRelay::setMapDrawn(bool drawn) {
    if (wrapped_)
        wrapped_->setMapDrawn(drawn);
    relay(4, drawn ? 1 : 0);
}

bool CineRelay::dialogShown() {
    return wrapped_ ? wrapped_->dialogShown() : HostClient::dialogShown();
}

std::pair<bool, bool> CineRelay::wideScreenState() {
    return wrapped_ ? wrapped_->wideScreenState() : HostClient::wideScreenState();
}

void CineRelay::wideScreen(bool on) {
    if (wrapped_)
        wrapped_->wideScreen(on);
    relay(5, on ? 1 : 0);
}

void CineRelay::playMapIntro(bool on) {
    if (wrapped_)
        wrapped_->playMapIntro(on);
    relay(6, on ? 1 : 0);
}

void CineRelay::endGame(int ending) {
    if (wrapped_)
        wrapped_->endGame(ending);
    relay(7, static_cast<std::uint8_t>(ending));
    stock(qor::net::ChapterEnd::kCode, 0xFF, 0x01, true);
}

void CineRelay::stopAllFades() {
    if (wrapped_)
        wrapped_->stopAllFades();
    relay(9, 0);
}

void CineRelay::musicPush() {
    if (wrapped_)
        wrapped_->musicPush();
    stock(qor::net::MusicPushEvent::kCode, 0, 0, false);
}

void CineRelay::musicPop() {
    if (wrapped_)
        wrapped_->musicPop();
    stock(qor::net::MusicPopEvent::kCode, 0, 0, false);
}

void CineRelay::music(int track, int volume) {
    if (wrapped_)
        wrapped_->music(track, volume);
    stock(qor::net::MusicEvent::kCode, static_cast<std::uint8_t>(track), static_cast<std::uint8_t>(volume), false);
}

void CineRelay::playVoice(std::string_view speechFile, int volume) {
    if (wrapped_)
        wrapped_->playVoice(speechFile, volume);
    relay(8, static_cast<std::uint8_t>(volume), 0, speechFile);
}

bool CineRelay::conversationBusy() {
    return wrapped_ ? wrapped_->conversationBusy() : HostClient::conversationBusy();
}

bool CineRelay::keepsConversation() {
    return wrapped_ ? wrapped_->keepsConversation() : HostClient::keepsConversation();
}

bool CineRelay::refusesConversation(qor::server::ServerObject& speaker, bool defaultAnswer, int kind) {
    return wrapped_ ? wrapped_->refusesConversation(speaker, defaultAnswer, kind)
                    : HostClient::refusesConversation(speaker, defaultAnswer, kind);
}

int CineRelay::itemAllowance(std::uint16_t typeId, int amount) {
    return wrapped_ ? wrapped_->itemAllowance(typeId, amount) : HostClient::itemAllowance(typeId, amount);
}

bool CineRelay::knowsObject(std::uint16_t networkCode, const qor::server::World& rules) {
    return wrapped_ ? wrapped_->knowsObject(networkCode, rules) : HostClient::knowsObject(networkCode, rules);
}

bool CineRelay::keepsMapEntry(std::int32_t x, std::int32_t y) {
    return wrapped_ ? wrapped_->keepsMapEntry(x, y) : HostClient::keepsMapEntry(x, y);
}

qor::server::InventoryLayout CineRelay::playerGui() {
    return wrapped_ ? wrapped_->playerGui() : HostClient::playerGui();
}

void CineRelay::clearInventoryWeapons() {
    if (wrapped_)
        wrapped_->clearInventoryWeapons();
}

void CineRelay::beforeSave() {
    if (wrapped_)
        wrapped_->beforeSave();
}

qor::server::ClientSaveResult CineRelay::saveFrontEnd(const std::filesystem::path& playerFile,
                                                      const qor::server::ClientSaveInfo& info) {
    return wrapped_ ? wrapped_->saveFrontEnd(playerFile, info) : HostClient::saveFrontEnd(playerFile, info);
}

bool CineRelay::loadFrontEnd(const std::filesystem::path& playerFile, std::optional<std::uint8_t>& creatureCommand) {
    return wrapped_ ? wrapped_->loadFrontEnd(playerFile, creatureCommand)
                    : HostClient::loadFrontEnd(playerFile, creatureCommand);
}

void CineRelay::gameLoaded() {
    if (wrapped_)
        wrapped_->gameLoaded();
    director_->markGameLoaded();
}

} // namespace qor::coop

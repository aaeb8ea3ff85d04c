// The link: the front end's side of the host's calls. Notifications change
// the screen on the main thread; questions run on the host thread while the
// main thread waits at the local host's meeting point, so they only read
// flags and call reading callbacks, and never start an effect or open a
// window.

#include "qorsdl/src/cinematics/cinematics.h"

#include "qorsdl/src/audio.h"

#include <fmt/format.h>

#include <utility>

namespace qorsdl {

namespace {

void logLine(const std::string& line) {
    SDL_Log("%s", line.c_str());
}

} // namespace

void Cinematics::Link::handOver(std::function<void()> then) {
    if (!then)
        return;
    // The host's function is host code: it runs on the host thread.
    if (owner_.callbacks_.postToHost)
        owner_.callbacks_.postToHost(then);
    else
        then();
}

bool Cinematics::Link::saveMustWait() {
    const Cinematics& c = owner_;
    return c.active() || c.findEffect(kFadeToBlack) || c.findEffect(kFadeFromBlack);
}

bool Cinematics::Link::holdsPause() {
    return owner_.loadMenu_ != nullptr || owner_.dialogWindow_ != nullptr;
}

bool Cinematics::Link::playerMustStay() {
    return owner_.inBriefingSequence_;
}

void Cinematics::Link::blind() {
    logLine("cinematics: Blind");
    owner_.blind();
}

void Cinematics::Link::unblind() {
    logLine("cinematics: UnBlind");
    owner_.mapDrawn_ = true;
    owner_.startFadeFromBlack(kFadeTicks, false, {});
}

void Cinematics::Link::fadeToBlack(int frames, bool overInterface, std::function<void()> then) {
    logLine(fmt::format("cinematics: fade to black, {} frames{}", frames, overInterface ? " over the GUI" : ""));
    if (!owner_.mapDrawn_) {
        handOver(std::move(then));
        return;
    }
    owner_.startFadeToBlack(frames, overInterface,
                            [this, then = std::move(then)]() mutable { handOver(std::move(then)); });
}

void Cinematics::Link::setMapDrawn(bool on) {
    owner_.mapDrawn_ = on;
}

bool Cinematics::Link::dialogShown() {
    return owner_.findEffect(kBars).has_value();
}

std::pair<bool, bool> Cinematics::Link::wideScreenState() {
    return {owner_.findEffect(kBars).has_value(), owner_.hudHidden_};
}

void Cinematics::Link::wideScreen(bool on) {
    logLine(fmt::format("cinematics: WideScreen {}", on ? 1 : 0));
    if (on ? owner_.startBars() : owner_.retractBars())
        owner_.setHud(on);
}

void Cinematics::Link::playMapIntro(bool immediate) {
    logLine(fmt::format("cinematics: map intro{}", immediate ? " (immediate)" : ""));
    owner_.playMapIntro(immediate);
}

void Cinematics::Link::endGame(int classIndex) {
    logLine(fmt::format("cinematics: EndGame {}", classIndex));
    owner_.endGame(classIndex);
}

void Cinematics::Link::musicPush() {
    if (owner_.audio_)
        owner_.audio_->musicPlayer().push();
}

void Cinematics::Link::musicPop() {
    if (owner_.audio_)
        owner_.audio_->musicPlayer().pop();
}

void Cinematics::Link::music(int track, int volume) {
    if (owner_.audio_)
        owner_.audio_->playMusic(track, volume);
}

void Cinematics::Link::playVoice(std::string_view file, int volume) {
    if (owner_.audio_ && !file.empty())
        owner_.audio_->playDialog(std::string(file), volume);
}

void Cinematics::Link::stopAllFades() {
    logLine("cinematics: the fades stopped");
    owner_.stopAllFades();
}

bool Cinematics::Link::conversationBusy() {
    return owner_.hudHidden_;
}

bool Cinematics::Link::keepsConversation() {
    return owner_.inBriefingSequence_;
}

bool Cinematics::Link::refusesConversation(qor::server::ServerObject&, bool, int) {
    return owner_.callbacks_.isDragging && owner_.callbacks_.isDragging();
}

int Cinematics::Link::itemAllowance(std::uint16_t typeId, int amount) {
    return owner_.callbacks_.inventoryRoom ? owner_.callbacks_.inventoryRoom(typeId, amount) : kNoItemLimit;
}

bool Cinematics::Link::knowsObject(std::uint16_t networkCode, const qor::server::World&) {
    return owner_.callbacks_.objectKnown && owner_.callbacks_.objectKnown(networkCode) != 0;
}

bool Cinematics::Link::keepsMapEntry(std::int32_t x, std::int32_t y) {
    return owner_.callbacks_.mapCellExplored && owner_.callbacks_.mapCellExplored(x, y) != 0;
}

qor::server::InventoryLayout Cinematics::Link::playerGui() {
    return owner_.callbacks_.inventoryWeapons ? owner_.callbacks_.inventoryWeapons() : qor::server::InventoryLayout{};
}

void Cinematics::Link::clearInventoryWeapons() {
    if (owner_.callbacks_.clearInventoryWeapons)
        owner_.callbacks_.clearInventoryWeapons();
}

void Cinematics::Link::beforeSave() {
    if (owner_.callbacks_.finishInventoryAction)
        owner_.callbacks_.finishInventoryAction();
}

qor::server::ClientSaveResult Cinematics::Link::saveFrontEnd(const std::filesystem::path& playerFile,
                                                             const qor::server::ClientSaveInfo& info) {
    return {owner_.writePlayerSections(playerFile, info, 0), true};
}

bool Cinematics::Link::loadFrontEnd(const std::filesystem::path& playerFile,
                                    std::optional<std::uint8_t>& creatureCommand) {
    return owner_.readPlayerSections(playerFile, creatureCommand);
}

void Cinematics::Link::gameLoaded() {
    if (owner_.callbacks_.gameLoaded)
        owner_.callbacks_.gameLoaded();
}

} // namespace qorsdl

// Chapter screens shown to the whole party and waited for, and the party's
// rules for the world's pauses.

#include "modes/coop/coop_director.h"

#include "modes/coop/messages/campaign_names.h"

#include "server/host/game_host.h"
#include "server/world/fight.h"
#include "server/world/world.h"

#include "qor/net/game_messages.h"

#include <string>

namespace qor::coop {

namespace {

constexpr std::uint32_t kPaused = 0x40000;
constexpr std::uint32_t kChapterPause = 4;
// A party ends one player's level-up screen this many frames in.
constexpr std::uint64_t kPartyLevelUpFrames = 30;
constexpr std::size_t kBriefingBytes = 69;
constexpr std::size_t kBriefingName = 31;

// The stock "briefing (next level)" that shows a chapter's loss screen.
std::vector<std::uint8_t> lossBriefing(std::uint8_t playerClass, std::uint8_t chapter) {
    std::vector<std::uint8_t> m(kBriefingBytes, 0);
    m[0] = 0xF0;
    m[1] = 0x0D;
    m[2] = static_cast<std::uint8_t>(chapter + 1);
    m[3] = 0;
    m[4] = 1;
    std::string name = std::string(className(playerClass)) + "ChapterLoss" + std::to_string(chapter + 1);
    name.resize(std::min(name.size(), kBriefingName));
    std::copy(name.begin(), name.end(), m.begin() + 5);
    return m;
}

} // namespace

void CoopDirector::chapterScreen(std::uint8_t chapter, bool start) {
    sceneWait_.clear();
    sceneWaitTotal_ = 0;
    resumeAfterScene_ = false;
    if (!host_)
        return;
    sceneWaitSince_ = static_cast<std::uint32_t>(world().stepCount);
    for (const PartyMember& m : party_) {
        if (m.isHost)
            continue;
        if (m.coopClient) {
            sendToMember(m, encodeChapterEnd(chapter, start ? 1 : 0));
            sceneWait_.insert(m.player);
            ++sceneWaitTotal_;
        } else if (start) {
            sendToMember(m, {qor::net::ChapterEnd::kCode, chapter, 0x01});
        } else {
            sendToMember(m, lossBriefing(options_.playerClass, chapter));
        }
    }
    log("chapter " + std::to_string(chapter) + " screen for the party (waiting for " + std::to_string(sceneWaitTotal_) +
        ")");
    sendSceneWait();
}

void CoopDirector::sendSceneWait() {
    if (!host_)
        return;
    const std::vector<std::uint8_t> bytes =
        encodeWaitCount(static_cast<std::uint8_t>(sceneWait_.size()), sceneWaitTotal_);
    for (const PartyMember& m : party_)
        if (m.coopClient)
            sendToMember(m, bytes);
}

void CoopDirector::sceneWaitOver() {
    sceneWait_.clear();
    sendSceneWait();
    if (!resumeAfterScene_)
        return;
    resumeAfterScene_ = false;
    if (!host_)
        return;
    resuming_ = true;
    world().setPaused(false, kChapterPause);
    resuming_ = false;
}

bool CoopDirector::mayPause(std::uint32_t reason) {
    // A reason past the bit word is not one the party refuses: it touches
    // no bit rather than shifting past the word.
    if (reason >= 32)
        return true;
    const std::uint32_t bit = 1u << reason;
    if (party_.size() > 1 && (reason == 2 || reason == 3 || reason == 5)) {
        refusedPauses_ |= bit;
        return false;
    }
    refusedPauses_ &= ~bit;
    return true;
}

bool CoopDirector::mayResume(std::uint32_t reason) {
    if (resuming_)
        return true;
    if (reason < 32 && (refusedPauses_ & (1u << reason))) {
        refusedPauses_ &= ~(1u << reason);
        return false;
    }
    if (sceneWait_.empty())
        return true;
    if (reason == kChapterPause)
        resumeAfterScene_ = true;
    return false;
}

void CoopDirector::shortenLevelUpPause() {
    if (!host_ || party_.size() <= 1)
        return;
    qor::server::World& w = world();
    if (!w.levelUpShowing || !w.levelUpTimed || (w.flags & kPaused) ||
        w.stepCount - w.levelUpStart < kPartyLevelUpFrames)
        return;
    qor::server::Fight ctx = host_->simulation().fight(w.frame);
    ctx.levelUpEnd();
}

} // namespace qor::coop

#pragma once

// The game host's side of the world's solo-save calls: the working copy of
// a map a player walks back into, and the end of every map entry of the
// host's own player. Every other call of the quest rules goes on to the
// rules installed before.

#include "server/world/world_seams.h"

namespace qor::server {

class Simulation;

class SoloSaveSeams : public QuestSeams {
public:
    // Takes over the simulation's quest rules (the rest of its seams stay):
    // its current world and every world it makes call through this object,
    // which must outlive them.
    explicit SoloSaveSeams(Simulation& sim);
    SoloSaveSeams(const SoloSaveSeams&) = delete;
    SoloSaveSeams& operator=(const SoloSaveSeams&) = delete;

    std::optional<std::filesystem::path> saveWorkingCopy(const std::filesystem::path& folder,
                                                         std::string_view mapName) override;
    void settleLocalPlayerObjects(Simulation& sim, bool restoring, const std::vector<std::uint32_t>& ids) override;

    void questFrame(Fight& f) override { next_->questFrame(f); }
    void respawnFrame(Fight& f) override { next_->respawnFrame(f); }
    void questRescale(Fight& f) override { next_->questRescale(f); }
    void removeRuleEntry(World& w, std::uint32_t id) override { next_->removeRuleEntry(w, id); }
    void requestLevelEnd(World& w, std::uint32_t kind, std::uint32_t id, std::uint32_t value,
                         std::uint32_t frame) override {
        next_->requestLevelEnd(w, kind, id, value, frame);
    }
    void questDeath(Fight& f, ServerObject& player) override { next_->questDeath(f, player); }
    void countQuestKill(World& w, ServerObject& player) override { next_->countQuestKill(w, player); }
    void countSecret(World& w, ServerObject& player) override { next_->countSecret(w, player); }
    void questDoorUnlocked(World& w, ServerObject& door) override { next_->questDoorUnlocked(w, door); }
    void makeRespawnRecord(Fight& f, ServerObject& o) override { next_->makeRespawnRecord(f, o); }
    void clearRespawnRecords(World& w) override { next_->clearRespawnRecords(w); }
    void setUpQuest(Fight& f, std::string_view mapName) override { next_->setUpQuest(f, mapName); }
    void questLevelStart(Fight& f) override { next_->questLevelStart(f); }
    void questRestart(Fight& f) override { next_->questRestart(f); }
    std::optional<std::string> questRestartMap(Fight& f) override { return next_->questRestartMap(f); }
    void ankhTouch(Fight& f, ServerObject& ankh, ServerObject* toucher) override { next_->ankhTouch(f, ankh, toucher); }
    void soulGateTouch(Fight& f, ServerObject& gate, ServerObject* toucher) override {
        next_->soulGateTouch(f, gate, toucher);
    }
    void questExit(Fight& f, ServerObject& exit, ServerObject& player) override { next_->questExit(f, exit, player); }
    void outOfLives(Fight& f, ServerObject& player) override { next_->outOfLives(f, player); }
    bool questOver(World& w, const ServerObject& player) override { return next_->questOver(w, player); }
    std::uint32_t respawnAnchor(World& w, const ServerObject& player) override {
        return next_->respawnAnchor(w, player);
    }
    std::optional<std::pair<float, float>> freeSpotNear(World& w, std::minstd_rand& rng,
                                                        const ServerObject& object) override {
        return next_->freeSpotNear(w, rng, object);
    }
    void respawnRules(Fight& f, ServerObject& player) override { next_->respawnRules(f, player); }

private:
    WorldSeams seams_;
    QuestSeams* next_;
};

} // namespace qor::server

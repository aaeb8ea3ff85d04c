#pragma once

// The host client the co-op director puts in the world's place: every call
// still reaches the local player's front end (the wrapped client, when there
// is one) and the cinematic ones are handed to the director, which replays
// them on the other members' screens. Owns nothing.

#include "server/world/host_client.h"

namespace qor::coop {

class CoopDirector;

class CineRelay final : public qor::server::HostClient {
public:
    explicit CineRelay(CoopDirector* director) : director_(director) {}

    // The front end the relay forwards to; null for a host without a local
    // player. The relay never wraps itself: a world handing the relay back
    // would otherwise make every call recurse without end.
    void wrap(qor::server::HostClient* client) { wrapped_ = client == this ? nullptr : client; }
    qor::server::HostClient* wrapped() const { return wrapped_; }

    bool saveMustWait() override;
    bool holdsPause() override;
    bool playerMustStay() override;
    void blind() override;
    void unblind() override;
    void fadeToBlack(int frames, bool overHud, std::function<void()> then) override;
    void setMapDrawn(bool drawn) override;
    bool dialogShown() override;
    std::pair<bool, bool> wideScreenState() override;
    void wideScreen(bool on) override;
    void playMapIntro(bool on) override;
    void endGame(int ending) override;
    void stopAllFades() override;
    void musicPush() override;
    void musicPop() override;
    void music(int track, int volume) override;
    void playVoice(std::string_view speechFile, int volume) override;
    bool conversationBusy() override;
    bool keepsConversation() override;
    bool refusesConversation(qor::server::ServerObject& speaker, bool defaultAnswer, int kind) override;
    int itemAllowance(std::uint16_t typeId, int amount) override;
    bool knowsObject(std::uint16_t networkCode, const qor::server::World& rules) override;
    bool keepsMapEntry(std::int32_t x, std::int32_t y) override;
    qor::server::InventoryLayout playerGui() override;
    void clearInventoryWeapons() override;
    void beforeSave() override;
    qor::server::ClientSaveResult saveFrontEnd(const std::filesystem::path& playerFile,
                                               const qor::server::ClientSaveInfo& info) override;
    bool loadFrontEnd(const std::filesystem::path& playerFile, std::optional<std::uint8_t>& creatureCommand) override;
    void gameLoaded() override;

private:
    void relay(std::uint8_t event, std::uint8_t arg, std::uint16_t value = 0, std::string_view text = {});
    void stock(std::uint8_t code, std::uint8_t a, std::uint8_t b, bool stockOnly);

    qor::server::HostClient* wrapped_ = nullptr;
    CoopDirector* director_;
};

} // namespace qor::coop

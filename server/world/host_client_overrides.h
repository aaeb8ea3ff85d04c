#pragma once

// Every call of the host client, declared as an override: for a class that
// stands between the world and the front end and takes each call itself (the
// co-op director's relay, the local host's bridge between threads). A call
// added to HostClient is added here, and each such class must then define it.

#include "server/world/host_client.h"

// clang-format off
#define QOR_HOST_CLIENT_OVERRIDES                                                                              \
    bool saveMustWait() override;                                                                              \
    bool holdsPause() override;                                                                                \
    bool playerMustStay() override;                                                                            \
    void blind() override;                                                                                     \
    void unblind() override;                                                                                   \
    void fadeToBlack(int frames, bool overHud, std::function<void()> then) override;                          \
    void setMapDrawn(bool drawn) override;                                                                     \
    bool dialogShown() override;                                                                               \
    std::pair<bool, bool> wideScreenState() override;                                                          \
    void wideScreen(bool on) override;                                                                         \
    void playMapIntro(bool on) override;                                                                       \
    void endGame(int ending) override;                                                                         \
    void stopAllFades() override;                                                                              \
    void musicPush() override;                                                                                 \
    void musicPop() override;                                                                                  \
    void music(int track, int volume) override;                                                                \
    void playVoice(std::string_view speechFile, int volume) override;                                          \
    bool conversationBusy() override;                                                                          \
    bool keepsConversation() override;                                                                         \
    bool refusesConversation(qor::server::ServerObject& speaker, bool defaultAnswer, int kind) override;       \
    int itemAllowance(std::uint16_t typeId, int amount) override;                                              \
    bool knowsObject(std::uint16_t networkCode, const qor::server::World& rules) override;                     \
    bool keepsMapEntry(std::int32_t x, std::int32_t y) override;                                               \
    qor::server::InventoryLayout playerGui() override;                                                         \
    void clearInventoryWeapons() override;                                                                     \
    void beforeSave() override;                                                                                \
    qor::server::ClientSaveResult saveFrontEnd(const std::filesystem::path& playerFile,                        \
                                               const qor::server::ClientSaveInfo& info) override;              \
    bool loadFrontEnd(const std::filesystem::path& playerFile, std::optional<std::uint8_t>& creatureCommand)   \
        override;                                                                                              \
    void gameLoaded() override;
// clang-format on

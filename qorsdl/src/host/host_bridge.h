#pragma once

// The host client the local host gives its game host. On the host thread
// the front end's effects are queued for the main thread, to run in step
// with the datagrams its client reads; questions are answered from the view
// of the front end the host thread holds, or, where they must be exact, at
// a sync point where the main thread parks and the host thread asks the
// front end itself. From any other thread every call reaches the front end
// at once, after the calls still queued.

#include "qorsdl/src/host/local_host.h"

#include "server/world/host_client.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace qorsdl {

class LocalHost::Bridge : public qor::server::HostClient {
public:
    explicit Bridge(LocalHost& host) : host_(host) {}

    // Queues `work` (host thread, not synced) and returns its number, or
    // runs it with the target at once.
    std::optional<std::uint64_t> call(std::function<void(qor::server::HostClient&)> work);
    void setTarget(qor::server::HostClient* target);
    qor::server::HostClient* target() const { return target_; }

    bool saveMustWait() override;
    bool holdsPause() override;
    bool playerMustStay() override;
    void blind() override;
    void unblind() override;
    void fadeToBlack(int frames, bool overGui, std::function<void()> done) override;
    void setMapDrawn(bool on) override;
    bool dialogShown() override;
    std::pair<bool, bool> wideScreenState() override;
    void wideScreen(bool on) override;
    void playMapIntro(bool on) override;
    void endGame(int kind) override;
    void stopAllFades() override;
    void musicPush() override;
    void musicPop() override;
    void music(int track, int volume) override;
    void playVoice(std::string_view name, int volume) override;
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
    // A state a queued call will leave in the front end, until the view
    // shows the call has run.
    struct Expectation {
        bool value = false;
        std::uint64_t seq = 0;
    };
    bool expected(const Expectation& e, bool fromView) const;
    void expect(Expectation& e, std::optional<std::uint64_t> seq, bool value);
    // How a question is answered: from the view on the host thread, else
    // from the target (after the queued calls, off the host thread).
    bool answersFromView();
    // Host thread: meets the main thread at a sync point (false: it cannot).
    bool bySync();

    LocalHost& host_;
    qor::server::HostClient* target_ = nullptr;
    Expectation mapDrawn_, wideScreen_, barsShown_;
};

} // namespace qorsdl

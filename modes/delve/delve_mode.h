#pragma once

// The Delving mode: its registry entry and the server mode the host makes
// from it, which owns the Vadov director and adapts it to the host's calls.

#include "modes/common/mode_options.h"
#include "modes/delve/delve_director.h"
#include "modes/registry/registry.h"
#include "modes/server/server_mode.h"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace qor::server {
class DelveRecords;
}

namespace qor::modes {

// "DEL_" and at least one more character, ASCII letter case ignored.
bool isDelveMapName(std::string_view name);
// Removes every Vadov map folder of a folder (links as links, only folders
// holding nothing but their map's files); how many went.
unsigned removeDelveMaps(const std::filesystem::path& folder);
// The director's options from the server context.
qor::server::DelveDirector::Options delveOptions(const ServerContext& context);
// Waits for every parked level build (the exit hook).
void finishReleasedWork();
// How many parked builds are still held.
std::size_t releasedWorkCount();

class DelveMode : public ServerMode {
public:
    explicit DelveMode(const ServerContext& context);
    ~DelveMode() override;

    std::filesystem::path configure(qor::server::GameHost::Options& options) override;
    void start(qor::server::GameHost&) override {}
    void tick(qor::server::GameHost& host, std::uint32_t nowMs) override;
    void stop(qor::server::GameHost& host) override;
    bool isLocked() override { return director_->state() != 0; }
    bool takeLockChanged() override { return std::exchange(lockChanged_, false); }
    void boundPort(std::uint16_t port) override { director_->setHostPort(port); }
    int removeGeneratedMaps() override { return director_->removeGeneratedMaps(); }
    void teardown() override;

    // The bench calls: the depth, the first player put by the portal,
    // whether the game is in play and how long a bench waits.
    int progress() const override { return director_->depth(); }
    void beginRun(qor::server::GameHost& host) override;
    bool inPlay() const override { return !benchLevel_ || director_->state() == 2; }
    int waitMs() const override { return benchLevel_ ? 8000 : 3000; }

    qor::server::DelveDirector& director() { return *director_; }

private:
    ServerContext context_;
    std::shared_ptr<qor::server::DelveRecords> records_;
    std::optional<qor::server::DelveDirector> director_;
    bool lockChanged_ = false;
    bool benchLevel_ = false;
};

// Adds the "delve" entry; the registry's refusal reaches the caller.
void registerMode_delve(Registry& registry);

} // namespace qor::modes

#pragma once

// The Zavede Zire mode: its registry entry and the server mode the host
// makes from it, which turns the mode's options into a Tide director, sets
// the host up for it, forwards the host's calls and answers the "tide"
// console commands and the status line.

#include "modes/registry/registry.h"
#include "modes/server/server_mode.h"
#include "modes/tide/tide_director.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::server {
class TideRecords;
}

namespace qor::modes {

// The director's options from the server context's option texts, the maps
// in that folder.
qor::server::TideDirector::Options tideOptions(const ServerContext& context, const std::filesystem::path& mapsFolder);

// The first of the names (in order) that the word names: both as keys
// (ASCII lower case, spaces taken out), the name's key beginning with the
// word's; none for an empty word or no match.
std::optional<std::size_t> findTideNamed(const std::vector<std::string_view>& names, std::string_view word);

// The live creatures about each player (360 either side, 280 above and
// below), as a mean over the players whose units are in the world.
double creaturesInView(const qor::server::GameHost& host);

class TideMode : public ServerMode {
public:
    static constexpr const char* kUsage =
        "tide start | tide give NAME WEAPON LEVEL | tide passive NAME PASSIVE LEVEL | tide xp NAME XP";

    explicit TideMode(const ServerContext& context);
    ~TideMode() override;

    std::filesystem::path configure(qor::server::GameHost::Options& options) override;
    void start(qor::server::GameHost&) override {}
    void tick(qor::server::GameHost& host, std::uint32_t nowMs) override;
    void stop(qor::server::GameHost& host) override;
    bool isLocked() override { return director_ && director_->phase != 0; }
    bool takeLockChanged() override { return std::exchange(lockChanged_, false); }
    int removeGeneratedMaps() override { return director_ ? director_->removeGeneratedMaps() : 0; }
    std::optional<std::vector<std::string>> console(qor::server::GameHost& host, std::string_view line) override;

    void beginRun(qor::server::GameHost& host) override;
    bool inPlay() const override;
    int waitMs() const override { return 15000; }
    std::optional<std::string> statusLine(const qor::server::GameHost& host) const override;

    // None before a successful configure.
    qor::server::TideDirector* director() { return director_ ? &*director_ : nullptr; }

private:
    void startRun(qor::server::GameHost& host);

    ServerContext context_;
    std::shared_ptr<qor::server::TideRecords> records_;
    std::optional<qor::server::TideDirector> director_;
    bool lockChanged_ = false;
    bool lockedBefore_ = false;
};

// Adds the "tide" entry; the registry's refusal reaches the caller.
void registerMode_tide(Registry& registry);

} // namespace qor::modes

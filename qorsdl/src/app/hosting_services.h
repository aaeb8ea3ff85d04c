#pragma once

#include "qorsdl/src/host/host_settings.h"
#include "qorsdl/src/hosting/listing_decision.h"

#include "server/host/host_settings.h"

#include "qor/config/config.h"
#include "qor/lobby/game_info.h"

#include <memory>
#include <string>
#include <vector>

namespace qorsdl {

struct FrontMenus;
struct LiveGame;
struct Process;
class LocalHost;

// The application's services around a game it hosts itself: the host made
// from the settings files, its per-frame work, its lobby listing, the router
// port mapping and the notice of a taken port. Main thread only.

// The hosted game's server fields from the program's and the stock settings.
void readServerSettings(Process& process, HostSettings& settings);
// The settings a host is made with: the given ones, with the program's
// ExactMaths and its LeaderboardSite as the address the host names.
HostSettings hostSettingsOf(const Process& process, HostSettings settings);
// The local host of `hostSettingsOf` the settings.
std::unique_ptr<LocalHost> makeLocalHost(Process& process, const HostSettings& settings);
// Retires the port mapper and, when asked and the host is not loopback only,
// starts one for the host's port.
void resetPortMapping(LiveGame& game, bool map);
ListingDecision listingDecision(FrontMenus& front, bool wanted);
// A fresh listing under the login (it replaces and so closes the old one).
void startListing(LiveGame& game, const std::string& name, const std::string& password);
void reportPortInUse(LiveGame& game);
// At the start of every frame, also when nothing is hosted.
void pollHosting(LiveGame& game);
void updateListing(LiveGame& game);
// Tells the listing's waiting notice once the player is in the game.
void tellListingNotice(LiveGame& game);
// Once a game frame.
void reportPortMapping(LiveGame& game);
// The end of a game this program hosts: its listing goes, the host
// finishes (lingering for its remote players) and the port mapping is
// taken off the router.
void endHosting(LiveGame& game);

// The lobby's game record of the host's listing summary.
qor::lobby::GameInfo gameRecordOfSummary(const qor::server::ListingSummary& summary);
// The game record the listing posts: the host's game with the bots left out
// of its players, at the host's port.
qor::lobby::GameInfo hostedGameRecord(LocalHost& host, const std::vector<std::string>& botNames);

} // namespace qorsdl

#pragma once

// The games the front menus start: a solo game, a solo game in a game mode,
// and the join, which also hosts for the menus' addresses that begin with
// an at sign ("@host", "@hostquest", "@hostnetquest", ...).

#include "qorsdl/src/app/menus.h"
#include "qorsdl/src/host/host_settings.h"
#include "qorsdl/src/hosting/listing_decision.h"

#include "client/client_types.h"

#include <optional>
#include <string>

namespace qorsdl {

class App;
struct FrontMenus;
struct LiveGame;
struct Process;

// The chat map a game hosted from the menus starts on; its player picks the
// game's map in the server options.
inline constexpr const char* kChatMap = "So_Druid";

// The character the menus chose as the local player: its profile, file and
// header.
void takeCharacter(LiveGame& game, const qor::client::PlayerProfile& profile, const std::filesystem::path& file,
                   const std::optional<qor::player::FileInfo>& info);

// The host of a solo start: the map asked for (a continued save's own copy
// of it), on a free port of 127.0.0.1, with the character's file and the
// save it continues.
HostSettings soloHostSettings(const Process& process, const Menus::SoloStart& start);

// What an address of the menus hosts (none: an address to join), and
// whether it is a network game (its port mapped).
struct MenuHost {
    HostSettings settings;
    bool network = false;
};
std::optional<MenuHost> menuHost(Process& process, const std::string& address);

void launchSolo(App& app, const Menus::SoloStart& start);
void launchModeSolo(App& app, const std::string& mode, const Menus::SoloStart& start);
// A game of a mode started from the mode list: hosted on the network, or
// alone; its options are the menus' start options.
void launchModeGame(App& app, const std::string& mode, bool solo);
// The menus' online login as the lobby decision reads it: a login made
// (its account and the password's form the lobby was sent), Skip Login, or
// the local network's path. Without menus the App's own record stays.
void takeOnlineLogin(FrontMenus& front);
// The lobby decision for a game about to be hosted: the host is told when
// it will be listed under the player's login.
ListingDecision decideHostListing(FrontMenus& front, HostSettings& settings, bool network);
// Once the host runs: the old listing goes, a listed game gets its own, and
// the log says where the game can be found.
void listHostedGame(LiveGame& game, FrontMenus& front, const ListingDecision& decision, const std::string& label);

void launchFromMenus(App& app, const std::string& address, const qor::client::PlayerProfile& profile);

} // namespace qorsdl

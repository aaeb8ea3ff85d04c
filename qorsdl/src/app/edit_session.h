#pragma once

// Live edit sessions on the front end: the session side of every live game,
// the session chat's commands, hosting a session from the command line,
// attaching the editor to a session, switching between its game and its
// editor, and the frame's check that keeps the front end and the session
// client in step. Main thread only, but for the always-allowed editors'
// callback, which the session's director calls on the host's thread.

#include "mapedit/base/session_setup.h"
#include "qorsdl/src/app/launch_options.h"
#include "qorsdl/src/hosting/listing_decision.h"
#include "server/edit_session/director.h"

#include <SDL3/SDL.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>

namespace qor::client {
struct ClientEvent;
}

namespace qorsdl {

class App;
struct Editing;

// The session client of a newly set-up live game: it sends through the
// game's client and reads the host's 0xF6 messages; the join notice is
// shown again for this game.
void makeSessionClient(Editing& editing);

// The editor of a session, opened without a map: the session gives it one.
void openSessionEditor(App& app);

// The chat sender's session commands: "/edit" or "/edit NOTE" asks the host
// for edit rights, "/revoke NAME" revokes every roster member of exactly that
// name. True when the line was one of them and the session client took it.
bool sessionChatCommand(Editing& editing, const std::string& line);

// A chat event of a session's game to the attached editor's chat, else to
// the backlog that waits for an editor; nothing outside a session.
void sessionChatEvent(Editing& editing, const qor::client::ClientEvent& event);

// The editor takes the session client and the session's hooks, and the
// chat lines waiting for it.
void attachSessionEditor(Editing& editing);
// From the session's game to its editor (opened when there is none).
void editSession(App& app);
// From the editor to the session's game: the host is told where this member
// stands when `tell` (at the editor's view centre, or at `point`).
void playSession(Editing& editing, bool tell, std::optional<std::array<float, 2>> point = std::nullopt);
// The session's game inside the editor's Map panel, the keyboard and mouse
// given to it; the editor's play setting chooses this or the whole window.
void playSessionInPanel(Editing& editing);
// Once a frame, before the live game's step.
void checkEditSession(App& app);
// The session this program hosts ends for everyone in it: its players are
// told, the game under the editor ends and the session client goes.
void endOwnSession(App& app);
// The host ends the session he hosts from its panel: it ends for everyone
// in it as endOwnSession ends it, and his editor stays open on the session's
// map file as his own map.
void endSessionKeepingEditor(App& app);
// The editor closed over a joined session: its game takes the input, the
// host told where this member stands (at `point` when given).
void backToSessionGame(App& app, std::optional<std::array<float, 2>> point);
// The game of a session this program hosts has ended: the session ends and
// the editor goes; the frame's result.
SDL_AppResult hostedSessionGameEnded(App& app);

// `--host-edit MAP` with `--host-edit-mod ID`: the set-up the command line
// hosts. A name no session may publish under (a stock map's, or one the name
// check refuses) becomes a suggested one, copied from the named map the
// first time and hosted from that copy after. The mod is the mods folder's
// sub-folder of that id when the id is a mod's; otherwise the session
// carries none.
qor::mapedit::SessionSetup commandLineSessionSetup(const std::string& map, const std::string& modId,
                                                   const std::filesystem::path& mapsFolder,
                                                   const std::filesystem::path& modsFolder);
// The `--host-edit` start: the session's editor opened (none when dedicated)
// and the command line's session hosted on the port, unlisted, as the Host
// dialog hosts one. std::runtime_error ("edit session: " and why) when it
// wasn't hosted.
void startHostedEditSession(App& app, const LaunchOptions& options, std::uint16_t port);

// The server name a session's host is listed under: the first 15 characters
// (code points, not bytes) of the player's name.
std::string sessionServerName(const std::string& playerName);
// The session's player limit as the host takes it: 2 to 32.
int sessionPlayerLimit(int wanted);

// Hosts a live edit session from the set-up (the Host dialog's or the
// command line's) on the port, listed online when asked and allowed, and
// our own client joins it. Empty when it runs; otherwise why it wasn't
// hosted, with nothing left running.
std::string hostEditSession(App& app, const qor::mapedit::SessionSetup& setup, std::uint16_t port, bool listed);
// The Host dialog's note on where the session will be seen.
std::string sessionSetupNote(const ListingDecision& listing, std::uint16_t port);
// Opens the open editor's Host dialog, its Host wired to `hostEditSession`;
// from the menus, cancelling closes the editor opened for it.
void showEditSessionSetup(App& app, bool fromMenus);

} // namespace qorsdl

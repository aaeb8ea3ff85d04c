#pragma once

// A live game on the front end: entering it (the program's own host or any
// other), what its client reports, following its map, and leaving it.

#include "client/client_types.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace qor::server {
class GameHost;
}

namespace qorsdl {

class App;
struct Process;
struct Editing;
struct LiveGame;

// "127.0.0.1:" and the port: how the front end reaches the host it runs.
std::string ownHostAddress(std::uint16_t port);

// The smoothing's switches from the stored settings: movement smoothing
// (Smoothing 1), network smoothing (2), prediction and the other units' way.
void applySmoothing(LiveGame& game);

// Clears what the previous game left, then joins the address.
void startLiveSession(App& app, const std::string& address);
// Around a game that ends: its sounds and music stop and the music before
// it plays again; windows made from now on take the menus' style.
void gameEndsAround(Process& process);

// The join when the game is the program's own: the host sees every datagram
// its front end receives and runs its queued front-end calls in step.
void joinOwnHost(App& app, const std::string& address, qor::server::GameHost& game);

// One event of the client, turned into what the player sees.
void onClientEvent(Editing& editing, const qor::client::ClientEvent& event);

// A server message shown as text: MSG_MESSAGES_KILL clears the chat lines;
// MSG_INFORM and MSG_GAUNTLET, whose texts come later, are logged once
// for each kind.
void serverMessageText(LiveGame& game, std::span<const std::uint8_t> message);

// Once a frame with a client: pumps it and shows the map it plays on.
void followLiveGame(LiveGame& game);

// The live game's share of a frame: the input, the client's pump and map,
// and the leave once the client's game is over (its result ends the frame).
SDL_AppResult liveGameStep(App& app);

// What the end of a game says. G is the game's name or address.
struct LeaveFacts {
    std::string game;
    bool failed = false;
    qor::client::LeaveReason reason = qor::client::LeaveReason::None;
    bool hosted = false;
    std::uint8_t refusal = 0; // 6: the password was wrong
    bool passwordAsked = false;
    // A mode screen's explanation of the failed join (or the client's, of a
    // host that went silent before the game); none: the usual words.
    std::optional<std::string> modeText;
    // The classes the game takes (1 Warrior, 2 Wizard, 4 Conjurer), when the
    // game list's row of it is known.
    std::optional<std::uint8_t> takenClasses;
    // What the host said last, just before it closed the connection (why
    // it dropped us); none: it said nothing then.
    std::optional<std::string> hostWords;
    // The extension version of a refusing host's details (0: none sent).
    std::uint16_t hostVersion = 0;
};
struct LeaveTexts {
    std::string status;
    std::string dialog; // empty: none
    // The host is of a version too new for this program: the menus say so.
    bool tooOld = false;
};
// A refused join's content packs: the host's (its added types' value, 0
// when its packs add none, and the packs' names as it sent them) and ours.
struct PackRefusal {
    std::uint64_t hostTypes = 0;
    std::string hostPacks;
    std::uint64_t ownTypes = 0;
    bool ownAdd = false;
};
// "Warrior or Wizard characters only": the classes of a mask (1 Warrior, 2
// Wizard, 4 Conjurer); none: "no class's characters".
std::string takenClassesText(std::uint8_t taken);
LeaveTexts leaveTexts(const LeaveFacts& facts, const std::string& kickedText, const std::string& timeoutText,
                      const PackRefusal* packs = nullptr);

// The client's game is over: the host is finished and the texts are logged;
// a program with menus goes back to them, any other ends.
SDL_AppResult leaveGame(App& app);

} // namespace qorsdl

#pragma once

#include "qorsdl/src/app/live_game.h"

#include "client/client_types.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qorsdl {

class App;
struct LiveGame;
class BrowserScreen;

// What the live session is told of the host being joined, from the
// browser's record of that address.
struct JoinFlags {
    bool expectExtension = false;
    std::uint8_t stockHost = 0;
    std::uint64_t hostKey = 0;
};
JoinFlags joinFlagsFor(const BrowserScreen* browser, const std::string& address);

// The local player as the protocol client joins with.
qor::client::PlayerProfile clientProfile(const LiveGame& game);

// Joins a game at the address as the local player: the session replaces the
// application's. False, with the browser's notice, when the session cannot
// be made.
bool setUpLiveSession(App& app, const std::string& address);

// A character file's bytes; none when it is not given or can't be read (a
// FIFO, or one larger than a character file can be: a line says which).
std::vector<std::uint8_t> characterBytes(const std::filesystem::path& file);

// The content packs of a session the host answered: none without a session
// or the host's answer.
std::optional<PackRefusal> packRefusal(const LiveGame& game);

// Joins the application's own local host over the loopback address like any
// host, with the bridge's hooks on the session's datagrams.
bool joinOwnHost(App& app);

} // namespace qorsdl

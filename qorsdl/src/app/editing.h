#pragma once

// The map editor over the window and what it runs: its play tests (in its
// Map panel or over the whole window, or a private test in a child
// process), the live edit session it hosts or joins, and the pending edits
// shown over a session's game. It stands on the process and on the live
// game a test or a session plays.

#include "qorsdl/src/app/launch_options.h"

#include "mapedit/document/map_document.h"
#include "mapedit/session/player_notes.h"
#include "mapedit/session/session_client.h"
#include "qor/player/identity_sections.h"
#include "qorsdl/src/chatlog/session_chat.h"
#include "server/maps/play_test_placement.h"

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qorsdl {

class MapEditor;
struct LiveGame;
struct Process;

struct Editing {
    Editing(Process& owner, LiveGame& played) : process(owner), game(played) {}
    Editing(const Editing&) = delete;
    Editing& operator=(const Editing&) = delete;

    // The process the editor runs in, and the live game its play tests and
    // sessions play; both outlive it.
    Process& process;
    LiveGame& game;

    // The map editor while it is open over the window.
    std::shared_ptr<MapEditor> mapEditor;
    // A play test of the editor's map (play_test.cpp). What the test set
    // aside to put back at its end; the extra folder the client reads maps
    // from is the process's mapCacheDir.
    struct PlaytestReturn {
        bool active = false;
        PlayerProfile playerSetup;
        std::filesystem::path saveRoot;
        std::filesystem::path characterFile;
        std::filesystem::path playerFile;
        std::optional<qor::player::FileInfo> soloCharacter;
        bool questGame = false;
        std::filesystem::path mapFolder;
    };
    PlaytestReturn playtestReturn;
    // A play test runs; in the editor's Map panel (else over the whole
    // window); a full-window test's game holds the window; the panel's game
    // has the keyboard and mouse; the test's world is paused.
    bool playTest = false;
    bool playInPanel = false;
    bool fullWindowShown = false;
    bool inputToGame = false;
    bool playTestPaused = false;
    // Where the test's player goes once in, the tested map's stem, whether
    // it is a quest, and the placement still holding the player there.
    std::optional<std::array<float, 2>> startAt;
    std::string playTestMap;
    bool questPlayTest = false;
    std::optional<qor::server::PlayTestPlacement> placement;
    // The private test's child's --start-at, taken once its map is known.
    bool privateStartTaken = false;
    std::uint64_t playtestStartTicks = 0;
    // The running private test's child process (private_test.cpp).
    SDL_Process* privateTestProcess = nullptr;
    // A live edit session (edit_session.cpp). The session side of the live
    // game's connection, made with every live game, and the serial of the
    // live game's set-up it was made for: a session client of an older
    // set-up is stale.
    std::unique_ptr<qor::mapedit::SessionClient> sessionClient;
    std::uint64_t sessionClientSetUp = 0;
    // This program hosts the session; the session's game is played over the
    // whole window or in the editor's Map panel, the editor waiting.
    bool sessionHosted = false;
    bool sessionPlayFullWindow = false;
    bool sessionPlayInPanel = false;
    // The session's chat lines that wait for an editor to attach.
    std::deque<ChatLine> sessionChatBacklog;
    bool sessionNoticeShown = false;
    // What a player without the editor was told of the session.
    qor::mapedit::PlayerNotes sessionPlayerNotes;
    // The session hosted from the menus' game list goes back to it.
    bool sessionFromGameList = false;
    // The players the session host lets edit whenever they join, written on
    // the host's thread and taken on this one.
    struct AlwaysEditors {
        std::mutex mutex;
        std::vector<std::string> names;
        bool changed = false;
    };
    std::shared_ptr<AlwaysEditors> alwaysEditors = std::make_shared<AlwaysEditors>();
    // The pending edits shown over the game's map (pending_edits.cpp): the
    // view mode (0 shaded, 1 as final, 2 hidden), the loaded map read as a
    // document and the map view revision it was read for, and what the
    // shown overlay was built from.
    struct PendingEditsState {
        std::unique_ptr<qor::mapedit::MapDocument> document;
        std::uint64_t documentStamp = 0;
        std::uint64_t shownStamp = 0;
        std::uint64_t shownChanges = ~std::uint64_t{0};
        std::uint32_t shownVersion = ~std::uint32_t{0};
        std::uint8_t shownMode = 0;
        bool overlayShown = false;
        // The walls, tiles and things the last logged line counted.
        std::array<std::size_t, 3> loggedCounts{};
    };
    PendingEditsState pendingEdits;
};

} // namespace qorsdl

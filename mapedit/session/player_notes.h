#pragma once

// What a member who plays the session's game without its editor is told of
// the session, in plain words: at the first Hello how the session treats
// its character between play-test rounds (the sandbox, or deaths and the
// way back), then the session's announcements as they come, each once.

#include "mapedit/session/session_client.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qor::mapedit {

// The words for a player who comes into a session with these Hello flags,
// in lines short enough for the game's screen.
std::vector<std::string> betweenRoundsText(std::uint8_t helloFlags);

class PlayerNotes {
public:
    // The lines to show since the last call; none before the Hello.
    std::vector<std::string> take(const SessionClient& client);
    // What came meanwhile is not shown (an editor shows it instead).
    void skip(const SessionClient& client);

private:
    bool greeted_ = false;
    std::size_t seen_ = 0;
    std::string lastSeen_;
};

} // namespace qor::mapedit

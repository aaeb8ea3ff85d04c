#pragma once

// The modal "Host a map editor session": the maps a session can start from
// (or a new blank map), the session map's name checked each frame, the
// session's options, and the chosen record handed over once when Host is
// pressed. Main thread only, inside the editor's frame.

#include "mapedit/base/map_list.h"
#include "mapedit/base/session_setup.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qorsdl::editor {

using qor::mapedit::MapListEntry;
using qor::mapedit::SessionSetup;

// The proposed session map name: "newmap" for a new blank map; empty for no
// entry; the entry's own name when it is no stock map and usable, else the
// name suggested from it.
std::string suggestSessionMapName(const std::vector<MapListEntry>& entries, int index, bool newBlank);

// "No floor" for 0, else "N x N cells".
std::string flooredAreaLabel(std::int32_t n);

// The sides of the floor square a new blank map can have, in the order shown.
const std::array<std::int32_t, 9>& flooredAreas();

class HostSessionDialog {
public:
    static constexpr const char* title = "Host a map editor session";

    void open(std::vector<MapListEntry> entries, SessionSetup setup, std::string note, bool warning);
    // One frame while visible: true once, in the frame Host is pressed, with
    // the chosen record in `out` (untouched otherwise).
    bool draw(SessionSetup& out);

    // Choosing in the list: the proposal follows the choice unless a name
    // of the user's own was typed.
    void chooseNewBlank();
    void chooseEntry(int index);
    // The text that blocks Host, from the choice and the typed name.
    std::string currentProblem() const;
    std::string typedName() const;

    bool visible = false;
    bool closedWithoutHosting = false;
    bool openRequested = false;
    bool scrollToChosen = false; // the next draw scrolls the chosen row into view
    std::vector<MapListEntry> entries;
    SessionSetup setup;
    int selected = -1;
    std::array<char, 64> searchText{};
    std::array<char, 64> nameText{};
    std::array<char, 9> passwordText{};
    std::string problem;
    std::string gameListNote;
    bool gameListWarning = false;

private:
    bool chosen() const;
    void mapList();
    void nameCheck();
    void options();
    void handOver(SessionSetup& out);
};

} // namespace qorsdl::editor

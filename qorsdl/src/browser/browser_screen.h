#pragma once

#include "qor/lobby/game_finder.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorsdl {

class Font;

// "a.b.c.d:port" of a found game, and the dotted address alone.
std::string addressText(const qor::lobby::FoundGame& game);
std::string ipText(std::uint32_t address);

// The text cut, whole characters at a time, until `fits` says it fits (or
// it is empty). A UTF-8 character is never split.
std::string cutToFit(std::string text, const std::function<bool(std::string_view)>& fits);

// The browser's order of rows (stable): the local network's first when
// `lanFirst`, then hosts of this program, answered before silent, lower pings,
// then names as bytes.
void orderRows(std::vector<qor::lobby::FoundGame>& rows, bool lanFirst);
// The Name column's text: the name or the dotted address, " (closed)" and
// " (QoR Core only)" as they apply.
std::string rowNameText(const qor::lobby::FoundGame& row);
// The From column's text: "QoR Core ", "ZIRV ", "LAN ", "list" as they apply.
std::string rowFromText(const qor::lobby::FoundGame& row);

// The list of joinable games the player picks from: its own game finder's
// games, sorted, drawn as a table in a rectangle its owner gives, with the
// keys and the mouse over it. Main thread only; created once, never copied.
class BrowserScreen {
public:
    struct Layout {
        int fontSize = 16;
        float rowHeight = 20;
        float top = 0;
        int visibleRows = 0;
    };
    struct Click {
        qor::lobby::FoundGame row;
        float x = 0, y = 0;
    };

    // Two left clicks on one row this close (ms) join it.
    static constexpr std::uint64_t kDoubleClickMs = 399;
    static constexpr std::size_t kShownLines = 3;

    BrowserScreen(Font& font, qor::lobby::GameFinder::Options options);
    BrowserScreen(const BrowserScreen&) = delete;
    BrowserScreen& operator=(const BrowserScreen&) = delete;

    void refresh(std::uint64_t now, const std::vector<qor::lobby::GameInfo>* lobbyGames);
    void update(std::uint64_t now);
    void drawPanel(SDL_Renderer* renderer, int fontSize, float x, float y, float width, float height);
    std::optional<std::string> handleEvent(const SDL_Event& event, std::uint64_t now);

    std::optional<std::string> selectedAddress() const;
    const qor::lobby::FoundGame* findByAddress(std::string_view address) const;
    bool stockAnswer(std::string_view address) const;
    // "Searching ..." while the finder is busy, else the count of games.
    std::string statusText() const;
    // Whether the local network's games go first (the lobby is not searched).
    bool lanFirst() const;

    Font& font;
    qor::lobby::GameFinder finder;
    std::vector<qor::lobby::FoundGame> rows;
    int selected = 0;
    int firstVisible = 0;
    std::string notice;
    // What the table says while a finished search has found nothing: why,
    // and what the player can do (lines cut at '\n'). Set by the owner;
    // nothing is drawn while it is empty.
    std::string emptyNote;
    std::vector<std::string> lines;
    std::uint64_t lastClickTime = 0;
    int lastClickRow = -1;
    SDL_FRect area{0, 0, 800, 600};
    Layout layout;
    std::function<void(std::uint64_t)> onRefresh;
    std::optional<Click> pendingClick;
    // Where the finder's messages are written ("browser: ..."); SDL's log when empty.
    std::function<void(const std::string&)> log;

private:
    void syncRows();
    void drawTable(SDL_Renderer* renderer, int size, float tx, float tw);
    void scrollToSelection();
};

} // namespace qorsdl

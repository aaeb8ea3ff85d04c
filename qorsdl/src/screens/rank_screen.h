#pragma once

// The score overlay of a network game: a title, the local player's rank,
// the lesson limit, the time left, and one or two five-column tables of the
// teams, the players ranked by score, or the quest party with lives, health
// and keys. Six views (0 hidden) stepped with "ToggleRank"; it opens by
// itself on a reported winner and goes back when the next map begins. It
// reads the client's world and never changes it; names and team names are
// the host's, drawn as plain text.

#include "client/world.h"

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::strings {
class StringTable;
}

namespace qorsdl {

class Font;

// One frame's contents of the overlay, in base units (pixels over the HUD's
// scale): text lines, the two tables, the local player's marker and the
// quest's key icons.
struct RankLayout {
    struct Cell {
        std::string text;
        std::uint8_t colour = 4;
    };
    struct Table {
        std::array<std::vector<Cell>, 5> columns;
        std::size_t rows() const { return columns[0].size(); }
        void row(std::array<Cell, 5> cells);
    };
    struct Line {
        std::string text;
        std::uint8_t colour = 4;
        int y = 0;
    };
    struct Key {
        int x = 0, y = 0;
        std::uint8_t colour = 4;
    };
    std::vector<Line> lines;
    std::array<int, 5> columnWidths{};
    int tableWidth = 0;
    Table left, right;
    // The local player's row: table 0 left, 1 right.
    std::optional<std::pair<int, std::size_t>> marker;
    std::vector<Key> keys;
    int rank = 0;
};

class RankScreen {
public:
    // The width of a text in base units.
    using Measure = std::function<int(std::string_view)>;

    RankScreen(Font* font, const qor::strings::StringTable* strings) : font_(font), strings_(strings) {}

    void cycle(bool quest, bool lobby);
    void popUp(bool quest);
    void settle(bool winnerShown, bool quest, bool lobby);
    void draw(SDL_Renderer* renderer, const qor::client::World& world, std::uint16_t localPlayerId, int outputWidth,
              int outputHeight);
    // The table text of a key; without it the part after the first colon.
    std::string text(std::string_view key) const;
    RankLayout layout(const qor::client::World& world, std::uint16_t localPlayerId, const Measure& width) const;

    int view() const { return view_; }
    int savedView() const { return savedView_; }
    void setView(int view) { view_ = view; }

private:
    Font* font_;
    const qor::strings::StringTable* strings_;
    int view_ = 0;
    int savedView_ = 6;
};

// The colour index of a team's colour number.
std::uint8_t teamColourIndex(std::uint8_t colour);

// Fills %s, %S and %d (with optional decimal width digits; a width starting
// with 0 pads with zeros, to at most 64 digits) with ready-made texts; %%
// gives one percent sign; any other percent sign is copied unchanged.
std::string formatWithStrings(std::string_view format, const std::vector<std::string>& arguments);

} // namespace qorsdl

#pragma once

// The host's map vote over the game: a picture of each candidate map with its
// number, name and votes, the time left while the vote runs and the outcome
// for five seconds after it ends. The player votes by clicking a picture.
// It reads the vote as the network client keeps it and takes the pictures
// from the map-picture worker. Main thread only.

#include "client/client_types.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qorsdl {

class Font;
class MapThumbnails;

// The rectangle's outline max(round(thickness), 1) times, each further one a
// pixel larger on every side, so that thick outlines grow outwards.
void drawOutline(SDL_Renderer* renderer, SDL_Color colour, const SDL_FRect& rect, float thickness);

// The longest start of `text` of whole UTF-8 characters (at least one) that
// `fits`, shortening only while it has two or more characters.
std::string shortenToFit(const std::string& text, const std::function<bool(const std::string&)>& fits);

class MapVoteWindow {
public:
    struct Layout {
        SDL_FRect window{}; // width 0: nothing to show
        SDL_FRect fold{};
        std::vector<SDL_FRect> pictures;
        int fontSize = 0;
        float lineHeight = 0;
    };
    struct EventResult {
        bool taken = false;
        std::optional<int> choice;
    };

    MapVoteWindow(MapThumbnails& thumbnails, Font& font) : thumbnails_(thumbnails), font_(font) {}

    // Follows the vote; `now` is in milliseconds of the clock the client's
    // end time counts in.
    void update(const qor::client::MapVoteState& vote, std::uint64_t now);
    Layout layout(const qor::client::MapVoteState& vote, int width, int height, float scale) const;
    // Only a left button press counts: inside the window it is taken (and
    // folds or chooses), outside it is not.
    EventResult handleEvent(const SDL_Event& event, const qor::client::MapVoteState& vote, int width, int height,
                            float scale);
    void draw(SDL_Renderer* renderer, const qor::client::MapVoteState& vote, int width, int height, float scale,
              float mouseX, float mouseY);

    // The whole seconds left of a running vote (0 at or after its end).
    static int secondsLeft(std::uint32_t endTime, std::uint64_t now);

    bool visible() const { return visible_; }
    bool collapsed() const { return collapsed_; }

private:
    MapThumbnails& thumbnails_;
    Font& font_;
    bool visible_ = false;
    bool collapsed_ = false;
    bool opened_ = false;
    std::uint32_t serialSeen_ = 0;
    std::uint64_t hideAt_ = 0;
    std::uint64_t now_ = 0;
};

} // namespace qorsdl

#include "qorsdl/src/screens/death_hint.h"

#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/screens/server_texts.h"

#include "client/world.h"

#include <algorithm>
#include <cmath>

namespace qorsdl {

namespace {

constexpr std::uint32_t kSolo = 0x800;
constexpr std::uint32_t kBlack = 0xFF000000, kGold = 0xFF40C8F0;

// "A", "A or B", "A, B or C"; each name once.
std::string named(std::vector<std::string> names) {
    names.erase(std::remove(names.begin(), names.end(), std::string()), names.end());
    std::vector<std::string> once;
    for (std::string& name : names)
        if (std::find(once.begin(), once.end(), name) == once.end())
            once.push_back(std::move(name));
    return nameList(once, " or ");
}

} // namespace

std::optional<std::string> deathHintText(const qor::client::World& world, const std::vector<std::string>& jumpKeys,
                                         const std::vector<std::string>& actionKeys) {
    const auto me = world.players.find(world.localId);
    if (me == world.players.end() || !me->second.dead || (me->second.status & 1u) != 0)
        return std::nullopt;
    // A solo death has its own screen; a quest player, like any other on a
    // host, comes back by his own press.
    if (world.gameFlags & kSolo)
        return std::nullopt;
    std::vector<std::string> keys = jumpKeys;
    keys.insert(keys.end(), actionKeys.begin(), actionKeys.end());
    const std::string which = named(std::move(keys));
    if (which.empty())
        return std::string("You have fallen. Bind a key to Jump to come back.");
    return "You have fallen. Press " + which + " to come back.";
}

void drawDeathHint(SDL_Renderer* renderer, Font& font, const std::string& text, int width, const SDL_FRect& view,
                   float scale) {
    if (!renderer || text.empty() || !(font.lineHeight(100) > 0))
        return;
    const int size = font.sizeForHeight(8, 14, scale);
    const float x = std::round((static_cast<float>(width) - font.measure(text, size)) / 2);
    const float y = std::round(view.y + view.h / 4);
    const float d = std::max(1.0f, std::round(scale));
    for (const auto& [dx, dy] : {std::pair{-d, -d}, std::pair{d, -d}, std::pair{-d, d}, std::pair{d, d}})
        font.draw(text, size, kBlack, x + dx, y + dy);
    font.draw(text, size, kGold, x, y);
}

} // namespace qorsdl

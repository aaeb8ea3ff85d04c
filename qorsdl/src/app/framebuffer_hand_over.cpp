#include "qorsdl/src/app/framebuffer_hand_over.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace qorsdl {
namespace {

constexpr std::string_view softwareDriver = "software";

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

bool plainWindowFramebuffer(std::string_view renderDriver, const char* userChoice,
                            std::span<const std::string_view> drivers) {
    if (userChoice && *userChoice)
        return false;
    const auto known = [&](std::string_view name) {
        return std::any_of(drivers.begin(), drivers.end(), [&](std::string_view d) { return sameName(d, name); });
    };
    // SDL tries the names in the order given, as given (no spaces trimmed),
    // and skips those it does not have.
    while (!renderDriver.empty()) {
        const std::size_t comma = renderDriver.find(',');
        const std::string_view name = renderDriver.substr(0, comma);
        if (known(name))
            return sameName(name, softwareDriver);
        if (comma == std::string_view::npos)
            break;
        renderDriver.remove_prefix(comma + 1);
    }
    return !drivers.empty() && sameName(drivers.front(), softwareDriver);
}

void choosePlainFramebufferForSoftware() {
    std::vector<std::string> names;
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i)
        if (const char* name = SDL_GetRenderDriver(i))
            names.emplace_back(name);
    const std::vector<std::string_view> drivers(names.begin(), names.end());
    const char* requested = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (plainWindowFramebuffer(requested ? requested : "", SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION), drivers))
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

} // namespace qorsdl

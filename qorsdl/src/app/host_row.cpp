#include "qorsdl/src/app/host_row.h"

#include <SDL3/SDL.h>

#include <thread>

namespace qorsdl {

std::optional<qor::lobby::FoundGame> askHostRow(const std::string& address, std::chrono::milliseconds wait) {
    qor::lobby::GameFinder::Options options;
    options.useLobby = false;
    options.useLan = false;
    options.servers = {address};
    try {
        qor::lobby::GameFinder finder(std::move(options));
        const auto now = [] { return static_cast<std::uint32_t>(SDL_GetTicks()); };
        finder.refresh(now(), nullptr);
        const auto until = std::chrono::steady_clock::now() + wait;
        const qor::lobby::FoundGame* row = nullptr;
        do {
            finder.poll(now());
            row = nullptr;
            for (const qor::lobby::FoundGame& game : finder.games())
                if (game.answered)
                    row = &game;
            // The stock answer and this program's both: a stock host sends
            // only the first, so the wait ends without the second.
            if (row && row->extension)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (std::chrono::steady_clock::now() < until);
        if (row)
            return *row;
    } catch (const std::exception&) {
        // No socket or no such address: the refusal keeps its plain words.
    }
    return std::nullopt;
}

} // namespace qorsdl

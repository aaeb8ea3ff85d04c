#include "qorsdl/src/app/browser_setup.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/launch_options.h"

#include "qor/core/files.h"
#include "qor/lobby/server_list.h"

#include <SDL3/SDL.h>
#include <fmt/format.h>

namespace qorsdl {

// The most of a server list that is read: thousands of addresses.
constexpr std::uint64_t kMaxServerListBytes = std::uint64_t{1} << 20;

std::vector<std::string> readServerLists(const std::vector<std::filesystem::path>& files) {
    std::vector<std::string> entries;
    for (const std::filesystem::path& file : files) {
        std::error_code ec;
        if (!std::filesystem::exists(file, ec))
            continue;
        try {
            const std::vector<std::uint8_t> bytes = qor::readFile(file, kMaxServerListBytes);
            const auto list = qor::lobby::parseServerList(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            entries.insert(entries.end(), list.begin(), list.end());
        } catch (const std::exception& e) {
            logLine(fmt::format("{}: {}", file.string(), e.what()));
        }
    }
    return entries;
}

qor::lobby::GameFinder::Options browserFinderOptions(const Process& process, const LaunchOptions& options) {
    std::vector<std::filesystem::path> files;
    if (const char* base = SDL_GetBasePath())
        files.push_back(std::filesystem::path(base) / "servers.txt");
    files.push_back(process.gameDir / "servers.txt");
    qor::lobby::GameFinder::Options finder;
    finder.servers = readServerLists(files);
    finder.servers.insert(finder.servers.end(), options.servers.begin(), options.servers.end());
    finder.useLobby = options.zirv;
    finder.lobby = process.lobbySettings;
    finder.useLan = options.lan;
    return finder;
}

void startBrowser(FrontMenus& front, const LaunchOptions& options) {
    // Without the font the menus' start fails (they need the browser); other
    // start modes go on without it.
    if (!front.process.font)
        return;
    front.browser = std::make_unique<BrowserScreen>(*front.process.font, browserFinderOptions(front.process, options));
}

} // namespace qorsdl

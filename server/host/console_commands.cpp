// The console's commands: the first word picks the command, the number of
// words must fit it, and every answer is a printed key or silence. Lines
// from a remote sysop run here too, so every name a line gives (a map, a
// command file) stays inside the host's own folders.

#include "server/host/game_host.h"

#include "server/world/map_names.h"
#include "server/world/mode_hooks.h"
#include "server/world/script_host.h"
#include "server/world/text_messages.h"
#include "server/world/world.h"

#include "qor/core/files.h"
#include "qor/map/map_file.h"
#include "qor/map/map_info.h"
#include "qor/net/message_codec.h"
#include "qor/strings/one_line.h"
#include "qor/strings/text_conversion.h"

#include <cctype>
#include <sstream>
#include <system_error>

namespace qor::server {

namespace {

bool endsWithMapIgnoringCase(std::string_view name) {
    if (name.size() <= 4)
        return false;
    return qor::namesMatchIgnoringCase(name.substr(name.size() - 4), ".map");
}

bool equalsIgnoringCaseBytes(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

HostedPlayer* GameHost::findPlayerByName(std::string_view name) {
    for (auto& [peer, client] : clients)
        if (equalsIgnoringCaseBytes(client.name, name))
            return &client;
    return nullptr;
}

void GameHost::banName(std::u16string name) {
    auto it = std::find_if(banList.begin(), banList.end(), [&](const Ban& b) { return b.name == name; });
    if (it != banList.end())
        it->expiry = -1;
    else
        banList.push_back({std::move(name), -1});
    accessChanged();
}

std::filesystem::path GameHost::rulesFolder() const {
    if (!options.rulesFolder.empty())
        return options.rulesFolder;
    if (!options.mapsFolder.empty())
        return options.mapsFolder.parent_path();
    return mapPath.parent_path().parent_path().parent_path();
}

void playBroadcastChime(World& world) {
    std::vector<ServerObject*> players;
    for (auto& [id, o] : world.objects)
        if (o.playerData && !o.deleted)
            players.push_back(&o);
    for (ServerObject* p : players)
        world.playSound(902, *p);
}

void GameHost::runConsoleCommand(std::string_view line, std::uint32_t issuer) {
    const std::vector<std::string> words = splitCommandLine(line);
    if (words.empty())
        return;
    World& w = world();
    const std::size_t n = words.size();
    const bool hostOnlyAllowed = mayRequest(commandSource, HostRequest::HostOnly);

    if (commandWordIs(words, 0, "?") || commandWordIs(words, 0, "help")) {
        printLine("host commands: allow ban broadcast cheat exec kick list load set show unset");
        return;
    }
    if (commandWordIs(words, 0, "ban") && n == 2) {
        if (HostedPlayer* player = findPlayerByName(words[1])) {
            if (issuer != 0 && issuer == player->objectId) {
                reply("cantbanyourself");
                return;
            }
            // The hosting player is banned from his own console only.
            if (!hostOnlyAllowed && isLocalClient(*player))
                return;
            const std::string name = player->name;
            banName(qor::net::textOf(player->accepted.playerName).substr(0, 25));
            removeFromGame(*player);
            reply("banned", {name});
            return;
        }
        banName(qor::strings::toUtf16(words[1]));
        reply("banDisallow", {words[1]});
        return;
    }
    if (commandWordIs(words, 0, "set")) {
        setCommand(words, issuer);
        return;
    }
    if (commandWordIs(words, 0, "kick") && n == 2) {
        HostedPlayer* player = findPlayerByName(words[1]);
        if (!player)
            return;
        if (issuer != 0 && issuer == player->objectId) {
            reply("cantkickyourself");
            return;
        }
        if (!hostOnlyAllowed && isLocalClient(*player))
            return;
        const std::string name = player->name;
        if (removeFromGame(*player))
            reply("kicked", {name});
        return;
    }
    if (commandWordIs(words, 0, "exec") && n == 2) {
        const std::optional<std::uint32_t> function =
            w.mapScript ? w.mapScript->findFunction(words[1]) : std::optional<std::uint32_t>{};
        if (!function) {
            reply("InvalidFunction");
            return;
        }
        reply("ExecutingFunction");
        w.mapScript->callFunction(*function, issuer, issuer);
        return;
    }
    if (commandWordIs(words, 0, "load") && n == 2) {
        if (w.flags & world_flag::Quest)
            return;
        std::string name = words[1];
        if (endsWithMapIgnoringCase(name))
            name.resize(name.size() - 4);
        // Only a map of the maps folder can be loaded: a name that is not
        // one file name reads as a missing map.
        if (!isPlainMapName(name)) {
            reply("CannotAccessMap", {name});
            return;
        }
        std::uint32_t gameTypes = 0;
        try {
            const std::filesystem::path path = qor::resolveIgnoringCase(mapFilePath(mapsFolder(), name));
            std::error_code ec;
            if (!std::filesystem::is_regular_file(path, ec)) {
                reply("CannotAccessMap", {name});
                return;
            }
            const qor::map::MapFile map = qor::map::MapFile::load(path, options.keys);
            if (!map.section("MapInfo"))
                return;
            gameTypes = map.mapInfo().gameTypes;
        } catch (const std::exception&) {
            reply("CannotAccessMap", {name});
            return;
        }
        if (gameTypes == 0 || (gameTypes & 0x200))
            return;
        if ((w.flags & world_flag::ChatMap) || (modeFlagsFromMap(gameTypes) & w.flags & world_flag::ModeMask)) {
            requestMapChange(name);
            reply("maploaded", {name});
        } else {
            reply("NoMapLoadNewMode");
        }
        return;
    }
    if (commandWordIs(words, 0, "list") && n >= 2 && commandWordIs(words, 1, "users")) {
        reply("userslist");
        for (const auto& [peer, client] : clients)
            printLine(qor::strings::oneLine(client.name));
        return;
    }
    if (commandWordIs(words, 0, "show") && n >= 2 &&
        (commandWordIs(words, 1, "game") || commandWordIs(words, 1, "ai"))) {
        if (commandWordIs(words, 1, "ai")) {
            showAi = showAi ? 0 : 1;
            return;
        }
        const std::uint32_t limit =
            options.solo ? static_cast<std::uint32_t>(options.coopPlayers + 1) : options.maxPlayers;
        printLine(qor::strings::oneLine(options.gameName) + "  " + currentMapName() + "  " +
                  std::to_string(clients.size()) + "/" + std::to_string(limit) + " players");
        return;
    }
    if (commandWordIs(words, 0, "allow")) {
        reply("notyetimplemented");
        return;
    }
    if (commandWordIs(words, 0, "execrul") && n == 2) {
        std::string file = words[1];
        if (file.find('.') == std::string::npos)
            file += ".rul";
        reply("ExecutingRul", {file});
        // A command file is one file of the rules folder, and files that run
        // one another stop at a fixed depth.
        if (!qor::isPlainFileName(file) || rulesNesting >= kMaxRulesNesting)
            return;
        // Opened without waiting (a FIFO is refused) and within the bound.
        const std::filesystem::path path = qor::resolveIgnoringCaseUnder(rulesFolder(), file);
        std::vector<std::uint8_t> bytes;
        try {
            bytes = qor::readFile(path, kMaxRulesFileBytes);
        } catch (const std::system_error& e) {
            if (e.code() != std::errc::no_such_file_or_directory && options.logSink)
                options.logSink(std::string("execrul: ") + e.what());
            return;
        }
        std::istringstream in(std::string(bytes.begin(), bytes.end()));
        struct Nesting {
            int& depth;
            explicit Nesting(int& d) : depth(d) { ++depth; }
            ~Nesting() { --depth; }
        } nesting(rulesNesting);
        std::string text;
        while (readLimitedLine(in, text, kRulesLineBytes)) {
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.pop_back();
            if (text.empty())
                continue;
            printLine(text);
            runConsoleCommand(text, issuer);
        }
        return;
    }
    if (commandWordIs(words, 0, "broadcast") && n >= 2) {
        w.textToAll(qor::strings::toUtf16(joinCommandWords(words, 1)), 0x10);
        playBroadcastChime(w);
        return;
    }
    if (commandWordIs(words, 0, "startSoloQuest")) {
        if (!hostOnlyAllowed)
            return;
        if (w.soloQuestAllowed && !(w.flags & world_flag::Quest)) {
            if (w.modeHooks)
                w.modeHooks->gameLoaded(1);
            w.soloQuestDelay = 30;
        }
        return;
    }
    if (commandWordIs(words, 0, "unset")) {
        unsetCommand(words, issuer);
        return;
    }
    if (commandWordIs(words, 0, "cheat")) {
        cheatCommand(words, issuer);
        return;
    }
    reply("typehelp");
}

} // namespace qor::server

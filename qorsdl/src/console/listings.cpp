// The console's listings: help over the command table, the lists of the
// thing database and the maps folder, and the facts of the game joined.
#include "qorsdl/src/console/command_table.h"

#include "qor/core/ascii_case.h"
#include "qor/core/files.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace qorsdl {
namespace {

constexpr std::uint32_t kClassWeapon = 0x1000000;
constexpr std::uint32_t kClassArmor = 0x2000000;
constexpr std::uint32_t kStaffMask = 0x47F0000;

} // namespace

void printColumns(Console& console, const std::vector<std::string>& words, std::size_t perLine) {
    std::string line;
    for (std::size_t i = 0; i < words.size(); ++i) {
        line += words[i] + "  ";
        if (perLine > 0 && (i + 1) % perLine == 0) {
            console.print(line, 15);
            line.clear();
        }
    }
    if (!line.empty())
        console.print(line, 15);
}

void fillHelpKeys(std::vector<Console::Command>& list, const std::string& prefix) {
    for (auto& command : list) {
        if (command.help.empty() && !(command.flags & Console::Own))
            command.help = prefix + command.name + "help";
        fillHelpKeys(command.subcommands, prefix + command.name);
    }
}

Action helpAction(Console& console) {
    return [&console](const std::vector<std::string>& words) {
        std::string prefix;
        const std::vector<Console::Command>* level = &console.commands;
        for (const auto& word : words) {
            if (level->empty())
                return;
            const auto found = std::find_if(level->begin(), level->end(), [&](const Console::Command& c) {
                return qor::equalsIgnoringCase(c.name, word);
            });
            if (found == level->end())
                break;
            console.print((found->flags & Console::Own) ? found->help : console.text(found->help), 15);
            prefix += found->name + " ";
            level = &found->subcommands;
        }
        for (const auto& command : *level) {
            if (command.name == "quembrix" || command.name == "view3d")
                continue;
            if (command.flags & Console::Own) {
                console.print(prefix + command.name + "  -  " + command.help, 4);
                continue;
            }
            const bool usable = console.clientMode ? (command.flags & Console::AllowClient) != 0
                                                   : (command.flags & Console::AllowServer) != 0;
            console.print(prefix + command.name, usable ? 4 : 2);
        }
    };
}

Action listThingsAction(Console& console, ConsoleLink& link, std::string what) {
    return [&console, &link, what = std::move(what)](const std::vector<std::string>&) {
        const qor::things::ThingDb* db = link.things();
        if (!db)
            return;
        std::vector<std::string> names;
        if (what == "spells") {
            for (const auto& spell : db->spells)
                names.push_back(spell.name);
            printColumns(console, names, 3);
            return;
        }
        for (const auto& type : db->types) {
            const auto classes = type.classBits();
            const bool staff = (type.subclassBits() & kStaffMask) != 0;
            const bool take = what == "armor"    ? (classes & kClassArmor) != 0
                              : what == "staffs" ? (classes & kClassWeapon) != 0 && staff
                                                 : (classes & kClassWeapon) != 0 && !staff;
            if (take)
                names.push_back(type.name);
        }
        printColumns(console, names, what == "staffs" ? 3 : 4);
    };
}

Action listMapsAction(Console& console, ConsoleLink& link) {
    return [&console, &link](const std::vector<std::string>&) {
        std::vector<std::string> names;
        std::error_code error;
        std::filesystem::directory_iterator it(link.gameFolder() / "maps", error);
        for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
            std::error_code statError;
            // is_directory follows symbolic links; an entry that cannot be
            // read is passed over.
            if (!it->is_directory(statError) || statError)
                continue;
            const std::string name = it->path().filename().string();
            const auto mapFile = qor::resolveIgnoringCase(it->path() / (name + ".map"));
            if (std::filesystem::exists(mapFile, statError))
                names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        printColumns(console, names, 4);
    };
}

Action playersAction(Console& console, ConsoleLink& link, std::string what) {
    return [&console, &link, what = std::move(what)](const std::vector<std::string>&) {
        if (!link.inGame())
            return;
        // Names come from peers: they are only ever joined as text.
        for (const auto& p : link.players()) {
            if (what == "users")
                console.print(p.name + "  (" + std::to_string(p.id) + ")", 15);
            else if (what == "rank")
                console.print(p.name + "  kills " + std::to_string(p.kills) + "  lessons " + std::to_string(p.lessons),
                              15);
            else if (what == "netstat")
                console.print(p.name + "  " + std::to_string(p.ping) + " ms", 15);
        }
    };
}

Action showGameAction(Console& console, ConsoleLink& link) {
    return [&console, &link](const std::vector<std::string>&) {
        console.print("QoR Core " + link.version(), 15);
        const auto game = link.inGame() ? link.game() : std::nullopt;
        if (!game)
            return;
        console.print("server " + game->address + ", map " + game->map, 15);
        console.print("game " + game->mode + ", " + std::to_string(link.players().size()) + " players", 15);
    };
}

Action showInfoAction(Console& console, ConsoleLink& link) {
    return [&console, &link](const std::vector<std::string>&) {
        const auto game = link.inGame() ? link.game() : std::nullopt;
        if (!game || !game->localPosition)
            return;
        console.print("net code " + std::to_string(link.localPlayer()) + " at " +
                          std::to_string(game->localPosition->first) + "," +
                          std::to_string(game->localPosition->second) + ", frame " + std::to_string(game->frame),
                      15);
    };
}

Action showMotdAction(Console& console, ConsoleLink& link) {
    return [&console, &link](const std::vector<std::string>&) {
        const auto game = link.inGame() ? link.game() : std::nullopt;
        if (!game || game->motd.empty())
            return;
        // The host's text as it came, its lines ending at line feeds (a
        // carriage return before one goes with it).
        std::string text;
        for (std::size_t i = 0; i < game->motd.size(); ++i)
            if (game->motd[i] != '\r' || i + 1 >= game->motd.size() || game->motd[i + 1] != '\n')
                text.push_back(game->motd[i]);
        console.print(text, 4);
    };
}

Action showMmxAction(Console& console) {
    return [&console](const std::vector<std::string>&) { console.print("no MMX: not used here", 15); };
}

} // namespace qorsdl

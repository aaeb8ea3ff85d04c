// The commands that act on the game and the console's surroundings: host
// forwarding, notices, chat, muting, rules files, logging and key texts.
#include "qorsdl/src/console/command_table.h"

#include "qor/config/key_bindings.h"
#include "qor/core/ascii_case.h"
#include "qor/core/files.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace qorsdl {
namespace {

// The most of a command file that is read: thousands of commands.
constexpr std::uint64_t kMaxCommandFileBytes = std::uint64_t{4} << 20;

// How deep rules files may run one another (a file that runs itself
// would otherwise never end).
constexpr int kMaxRulesDepth = 8;

std::string joined(const std::vector<std::string>& words, std::size_t from = 0) {
    std::string out;
    for (std::size_t i = from; i < words.size(); ++i) {
        if (i > from)
            out += ' ';
        out += words[i];
    }
    return out;
}

} // namespace

Action hostAction(Console& console, ConsoleLink& link) {
    return [&console, &link](const std::vector<std::string>&) {
        auto print = [&console](const std::vector<std::string>& lines) {
            for (const auto& line : lines)
                console.print(line, 4);
        };
        if (!link.hostCommand(console.lastLine, print))
            console.print("a host's command: QoR Core isn't hosting this game", 2);
    };
}

Action noticeAction(Console& console, std::string what) {
    return [&console, what = std::move(what)](const std::vector<std::string>&) {
        console.print(what + ": not in QoR Core yet", 2);
    };
}

Action cheatAction(Console& console, ConsoleLink& link) {
    return [&console, &link](const std::vector<std::string>&) {
        bool& cheats = link.state().cheats;
        cheats = !cheats;
        console.print(cheats ? "cheats on" : "cheats off", 15);
    };
}

Action exitAction(ConsoleLink& link) {
    return [&link](const std::vector<std::string>&) {
        if (link.inGame())
            link.leaveGame();
        else
            link.requestQuit();
    };
}

Action sayAction(ConsoleLink& link) {
    return [&link](const std::vector<std::string>& words) {
        if (link.inGame() && !words.empty())
            link.sendText(joined(words));
    };
}

Action muteAction(Console& console, ConsoleLink& link, bool mute) {
    return [&console, &link, mute](const std::vector<std::string>& words) {
        if (words.empty()) {
            console.print(console.text(mute ? "mutehelp" : "unmutehelp"), 6);
            return;
        }
        const std::string name = joined(words);
        std::set<std::uint16_t>* muted = link.inGame() ? link.mutedPlayers() : nullptr;
        if (muted) {
            for (const auto& player : link.players()) {
                if (!qor::equalsIgnoringCase(player.name, name))
                    continue;
                if (mute)
                    muted->insert(player.id);
                else
                    muted->erase(player.id);
                // The name goes in as an argument: it is the player's words.
                console.print(console.text(mute ? "Muted" : "UnMuted", {name}), 6);
                return;
            }
        }
        console.print(console.text("UserNotFound", {name}), 6);
    };
}

Action execrulAction(Console& console, ConsoleLink& link) {
    return [&console, &link](const std::vector<std::string>& words) {
        int& depth = link.state().rulesDepth;
        if (words.empty()) {
            console.print(console.text("execrulhelp"), 6);
            return;
        }
        if (depth >= kMaxRulesDepth) {
            console.print("execrul: nested too deep", 6);
            return;
        }
        std::filesystem::path path = link.gameFolder() / std::filesystem::path(words[0]);
        if (!path.has_extension())
            path += ".rul";
        // Opened without waiting (a FIFO is refused) and within the bound.
        std::vector<std::uint8_t> bytes;
        try {
            bytes = qor::readFile(path, kMaxCommandFileBytes);
        } catch (const std::exception& e) {
            // A missing file needs no reason; a refused one (a FIFO, too
            // large) says why.
            std::error_code ec;
            const bool missing = !std::filesystem::exists(path, ec);
            console.print("can't read " + path.string() + (missing ? "" : " (" + std::string(e.what()) + ")"), 6);
            return;
        }
        std::istringstream file(std::string(bytes.begin(), bytes.end()));
        struct Nesting {
            int& depth;
            explicit Nesting(int& d) : depth(d) { ++depth; }
            ~Nesting() { --depth; }
        } nesting(depth);
        std::string line;
        while (std::getline(file, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty())
                console.execute(line);
        }
    };
}

Action clearAction(Console& console) {
    return [&console](const std::vector<std::string>&) {
        console.lines.clear();
        console.scroll = 0;
    };
}

Action logAction(Console& console, ConsoleLink& link, bool named) {
    return [&console, &link, named](const std::vector<std::string>& words) {
        const std::filesystem::path name = named && !words.empty() ? std::filesystem::path(words[0]) : "console.log";
        const std::string path = (link.gameFolder() / name).string();
        console.setLogPath(path);
        console.print("logging to " + path, 15);
    };
}

Action logStopAction(Console& console) {
    return [&console](const std::vector<std::string>&) { console.setLogPath({}); };
}

Action menuAction(Console& console, ConsoleLink& link) {
    return [&console, &link](const std::vector<std::string>&) {
        console.close(link.window());
        link.openOptions();
    };
}

Action bindAction(Console& console, ConsoleLink& link) {
    return [&console, &link](const std::vector<std::string>& words) {
        if (words.size() >= 2 && qor::config::keyByName(words[0])) {
            link.state().keyTexts[words[0]] = joined(words, 1);
            return;
        }
        console.print(console.text("bindhelp"), 6);
    };
}

Action unbindAction(ConsoleLink& link) {
    return [&link](const std::vector<std::string>& words) {
        if (!words.empty())
            link.state().keyTexts.erase(words[0]);
    };
}

Action showBindingsAction(Console& console, ConsoleLink& link) {
    return [&console, &link](const std::vector<std::string>&) {
        for (const auto& [key, text] : link.state().keyTexts)
            console.print(key + " = " + text, 4);
    };
}

} // namespace qorsdl

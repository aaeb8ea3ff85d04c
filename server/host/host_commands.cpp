// The host's console: a line split into words, run as a player, and the
// lines it prints, which also reach the player whose remote command runs.
// The answers are keys of the string table, so that every reader sees them
// in his own language.

#include "server/host/game_host.h"

#include "server/world/text_messages.h"
#include "server/world/world.h"

#include "qor/strings/one_line.h"
#include "qor/strings/text_conversion.h"

#include <cctype>
#include <cstdint>
#include <limits>

namespace qor::server {

std::vector<std::string> splitCommandLine(std::string_view line) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < line.size()) {
        if (line[at] == ' ') {
            ++at;
            continue;
        }
        if (line[at] == '"') {
            const std::size_t close = line.find('"', at + 1);
            if (close == std::string_view::npos) {
                words.emplace_back(line.substr(at + 1));
                break;
            }
            words.emplace_back(line.substr(at + 1, close - at - 1));
            at = close + 1;
            continue;
        }
        std::size_t end = line.find(' ', at);
        if (end == std::string_view::npos)
            end = line.size();
        words.emplace_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

bool commandWordIs(const std::vector<std::string>& words, std::size_t index, std::string_view word) {
    if (index >= words.size() || words[index].size() != word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(words[index][i])) !=
            std::tolower(static_cast<unsigned char>(word[i])))
            return false;
    return true;
}

bool isHostCommand(std::string_view line) {
    static constexpr std::string_view kWords[] = {"?",    "allow",   "ban",  "broadcast",      "cheat",
                                                  "exec", "execrul", "help", "kick",           "list",
                                                  "load", "set",     "show", "startSoloQuest", "unset"};
    const std::vector<std::string> words = splitCommandLine(line);
    for (std::string_view word : kWords)
        if (commandWordIs(words, 0, word))
            return true;
    return false;
}

int onOffWord(const std::vector<std::string>& words, std::size_t index) {
    if (commandWordIs(words, index, "on"))
        return 1;
    if (commandWordIs(words, index, "off"))
        return 0;
    return -1;
}

int parseCommandNumber(std::string_view word) {
    std::size_t at = 0;
    const bool negative = !word.empty() && word[0] == '-';
    if (negative)
        ++at;
    std::int64_t value = 0;
    bool digits = false;
    for (; at < word.size() && word[at] >= '0' && word[at] <= '9'; ++at) {
        digits = true;
        value = value * 10 + (word[at] - '0');
        if (value > std::int64_t{1} << 31)
            return 0;
    }
    if (!digits)
        return 0;
    if (negative)
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min())
        return 0;
    return static_cast<int>(value);
}

std::string joinCommandWords(const std::vector<std::string>& words, std::size_t index) {
    std::string out;
    for (std::size_t i = index; i < words.size(); ++i) {
        if (i > index)
            out += ' ';
        out += words[i];
    }
    return out;
}

std::string formatHostText(World& world, std::string_view key, const std::vector<std::string>& args) {
    const std::string text = qor::strings::toUtf8(lookupText(world, key).text);
    std::string out;
    auto next = args.begin();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool placeholder =
            text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 'S' || text[i + 1] == 's' || text[i + 1] == 'd');
        if (placeholder && next != args.end()) {
            out += *next++;
            ++i;
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

void GameHost::printLine(std::string_view line) {
    commandOutput.emplace_back(line);
    if (remoteIssuer == 0 || !options.remoteEcho || world().objectById(remoteIssuer) == nullptr)
        return;
    world().queueMessage(packText16(qor::strings::toUtf16(line), 0), 1, remoteIssuer);
}

void GameHost::reply(std::string_view key, const std::vector<std::string>& args) {
    const std::string full =
        key.find(':') == std::string_view::npos ? "ParseCmd.c:" + std::string(key) : std::string(key);
    // What fills the text (a player's name, a word typed at a remote
    // console) stays within its line.
    std::vector<std::string> shown;
    shown.reserve(args.size());
    for (const std::string& arg : args)
        shown.push_back(qor::strings::oneLine(arg));
    printLine(formatHostText(world(), full, shown));
}

std::vector<std::string> GameHost::runCommand(std::string_view line, std::uint32_t issuer) {
    // The command prints into a list of its own and names no remote
    // player; what was pending before comes back afterwards, also when the
    // command throws.
    struct Restore {
        GameHost& host;
        std::vector<std::string> saved;
        std::uint32_t savedIssuer;
        CommandSource savedSource;
        ~Restore() {
            host.commandOutput = std::move(saved);
            host.remoteIssuer = savedIssuer;
            host.commandSource = savedSource;
        }
    } restore{*this, std::exchange(commandOutput, {}), std::exchange(remoteIssuer, 0),
              std::exchange(commandSource, CommandSource::Local)};
    runConsoleCommand(line, issuer);
    return std::exchange(commandOutput, {});
}

} // namespace qor::server

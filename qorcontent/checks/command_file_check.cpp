#include "qorcontent/checks/command_file_check.h"

#include "server/host/game_host.h"
#include "server/host/rules_files.h"
#include "server/world/map_names.h"

#include "qor/core/files.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace videotools::content {

namespace {

bool isHeader(std::string_view line) {
    return line.size() >= 3 && line.front() == '[' && line.back() == ']';
}

// The lines as execrul reads them: split at line feeds, the line end's
// carriage returns dropped, numbered from 1 with blank lines counted.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

bool hasMap(const GameFiles& files, std::string_view name) {
    for (const std::filesystem::path& map : files.maps)
        if (qor::namesMatchIgnoringCase(map.stem().string(), name))
            return true;
    return false;
}

bool sameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
    return (a / "").lexically_normal() == (b / "").lexically_normal();
}

// The name execrul reads for its word: ".rul" added to a name without a dot.
std::string commandFileName(std::string name) {
    if (name.find('.') == std::string::npos)
        name += ".rul";
    return name;
}

// The command files that the execrul lines of a text run, in line order.
std::vector<std::string> filesRun(std::string_view text) {
    std::vector<std::string> names;
    for (std::string_view line : linesOf(text)) {
        line = line.substr(0, std::min(line.size(), qor::server::kRulesLineBytes));
        const std::vector<std::string> words = qor::server::splitCommandLine(line);
        if (words.size() == 2 && qor::server::commandWordIs(words, 0, "execrul"))
            names.push_back(commandFileName(words[1]));
    }
    return names;
}

// The game folder's command file of that name (execrul reads the game
// folder's own files), or an empty path.
std::filesystem::path commandFilePath(const GameFiles& files, std::string_view name) {
    for (const std::filesystem::path& file : files.ruleFiles)
        if (sameFolder(file.parent_path(), files.dirs.gameDir) &&
            qor::namesMatchIgnoringCase(file.filename().string(), name))
            return file;
    return {};
}

// The most of another command file a loop search reads (the game's are a
// few lines); a larger or unreadable one is taken to run nothing.
constexpr std::uint64_t kMaxFollowedFileBytes = std::uint64_t{1} << 20;

// The chain of command files from `name` back to `self` (their names, the
// file `name` reads first and `self` last), following the game folder's
// files as execrul would; empty when it never comes back. `seen` keeps a
// loop elsewhere from being followed round.
std::vector<std::string> chainBack(const GameFiles& files, const std::string& name, const std::string& self,
                                   std::vector<std::string>& seen) {
    if (qor::namesMatchIgnoringCase(name, self))
        return {name};
    for (const std::string& before : seen)
        if (qor::namesMatchIgnoringCase(before, name))
            return {};
    seen.push_back(name);
    const std::filesystem::path path = commandFilePath(files, name);
    if (path.empty())
        return {};
    std::vector<std::uint8_t> bytes;
    try {
        bytes = qor::readFile(path, kMaxFollowedFileBytes);
    } catch (const std::exception&) {
        return {};
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    for (const std::string& next : filesRun(text)) {
        std::vector<std::string> chain = chainBack(files, next, self, seen);
        if (!chain.empty()) {
            chain.insert(chain.begin(), path.filename().string()); // as the folder spells it
            return chain;
        }
    }
    return {};
}

// What is wrong with one command line as the console would run it; empty
// when nothing is.
std::string lineProblem(std::string_view line, const GameFiles& files) {
    const std::vector<std::string> words = qor::server::splitCommandLine(line);
    if (!qor::server::isHostCommand(line))
        return fmt::format("the console has no command {}: it answers with its help hint", words[0]);
    if (qor::server::commandWordIs(words, 0, "load")) {
        if (words.size() != 2)
            return "load takes one map name: the console answers with its help hint";
        std::string name = words[1];
        if (name.size() > 4 && qor::namesMatchIgnoringCase(std::string_view(name).substr(name.size() - 4), ".map"))
            name.resize(name.size() - 4);
        if (!qor::server::isPlainMapName(name) || !hasMap(files, name))
            return fmt::format("it loads no map: maps has no {}", name);
        return {};
    }
    if (qor::server::commandWordIs(words, 0, "execrul")) {
        if (words.size() != 2)
            return "execrul takes one file name: the console answers with its help hint";
        const std::string name = commandFileName(words[1]);
        if (!qor::isPlainFileName(name) || commandFilePath(files, name).empty())
            return fmt::format("it runs nothing: the game folder has no {}", name);
    }
    return {};
}

} // namespace

bool isCommandFile(std::string_view text) {
    bool command = false;
    for (std::string_view line : linesOf(text)) {
        line = trimmedLine(line);
        if (isHeader(line))
            return false;
        if (line.empty() || !qor::server::isHostCommand(line))
            continue;
        if (!qor::server::commandWordIs(qor::server::splitCommandLine(line), 0, "set"))
            command = true;
    }
    return command;
}

TextCheck checkCommandFile(std::string_view text, const GameFiles& files, const std::filesystem::path& file) {
    TextCheck check;
    // The name execrul knows this file by, when it is one execrul runs.
    const std::string self =
        !file.empty() && sameFolder(file.parent_path(), files.dirs.gameDir) ? file.filename().string() : std::string();
    std::size_t commands = 0;
    std::size_t number = 0;
    for (std::string_view line : linesOf(text)) {
        ++number;
        if (trimmedLine(line).empty())
            continue;
        ++commands;
        const std::string shown = quotedLine(line);
        if (line.size() > qor::server::kRulesLineBytes) {
            check.problems.push_back(fmt::format("line {}: {}: the console runs its first {} bytes only", number, shown,
                                                 qor::server::kRulesLineBytes));
            line = line.substr(0, qor::server::kRulesLineBytes);
        }
        const std::string problem = lineProblem(line, files);
        if (!problem.empty()) {
            check.problems.push_back(fmt::format("line {}: {}: {}", number, shown, problem));
            continue;
        }
        const std::vector<std::string> words = qor::server::splitCommandLine(line);
        if (self.empty() || words.size() != 2 || !qor::server::commandWordIs(words, 0, "execrul"))
            continue;
        std::vector<std::string> seen;
        const std::vector<std::string> chain = chainBack(files, commandFileName(words[1]), self, seen);
        if (chain.size() == 1)
            check.problems.push_back(fmt::format(
                "line {}: {}: it runs this file again, a loop: the console goes round it until it is {} files deep, "
                "running every line before this one each time",
                number, shown, qor::server::GameHost::kMaxRulesNesting));
        else if (!chain.empty())
            check.problems.push_back(fmt::format(
                "line {}: {}: it runs this file again through {}, a loop: the console goes round it until it is {} "
                "files deep, running every line before this one each time",
                number, shown, joinSome(std::vector<std::string>(chain.begin(), chain.end() - 1), 8),
                qor::server::GameHost::kMaxRulesNesting));
    }
    check.facts.emplace_back("read as", std::string(kCommandFileReadAs));
    check.facts.emplace_back("commands", std::to_string(commands));
    return check;
}

} // namespace videotools::content

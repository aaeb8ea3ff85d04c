#include "qorcontent/checks/command_file_check.h"

#include "server/host/game_host.h"
#include "server/host/rules_files.h"
#include "server/world/map_names.h"

#include "qor/core/files.h"

#include <fmt/format.h>

#include <cctype>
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

// execrul reads the game folder's own files.
bool hasCommandFile(const GameFiles& files, std::string_view name) {
    for (const std::filesystem::path& file : files.ruleFiles)
        if (sameFolder(file.parent_path(), files.dirs.gameDir) &&
            qor::namesMatchIgnoringCase(file.filename().string(), name))
            return true;
    return false;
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
        std::string name = words[1];
        if (name.find('.') == std::string::npos)
            name += ".rul";
        if (!qor::isPlainFileName(name) || !hasCommandFile(files, name))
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

TextCheck checkCommandFile(std::string_view text, const GameFiles& files) {
    TextCheck check;
    std::size_t commands = 0;
    std::size_t number = 0;
    for (std::string_view line : linesOf(text)) {
        ++number;
        if (trimmedLine(line).empty())
            continue;
        ++commands;
        const std::string shown(trimmedLine(line));
        if (line.size() > qor::server::kRulesLineBytes) {
            check.problems.push_back(fmt::format("line {}: {}: the console runs its first {} bytes only", number, shown,
                                                 qor::server::kRulesLineBytes));
            line = line.substr(0, qor::server::kRulesLineBytes);
        }
        const std::string problem = lineProblem(line, files);
        if (!problem.empty())
            check.problems.push_back(fmt::format("line {}: {}: {}", number, shown, problem));
    }
    check.facts.emplace_back("read as",
                             "a command file: the console's execrul runs its lines in order; games "
                             "read no rules from it");
    check.facts.emplace_back("commands", std::to_string(commands));
    return check;
}

} // namespace videotools::content

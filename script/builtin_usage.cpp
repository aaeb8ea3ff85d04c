#include "script/builtin_usage.h"

#include "qor/map/map_file.h"
#include "qor/script/builtin_table.h"
#include "script/decompile.h"
#include "script/instruction_set.h"
#include "script/map_script.h"
#include "script/object_file.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <map>
#include <string_view>

namespace qor::script {

namespace {

constexpr std::uint32_t kCallBuiltin = 69;
constexpr std::size_t kTopMaps = 5;

std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool isRegularEntry(const std::filesystem::directory_entry& e) {
    std::error_code ec;
    std::filesystem::file_status s = e.symlink_status(ec);
    if (ec)
        return false;
    if (std::filesystem::is_regular_file(s))
        return true;
    if (std::filesystem::is_symlink(s) || s.type() == std::filesystem::file_type::unknown)
        return std::filesystem::is_regular_file(e.status(ec)) && !ec;
    return false;
}

bool identStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_';
}
bool identChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

std::map<std::uint32_t, std::int32_t> countSourceCalls(std::string_view text) {
    std::map<std::uint32_t, std::int32_t> counts;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            std::size_t lf = text.find('\n', i);
            if (lf == std::string_view::npos)
                break;
            i = lf + 1;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            if (n - (i + 2) < 2)
                break;
            std::size_t end = text.find("*/", i + 2);
            if (end == std::string_view::npos)
                break;
            i = end + 2;
        } else if (c == '"') {
            ++i;
            while (i < n && text[i] != '"')
                i += text[i] == '\\' ? 2 : 1;
            ++i;
        } else if (identStart(c)) {
            std::size_t start = i;
            while (i < n && identChar(text[i]))
                ++i;
            if (i >= n)
                break;
            std::string_view ident = text.substr(start, i - start);
            std::size_t j = i;
            while (j < n && (text[j] == ' ' || text[j] == '\t'))
                ++j;
            if (j < n && text[j] == '(')
                if (std::optional<unsigned> id = builtinIndex(ident))
                    ++counts[*id];
        } else {
            ++i;
        }
    }
    return counts;
}

std::map<std::uint32_t, std::int32_t> countCodeCalls(const Program& program) {
    std::map<std::uint32_t, std::int32_t> counts;
    for (const ScriptFunction& f : program.functions) {
        std::size_t pc = 0;
        while (pc < f.code.size()) {
            const std::uint32_t opcode = f.code[pc];
            if (opcode == kCallBuiltin && pc + 1 < f.code.size())
                ++counts[f.code[pc + 1]];
            pc += 1 + static_cast<std::size_t>(operandWords(opcode));
        }
    }
    return counts;
}

} // namespace

std::string builtinUsageReport(const std::filesystem::path& mapsFolder, std::vector<std::string>* problems) {
    std::vector<std::filesystem::path> maps;
    for (std::filesystem::recursive_directory_iterator it(mapsFolder), end; it != end; ++it) {
        if (!isRegularEntry(*it))
            continue;
        if (lowered(it->path().extension().string()) == ".map")
            maps.push_back(it->path());
    }
    std::sort(maps.begin(), maps.end(),
              [](const auto& a, const auto& b) { return lowered(a.stem().string()) < lowered(b.stem().string()); });

    std::vector<std::vector<std::pair<std::int32_t, std::string>>> perBuiltin(kBuiltinCount);
    std::int32_t scripts = 0;
    auto problem = [&](std::string text) {
        if (problems != nullptr)
            problems->push_back(std::move(text));
    };
    for (const std::filesystem::path& path : maps) {
        const std::string name = path.stem().string();
        Program program;
        try {
            qor::map::MapFile map = qor::map::MapFile::load(path);
            if (map.section("ScriptObject") == nullptr)
                continue;
            program = readProgram(readMapScript(map).bytes);
        } catch (const std::exception& e) {
            problem(name + ": " + e.what());
            continue;
        }
        if (program.functions.empty())
            continue;
        ++scripts;
        DecompileOptions options;
        options.preferEmbeddedSource = true;
        std::map<std::uint32_t, std::int32_t> source = countSourceCalls(decompile(program, options).source);
        if (source != countCodeCalls(program))
            problem(name + ": the decompiled source's builtin calls aren't the script's");
        for (const auto& [id, calls] : source)
            if (id < kBuiltinCount)
                perBuiltin[id].emplace_back(calls, name);
    }

    std::string text =
        "# How the stock maps call each builtin: name, maps, calls, and up to 5 of the maps (the most\n"
        "# calls first). Generated by `vevovazev --usage <the game's maps folder> -o <this file>`: each\n"
        "# map's script decompiled and its calls counted. Don't edit it by hand.\n";
    text += "scripts " + std::to_string(scripts) + "\n";
    for (unsigned id = 0; id < kBuiltinCount; ++id) {
        auto& list = perBuiltin[id];
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
            if (a.first != b.first)
                return a.first > b.first;
            return lowered(a.second) < lowered(b.second);
        });
        std::int64_t calls = 0;
        for (const auto& entry : list)
            calls += entry.first;
        text +=
            std::string(builtinAt(id).name) + "\t" + std::to_string(list.size()) + "\t" + std::to_string(calls) + "\t";
        for (std::size_t i = 0; i < list.size() && i < kTopMaps; ++i)
            text += (i > 0 ? "," : "") + list[i].second;
        text += "\n";
    }
    return text;
}

} // namespace qor::script

#include "qorsdl/src/menus/mode_rows.h"

#include "qorsdl/src/mode_screens/mode_ui_table.h"
#include "qorsdl/src/mode_screens/mods_folder.h"

#include "modes/registry/registry.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>

namespace qorsdl {

using qor::modes::ModeOption;

std::vector<ModeRow> buildRows(ModeListFor list, const std::vector<const qor::modes::ModeEntry*>& entries,
                               const qor::modes::LoadReport& lastLoad) {
    std::vector<ModeRow> rows, mods;
    for (const qor::modes::ModeEntry* entry : entries) {
        if (!entry || !entry->makeServer || (list == ModeListFor::GameModes && entry->unlisted))
            continue;
        ModeRow row;
        row.kind = ModeRow::Mode;
        row.id = entry->id;
        row.name = entry->name;
        row.description = entry->description;
        row.players = entry->minPlayers == entry->maxPlayers
                          ? std::to_string(entry->minPlayers)
                          : std::to_string(entry->minPlayers) + "-" + std::to_string(entry->maxPlayers);
        row.stockClients = entry->stockClients ? "Yes" : "No";
        row.levels = entry->generatedLevels ? "Generated" : "Map files";
        for (const ModeOption& option : entry->options)
            if (option.inHostMenu && option.kind != ModeOption::Text)
                row.options.push_back(option);
        const ModeUiEntry* screen = findModeUi(entry->id);
        row.ownCharacters = screen && screen->campaign.has_value();
        row.fromMod = entry->listFlag;
        (row.fromMod ? mods : rows).push_back(std::move(row));
    }
    for (const qor::modes::LoadProblem& problem : lastLoad.problems) {
        ModeRow row;
        row.kind = ModeRow::BrokenMod;
        row.id = row.name = problem.folder.filename().string();
        row.description = problem.message;
        row.fromMod = true;
        mods.push_back(std::move(row));
    }
    ModeRow quest;
    quest.kind = ModeRow::Quest;
    quest.name = "Quest";
    quest.description = "The original quest, stage after stage.";
    quest.stockClients = "Yes";
    quest.levels = "Map files";
    rows.push_back(std::move(quest));
    ModeRow editor;
    editor.kind = ModeRow::MapEditor;
    editor.name = "Map Editor";
    editor.levels = "Map files";
    if (list == ModeListFor::GameModes) {
        editor.description = "Build and edit your own maps.";
        editor.players = "1";
    } else {
        editor.description = "Build a map together with others.";
        editor.players = "1-32";
        editor.stockClients = "Yes";
    }
    rows.push_back(std::move(editor));
    for (ModeRow& row : mods)
        rows.push_back(std::move(row));
    return rows;
}

std::vector<ModeRow> buildRows(ModeListFor list) {
    return buildRows(list, qor::modes::registry().list(), lastModLoad());
}

std::string rowKey(const ModeRow& row) {
    switch (row.kind) {
        case ModeRow::Quest:
            return "@quest";
        case ModeRow::MapEditor:
            return "@editor";
        case ModeRow::BrokenMod:
            return {};
        default:
            return row.id;
    }
}

std::int32_t indexOfKey(const std::vector<ModeRow>& rows, std::string_view key) {
    std::int32_t quest = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].kind == ModeRow::BrokenMod)
            continue;
        if (!key.empty() && rowKey(rows[i]) == key)
            return static_cast<std::int32_t>(i);
        if (rows[i].kind == ModeRow::Quest)
            quest = static_cast<std::int32_t>(i);
    }
    return quest;
}

std::int32_t optionValue(const ModeSettings& settings, const ModeOption& option) {
    const auto found = settings.find(option.key);
    if (found == settings.end())
        return option.defaultValue;
    // As the C library's conversion reads it: spaces, a sign, digits; the
    // rest ignored, no digits 0; past 32 bits it stops at the limit.
    const std::string& text = found->second;
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t value = 0;
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = std::min(kLimit, value * 10 + (text[i] - '0'));
    if (negative)
        return static_cast<std::int32_t>(-value);
    return static_cast<std::int32_t>(std::min<std::int64_t>(value, std::numeric_limits<std::int32_t>::max()));
}

std::string optionText(const ModeOption& option, std::int32_t value) {
    switch (option.kind) {
        case ModeOption::Choice:
            if (value >= 0 && static_cast<std::size_t>(value) < option.choices.size())
                return option.choices[static_cast<std::size_t>(value)];
            return std::to_string(value);
        case ModeOption::Toggle:
            return value != 0 ? "On" : "Off";
        default:
            return std::to_string(value);
    }
}

std::int32_t stepOption(const ModeOption& option, std::int32_t value, int step) {
    switch (option.kind) {
        case ModeOption::Toggle:
            return value == 0 ? 1 : 0;
        case ModeOption::Number: {
            // In 64 bits: a value at the top of the range wraps to the bottom.
            const std::int64_t v = std::int64_t{value} + step;
            if (v > option.max)
                return option.min;
            if (v < option.min)
                return option.max;
            return static_cast<std::int32_t>(v);
        }
        case ModeOption::Choice: {
            const std::int64_t n = option.choices.empty() ? 1 : static_cast<std::int64_t>(option.choices.size());
            const std::int64_t v = std::int64_t{value} + step;
            return static_cast<std::int32_t>(((v % n) + n) % n);
        }
        default:
            return value;
    }
}

} // namespace qorsdl

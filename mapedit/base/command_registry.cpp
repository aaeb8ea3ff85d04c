#include "mapedit/base/command_registry.h"

#include "qor/core/ascii_case.h"

#include <algorithm>

namespace qor::mapedit {

namespace {

const Chord& noChord() {
    static const Chord none;
    return none;
}

bool isQuerySpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void appendLower(std::string& out, std::string_view text) {
    for (char c : text)
        out += static_cast<char>(qor::asciiLower(static_cast<unsigned char>(c)));
}

std::vector<std::string> queryWords(std::string_view query) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < query.size()) {
        while (i < query.size() && isQuerySpace(query[i]))
            ++i;
        const std::size_t begin = i;
        while (i < query.size() && !isQuerySpace(query[i]))
            ++i;
        if (i > begin) {
            words.emplace_back();
            appendLower(words.back(), query.substr(begin, i - begin));
        }
    }
    return words;
}

} // namespace

std::optional<int> CommandRegistry::scoreTexts(const PaletteText& texts, const std::vector<std::string>& words) {
    int total = 0;
    for (const std::string& word : words) {
        const int score = std::max(wordScore(texts.text, word), 2 * wordScore(texts.label, word));
        if (score == 0)
            return std::nullopt;
        total += score;
    }
    return total;
}

CommandRegistry::PaletteText CommandRegistry::paletteTextOf(const Command& command) {
    PaletteText texts;
    appendLower(texts.text, command.menu);
    texts.text += ": ";
    appendLower(texts.text, command.label);
    texts.text += ' ';
    appendLower(texts.text, command.id);
    appendLower(texts.label, command.label);
    return texts;
}

void CommandRegistry::add(Command command) {
    for (std::size_t i = 0; i < commands_.size(); ++i)
        if (commands_[i].id == command.id) {
            paletteTexts_[i] = paletteTextOf(command);
            commands_[i] = std::move(command);
            return;
        }
    paletteTexts_.push_back(paletteTextOf(command));
    commands_.push_back(std::move(command));
}

void CommandRegistry::add(std::string id, std::string label, std::string menu, std::string_view shortcut,
                          std::string hint, std::function<void()> action, std::function<bool()> enabled,
                          std::function<bool()> checked) {
    Command c;
    c.id = std::move(id);
    c.label = std::move(label);
    c.menu = std::move(menu);
    if (const auto chord = parseChord(shortcut))
        c.defaultChord = *chord;
    c.hint = std::move(hint);
    c.action = std::move(action);
    c.enabledTest = std::move(enabled);
    c.checkedTest = std::move(checked);
    add(std::move(c));
}

const Command* CommandRegistry::find(std::string_view id) const {
    for (const Command& command : commands_)
        if (command.id == id)
            return &command;
    return nullptr;
}

bool CommandRegistry::enabled(std::string_view id) const {
    const Command* command = find(id);
    if (!command || !command->action)
        return false;
    return command->enabledTest ? command->enabledTest() : true;
}

bool CommandRegistry::run(std::string_view id) const {
    if (!enabled(id))
        return false;
    find(id)->action();
    return true;
}

const Chord& CommandRegistry::effectiveShortcut(const Command& command) const {
    const auto it = overrides_.find(command.id);
    return it != overrides_.end() ? it->second : command.defaultChord;
}

Chord CommandRegistry::shortcut(std::string_view id) const {
    const Command* command = find(id);
    return command ? effectiveShortcut(*command) : noChord();
}

const Command* CommandRegistry::byShortcut(const Chord& chord) const {
    if (chord.key.empty())
        return nullptr;
    for (const Command& command : commands_) {
        const Chord& own = effectiveShortcut(command);
        if (!own.key.empty() && chordsEqual(own, chord))
            return &command;
    }
    return nullptr;
}

void CommandRegistry::setShortcut(std::string_view id, const Chord& chord) {
    const Command* command = find(id);
    if (!command)
        return;
    if (chordsEqual(chord, command->defaultChord)) {
        resetShortcut(id);
        return;
    }
    const auto it = overrides_.find(id);
    if (it != overrides_.end())
        it->second = chord;
    else
        overrides_.emplace(std::string(id), chord);
}

void CommandRegistry::resetShortcut(std::string_view id) {
    const auto it = overrides_.find(id);
    if (it != overrides_.end())
        overrides_.erase(it);
}

void CommandRegistry::resetAllShortcuts() {
    overrides_.clear();
}

std::vector<std::pair<std::string, std::string>> CommandRegistry::conflicts() const {
    std::vector<const Chord*> shortcuts;
    shortcuts.reserve(commands_.size());
    for (const Command& command : commands_)
        shortcuts.push_back(&effectiveShortcut(command));
    std::vector<std::pair<std::string, std::string>> pairs;
    for (std::size_t i = 0; i < commands_.size(); ++i) {
        if (shortcuts[i]->key.empty())
            continue;
        for (std::size_t j = i + 1; j < commands_.size(); ++j)
            if (chordsEqual(*shortcuts[i], *shortcuts[j]))
                pairs.emplace_back(commands_[i].id, commands_[j].id);
    }
    return pairs;
}

std::string CommandRegistry::overridesText() const {
    std::string text;
    for (const auto& [id, chord] : overrides_) {
        text += id;
        text += '=';
        text += formatChord(chord);
        text += '\n';
    }
    return text;
}

void CommandRegistry::loadOverrides(std::string_view text) {
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        const std::size_t equals = line.find('=');
        if (line.empty() || equals == std::string_view::npos)
            continue;
        const std::string_view id = trimSpace(line.substr(0, equals));
        const std::optional<Chord> chord = parseChord(line.substr(equals + 1));
        if (!chord || !find(id))
            continue;
        overrides_.insert_or_assign(std::string(id), *chord);
    }
}

std::vector<const Command*> CommandRegistry::search(std::string_view query) const {
    const std::vector<std::string> words = queryWords(query);
    std::vector<std::pair<int, const Command*>> kept;
    for (std::size_t i = 0; i < commands_.size(); ++i) {
        if (!commands_[i].action)
            continue;
        if (const std::optional<int> score = CommandRegistry::scoreTexts(paletteTexts_[i], words))
            kept.emplace_back(*score, &commands_[i]);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<const Command*> result;
    result.reserve(kept.size());
    for (const auto& [score, command] : kept)
        result.push_back(command);
    return result;
}

int wordScore(std::string_view text, std::string_view word) {
    if (word.empty())
        return 4;
    if (text.empty())
        return 0;
    const std::size_t at = text.find(word);
    if (at == 0)
        return 4;
    if (at != std::string_view::npos) {
        const char before = text[at - 1];
        return before == ' ' || before == '.' || before == ':' ? 3 : 2;
    }
    std::size_t next = 0;
    for (char c : word) {
        next = text.find(c, next);
        if (next == std::string_view::npos)
            return 0;
        ++next;
    }
    return 1;
}

bool repeatsWhenHeld(std::string_view id) {
    return id.starts_with("edit.nudge") || id.starts_with("view.zoom") || id == "edit.undo" || id == "edit.redo";
}

} // namespace qor::mapedit

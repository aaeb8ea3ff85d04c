#pragma once

// Every editor command in registration order, their shortcuts with the
// user's overrides, and the command palette's ranked search. Registration
// order is behaviour: the first of several commands with one shortcut wins,
// the palette keeps it among equal scores, conflicts are listed in it.
// Main thread only.

#include "mapedit/base/chord.h"
#include "mapedit/base/command.h"

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::mapedit {

class CommandRegistry {
public:
    // A command with an id already present replaces that entry in place.
    void add(Command command);
    // The command of those parts; a shortcut text that does not parse gives none.
    void add(std::string id, std::string label, std::string menu, std::string_view shortcut, std::string hint,
             std::function<void()> action, std::function<bool()> enabled = {}, std::function<bool()> checked = {});

    const std::deque<Command>& commands() const { return commands_; }
    const Command* find(std::string_view id) const;

    bool enabled(std::string_view id) const;
    // Runs the command when it is enabled; false when nothing ran.
    bool run(std::string_view id) const;

    // The override when there is one (also an empty one), else the default.
    Chord shortcut(std::string_view id) const;
    // The first command whose shortcut has a key equal to the chord's.
    const Command* byShortcut(const Chord& chord) const;

    void setShortcut(std::string_view id, const Chord& chord);
    void resetShortcut(std::string_view id);
    void resetAllShortcuts();

    // (earlier id, later id) for every two commands with one non-empty shortcut.
    std::vector<std::pair<std::string, std::string>> conflicts() const;

    const std::map<std::string, Chord, std::less<>>& overrides() const { return overrides_; }
    // "id=Ctrl+K\n" per override in id order; an empty override ends at "=".
    std::string overridesText() const;
    // Reads overridesText lines; lines that do not parse or name no command
    // are skipped.
    void loadOverrides(std::string_view text);

    // The palette's list for a query, best first; equal scores keep
    // registration order. Valid until the next add.
    std::vector<const Command*> search(std::string_view query) const;

    // A command's lower-cased palette texts: menu, ": ", label, " ", id;
    // and the label alone.
    struct PaletteText {
        std::string text;
        std::string label;
    };
    static PaletteText paletteTextOf(const Command& command);
    // How the palette scores a command's texts for lower-case query words:
    // none when a word leaves it out, else the sum of the word scores (0 also
    // for a query without words, which keeps every command).
    static std::optional<int> scoreTexts(const PaletteText& texts, const std::vector<std::string>& words);

private:
    const Chord& effectiveShortcut(const Command& command) const;

    // A deque: the palette's results point into it, and appending keeps
    // earlier entries where they are.
    std::deque<Command> commands_;
    // Beside each command, made when it is added: the palette searches every
    // frame it is open.
    std::deque<PaletteText> paletteTexts_;
    std::map<std::string, Chord, std::less<>> overrides_;
};

// How well one lower-case query word matches a text: 4 at its start, 3 at the
// start of a later word, 2 inside a word, 1 with its letters in order, else 0.
int wordScore(std::string_view text, std::string_view word);

// Whether a held key's auto-repeat runs the command again: the nudges, the
// zooms, undo and redo; every other command runs once per press.
bool repeatsWhenHeld(std::string_view id);

} // namespace qor::mapedit

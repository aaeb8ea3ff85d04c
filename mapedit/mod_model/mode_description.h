#pragma once

// The typed fields of a mod's "mode.json" as the editor edits them, read
// from the parsed document with a default for every key that is missing or
// of another form, and applied back so that only changed keys change: keys
// it doesn't model keep their values and places, keys it adds fall into the
// canonical order among those there.

#include "qor/json/json_value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::mapedit {

struct ModeDescription {
    enum class OptionKind : std::uint8_t { Toggle = 0, Choice = 1, Number = 2, Text = 3 };

    struct Option {
        std::string key;
        std::string label;
        OptionKind kind = OptionKind::Toggle;
        std::vector<std::string> choices;
        std::int32_t min = 0;
        std::int32_t max = 100;
        std::int32_t defaultValue = 0;
        bool operator==(const Option&) const = default;
    };

    std::string id;
    std::string name;
    std::string description;
    std::int32_t playersMin = 1;
    std::int32_t playersMax = 16;
    bool stockClients = true;
    bool generatedLevels = false;
    std::string server = "server/main.luau";
    std::string ui;
    std::int32_t uiApi = 1;
    std::string looksLike;
    std::string mapPrefix;
    std::vector<Option> options;

    ModeDescription() = default;
    // Any value; one that is not an object gives every default.
    explicit ModeDescription(const qor::json::Value& document);

    // Changes the document in place (an object afterwards, with "api").
    void applyTo(qor::json::Value& document) const;

    bool operator==(const ModeDescription&) const = default;
};

// The keys of "mode.json" in the order the editor adds them.
inline constexpr std::string_view canonicalModeKeys[] = {
    "api",    "id",        "name",   "description", "order", "players",   "stockClients",
    "levels", "mapPrefix", "server", "ui",          "uiApi", "looksLike", "options"};

// A number between -1e9 and 1e9 rounded, halves away from zero; else the fallback.
std::int32_t intOr(const qor::json::Value* value, std::int32_t fallback);
// The member's text when it is a string; else the fallback.
std::string stringOr(const qor::json::Value& object, std::string_view key, std::string_view fallback);
// Replaces a top-level key in place or inserts it after the last canonical
// key before it that the document holds (at the front when none).
void setDescriptionKey(qor::json::Value& document, std::string_view key, qor::json::Value value);
// Nothing when the text is unchanged; the key removed when it becomes the
// default (none: never removed); else set.
void updateStringKey(qor::json::Value& document, std::string_view key, std::string_view text, std::string_view old,
                     std::optional<std::string_view> defaultText);

} // namespace qor::mapedit

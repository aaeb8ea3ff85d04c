// Type key edits and new types, held to the rules the game's thing.patch
// applier enforces, each refusal a sentence for the user.
#include "qorcontent/packs/pack_editor.h"

#include "qor/content/thing_patch_apply.h"
#include "qor/content/thing_patch_rules.h"
#include "qor/core/ascii_case.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace videotools::content {
namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// The applier's wording made a sentence: first letter upper case, a full stop.
std::string sentence(std::string text) {
    if (!text.empty() && text.front() >= 'a' && text.front() <= 'z')
        text.front() = static_cast<char>(text.front() - 'a' + 'A');
    return text + ".";
}

bool isKeyWord(std::string_view key) {
    if (key.empty())
        return false;
    return std::all_of(key.begin(), key.end(), [](char c) { return c >= '!' && c <= '~' && c != '='; });
}

} // namespace

std::string PackEditor::checkThingEdit(std::string_view type, std::string& key,
                                       const std::optional<std::string>& value) {
    const std::string_view word = trimmed(key);
    if (!isKeyWord(word))
        return "A key is one word of plain letters, without blanks or '='.";
    const std::optional<std::string_view> canonical = qor::content::canonicalThingKey(word);
    key = std::string(canonical ? *canonical : word);
    if (qor::equalsIgnoringCase(key, "DRAW"))
        return "DRAW (the animation data) isn't changed by a pack.";
    const bool newType = isNewType(type);
    if (!newType && qor::content::isFixedTypeKey(key))
        return key +
               " of a type thing.bin has never changes: every player's game and the maps read its objects by "
               "it. Only a new type (New type...) chooses its own.";

    const qor::things::ThingDb* db = newType ? workingContent() : (stockThings ? &*stockThings : nullptr);
    const qor::things::ThingType* found = db ? db->find(type) : nullptr;
    const std::optional<std::string> current =
        found ? qor::content::imageKeyValue(*found, key) : std::optional<std::string>();
    const bool menuIcon = qor::equalsIgnoringCase(key, "MENUICON");
    if (!value) {
        if (!found)
            return {};
        if (!current)
            return std::string(type) + " has no " + key + " to remove.";
        if (menuIcon && !newType)
            return "Only types with a MENUICON are kept in saves: it can't be taken away.";
        return {};
    }
    if (menuIcon && !newType && found && !current)
        return "Only types with a MENUICON are kept in saves: one can't be added.";
    std::string checked = *value;
    if (std::string problem = qor::content::checkThingValue(key, checked, current.value_or(std::string()));
        !problem.empty())
        return key + ": " + sentence(std::move(problem));
    return {};
}

std::string PackEditor::setThingValue(std::string_view type, std::string_view key, std::string_view value) {
    const std::string text(trimmed(value));
    std::string canonicalKey(key);
    if (std::string problem = checkThingEdit(type, canonicalKey, text); !problem.empty())
        return problem;
    std::erase_if(thingEdits,
                  [&](const ThingEdit& e) { return e.type == type && qor::equalsIgnoringCase(e.key, canonicalKey); });
    bool backToStock = false;
    if (stockThings && !isNewType(type))
        if (const qor::things::ThingType* stock = stockThings->find(type))
            backToStock = qor::content::imageKeyValue(*stock, canonicalKey) == text;
    if (!backToStock)
        thingEdits.push_back({std::string(type), std::move(canonicalKey), text});
    thingsStale = true;
    dirty = true;
    return {};
}

std::string PackEditor::removeThingKey(std::string_view type, std::string_view key) {
    std::string canonicalKey(key);
    if (std::string problem = checkThingEdit(type, canonicalKey, std::nullopt); !problem.empty())
        return problem;
    std::erase_if(thingEdits,
                  [&](const ThingEdit& e) { return e.type == type && qor::equalsIgnoringCase(e.key, canonicalKey); });
    thingEdits.push_back({std::string(type), std::move(canonicalKey), std::nullopt});
    thingsStale = true;
    dirty = true;
    return {};
}

std::string PackEditor::addNewType(std::string_view typeName, std::string_view like) {
    const std::string_view newName = trimmed(typeName);
    const std::string_view likeName = trimmed(like);
    if (std::string problem = qor::content::checkNewTypeName(newName); !problem.empty())
        return sentence(std::move(problem));
    const qor::things::ThingDb* db = workingContent();
    if (!db)
        return "thing.bin didn't load.";
    const auto sameName = [&](std::string_view other) { return qor::equalsIgnoringCase(other, newName); };
    if (std::any_of(db->types.begin(), db->types.end(),
                    [&](const qor::things::ThingType& t) { return sameName(t.name); }) ||
        std::any_of(newTypes.begin(), newTypes.end(), [&](const NewType& t) { return sameName(t.name); }))
        return "There's a type called " + std::string(newName) + " already (names are compared without case).";
    if (!db->find(likeName))
        return "There's no type " + std::string(likeName) + " to make it like.";
    if (db->types.size() >= qor::content::kMaxThingTypes)
        return fmt::format("thing.bin can't have more than {} types.", qor::content::kMaxThingTypes);
    newTypes.push_back({std::string(newName), std::string(likeName)});
    thingsStale = true;
    dirty = true;
    return {};
}

} // namespace videotools::content

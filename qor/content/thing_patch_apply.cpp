#include "qor/content/thing_patch_apply.h"

#include "qor/content/thing_patch_rules.h"
#include "qor/core/ascii_case.h"
#include "qor/things/thing_db.h"

#include <fmt/format.h>

#include <unordered_set>

namespace qor::content {
namespace {

using TakenNames = std::unordered_set<std::string, CaseFreeHash, CaseFreeEqual>;

bool isImageKey(std::string_view key) {
    return equalsIgnoringCase(key, "MENUICON") || equalsIgnoringCase(key, "PRETTYIMAGE");
}

std::optional<std::int32_t> imageIndex(std::string_view value) {
    if (value.empty() || value.size() > 10)
        return std::nullopt;
    std::int64_t number = 0;
    for (char c : value) {
        if (c < '0' || c > '9')
            return std::nullopt;
        number = number * 10 + (c - '0');
    }
    if (number > 2147483647)
        return std::nullopt;
    return static_cast<std::int32_t>(number);
}

} // namespace

bool lineKeyEquals(std::string_view line, std::string_view key) {
    return equalsIgnoringCase(things::lineKey(line), key);
}

std::optional<std::string> imageKeyValue(const things::ThingType& type, std::string_view key) {
    if (isImageKey(key)) {
        const std::optional<things::ImageRef>& image =
            equalsIgnoringCase(key, "MENUICON") ? type.menuIcon : type.prettyImage;
        if (!image)
            return std::nullopt;
        if (image->index >= 0)
            return std::to_string(image->index);
        return image->name;
    }
    const std::optional<std::string_view> value = type.lastField(key);
    if (!value)
        return std::nullopt;
    return std::string(*value);
}

bool applyThingLine(things::ThingType& type, ThingPatchLine line, bool isNewType, ThingPatchResult& result) {
    std::string label = type.name + "." + line.key;
    auto refuse = [&](std::string_view text) {
        result.problems.add([&] { return quotedStart(label) + std::string(text); });
        return false;
    };
    if (line.key.empty())
        return refuse(": a key is one word of plain letters, without blanks or '='");
    for (char c : line.key)
        if (c < '!' || c > '~' || c == '=')
            return refuse(": a key is one word of plain letters, without blanks or '='");
    if (const std::optional<std::string_view> known = knownThingKey(line.key)) {
        line.key = std::string(*known);
        label = type.name + "." + line.key;
    } else {
        result.warnings.add(
            [&] { return quotedStart(label) + ": not a key GAME.EXE reads (the stock game ignores it)"; });
    }
    const std::string& key = line.key;
    if (key == "DRAW")
        return refuse(": DRAW isn't changed by a patch");
    if (!isNewType && isFixedTypeKey(key))
        return refuse(": a type's " + key +
                      " never changes (every player's game and the maps rely on it); a new type chooses its own in "
                      "its NEW record");
    if (!line.remove) {
        const std::string current = imageKeyValue(type, key).value_or(std::string());
        if (std::string reason = checkThingValue(key, line.value, current); !reason.empty())
            return refuse(": " + reason);
    }
    if (isImageKey(key)) {
        std::optional<things::ImageRef>& image = key == "MENUICON" ? type.menuIcon : type.prettyImage;
        if (key == "MENUICON" && !isNewType) {
            if (line.remove && image)
                return refuse(": a type without its MENUICON drops out of saves (can't be taken away)");
            if (!line.remove && !image)
                return refuse(": a type given a MENUICON starts being saved (can't be added)");
        }
        if (line.remove) {
            if (!image)
                return refuse(": the type has no " + key + " to remove");
            image.reset();
        } else {
            const std::optional<std::int32_t> index = imageIndex(line.value);
            if (!index)
                return refuse(": an image is a video.bag index");
            image = things::ImageRef{*index, 0, {}};
        }
    } else if (line.remove) {
        const std::size_t before = type.lines.size();
        std::erase_if(type.lines, [&](const std::string& text) { return lineKeyEquals(text, key); });
        if (type.lines.size() == before)
            return refuse(": the type has no " + key + " to remove");
    } else {
        const std::string newLine = line.hasValue ? key + " = " + line.value : key;
        if (newLine.size() > kMaxThingLine)
            return refuse(": longer than thing.bin's 255 bytes a line");
        // A replaced line keeps its own spelling of the key, which is as long
        // as the key itself.
        bool matched = false;
        for (std::string& text : type.lines) {
            if (lineKeyEquals(text, key)) {
                text = std::string(things::lineKey(text)) + " = " + line.value;
                matched = true;
            }
        }
        if (!matched)
            type.lines.push_back(newLine);
    }
    result.changed.push_back(label);
    return true;
}

void applyThingPatch(ThingPatchResult& result, things::ThingDb& db, const std::vector<ThingPatchBlock>& blocks) {
    TakenNames taken;
    bool anyNew = false;
    for (const ThingPatchBlock& block : blocks)
        anyNew = anyNew || block.isNew();
    if (anyNew) {
        taken.reserve(db.types.size());
        for (const things::ThingType& type : db.types)
            taken.insert(type.name);
    }

    bool added = false;
    for (const ThingPatchBlock& block : blocks) {
        if (!block.isNew())
            continue;
        const std::string head = "NEW " + quotedStart(block.name) + ": ";
        if (std::string reason = checkNewTypeName(block.name); !reason.empty()) {
            result.problems.push_back(head + reason);
            continue;
        }
        if (taken.contains(block.name)) {
            result.problems.push_back(head + "thing.bin has a type of that name already");
            continue;
        }
        const things::ThingType* like = db.find(block.like);
        if (!like) {
            result.problems.push_back(head + "thing.bin has no type " + quotedStart(block.like) + " to make it like");
            continue;
        }
        if (db.types.size() >= kMaxThingTypes) {
            result.problems.push_back(fmt::format("NEW {}: thing.bin can't have more than {} types",
                                                  quotedStart(block.name), kMaxThingTypes));
            continue;
        }
        things::ThingType type = *like;
        type.name = block.name;
        const std::size_t changedBefore = result.changed.size();
        bool allApplied = true;
        for (const ThingPatchLine& line : block.lines)
            allApplied = applyThingLine(type, line, true, result) && allApplied;
        result.changed.resize(changedBefore);
        if (!allApplied)
            continue;
        taken.insert(type.name);
        db.types.push_back(std::move(type));
        result.added.push_back(block.name);
        added = true;
    }
    if (added)
        db.buildIndex();

    bool anyApplied = false;
    for (const ThingPatchBlock& block : blocks) {
        if (block.isNew())
            continue;
        const things::ThingType* found = db.find(block.name);
        if (!found) {
            result.problems.add([&] {
                const std::string name = quotedStart(block.name);
                return name + ": thing.bin has no such type (a new one is added with NEW " + name + " LIKE <type>)";
            });
            continue;
        }
        things::ThingType& type = db.types[static_cast<std::size_t>(found - db.types.data())];
        for (const ThingPatchLine& line : block.lines)
            anyApplied = applyThingLine(type, line, false, result) || anyApplied;
    }
    if (added || anyApplied)
        db.buildIndex();
}

} // namespace qor::content

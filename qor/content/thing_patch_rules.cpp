#include "qor/content/thing_patch_rules.h"

#include "qor/core/ascii_case.h"
#include "qor/things/thing_type.h"

#include <fmt/format.h>

#include <span>

namespace qor::content {

const std::array<std::string_view, 21> thingKeysFirst = {
    "FLAGS",        "CLASS",    "SUBCLASS", "EXTENT",     "LIGHTINTENSITY", "DRAW",          "Z",
    "ZSIZE",        "SIZE",     "MENUICON", "LIGHTCOLOR", "LIGHTDIRECTION", "LIGHTPENUMBRA", "AUDIOLOOP",
    "CLIENTUPDATE", "LIFETIME", "WEIGHT",   "PRETTYNAME", "DESCRIPTION",    "PRETTYIMAGE",   "HEALTH"};

const std::array<std::string_view, 28> thingKeysSecond = {
    "CARRYCAPACITY", "CLASS",    "SUBCLASS",    "EXTENT", "FLAGS",  "HEALTH",   "LIGHTINTENSITY",
    "MASS",          "MENUICON", "PRETTYIMAGE", "SPEED",  "WEIGHT", "MATERIAL", "EXPERIENCE",
    "COLLIDE",       "DAMAGE",   "DAMAGESOUND", "DIE",    "DROP",   "INIT",     "CREATE",
    "PICKUP",        "UPDATE",   "USE",         "XFER",   "DRAW",   "ZSIZE",    "WORTH"};

const std::array<std::string_view, 15> materialNames = {"FLESH", "CLOTH", "ANIMAL_HIDE", "WOOD",    "METAL",
                                                        "STONE", "EARTH", "LIQUID",      "GLASS",   "PAPER",
                                                        "SNOW",  "MUD",   "MAGIC",       "DIAMOND", "NONE"};

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The list's spelling of a name, letter case ignored; empty when absent.
std::string_view nameIn(std::string_view key, std::string_view piece) {
    auto search = [&](std::span<const std::string_view> list) -> std::string_view {
        for (std::string_view name : list)
            if (equalsIgnoringCase(name, piece))
                return name;
        return {};
    };
    if (key == "CLASS")
        return search(things::classNames);
    if (key == "FLAGS")
        return search(things::flagNames);
    if (key == "MATERIAL")
        return search(materialNames);
    for (std::span<const std::string_view> family : things::subclassNames)
        if (std::string_view found = search(family); !found.empty())
            return found;
    return {};
}

bool heldBy(std::string_view current, std::string_view piece) {
    std::size_t i = 0;
    while (i < current.size()) {
        while (i < current.size() && (current[i] == ' ' || current[i] == '\t' || current[i] == '+'))
            ++i;
        const std::size_t start = i;
        while (i < current.size() && current[i] != ' ' && current[i] != '\t' && current[i] != '+')
            ++i;
        if (i > start && equalsIgnoringCase(current.substr(start, i - start), piece))
            return true;
    }
    return false;
}

std::string checkNames(std::string_view key, std::string& value, std::string_view current) {
    if (value.empty())
        return "needs a value";
    if (value.find_first_of(" \t") != std::string::npos)
        return "names are joined with '+' and no blanks (the game compares each word whole)";
    if (equalsIgnoringCase(value, "NULL")) {
        value = "NULL";
        return {};
    }
    std::vector<std::string_view> taken;
    std::string_view rest = value;
    for (;;) {
        const std::size_t plus = rest.find('+');
        const std::string_view piece = rest.substr(0, plus);
        std::string_view name = nameIn(key, piece);
        if (name.empty() && heldBy(current, piece))
            name = piece;
        if (name.empty())
            return fmt::format("\"{}\" isn't a {} name", piece, key);
        taken.push_back(name);
        if (plus == std::string_view::npos)
            break;
        rest.remove_prefix(plus + 1);
    }
    std::string out;
    for (std::size_t i = 0; i < taken.size(); ++i) {
        if (i)
            out += '+';
        out += taken[i];
    }
    value = std::move(out);
    return {};
}

std::string checkBoundedDigits(std::string_view value, std::uint64_t maximum) {
    const std::string message = fmt::format("a whole number from 0 to {} (the game reads only the digits)", maximum);
    if (value.empty() || value.size() > 20)
        return message;
    std::uint64_t number = 0;
    for (char c : value) {
        if (!isDigit(c))
            return message;
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
        if (number > maximum)
            return message;
    }
    return {};
}

bool isIdentifierWord(std::string_view word) {
    for (char c : word)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '_'))
            return false;
    return !word.empty();
}

std::string checkExtent(const std::vector<std::string_view>& words) {
    if (words.size() == 2 && words[0] == "CIRCLE" && isDecimalNumber(words[1]))
        return {};
    if (words.size() == 3 && words[0] == "BOX" && isDecimalNumber(words[1]) && isDecimalNumber(words[2]))
        return {};
    if (words.size() == 1 && words[0] == "CENTER")
        return {};
    return "CIRCLE r, BOX w h or CENTER";
}

} // namespace

std::optional<std::string_view> knownThingKey(std::string_view key) {
    for (std::string_view k : thingKeysFirst)
        if (equalsIgnoringCase(k, key))
            return k;
    for (std::string_view k : thingKeysSecond)
        if (equalsIgnoringCase(k, key))
            return k;
    return std::nullopt;
}

std::optional<std::string_view> canonicalThingKey(std::string_view key) {
    if (key.empty())
        return std::nullopt;
    for (char c : key)
        if (c < '!' || c > '~' || c == '=')
            return std::nullopt;
    return knownThingKey(key);
}

bool isFixedTypeKey(std::string_view key) {
    return equalsIgnoringCase(key, "XFER") || equalsIgnoringCase(key, "COLLIDE") || equalsIgnoringCase(key, "CLASS") ||
           equalsIgnoringCase(key, "FLAGS");
}

bool isDecimalNumber(std::string_view text) {
    if (!text.empty() && text.front() == '-')
        text.remove_prefix(1);
    bool dot = false;
    bool digit = false;
    for (char c : text) {
        if (isDigit(c)) {
            digit = true;
        } else if (c == '.' && !dot) {
            dot = true;
        } else {
            return false;
        }
    }
    return digit;
}

std::vector<std::string_view> splitWords(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t')
            ++i;
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
    return words;
}

std::string checkWholeNumbers(const std::vector<std::string_view>& words, std::size_t count, std::int64_t lowest,
                              std::int64_t highest, std::string_view message) {
    if (words.size() != count)
        return std::string(message);
    for (std::string_view word : words) {
        bool negative = false;
        if (!word.empty() && word.front() == '-') {
            negative = true;
            word.remove_prefix(1);
        }
        if (word.empty() || word.size() > 10)
            return std::string(message);
        std::int64_t number = 0;
        for (char c : word) {
            if (!isDigit(c))
                return std::string(message);
            number = number * 10 + (c - '0');
        }
        if (negative)
            number = -number;
        if (number < lowest || number > highest)
            return std::string(message);
    }
    return {};
}

std::string checkThingValue(std::string_view key, std::string& value, std::string_view current) {
    if (!value.empty()) {
        if (value.find('=') != std::string::npos)
            return "a value can't hold '=' (the game ends it there)";
        for (std::size_t i = 1; i < value.size(); ++i)
            if (value[i] == '#' && (value[i - 1] == ' ' || value[i - 1] == '\t'))
                return "a value can't hold \" #\" (a patch comment starts there)";
        for (char c : value)
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
                return "a value can't hold control characters";
    }
    if (key == "CLASS" || key == "FLAGS" || key == "SUBCLASS" || key == "MATERIAL")
        return checkNames(key, value, current);
    if (key == "SPEED" || key == "HEALTH" || key == "WEIGHT") {
        if (value.empty())
            return "needs a value";
        const std::uint64_t maximum = key == "SPEED" ? 2147483647u : key == "HEALTH" ? 65535u : 255u;
        return checkBoundedDigits(value, maximum);
    }
    if (key == "MASS" || key == "EXPERIENCE") {
        if (value.empty())
            return "needs a value";
        return isDecimalNumber(value) ? std::string() : std::string("a number such as 2 or 0.5");
    }
    const std::vector<std::string_view> words = splitWords(value);
    if (key == "SIZE")
        return checkWholeNumbers(words, 2, 0, 65535, "two whole numbers: the width and height (SIZE = 30 30)");
    if (key == "ZSIZE")
        return checkWholeNumbers(words, 2, -65535, 65535,
                                 "two whole numbers: the lowest and highest point (ZSIZE = 0 30)");
    if (key == "Z")
        return checkWholeNumbers(words, 1, -65535, 65535, "a whole number: how high it's drawn");
    if (key == "LIGHTCOLOR")
        return checkWholeNumbers(words, 3, 0, 255, "three whole numbers 0-255 (LIGHTCOLOR = 255 128 0)");
    if (key == "LIGHTDIRECTION")
        return checkWholeNumbers(words, 1, 0, 359, "degrees, a whole number from 0 to 359");
    if (key == "LIGHTPENUMBRA")
        return checkWholeNumbers(words, 1, 0, 179, "degrees, a whole number from 0 to 179");
    if (key == "LIFETIME")
        return checkWholeNumbers(words, 1, 0, 2147483647, "a whole number of frames");
    if (key == "WORTH")
        return checkWholeNumbers(words, 1, 0, 2147483647, "a whole number of gold");
    if (key == "CARRYCAPACITY")
        return checkWholeNumbers(words, 1, 0, 65535, "a whole number from 0 to 65535");
    if (key == "LIGHTINTENSITY")
        return words.size() == 1 && isDecimalNumber(words[0]) ? std::string()
                                                              : std::string("a number such as 1 or 0.5");
    if (key == "EXTENT")
        return checkExtent(words);
    if (key == "DAMAGE")
        return !words.empty() && isIdentifierWord(words[0]) ? std::string()
                                                            : std::string("a damage function's name (and its numbers)");
    return {};
}

} // namespace qor::content

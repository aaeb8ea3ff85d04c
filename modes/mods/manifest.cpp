#include "modes/mods/manifest.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace qor::modes::script {

namespace {

// A broken rule inside the reader; never leaves readModeManifest.
struct Bad {
    std::string message;
};

// An object's members in the order of their keys, in which its checks have
// always run.
std::vector<const qor::json::Member*> byKey(const json::Value& object) {
    std::vector<const qor::json::Member*> out;
    out.reserve(object.members.size());
    for (const qor::json::Member& m : object.members)
        out.push_back(&m);
    std::sort(out.begin(), out.end(), [](const auto* a, const auto* b) { return a->key < b->key; });
    return out;
}

std::string inQuotes(std::string_view key) {
    return "\"" + std::string(key) + "\"";
}

bool readBool(const json::Value& object, std::string_view key, bool fallback) {
    const json::Value* v = object.find(key);
    if (!v)
        return fallback;
    if (v->kind != json::Kind::Bool)
        throw Bad{inQuotes(key) + " must be true or false"};
    return v->flag;
}

std::int32_t readInt(const json::Value& object, std::string_view key, std::int32_t fallback, std::int32_t min,
                     std::int32_t max) {
    const json::Value* v = object.find(key);
    if (!v)
        return fallback;
    if (v->kind != json::Kind::Number || std::floor(v->number()) != v->number() || v->number() < min ||
        v->number() > max)
        throw Bad{inQuotes(key) + " must be a whole number from " + std::to_string(min) + " to " + std::to_string(max)};
    return static_cast<std::int32_t>(v->number());
}

std::string readText(const json::Value& object, std::string_view key, std::string fallback, std::size_t most) {
    const json::Value* v = object.find(key);
    if (!v)
        return fallback;
    if (v->kind != json::Kind::String)
        throw Bad{inQuotes(key) + " must be text"};
    if (v->text.size() > most)
        throw Bad{inQuotes(key) + " is longer than " + std::to_string(most)};
    return v->text;
}

bool isWhole(const json::Value& v) {
    return v.kind == json::Kind::Number && std::floor(v.number()) == v.number();
}

ModeOption readModeOption(const json::Value& element, std::size_t i) {
    const std::string at = "options[" + std::to_string(i) + "]";
    if (element.kind != json::Kind::Object)
        throw Bad{at + " must be an object"};
    ModeOption o;
    o.key = readText(element, "key", "", 32);
    if (!isKey(o.key))
        throw Bad{at + ".key must be 1-32 of a-z, 0-9 and _"};
    o.label = readText(element, "label", o.key, 48);
    const std::string kind = readText(element, "kind", "toggle", 16);
    const std::string named = "option " + inQuotes(o.key) + ": ";
    if (kind == "choice") {
        o.kind = ModeOption::Choice;
        const json::Value* choices = element.find("choices");
        if (!choices || choices->kind != json::Kind::Array || choices->items.empty() || choices->items.size() > 16)
            throw Bad{named + "a choice needs 1-16 \"choices\""};
        for (const json::Value& c : choices->items) {
            if (c.kind != json::Kind::String || c.text.empty() || c.text.size() > 32)
                throw Bad{named + "each choice is text, 1-32 letters"};
            o.choices.push_back(c.text);
        }
        o.defaultValue = readInt(element, "default", 0, 0, static_cast<std::int32_t>(o.choices.size()) - 1);
    } else if (kind == "toggle") {
        o.kind = ModeOption::Toggle;
        o.defaultValue = readInt(element, "default", 0, 0, 1);
    } else if (kind == "number") {
        o.kind = ModeOption::Number;
        o.min = readInt(element, "min", 0, -1000000, 1000000);
        o.max = readInt(element, "max", 100, o.min, 1000000);
        o.defaultValue = readInt(element, "default", o.min, o.min, o.max);
    } else if (kind == "text") {
        o.kind = ModeOption::Text;
    } else {
        throw Bad{named + "\"kind\" is choice, toggle, number or text"};
    }
    o.switchName.clear();
    o.inHostMenu = true;
    return o;
}

ModeManifest readManifest(const json::Value& root) {
    if (root.kind != json::Kind::Object)
        throw Bad{"mode.json must hold one object"};
    ModeManifest m;
    m.order = 1000;
    m.stockClients = true;
    m.api = readInt(root, "api", 0, 0, 1000);
    if (m.api != 1)
        throw Bad{"written for script API " + std::to_string(m.api) + "; this build runs API 1"};
    m.id = readText(root, "id", "", 24);
    if (m.id.size() > 24 || !isKey(m.id))
        throw Bad{"\"id\" must be 1-24 of a-z, 0-9 and _"};
    m.name = readText(root, "name", m.id, 32);
    m.description = readText(root, "description", "", 120);
    m.order = readInt(root, "order", 1000, -100000, 100000);
    if (const json::Value* players = root.find("players")) {
        if (players->kind != json::Kind::Array || players->items.size() != 2 ||
            players->items[0].kind != json::Kind::Number || players->items[1].kind != json::Kind::Number)
            throw Bad{"\"players\" must be [fewest, most]"};
        const json::Value& fewest = players->items[0];
        const json::Value& most = players->items[1];
        if (!isWhole(fewest) || !isWhole(most) || fewest.number() < 1 || most.number() > 32 ||
            fewest.number() > most.number())
            throw Bad{"\"players\" must be 1-32 (whole numbers), the fewest first"};
        m.minPlayers = static_cast<std::int32_t>(fewest.number());
        m.maxPlayers = static_cast<std::int32_t>(most.number());
    }
    m.stockClients = readBool(root, "stockClients", true);
    m.needsOwnClients = !m.stockClients;
    const std::int32_t level = readInt(root, "minClientLevel", 0, 0, 1000);
    if (level > 7)
        throw Bad{"asks for client level " + std::to_string(level) + "; this build's clients are level 7"};
    m.minClientLevel = static_cast<std::uint16_t>(level);
    m.clientKeys = readBool(root, "clientKeys", false);
    m.noMapRespawns = !readBool(root, "mapRespawns", true);
    const std::string levels = readText(root, "levels", "mapFiles", 16);
    if (levels == "generated")
        m.generatedLevels = true;
    else if (levels != "mapFiles")
        throw Bad{"\"levels\" is \"mapFiles\" or \"generated\""};
    m.server = readText(root, "server", "server/main.luau", 128);
    if (!isInsidePath(m.server))
        throw Bad{"\"server\" must be a path inside the mode's folder, '/' separated"};
    m.ui = readText(root, "ui", "", 128);
    if (!m.ui.empty() && !isInsidePath(m.ui))
        throw Bad{"\"ui\" must be a path inside the mode's folder, '/' separated"};
    m.uiApi = readInt(root, "uiApi", 1, 1, 1000);
    if (m.uiApi > 5)
        throw Bad{"written for UI API " + std::to_string(m.uiApi) + "; this build gives UI API 1 to 5"};
    m.mapPrefix = readText(root, "mapPrefix", "", 3);
    if (!m.mapPrefix.empty()) {
        bool letters = m.mapPrefix.size() >= 2;
        for (char c : m.mapPrefix)
            letters = letters && c >= 'A' && c <= 'Z';
        if (!letters)
            throw Bad{"\"mapPrefix\" is 2-3 of A-Z (its generated maps' names start with it)"};
    }
    const std::string looks = readText(root, "looksLike", "", 16);
    if (looks == "arena")
        m.gameFlags = kArenaLook;
    else if (looks == "ctf")
        m.gameFlags = kCtfLook;
    else if (!looks.empty())
        throw Bad{"\"looksLike\" is \"arena\" or \"ctf\""};
    if (const json::Value* play = root.find("gameplay")) {
        if (play->kind != json::Kind::Object)
            throw Bad{
                "\"gameplay\" must be an object of \"teamDamage\", \"autoAssign\" and \"teamPlay\" (true or false)"};
        bool teamPlayOff = false;
        for (const qor::json::Member* member : byKey(*play)) {
            const std::string& key = member->key;
            const json::Value& value = member->value;
            const std::uint32_t bit = key == "teamDamage"   ? gameplay::kTeamDamage
                                      : key == "autoAssign" ? gameplay::kAutoAssign
                                      : key == "teamPlay"   ? gameplay::kTeamPlay
                                                            : 0;
            if (bit == 0)
                throw Bad{"\"gameplay\": " + inQuotes(key) +
                          " isn't one (\"teamDamage\", \"autoAssign\" or \"teamPlay\")"};
            if (value.kind != json::Kind::Bool)
                throw Bad{"\"gameplay\": " + inQuotes(key) + " must be true or false"};
            m.gameplaySet |= bit;
            if (value.flag)
                m.gameplayOn |= bit;
            else if (bit == gameplay::kTeamPlay)
                teamPlayOff = true;
        }
        if (m.gameFlags == kCtfLook && teamPlayOff)
            throw Bad{"\"gameplay\": a \"ctf\" look plays with teams (\"teamPlay\" can't be false)"};
    }
    if (const json::Value* pickup = root.find("pickup")) {
        if (pickup->kind != json::Kind::Object)
            throw Bad{"\"pickup\" must be an object of \"anyClass\" and \"duplicates\" (true or false)"};
        for (const qor::json::Member* member : byKey(*pickup)) {
            const std::string& key = member->key;
            const json::Value& value = member->value;
            if (key != "anyClass" && key != "duplicates")
                throw Bad{"\"pickup\": " + inQuotes(key) + " isn't one (\"anyClass\" or \"duplicates\")"};
            if (value.kind != json::Kind::Bool)
                throw Bad{"\"pickup\": " + inQuotes(key) + " must be true or false"};
            (key == "anyClass" ? m.pickupAnyClass : m.pickupDuplicates) = value.flag;
        }
    }
    if (const json::Value* options = root.find("options")) {
        if (options->kind != json::Kind::Array || options->items.size() > 32)
            throw Bad{"\"options\" must be a list of at most 32"};
        for (std::size_t i = 0; i < options->items.size(); ++i) {
            ModeOption o = readModeOption(options->items[i], i);
            for (const ModeOption& before : m.options)
                if (before.key == o.key)
                    throw Bad{"option " + inQuotes(o.key) + " is there twice"};
            m.options.push_back(std::move(o));
        }
    }
    return m;
}

} // namespace

bool isKey(std::string_view text) {
    if (text.empty() || text.size() > 32)
        return false;
    for (char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

bool isInsidePath(std::string_view text) {
    return !text.empty() && text.find("..") == std::string_view::npos && text.front() != '/' &&
           text.find(':') == std::string_view::npos && text.find('\\') == std::string_view::npos;
}

ModeManifestResult readModeManifest(std::string_view text) {
    ModeManifestResult result;
    try {
        const json::Value root = json::parse(text);
        result.manifest = readManifest(root);
    } catch (const json::ParseError& e) {
        result.error = std::string("mode.json: ") + e.what();
    } catch (const Bad& bad) {
        result.error = "mode.json: " + bad.message;
    }
    return result;
}

} // namespace qor::modes::script

#pragma once

// A small, valid Tide data module in Luau, written whole so that each test
// changes one thing of it.

#include "qor/tables/mode_text_keys.h"

#include <string>

namespace qor::server::test {

// Every text line, its placeholders in the listed order.
inline std::string tideTextSource() {
    std::string out = "{\n";
    for (const TextLine& line : kTideTextLines) {
        std::string text = "Line";
        std::string_view fields = line.fields;
        while (!fields.empty()) {
            const std::size_t comma = fields.find(',');
            text += " {" + std::string(fields.substr(0, comma)) + "}";
            fields = comma == std::string_view::npos ? std::string_view{} : fields.substr(comma + 1);
        }
        if (line.key == "listedLobby")
            text = "Zavede Zire";
        out += "  " + std::string(line.key) + " = \"" + text + "\",\n";
    }
    return out + "}";
}

inline std::string tideDataSource() {
    return R"(
local weapons = {}
for i = 1, 37 do
    weapons[i] = {
        name = "Weapon " .. i, text = "Fires " .. i, classes = { "warrior", "wizard" },
        spell = "SPELL_MAGIC_MISSILE", aim = "atFoe", reach = 200, enchant = "ENCHANT_SLOWED", out = "Orb",
        icon = { spell = "SPELL_FIREBALL", item = "Sword" .. i, ability = 2 },
    }
end
weapons[2].classes = {}
weapons[3].icon = {}
local passives = {}
for i = 1, 6 do passives[i] = { name = "Passive " .. i, text = "Helps", most = 5 } end
return {
    weapons = weapons,
    weaponMost = 5,
    passives = passives,
    difficulties = {
        { name = "Adventurer", about = "easy" }, { name = "Veteran", about = "harder" },
        { name = "Nightmare", about = "hard" }, { name = "Oblivion", about = "hardest" },
    },
    creatures = {
        crypt = { low = { "Ghoul" }, mid = { "Ghoul" }, hard = { "Ghoul" }, special = {} },
        woods = { low = { "Wolf" }, mid = { "Bear" }, hard = { "Troll" }, special = { "Ogre" } },
    },
    biomeCreatures = { crypt = "crypt", forest = "woods" },
    otherBiomeCreatures = "crypt",
    pickups = { { type = "RedPotion", says = "a heal", weight = 3, sound = "SPELL_LESSER_HEAL" },
                { type = "Ruby", says = "a gem", weight = 1, sound = "SPELL_LESSER_HEAL" } },
    chests = { "Chest" },
    shrine = { reach = 45 },
    lobby = { signNear = 60, signEvery = 150, boardNear = 100, gateNear = 40, askWait = 450 },
    things = { signs = { "Sign" }, portal = "Portal", board = "Board" },
    gems = { take = 18, base = 6, jitter = 4, pull = 200, near = 20, life = 3600, most = 150, colour = "ignored" },
    pickupField = { touch = 30, life = 1800, most = -1 },
    timers = { glow = 60, body = 90, openChest = 600, ended = 300, passives = 15, charms = 15, offer = 300 },
    scenery = { classes = "obstacle + Immobile + NOSUCHWORD", working = "NULL", collides = { "Spark" },
                collidePrefix = "Scenery" },
    disarm = "WEAPON",
    rules = { "Walk", "Pick" },
    guardians = { crypt = "Lich" },
    otherGuardian = "Demon",
    text = )" +
           tideTextSource() + R"(,
}
)";
}

} // namespace qor::server::test

#pragma once

// The bits of a thing type's CLASS line, in the order of the class table,
// and their lower-case names as the palette's search text writes them.

#include <array>
#include <cstdint>
#include <string_view>

namespace qor::mapedit {

namespace class_bit {
inline constexpr std::uint32_t MISSILE = 1u << 0, MONSTER = 1u << 1, PLAYER = 1u << 2, OBSTACLE = 1u << 3,
                               FOOD = 1u << 4, EXIT = 1u << 5, KEY = 1u << 6, DOOR = 1u << 7, INFO_BOOK = 1u << 8,
                               TRIGGER = 1u << 9, TRANSPORTER = 1u << 10, HOLE = 1u << 11, WAND = 1u << 12,
                               FIRE = 1u << 13, ELEVATOR = 1u << 14, ELEVATOR_SHAFT = 1u << 15, DANGEROUS = 1u << 16,
                               MONSTERGENERATOR = 1u << 17, READABLE = 1u << 18, LIGHT = 1u << 19, SIMPLE = 1u << 20,
                               COMPLEX = 1u << 21, IMMOBILE = 1u << 22, VISIBLE_ENABLE = 1u << 23, WEAPON = 1u << 24,
                               ARMOR = 1u << 25, NOT_STACKABLE = 1u << 26, TREASURE = 1u << 27, FLAG = 1u << 28,
                               CLIENT_PERSIST = 1u << 29, CLIENT_PREDICT = 1u << 30, PICKUP = 1u << 31;
} // namespace class_bit

inline constexpr std::array<std::string_view, 32> classBitNames = {"missile",
                                                                   "monster",
                                                                   "player",
                                                                   "obstacle",
                                                                   "food",
                                                                   "exit",
                                                                   "key",
                                                                   "door",
                                                                   "info_book",
                                                                   "trigger",
                                                                   "transporter",
                                                                   "hole",
                                                                   "wand",
                                                                   "fire",
                                                                   "elevator",
                                                                   "elevator_shaft",
                                                                   "dangerous",
                                                                   "monstergenerator",
                                                                   "readable",
                                                                   "light",
                                                                   "simple",
                                                                   "complex",
                                                                   "immobile",
                                                                   "visible_enable",
                                                                   "weapon",
                                                                   "armor",
                                                                   "not_stackable",
                                                                   "treasure",
                                                                   "flag",
                                                                   "client_persist",
                                                                   "client_predict",
                                                                   "pickup"};

} // namespace qor::mapedit

#include "qor/net/message_table.h"

#include "qor/core/endian.h"

#include <array>

namespace qor::net {

namespace {

constexpr std::uint16_t kVar = kVariableSize;

constexpr std::array<MessageInfo, 256> kMessages = {{
    {"MSG_SERVER_CONNECT", "transport", 0, 0, 1},              // 0x00
    {"MSG_SERVER_ACCEPT", "transport", 0, 0, 6},               // 0x01
    {"MSG_CODE2", "transport", 0, 0, 1},                       // 0x02
    {"MSG_CODE3", "transport", 0, 0, 1},                       // 0x03
    {"MSG_CODE4", "transport", 0, 0, 1},                       // 0x04
    {"MSG_CODE5", "transport", 0, 0, 5},                       // 0x05
    {"MSG_CLIENT_PING", "transport", 0, 0, 5},                 // 0x06
    {"MSG_CODE7", "transport", 0, 0, 5},                       // 0x07
    {"MSG_CLIENT_PONG", "transport", 0, 0, 5},                 // 0x08
    {"MSG_CODE9", "transport", 0, 0, 5},                       // 0x09
    {"MSG_CLIENT_CLOSE", "transport", 0, 0, 1},                // 0x0A
    {"MSG_SERVER_CLOSE", "transport", 0, 0, 1},                // 0x0B
    {"MSG_SERVER_DISCOVER", "transport", 0, 0, 10},            // 0x0C
    {"MSG_SERVER_INFO", "transport", 0, 0, kVar},              // 0x0D
    {"MSG_SERVER_TRY_JOIN", "transport", 0, 0, 98},            // 0x0E
    {"MSG_PASSWORD_REQUIRED", "transport", 0, 0, 1},           // 0x0F
    {"MSG_SERVER_PING", "transport", 0, 0, 6},                 // 0x10
    {"MSG_SERVER_PASSWORD", "transport", 0, 0, 20},            // 0x11
    {"MSG_SERVER_PONG", "transport", 0, 0, 6},                 // 0x12
    {"MSG_SERVER_ERROR", "transport", 0, 0, 2},                // 0x13
    {"MSG_SERVER_JOIN_OK", "transport", 0, 0, 1},              // 0x14
    {"MSG_SERVER_JOIN_FAIL", "transport", 0, 0, 1},            // 0x15
    {"MSG_CODE22", "transport", 0, 0, 1},                      // 0x16
    {"MSG_CODE23", "transport", 0, 0, 1},                      // 0x17
    {"MSG_CODE24", "transport", 0, 0, 1},                      // 0x18
    {"MSG_CODE25", "transport", 0, 0, 1},                      // 0x19
    {"MSG_CODE26", "transport", 0, 0, 1},                      // 0x1A
    {"MSG_CODE27", "transport", 0, 0, 1},                      // 0x1B
    {"MSG_CODE28", "transport", 0, 0, 1},                      // 0x1C
    {"MSG_CODE29", "transport", 0, 0, 1},                      // 0x1D
    {"MSG_CODE30", "transport", 0, 0, 1},                      // 0x1E
    {"MSG_ACCEPTED", "transport", 0, 0, 2},                    // 0x1F
    {"MSG_CLIENT_ACCEPT", "transport", 0, 0, 154},             // 0x20
    {"MSG_SERVER_CLOSE_ACK", "S->C", 1, 0, 1},                 // 0x21
    {"MSG_CLIENT_CLOSE_ACK", "transport", 0, 0, 1},            // 0x22
    {"MSG_SPEED", "transport", 0, 0, 5},                       // 0x23
    {"MSG_PING", "transport", 0, 0, 5},                        // 0x24
    {"MSG_CODE37", "transport", 0, 0, 1},                      // 0x25
    {"MSG_CODE38", "C->S", 0, 2, 2},                           // 0x26
    {"MSG_TIMESTAMP", "S->C", 3, 0, 3},                        // 0x27
    {"MSG_FULL_TIMESTAMP", "S->C", 5, 0, 5},                   // 0x28
    {"MSG_NEED_TIMESTAMP", "C->S", 0, 1, 1},                   // 0x29
    {"MSG_SIMULATED_TIMESTAMP", "S->C", 5, 0, 5},              // 0x2A
    {"MSG_USE_MAP", "S->C", 41, 0, 41},                        // 0x2B
    {"MSG_JOIN_DATA", "S->C", 7, 0, 7},                        // 0x2C
    {"MSG_NEW_PLAYER", "S->C", 129, 0, 129},                   // 0x2D
    {"MSG_PLAYER_QUIT", "S->C", 3, 0, 3},                      // 0x2E
    {"MSG_SIMPLE_OBJ", "S->C", 9, 0, 9},                       // 0x2F
    {"MSG_COMPLEX_OBJ", "S->C", 11, 0, 11},                    // 0x30
    {"MSG_DESTROY_OBJECT", "S->C", 3, 0, 3},                   // 0x31
    {"MSG_OBJECT_OUT_OF_SIGHT", "S->C", 3, 0, 3},              // 0x32
    {"MSG_OBJECT_IN_SHADOWS", "S->C", 3, 0, 3},                // 0x33
    {"MSG_OBJECT_FRIEND_ADD", "S->C", 3, 0, 3},                // 0x34
    {"MSG_OBJECT_FRIEND_REMOVE", "S->C", 3, 0, 3},             // 0x35
    {"MSG_RESET_FRIENDS", "S->C", 1, 0, 1},                    // 0x36
    {"MSG_ENABLE_OBJECT", "S->C", 3, 0, 3},                    // 0x37
    {"MSG_DISABLE_OBJECT", "S->C", 3, 0, 3},                   // 0x38
    {"MSG_DRAW_FRAME", "S->C", 4, 0, 4},                       // 0x39
    {"MSG_DESTROY_WALL", "S->C", 3, 0, 3},                     // 0x3A
    {"MSG_OPEN_WALL", "S->C", 3, 0, 3},                        // 0x3B
    {"MSG_CLOSE_WALL", "S->C", 3, 0, 3},                       // 0x3C
    {"MSG_CHANGE_OR_ADD_WALL_MAGIC", "S->C", 6, 0, 6},         // 0x3D
    {"MSG_REMOVE_WALL_MAGIC", "S->C", 3, 0, 3},                // 0x3E
    {"MSG_PLAYER_INPUT", "C->S", 0, kVar, kVar},               // 0x3F
    {"MSG_PLAYER_SET_WAYPOINT", "C->S", 0, 7, 7},              // 0x40
    {"MSG_REPORT_HEALTH", "S->C", 4, 0, 4},                    // 0x41
    {"MSG_REPORT_HEALTH_DELTA", "S->C", 5, 0, 5},              // 0x42
    {"MSG_REPORT_PLAYER_HEALTH", "S->C", 3, 0, 3},             // 0x43
    {"MSG_REPORT_ITEM_HEALTH", "S->C", 7, 0, 7},               // 0x44
    {"MSG_REPORT_MANA", "S->C", 5, 0, 5},                      // 0x45
    {"MSG_REPORT_POISON", "-", 0, 0, 1},                       // 0x46
    {"MSG_REPORT_STAMINA", "S->C", 2, 0, 2},                   // 0x47
    {"MSG_REPORT_STATS", "S->C", 14, 0, 14},                   // 0x48
    {"MSG_REPORT_ARMOR_VALUE", "S->C", 5, 0, 5},               // 0x49
    {"MSG_REPORT_GOLD", "S->C", 5, 0, 5},                      // 0x4A
    {"MSG_REPORT_PICKUP", "S->C", 5, 0, 5},                    // 0x4B
    {"MSG_REPORT_MODIFIABLE_PICKUP", "S->C", 9, 0, 9},         // 0x4C
    {"MSG_REPORT_DROP", "S->C", 5, 0, 5},                      // 0x4D
    {"MSG_REPORT_LESSON", "S->C", 11, 0, 11},                  // 0x4E
    {"MSG_REPORT_MUNDANE_ARMOR_EQUIP", "S->C", 7, 0, 7},       // 0x4F
    {"MSG_REPORT_MUNDANE_WEAPON_EQUIP", "S->C", 7, 0, 7},      // 0x50
    {"MSG_REPORT_MODIFIABLE_WEAPON_EQUIP", "S->C", 11, 0, 11}, // 0x51
    {"MSG_REPORT_MODIFIABLE_ARMOR_EQUIP", "S->C", 11, 0, 11},  // 0x52
    {"MSG_REPORT_ARMOR_DEQUIP", "S->C", 7, 0, 7},              // 0x53
    {"MSG_REPORT_WEAPON_DEQUIP", "S->C", 7, 0, 7},             // 0x54
    {"MSG_REPORT_TREASURE_COUNT", "S->C", 7, 0, 7},            // 0x55
    {"MSG_REPORT_FLAG_BALL_WINNER", "S->C", 8, 0, 8},          // 0x56
    {"MSG_REPORT_FLAG_WINNER", "S->C", 8, 0, 8},               // 0x57
    {"MSG_REPORT_DEATHMATCH_WINNER", "S->C", 8, 0, 8},         // 0x58
    {"MSG_REPORT_DEATHMATCH_TEAM_WINNER", "S->C", 8, 0, 8},    // 0x59
    {"MSG_REPORT_ENCHANTMENT", "S->C", 7, 0, 7},               // 0x5A
    {"MSG_REPORT_ITEM_ENCHANTMENT", "S->C", 2, 0, 2},          // 0x5B
    {"MSG_REPORT_LIGHT_COLOR", "S->C", 6, 0, 6},               // 0x5C
    {"MSG_REPORT_LIGHT_INTENSITY", "S->C", 7, 0, 7},           // 0x5D
    {"MSG_REPORT_Z_PLUS", "S->C", 4, 0, 4},                    // 0x5E
    {"MSG_REPORT_Z_MINUS", "S->C", 4, 0, 4},                   // 0x5F
    {"MSG_REPORT_EQUIP", "S->C", 3, 0, 3},                     // 0x60
    {"MSG_REPORT_DEQUIP", "S->C", 3, 0, 3},                    // 0x61
    {"MSG_REPORT_ACQUIRE_SPELL", "-", 0, 0, 1},                // 0x62
    {"MSG_REPORT_TARGET", "-", 0, 0, 1},                       // 0x63
    {"MSG_REPORT_CHARGES", "S->C", 5, 0, 5},                   // 0x64
    {"MSG_REPORT_X_STATUS", "S->C", 7, 0, 7},                  // 0x65
    {"MSG_REPORT_PLAYER_STATUS", "S->C", 5, 0, 5},             // 0x66
    {"MSG_REPORT_MODIFIER", "S->C", 7, 0, 7},                  // 0x67
    {"MSG_REPORT_STAT_MODIFIER", "S->C", 8, 0, 8},             // 0x68
    {"MSG_REPORT_NPC", "S->C", 21, 0, 21},                     // 0x69
    {"MSG_REPORT_CLIENT_STATUS", "S->C", 7, 0, 7},             // 0x6A
    {"MSG_REPORT_ANIMATION_FRAME", "S->C", 7, 0, 7},           // 0x6B
    {"MSG_REPORT_ACQUIRE_CREATURE", "S->C", 5, 0, 5},          // 0x6C
    {"MSG_REPORT_LOSE_CREATURE", "S->C", 3, 0, 3},             // 0x6D
    {"MSG_REPORT_EXPERIENCE", "S->C", 5, 0, 5},                // 0x6E
    {"MSG_REPORT_SPELL_AWARD", "S->C", 4, 0, 4},               // 0x6F
    {"MSG_REPORT_SPELL_START", "S->C", 2, 0, 2},               // 0x70
    {"MSG_REPORT_INVENTORY_LOADED", "S->C", 1, 0, 1},          // 0x71
    {"MSG_TRY_DROP", "C->S", 0, 7, 7},                         // 0x72
    {"MSG_TRY_GET", "C->S", 0, 3, 3},                          // 0x73
    {"MSG_TRY_USE", "C->S", 0, 3, 3},                          // 0x74
    {"MSG_TRY_EQUIP", "C->S", 0, 3, 3},                        // 0x75
    {"MSG_TRY_DEQUIP", "C->S", 0, 3, 3},                       // 0x76
    {"MSG_TRY_TARGET", "-", 0, 0, 1},                          // 0x77
    {"MSG_TRY_CREATURE_COMMAND", "C->S", 0, 4, 4},             // 0x78
    {"MSG_TRY_SPELL", "C->S", 0, 22, 22},                      // 0x79
    {"MSG_TRY_ABILITY", "C->S", 0, 2, 2},                      // 0x7A
    {"MSG_TRY_COLLIDE", "C->S", 0, 3, 3},                      // 0x7B
    {"MSG_FX_PARTICLEFX", "S->C", 14, 0, 14},                  // 0x7C
    {"MSG_FX_PLASMA", "S->C", 9, 0, 9},                        // 0x7D
    {"MSG_FX_SUMMON", "S->C", 12, 0, 12},                      // 0x7E
    {"MSG_FX_SUMMON_CANCEL", "S->C", 3, 0, 3},                 // 0x7F
    {"MSG_FX_SHIELD", "S->C", 4, 0, 4},                        // 0x80
    {"MSG_FX_BLUE_SPARKS", "S->C", 5, 0, 5},                   // 0x81
    {"MSG_FX_YELLOW_SPARKS", "S->C", 5, 0, 5},                 // 0x82
    {"MSG_FX_CYAN_SPARKS", "S->C", 5, 0, 5},                   // 0x83
    {"MSG_FX_VIOLET_SPARKS", "S->C", 5, 0, 5},                 // 0x84
    {"MSG_FX_EXPLOSION", "S->C", 5, 0, 5},                     // 0x85
    {"MSG_FX_LESSER_EXPLOSION", "S->C", 5, 0, 5},              // 0x86
    {"MSG_FX_COUNTERSPELL_EXPLOSION", "S->C", 5, 0, 5},        // 0x87
    {"MSG_FX_THIN_EXPLOSION", "S->C", 5, 0, 5},                // 0x88
    {"MSG_FX_TELEPORT", "S->C", 5, 0, 5},                      // 0x89
    {"MSG_FX_SMOKE_BLAST", "S->C", 5, 0, 5},                   // 0x8A
    {"MSG_FX_DAMAGE_POOF", "S->C", 5, 0, 5},                   // 0x8B
    {"MSG_FX_LIGHTNING", "S->C", 9, 0, 9},                     // 0x8C
    {"MSG_FX_ENERGY_BOLT", "S->C", 9, 0, 9},                   // 0x8D
    {"MSG_FX_CHAIN_LIGHTNING_BOLT", "S->C", 9, 0, 9},          // 0x8E
    {"MSG_FX_DRAIN_MANA", "S->C", 9, 0, 9},                    // 0x8F
    {"MSG_FX_CHARM", "S->C", 9, 0, 9},                         // 0x90
    {"MSG_FX_GREATER_HEAL", "S->C", 9, 0, 9},                  // 0x91
    {"MSG_FX_MAGIC", "-", 0, 0, 1},                            // 0x92
    {"MSG_FX_SPARK_EXPLOSION", "S->C", 6, 0, 6},               // 0x93
    {"MSG_FX_DEATH_RAY", "S->C", 9, 0, 9},                     // 0x94
    {"MSG_FX_SENTRY_RAY", "S->C", 9, 0, 9},                    // 0x95
    {"MSG_FX_RICOCHET", "S->C", 5, 0, 5},                      // 0x96
    {"MSG_FX_JIGGLE", "S->C", 2, 0, 2},                        // 0x97
    {"MSG_FX_GREEN_BOLT", "S->C", 11, 0, 11},                  // 0x98
    {"MSG_FX_GREEN_EXPLOSION", "-", 0, 0, 1},                  // 0x99
    {"MSG_FX_WHITE_FLASH", "S->C", 5, 0, 5},                   // 0x9A
    {"MSG_FX_GENERATING_MAP", "S->C", 3, 0, 3},                // 0x9B
    {"MSG_FX_ASSEMBLING_MAP", "S->C", 3, 0, 3},                // 0x9C
    {"MSG_FX_POPULATING_MAP", "S->C", 3, 0, 3},                // 0x9D
    {"MSG_FX_DURATION_SPELL", "S->C", 7, 0, 7},                // 0x9E
    {"MSG_FX_DELTAZ_SPELL_START", "S->C", 6, 0, 6},            // 0x9F
    {"MSG_FX_TURN_UNDEAD", "S->C", 5, 0, 5},                   // 0xA0
    {"MSG_FX_ARROW_TRAP", "S->C", 6, 0, 6},                    // 0xA1
    {"MSG_FX_VAMPIRISM", "S->C", 11, 0, 11},                   // 0xA2
    {"MSG_FX_MANA_BOMB_CANCEL", "S->C", 5, 0, 5},              // 0xA3
    {"MSG_UPDATE_STREAM", "S->C", kVar, 0, kVar},              // 0xA4
    {"MSG_NEW_ALIAS", "C->S", 0, 10, 10},                      // 0xA5
    {"MSG_AUDIO_EVENT", "S->C", 4, 0, 4},                      // 0xA6
    {"MSG_AUDIO_PLAYER_EVENT", "S->C", 4, 0, 4},               // 0xA7
    {"MSG_TEXT_MESSAGE", "S->C / C->S", kVar, kVar, kVar},     // 0xA8
    {"MSG_INFORM", "S->C", kVar, 0, kVar},                     // 0xA9
    {"MSG_IMPORTANT", "S->C / C->S", 1, 5, 5},                 // 0xAA
    {"MSG_IMPORTANT_ACK", "S->C / C->S", 5, 5, 5},             // 0xAB
    {"MSG_MOUSE", "C->S", 0, 5, 5},                            // 0xAC
    {"MSG_INCOMING_CLIENT", "C->S", 0, 1, 1},                  // 0xAD
    {"MSG_OUTGOING_CLIENT", "S->C / C->S", 3, 1, 3},           // 0xAE
    {"MSG_GAME_SETTINGS", "S->C", 20, 0, 20},                  // 0xAF
    {"MSG_GAME_SETTINGS_2", "S->C", 49, 0, 49},                // 0xB0
    {"MSG_UPDATE_GUI_GAME_SETTINGS", "S->C", 60, 0, 60},       // 0xB1
    {"MSG_DOOR_ANGLE", "S->C", 4, 0, 4},                       // 0xB2
    {"MSG_OBELISK_CHARGE", "S->C", 4, 0, 4},                   // 0xB3
    {"MSG_PENTAGRAM_ACTIVATE", "S->C", 4, 0, 4},               // 0xB4
    {"MSG_CLIENT_PREDICT_LINEAR", "S->C", 14, 0, 14},          // 0xB5
    {"MSG_REQUEST_MAP", "C->S", 0, 1, 1},                      // 0xB6
    {"MSG_CANCEL_MAP", "C->S", 0, 1, 1},                       // 0xB7
    {"MSG_MAP_SEND_START", "S->C", 88, 0, 88},                 // 0xB8
    {"MSG_MAP_SEND_PACKET", "S->C", kVar, 0, kVar},            // 0xB9
    {"MSG_MAP_SEND_ABORT", "S->C", 2, 0, 2},                   // 0xBA
    {"MSG_SERVER_CMD", "C->S", 0, kVar, kVar},                 // 0xBB
    {"MSG_SYSOP_PW", "C->S", 0, 21, 21},                       // 0xBC
    {"MSG_SYSOP_RESULT", "S->C", 2, 0, 2},                     // 0xBD
    {"MSG_KEEP_ALIVE", "C->S", 0, 1, 1},                       // 0xBE
    {"MSG_RECEIVED_MAP", "C->S", 0, 1, 1},                     // 0xBF
    {"MSG_CLIENT_READY", "C->S", 0, 1, 1},                     // 0xC0
    {"MSG_REQUEST_SAVE_PLAYER", "C->S", 0, 3, 3},              // 0xC1
    {"MSG_XFER_MSG", "S->C / C->S", kVar, kVar, kVar},         // 0xC2
    {"MSG_PLAYER_OBJ", "S->C", 12, 0, 12},                     // 0xC3
    {"MSG_TEAM_MSG", "S->C / C->S", kVar, kVar, kVar},         // 0xC4
    {"MSG_KICK_NOTIFICATION", "S->C", 1, 0, 1},                // 0xC5
    {"MSG_TIMEOUT_NOTIFICATION", "S->C", 1, 0, 1},             // 0xC6
    {"MSG_SERVER_QUIT", "S->C", 1, 0, 1},                      // 0xC7
    {"MSG_SERVER_QUIT_ACK", "C->S", 0, 1, 1},                  // 0xC8
    {"MSG_TRADE", "S->C / C->S", kVar, kVar, kVar},            // 0xC9
    {"MSG_CHAT_KILL", "S->C", 3, 0, 3},                        // 0xCA
    {"MSG_MESSAGES_KILL", "S->C", 1, 0, 1},                    // 0xCB
    {"MSG_SEQ_IMPORTANT", "S->C", kVar, 0, kVar},              // 0xCC
    {"MSG_REPORT_ABILITY_AWARD", "S->C", 3, 0, 3},             // 0xCD
    {"MSG_REPORT_ABILITY_STATE", "S->C", 3, 0, 3},             // 0xCE
    {"MSG_REPORT_ACTIVE_ABILITIES", "S->C", 3, 0, 3},          // 0xCF
    {"MSG_DIALOG", "S->C / C->S", kVar, kVar, kVar},           // 0xD0
    {"MSG_REPORT_GUIDE_AWARD", "S->C", 3, 0, 3},               // 0xD1
    {"MSG_INTERESTING_ID", "S->C", 7, 0, 7},                   // 0xD2
    {"MSG_TIMER_STATUS", "S->C", 13, 0, 13},                   // 0xD3
    {"MSG_REQUEST_TIMER_STATUS", "C->S", 0, 1, 1},             // 0xD4
    {"MSG_JOURNAL_MSG", "S->C", 68, 0, 68},                    // 0xD5
    {"MSG_CHAPTER_END", "S->C", 3, 0, 3},                      // 0xD6
    {"MSG_REPORT_ALL_LATENCY", "S->C", 5, 0, 5},               // 0xD7
    {"MSG_REPORT_FLAG_STATUS", "S->C", 6, 0, 6},               // 0xD8
    {"MSG_REPORT_BALL_STATUS", "S->C", 4, 0, 4},               // 0xD9
    {"MSG_REPORT_OBJECT_POISON", "S->C", 4, 0, 4},             // 0xDA
    {"MSG_REPORT_MONITOR_CREATURE", "S->C", 5, 0, 5},          // 0xDB
    {"MSG_REPORT_UNMONITOR_CREATURE", "S->C", 3, 0, 3},        // 0xDC
    {"MSG_REPORT_TOTAL_HEALTH", "S->C", 7, 0, 7},              // 0xDD
    {"MSG_REPORT_TOTAL_MANA", "S->C", 7, 0, 7},                // 0xDE
    {"MSG_REPORT_SPELL_STAT", "S->C", 6, 0, 6},                // 0xDF
    {"MSG_REPORT_SECONDARY_WEAPON", "S->C / C->S", 4, 3, 4},   // 0xE0
    {"MSG_REPORT_LAST_QUIVER", "S->C", 3, 0, 3},               // 0xE1
    {"MSG_INFO_BOOK_DATA", "S->C / C->S", 4, 4, 4},            // 0xE2
    {"MSG_SOCIAL", "C->S", 0, 2, 2},                           // 0xE3
    {"MSG_FADE_BEGIN", "S->C", 3, 0, 3},                       // 0xE4
    {"MSG_MUSIC_EVENT", "S->C", 3, 0, 3},                      // 0xE5
    {"MSG_MUSIC_PUSH_EVENT", "S->C", 3, 0, 3},                 // 0xE6
    {"MSG_MUSIC_POP_EVENT", "S->C", 3, 0, 3},                  // 0xE7
    {"MSG_PLAYER_DIED", "S->C", 3, 0, 3},                      // 0xE8
    {"MSG_PLAYER_RESPAWN", "S->C", 9, 0, 9},                   // 0xE9
    {"MSG_FORGET_DRAWABLES", "S->C", 5, 0, 5},                 // 0xEA
    {"MSG_RESET_ABILITIES", "S->C", 2, 0, 2},                  // 0xEB
    {"MSG_RATE_CHANGE", "S->C", 2, 0, 2},                      // 0xEC
    {"MSG_REPORT_CREATURE_CMD", "S->C", 2, 0, 2},              // 0xED
    {"MSG_VOTE", "S->C / C->S", kVar, kVar, kVar},             // 0xEE
    {"MSG_STAT_MULTIPLIERS", "S->C", 17, 0, 17},               // 0xEF
    {"MSG_GAUNTLET", "S->C / C->S", kVar, kVar, kVar},         // 0xF0
    {"MSG_INVENTORY_FAIL", "C->S", 0, 3, 3},                   // 0xF1
    {"MSG_ZIRIVO_SUBSTEP", "S->C", kVar, 0, kVar},             // 0xF2
    {"MSG_ZIRIVO_MAPVOTE", "S->C / C->S", kVar, kVar, kVar},   // 0xF3
    {"MSG_ZIRIVO_MODE_F4", "S->C / C->S", kVar, kVar, kVar},   // 0xF4
    {"MSG_ZIRIVO_MODE_F5", "S->C / C->S", kVar, kVar, kVar},   // 0xF5
    {"MSG_ZIRIVO_EDIT", "S->C / C->S", kVar, kVar, kVar},      // 0xF6
    {"MSG_ZIRIVO_COOP", "S->C / C->S", kVar, kVar, kVar},      // 0xF7
    {"MSG_ZIRIVO_MODEUI", "S->C / C->S", kVar, kVar, kVar},    // 0xF8
    {"", "-", 0, 0, 0},                                        // 0xF9
    {"", "-", 0, 0, 0},                                        // 0xFA
    {"", "-", 0, 0, 0},                                        // 0xFB
    {"", "-", 0, 0, 0},                                        // 0xFC
    {"", "-", 0, 0, 0},                                        // 0xFD
    {"", "-", 0, 0, 0},                                        // 0xFE
    {"", "-", 0, 0, 0},                                        // 0xFF
}};

constexpr SubMessageInfo kSubMessages[] = {
    {0xA9, 0, "spell error", 6, 0},
    {0xA9, 1, "spell OK", 6, 0},
    {0xA9, 2, "ability", 6, 0},
    {0xA9, 3, "player timed out", 6, 0},
    {0xA9, 4, "flag retrieved", 6, 0},
    {0xA9, 5, "flag captured", 10, 0},
    {0xA9, 6, "flag picked up", 10, 0},
    {0xA9, 7, "flag dropped", 10, 0},
    {0xA9, 8, "flag respawned", 6, 0},
    {0xA9, 9, "ball scored", 10, 0},
    {0xA9, 10, "crown picked up", 10, 0},
    {0xA9, 11, "crown dropped", 10, 0},
    {0xA9, 12, "observer mode", 6, 0},
    {0xA9, 13, "player state", 6, 0},
    {0xA9, 14, "kill feed", 11, 0},
    {0xA9, 15, "string", kVar, 0},
    {0xA9, 16, "wrong team", 6, 0},
    {0xA9, 17, "class changed", 2, 0},
    {0xA9, 18, "player exited", 6, 0},
    {0xA9, 19, "player warped", 6, 0},
    {0xA9, 20, "player found secret", 6, 0},
    {0xA9, 21, "warp wait", 6, 0},
    {0xC2, 0, "start", 140, 140},
    {0xC2, 1, "accept", 4, 4},
    {0xC2, 2, "data", kVar, kVar},
    {0xC2, 3, "ack", 6, 6},
    {0xC2, 4, "done", 3, 3},
    {0xC2, 5, "cancel", 4, 4},
    {0xC2, 6, "abort", 4, 4},
    {0xC4, 0, "create/update team", kVar, 0},
    {0xC4, 1, "add member", 10, 0},
    {0xC4, 2, "remove from team", 6, 0},
    {0xC4, 3, "change team", 10, 0},
    {0xC4, 4, "rename team", 46, 0},
    {0xC4, 5, "remove all members", 6, 0},
    {0xC4, 6, "remove team", 6, 0},
    {0xC4, 7, "remove all teams", 2, 0},
    {0xC4, 8, "set team score", 10, 0},
    {0xC4, 9, "reset all team scores", 2, 0},
    {0xC4, 10, "request join team", 0, 10},
    {0xC4, 11, "switch team", 0, 10},
    {0xC4, 12, "member health", 5, 0},
    {0xC9, 1, "close P2P trade window", 2, 0},
    {0xC9, 2, "close shop window", 2, 0},
    {0xC9, 3, "accept state", 3, 0},
    {0xC9, 4, "add item to trade", 15, 0},
    {0xC9, 5, "remove item from trade", 4, 0},
    {0xC9, 6, "gold values", 14, 0},
    {0xC9, 7, "prepare P2P trade", 2, 0},
    {0xC9, 8, "shop: add item", 18, 0},
    {0xC9, 9, "shop: remove item", 4, 0},
    {0xC9, 12, "start P2P trade", 52, 0},
    {0xC9, 13, "start shop", 86, 0},
    {0xC9, 14, "cancel P2P trade", 0, 2},
    {0xC9, 15, "offer item", 0, 4},
    {0xC9, 16, "withdraw item", 0, 4},
    {0xC9, 17, "accept trade", 0, 2},
    {0xC9, 18, "exit shop", 0, 2},
    {0xC9, 21, "open shop", 0, 4},
    {0xC9, 22, "buy item", 0, 4},
    {0xC9, 23, "buy stack", 0, 5},
    {0xC9, 24, "sell item", 0, 4},
    {0xC9, 25, "sell stack", 0, 5},
    {0xC9, 26, "repair / recharge item", 0, 4},
    {0xC9, 27, "not enough gold", 4, 0},
    {0xC9, 28, "ask sell price", 0, 4},
    {0xC9, 29, "sell price offer", 8, 0},
    {0xC9, 30, "ask repair cost", 0, 4},
    {0xC9, 31, "repair cost offer", 8, 0},
    {0xD0, 1, "start dialog", 0, 4},
    {0xD0, 2, "answer", 0, 3},
    {0xD0, 3, "open NPC dialog", 135, 0},
    {0xD0, 4, "close NPC dialog", 2, 0},
    {0xEE, 0, "vote against player", 0, 52},
    {0xEE, 1, "vote (kind 1) against player", 0, 52},
    {0xEE, 2, "withdraw vote against player", 0, 52},
    {0xEE, 3, "withdraw vote (kind 1)", 0, 52},
    {0xEE, 4, "vote (kind 2, no target)", 0, 2},
    {0xEE, 5, "withdraw vote (kind 2)", 0, 2},
    {0xEE, 6, "vote state", 3, 0},
    {0xEE, 7, "vote reset", 2, 0},
    {0xF0, 0, "quest level start", 2, 0},
    {0xF0, 1, "player joined quest", 4, 0},
    {0xF0, 2, "game over", 14, 0},
    {0xF0, 3, "respawn (observer)", 0, 2},
    {0xF0, 4, "set lives", 5, 0},
    {0xF0, 5, "(ignored)", 4, 0},
    {0xF0, 11, "(ignored)", 16, 0},
    {0xF0, 12, "level won", 90, 0},
    {0xF0, 13, "briefing (next level)", 69, 0},
    {0xF0, 14, "quest start briefing", 69, 0},
    {0xF0, 15, "clear marker", 4, 0},
    {0xF0, 16, "green zap effect", 12, 0},
    {0xF0, 17, "revoke spell", 4, 0},
    {0xF0, 18, "disable ability", 4, 0},
    {0xF0, 19, "revoke field-guide creature", 4, 0},
    {0xF0, 20, "open rank window", 2, 0},
    {0xF0, 21, "set player score", 8, 0},
    {0xF0, 22, "set player byte 4824", 5, 0},
    {0xF0, 23, "set player byte 4825", 5, 0},
    {0xF0, 24, "toggle warp GUI", 3, 0},
    {0xF0, 25, "warp explosion FX", 7, 0},
    {0xF0, 26, "point FX", 6, 0},
    {0xF0, 27, "host: quest ready", 0, 2},
    {0xF0, 28, "save transfer in progress", 3, 0},
    {0xF0, 29, "highest quest stage", 4, 0},
    {0xF0, 30, "spell awarded text", 5, 0},
    {0xF0, 31, "field-guide awarded text", 5, 0},
    {0xF0, 32, "ability awarded text", 5, 0},
    {0xF0, 33, "formatted notice", 52, 0},
};

// Each code and sub-code names one row: a second row would never be found.
static_assert(
    [] {
        for (std::size_t i = 0; i < std::size(kSubMessages); ++i)
            for (std::size_t j = i + 1; j < std::size(kSubMessages); ++j)
                if (kSubMessages[i].code == kSubMessages[j].code && kSubMessages[i].subCode == kSubMessages[j].subCode)
                    return false;
        return true;
    }(),
    "two sub-message rows share a code and sub-code");

// A fixed size counts only when all of it is there.
std::uint16_t fixedOrZero(std::uint16_t size, std::size_t available) {
    return available >= size ? size : 0;
}

// A length worked out from fields: returned only when the bytes reach it.
std::uint16_t foundOrZero(std::size_t length, std::size_t available) {
    if (length > available || length >= kVar)
        return 0;
    return static_cast<std::uint16_t>(length);
}

std::uint16_t subMessageLength(const std::uint8_t* p, std::size_t available, Direction direction) {
    if (available < 2)
        return 0;
    const SubMessageInfo* sub = subMessageInfo(p[0], p[1]);
    if (!sub)
        return 0;
    std::uint16_t size = direction == Direction::ServerToClient ? sub->sizeToClient : sub->sizeToServer;
    if (size == 0)
        return 0;
    if (size != kVar)
        return fixedOrZero(size, available);
    if (p[0] == 0xA9 && p[1] == 15) { // inform "string": up to its zero byte
        if (available < 4)
            return 0;
        for (std::size_t i = 3; i < available; ++i)
            if (p[i] == 0)
                return foundOrZero(i + 1, available);
        return 0;
    }
    if (p[0] == 0xC2 && p[1] == 2) { // transfer data
        if (available < 8)
            return 0;
        return foundOrZero(8u + loadLe16(p + 6), available);
    }
    if (p[0] == 0xC4 && p[1] == 0) { // create/update team
        if (available < 16)
            return 0;
        return foundOrZero(18u + 2u * p[15], available);
    }
    return 0;
}

} // namespace

const MessageInfo& messageInfo(std::uint8_t code) {
    return kMessages[code];
}

const SubMessageInfo* subMessageInfo(std::uint8_t code, std::uint8_t subCode) {
    for (const SubMessageInfo& row : kSubMessages)
        if (row.code == code && row.subCode == subCode)
            return &row;
    return nullptr;
}

std::uint16_t messageLength(const std::uint8_t* p, std::size_t available, Direction direction) {
    if (available == 0 || p == nullptr)
        return 0;
    const MessageInfo& info = kMessages[p[0]];
    std::uint16_t size = direction == Direction::ServerToClient ? info.sizeToClient : info.sizeToServer;
    if (size == 0)
        return 0;
    if (size != kVar)
        return fixedOrZero(size, available);
    const std::uint8_t code = p[0];
    switch (code) {
        case 0x3F: // player input
            return available < 2 ? 0 : foundOrZero(2u + p[1], available);
        case 0xA4: // update stream
            return kVar;
        case 0xA8: { // text message: byte 8 characters of 1 or 2 bytes
            if (available < 9)
                return 0;
            const std::uint8_t mask = direction == Direction::ServerToClient ? 0x0A : 0x02;
            const std::size_t width = (p[3] & mask) != 0 ? 1 : 2;
            return foundOrZero(11u + p[8] * width, available);
        }
        case 0xB9: // map send packet
            return available < 6 ? 0 : foundOrZero(6u + loadLe16(p + 4), available);
        case 0xBB: // server command
            return available < 5 ? 0 : foundOrZero(7u + 2u * p[4], available);
        case 0xCC: // sequenced important
            return available < 4 ? 0 : foundOrZero(4u + p[3], available);
        case 0xF2: // sub-steps
            return available < 6 ? 0 : foundOrZero(6u + 6u * p[3], available);
        case 0xF3:
        case 0xF4:
        case 0xF5:
        case 0xF6:
        case 0xF7:
        case 0xF8: // extension envelope
            return available < 4 ? 0 : foundOrZero(4u + loadLe16(p + 2), available);
        default:
            return subMessageLength(p, available, direction);
    }
}

std::vector<std::uint8_t> trimToMessageSize(std::vector<std::uint8_t> bytes, Direction direction) {
    if (bytes.empty())
        return bytes;
    const MessageInfo& info = kMessages[bytes[0]];
    const std::uint16_t size = direction == Direction::ServerToClient ? info.sizeToClient : info.sizeToServer;
    if (size != 0 && size != kVar && size < bytes.size())
        bytes.resize(size);
    return bytes;
}

} // namespace qor::net

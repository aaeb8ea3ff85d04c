#pragma once

// The host's side of the local player's saves and map memory: the saved
// character a host sends, kept in the character file, and whether the map
// on screen remembers a wall of the host's map.

#include <cstdint>
#include <filesystem>
#include <span>

namespace qorsdl {

struct LiveGame;

// The host sent the player's saved character. Bytes that do not read as a
// character file are refused and the file stays as it was; otherwise the
// file is replaced through a temporary file and made a save the solo menus
// load: the front end's sections (spell bars, header, music) are added
// through the cinematics, and the player is told "CharacterSaved".
void keepHostSave(LiveGame& game, std::span<const std::uint8_t> bytes);

// Adds the front end's sections to a character file a network game's host
// wrote, as a save of the map the client plays: `stage` goes in the
// header's chapter byte, the local player's level (as the client knows it,
// else the kept character's) in its level, and `flags` are the save's
// (0x2000: a character kept from a network game). False without cinematics
// or a client, or when the file takes no sections.
bool writeKeptSave(LiveGame& game, const std::filesystem::path& file, std::uint8_t stage, std::uint16_t flags);

// How long a quest guest who quit sees "Character saved." before the
// program goes on, unless a key or a click goes on at once.
inline constexpr std::uint64_t kSavedNoticeMs = 4000;
// Whether the game, left after the quit's save was kept at `keptAt` (SDL
// ticks, 0: none), still shows its notice at `now`.
bool readingSavedNotice(std::uint64_t keptAt, bool seen, std::uint64_t now);

// Whether the map on screen is the one the program's own host runs.
bool showsHostMap(const LiveGame& game);

// Whether the map view has drawn the wall at (x, y) of the host's map;
// false off the 256 x 256 grid or on another map.
bool mapRemembersWall(const LiveGame& game, std::int32_t x, std::int32_t y);
// Whether the map on screen, the host's, knows the object: the minimap
// shows it from memory or by the server's marks.
bool mapRemembersObject(const LiveGame& game, std::uint16_t id);

} // namespace qorsdl

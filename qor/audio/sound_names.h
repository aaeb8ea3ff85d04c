#pragma once
// The stock game's sound ids and names. The numbering is fixed: the host sends
// these ids in its messages and the game's tables and map scripts name sounds, so
// both sides must agree on it.

#include <cstdint>
#include <optional>
#include <string_view>

namespace qor::audio {

// Number of stock sound names; ids run 0 to kSoundNameCount - 1.
inline constexpr std::uint32_t kSoundNameCount = 1023;

// Id 0 is "NULL": no sound.
inline constexpr std::uint32_t kNullSoundId = 0;

// The name of a sound id, or an empty view for an id above 1022. The view points
// into constant text and stays valid for the whole run.
std::string_view soundName(std::uint32_t id) noexcept;

// The id whose name equals `name` without regard to ASCII letter case (same
// length, same letters), or none. "NULL" in any case gives 0; callers that want
// a real sound treat 0 as none. Safe from any thread and from static
// initialisers; allocates nothing.
std::optional<std::uint32_t> soundId(std::string_view name) noexcept;

} // namespace qor::audio

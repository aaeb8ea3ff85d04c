#pragma once

#include "qor/things/images.h"
#include "qor/things/things_fwd.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qor::things {

// The layout of a type's draw bytes, chosen by its draw kind name.
enum class DrawKind : std::int32_t {
    Unknown = 0,
    StaticImage = 1,
    ImageVariants = 2,
    OneAnimation = 3,
    AnimationList = 4,
    FacingAnimation = 5,
    PlayerStates = 6,
    MonsterStates = 7,
    AnimationSlots = 8,
};

DrawKind drawKindFromName(std::string_view name);

inline constexpr std::size_t monsterStateCount = 16;
inline constexpr std::size_t playerStateCount = 55;
inline constexpr std::size_t armorPartCount = 26;
inline constexpr std::size_t weaponPartCount = 27;

// Names by number: monster states, player states, and the clothing and weapon
// parts drawn over a player's body.
extern const std::array<std::string_view, monsterStateCount> monsterStateNames;
extern const std::array<std::string_view, playerStateCount> playerStateNames;
extern const std::array<std::string_view, armorPartCount> armorPartNames;
extern const std::array<std::string_view, weaponPartCount> weaponPartNames;

struct MonsterState {
    std::string storedName; // "NULL" stands for none
    std::string sound;      // "NULL" stands for none
    FacingAnimation animation;

    bool operator==(const MonsterState&) const = default;
};

struct PlayerState {
    std::uint8_t frameCount = 0; // frames per facing of every part
    std::uint8_t frameDelay = 0;
    std::string kindName;
    AnimationKind kind = AnimationKind::Other;
    std::optional<FacingFrames> naked;
    std::array<std::optional<FacingFrames>, armorPartCount> armorParts;
    std::array<std::optional<FacingFrames>, weaponPartCount> weaponParts;

    bool operator==(const PlayerState&) const = default;
};

// The decoded draw record of a type. Members the layout does not use stay empty.
struct DrawData {
    DrawKind kind = DrawKind::Unknown;
    std::vector<ImageRef> images;
    std::vector<Animation> animations;
    std::optional<FacingAnimation> facingAnimation;
    std::array<std::optional<MonsterState>, monsterStateCount> monsterStates;
    std::array<std::optional<Animation>, 3> slotAnimations;
    std::array<std::string, 3> slotNames;
    std::vector<std::optional<PlayerState>> playerStates; // 55 entries for player states, else empty

    DrawData() = default;
    // Decodes the bytes; errors are FormatErrors labelled with the kind name.
    DrawData(std::string_view kindName, std::span<const std::uint8_t> bytes);
    explicit DrawData(const DrawRecord& record);

    // The image that shows the type when no state or time is given.
    std::optional<ImageRef> firstImage() const;

    bool operator==(const DrawData&) const = default;
};

} // namespace qor::things

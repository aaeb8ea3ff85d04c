#pragma once

#include "qor/core/core_fwd.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::things {

// One picture: a number in the game's image bag, or (index -1) a name.
struct ImageRef {
    std::int32_t index = -1;
    std::uint8_t flagByte = 0; // the byte after the -1 marker, kept as read
    std::string name;

    bool operator==(const ImageRef&) const = default;
};

// How an animation plays, from its stored kind name (exact match).
enum class AnimationKind : std::uint8_t {
    Other = 0,
    OneShot = 1,
    OneShotRemove = 2,
    Loop = 3,
    LoopAndFade = 4,
    Random = 5,
    Slave = 6,
};

AnimationKind animationKindFromName(std::string_view name);

// Eight lists of frames, facings 0 to 7, all of one length.
using FacingFrames = std::array<std::vector<ImageRef>, 8>;

// One track of frames.
struct Animation {
    std::uint8_t frameDelay = 0; // each frame shows frameDelay + 1 game frames
    std::string kindName;
    std::vector<ImageRef> frames;
    AnimationKind kind = AnimationKind::Other;

    Animation() = default;
    // Reads frame count, delay, kind name, then the frames.
    explicit Animation(ByteReader& reader);

    bool operator==(const Animation&) const = default;
};

// One track for each of eight facings.
struct FacingAnimation {
    std::uint8_t frameDelay = 0;
    std::string kindName;
    FacingFrames facings;
    AnimationKind kind = AnimationKind::Other;

    FacingAnimation() = default;
    // Reads the same head as Animation, then n frames of facing 0, of facing 1, ... 7.
    explicit FacingAnimation(ByteReader& reader);

    bool operator==(const FacingAnimation&) const = default;
};

// A named image or named animation of the IMAG section; one of the two is set.
struct ImageRecord {
    std::string name;
    std::optional<ImageRef> image;      // record type 1
    std::optional<Animation> animation; // record type 2

    bool operator==(const ImageRecord&) const = default;
};

ImageRef readImageRef(ByteReader& reader);
std::vector<ImageRef> readImageRefs(ByteReader& reader, std::uint64_t count);

// Reads an IMAG section body (count, records) and appends to `records`.
void readImageSection(ByteReader& reader, std::vector<ImageRecord>& records);

} // namespace qor::things

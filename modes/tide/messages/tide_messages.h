#pragma once

// The Tide's messages between its director and this system's clients: one
// game message of code 0xF5, a kind, a u16 little-endian payload length and
// the payload. Encoders cut short strings to 32 bytes, counts to their low
// byte and runners to 12; decoders never throw: a short or malformed
// message reads with valid false. No state: any thread may use them.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qor::modes::tide {

inline constexpr std::uint8_t kCode = 0xF5;
inline constexpr std::size_t kShortString = 32;
inline constexpr std::size_t kMostRunners = 12;
inline constexpr std::uint8_t kHighestWeapon = 36;
inline constexpr std::uint8_t kHighestPassive = 5;
inline constexpr std::uint8_t kCloseAsk = 255;

enum class Kind : std::uint8_t {
    RunState = 1,
    HudState = 2,
    Offer = 3,
    Results = 4,
    Pick = 5,
    DifficultyAsk = 6,
    DifficultyChoice = 7,
};

using Bytes = std::vector<std::uint8_t>;

struct Frame {
    std::uint8_t kind = 0;
    std::span<const std::uint8_t> payload; // views the message read
    bool valid = false;
};

struct HudWeapon {
    std::uint8_t kind = 0, level = 0;
    std::uint16_t wait = 0, left = 0;
    bool operator==(const HudWeapon&) const = default;
};

struct HudState {
    std::uint16_t level = 0, xp = 0, need = 0, seconds = 0, dawnSeconds = 0, guardianSeconds = 0;
    std::uint8_t guardian = 0; // 0 not come, 1 stands, 2 slain
    std::uint16_t kills = 0;
    std::vector<HudWeapon> weapons;
    std::vector<std::uint8_t> passives;
    std::uint8_t stage = 1;
    bool valid = false;
    bool operator==(const HudState&) const = default;
};

struct Pick {
    std::uint8_t kind = 0; // 0 a weapon, 1 a passive, 2 a heal
    std::uint8_t which = 0, level = 0;
    bool operator==(const Pick&) const = default;
};

struct Offer {
    std::uint8_t level = 0, seconds = 0;
    std::vector<Pick> picks;
    bool valid = false;
    bool operator==(const Offer&) const = default;
};

struct ResultWeapon {
    std::uint8_t kind = 0, level = 0;
    bool operator==(const ResultWeapon&) const = default;
};

struct ResultRunner {
    std::string name;
    std::uint16_t level = 0, kills = 0;
    std::vector<ResultWeapon> weapons;
    bool operator==(const ResultRunner&) const = default;
};

struct Results {
    std::uint8_t won = 0, guardian = 0;
    std::uint16_t seconds = 0, elites = 0;
    std::string guardianName;
    std::vector<ResultRunner> runners; // written in this order, the first 12
    std::uint8_t stage = 1;
    bool valid = false;
    bool operator==(const Results&) const = default;
};

Bytes makeMessage(std::uint8_t kind, std::span<const std::uint8_t> payload);
Bytes makeRunState(std::uint8_t flag);
Bytes makeHudState(const HudState& state);
Bytes makeOffer(std::uint8_t level, std::uint8_t seconds, std::span<const Pick> picks);
Bytes makeResults(const Results& results);
Bytes makeAsk(std::uint8_t difficulty);
Bytes makePick(std::uint8_t number, std::uint16_t level);
Bytes makeDifficultyChoice(std::uint8_t difficulty);

// The whole message.
Frame readFrame(std::span<const std::uint8_t> message);
// A frame's payload.
HudState readHudState(std::span<const std::uint8_t> payload);
Offer readOffer(std::span<const std::uint8_t> payload);
Results readResults(std::span<const std::uint8_t> payload);

// Best first: a higher level, then more kills; equals keep their order.
void sortRunners(std::vector<ResultRunner>& runners);

} // namespace qor::modes::tide

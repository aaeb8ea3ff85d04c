#pragma once

// The Delving mode's messages between its host and this system's clients:
// the run map, the bonus objective, the records board, the campfire's and
// the altar's offers with the player's choices, a reset and the item-class
// switch. Every message is one game message of code 0xF4: the code, a kind,
// a u16 little-endian payload length and the payload. Encoders cut texts,
// lists, acts, rows and members to their limits instead of failing; decoders
// refuse a short or malformed payload whole (an empty optional) and never
// throw. No state: any thread may use them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qor::server::delvemap {

inline constexpr std::uint8_t kCode = 0xF4;
// A run map and every records chunk stay within this, envelope included.
inline constexpr std::size_t kMaxMessage = 1024;
// The rows a records list sends, and the members each row keeps.
inline constexpr std::size_t kMaxSentRows = 10;
inline constexpr std::size_t kMaxSentMembers = 16;

enum class MessageKind : std::uint8_t {
    Reset = 1,
    AnyClassItems = 2,
    RunMap = 3,
    CampfireOffer = 4,
    CampfireChoice = 5,
    Records = 6,
    AltarOffer = 7,
    AltarChoice = 8,
    Objective = 9,
    MoreRecords = 10,
};

// A blessing of the altars, 0 to 7.
using Blessing = std::uint8_t;
inline constexpr Blessing kBlessingCount = 8;

// One act of the run as the map shows it.
struct MapAct {
    std::string biome;
    // Each row's rooms as room numbers (0 fight, 1 elite, 2 mystery, 3 shop,
    // 4 campfire, 5 guardian, 6 blessing).
    std::array<std::vector<std::uint8_t>, 6> rows;
    // The lane taken in each row so far, from 0.
    std::vector<std::uint8_t> path;
    // For an act behind: the gate of its guardian's fork the party took
    // (0 left, 1 right); 255 for none.
    std::uint8_t gateOut = 255;

    bool operator==(const MapAct&) const = default;
};

struct RunMap {
    std::uint16_t depth = 1;
    // The level's row in its act: (depth - 1) mod 6.
    std::uint8_t row = 0;
    // The level's mystery, or 255 for none.
    std::uint8_t mystery = 255;
    // The acts left behind, oldest first.
    std::vector<MapAct> acts;
    MapAct current;
    // The left and the right next act, when the current act's fork is drawn.
    std::optional<std::pair<MapAct, MapAct>> fork;
    // How many acts behind were left out of acts.
    std::uint16_t dropped = 0;

    bool operator==(const RunMap&) const = default;
};

// The level's bonus objective.
struct Objective {
    // 0 none, 1 Purge, 2 Hunt, 3 Seals, 4 Swift.
    std::uint8_t kind = 0;
    // 0 running, 1 done, 2 failed.
    std::uint8_t state = 0;
    std::uint16_t done = 0;
    std::uint16_t total = 0;
    // For Swift while running the seconds left (0 once passed); -1 otherwise.
    std::int16_t secondsLeft = -1;
    std::string text;

    bool operator==(const Objective&) const = default;
};

// One row of the records board.
struct RecordRow {
    struct Member {
        std::string name;
        std::uint8_t playerClass = 0;

        bool operator==(const Member&) const = default;
    };

    std::uint16_t depth = 0;
    std::uint8_t act = 0;
    std::string date;
    std::string difficulty;
    std::vector<Member> party;

    bool operator==(const RecordRow&) const = default;
};

// A received message's kind and payload (a view into the message).
struct Envelope {
    std::uint8_t kind = 0;
    std::span<const std::uint8_t> payload;
};

// Encoders: each gives the whole message.
std::vector<std::uint8_t> message(MessageKind kind, std::span<const std::uint8_t> payload);
std::vector<std::uint8_t> resetMessage();
std::vector<std::uint8_t> anyClassItemsMessage(std::uint8_t on);
std::vector<std::uint8_t> runMapMessage(const RunMap& map);
// Offers as 16-bit values: the low byte the spell or blessing, the high byte
// its level or how often the player holds it.
std::vector<std::uint8_t> campfireOfferMessage(std::span<const std::uint16_t> offer);
std::vector<std::uint8_t> altarOfferMessage(std::span<const std::uint16_t> offer);
std::vector<std::uint8_t> campfireChoiceMessage(std::uint8_t spell);
std::vector<std::uint8_t> altarChoiceMessage(std::uint8_t blessing);
std::vector<std::uint8_t> objectiveMessage(const Objective& objective);
// At most kMaxSentRows rows and at most count, from the front, in chunks of
// at most kMaxMessage bytes: the first of kind Records, the rest MoreRecords.
std::vector<std::vector<std::uint8_t>> recordsMessages(std::span<const RecordRow> rows, std::size_t count);

// Decoders.
std::optional<Envelope> readMessage(std::span<const std::uint8_t> message);
std::optional<RunMap> readRunMap(std::span<const std::uint8_t> payload);
std::optional<std::vector<std::uint16_t>> readOffer(std::span<const std::uint8_t> payload);
std::optional<std::vector<std::uint16_t>> readAltarOffer(std::span<const std::uint8_t> payload);
std::optional<Objective> readObjective(std::span<const std::uint8_t> payload);
std::optional<std::vector<RecordRow>> readRecords(std::span<const std::uint8_t> payload);

// One act's wire form appended to out, and read back from payload at offset
// (moved past it; left as it was when refused).
void writeMapAct(std::vector<std::uint8_t>& out, const MapAct& act);
std::optional<MapAct> readMapAct(std::span<const std::uint8_t> payload, std::size_t& offset);
// One short text or byte list: its length byte and bytes, refused when the
// length byte is missing or the bytes run past the payload.
std::optional<std::span<const std::uint8_t>> readCounted(std::span<const std::uint8_t> payload, std::size_t& offset);

} // namespace qor::server::delvemap

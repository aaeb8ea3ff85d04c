#pragma once

// The co-op messages both ways: the records each kind carries, the encoders
// that write whole messages and the decoders that take a payload (what
// decodeHeader found) and answer the record with `valid`. A decoder refuses
// a payload cut anywhere inside its fields; bytes behind the fields are
// ignored.

#include "modes/coop/messages/coop_wire.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qor::coop {

inline constexpr std::size_t kTextLimit = 200;
inline constexpr std::size_t kNameLimit = 32;
inline constexpr std::size_t kRosterLimit = 16;
inline constexpr std::size_t kCreatureLimit = 64;
inline constexpr std::size_t kChunkSize = 800;
inline constexpr std::size_t kMaxCharacterFile = 60000;

template <class T>
struct Decoded {
    T value{};
    bool valid = false;
};

// Kind 1: one member's view of the party game.
struct CoopState {
    std::uint8_t campaignClass = 0;
    std::uint8_t partySize = 0;
    bool isHost = false;
    bool characterHeld = false;
    std::uint16_t subject = 0; // the wire id of the host's own unit; 0 none
};

// Kind 2.
struct Notice {
    std::uint8_t tag = 0; // 1 to 4
    std::string text;
};

// One member in kind 3.
struct RosterEntry {
    enum Bits : std::uint8_t { kHost = 0x1, kFallen = 0x2, kCoopClient = 0x4 };
    std::uint16_t unit = 0;
    std::uint8_t playerClass = 0;
    std::uint8_t level = 0;
    std::uint8_t bits = 0;
    std::string name;
    bool operator==(const RosterEntry&) const = default;
};

// Kind 4: one relayed cinematic operation (events 1 to 9).
struct CinematicEvent {
    std::uint8_t event = 0;
    std::uint8_t arg = 0;
    std::uint16_t value = 0;
    std::uint16_t subject = 0;
    std::string text;
    bool operator==(const CinematicEvent&) const = default;
};

// Kind 5.
struct ChapterEnd {
    std::uint8_t chapter = 0;
    bool flag = false;
};

// Kind 7.
struct WaitCount {
    std::uint8_t waiting = 0;
    std::uint8_t waitedFor = 0;
};

// Kind 8.
struct Talk {
    bool active = false;
    std::uint16_t talker = 0;
    std::uint16_t listener = 0;
    std::string text;
};

// Kind 10: one piece of a character file.
struct CharacterChunk {
    std::uint16_t total = 0;
    std::uint16_t offset = 0;
    std::vector<std::uint8_t> data;
};

using Bytes = std::vector<std::uint8_t>;

Bytes encodeState(const CoopState& state);
Bytes encodeNotice(std::uint8_t tag, std::string_view text);
// At most the first 16 members.
Bytes encodeRoster(const std::vector<RosterEntry>& roster);
Bytes encodeSceneEvent(const CinematicEvent& event);
Bytes encodeChapterEnd(std::uint8_t chapter, std::uint8_t flag);
Bytes encodeChapterDone();
Bytes encodeWaitCount(std::uint8_t waiting, std::uint8_t waitedFor);
Bytes encodeTalk(const Talk& talk);
Bytes encodeSkipWait(std::uint8_t value = 1);
// 800-byte pieces of a file of 1 to 60000 bytes; none for any other size.
std::vector<Bytes> encodeCharacterChunks(std::span<const std::uint8_t> file);
// At most the first 64 ids.
Bytes encodePartyCreatures(const std::uint16_t* ids, std::size_t count);

Decoded<CoopState> decodeState(std::span<const std::uint8_t> payload);
Decoded<Notice> decodeNotice(std::span<const std::uint8_t> payload);
Decoded<std::vector<RosterEntry>> decodeRoster(std::span<const std::uint8_t> payload);
Decoded<CinematicEvent> decodeSceneEvent(std::span<const std::uint8_t> payload);
Decoded<ChapterEnd> decodeChapterEnd(std::span<const std::uint8_t> payload);
Decoded<WaitCount> decodeWaitCount(std::span<const std::uint8_t> payload);
Decoded<Talk> decodeTalk(std::span<const std::uint8_t> payload);
// Valid only when the payload's first byte is 1.
bool decodeSkipWait(std::span<const std::uint8_t> payload);
Decoded<CharacterChunk> decodeCharacterChunk(std::span<const std::uint8_t> payload);
// Sorted ascending; a count above 64 is refused.
Decoded<std::vector<std::uint16_t>> decodePartyCreatures(std::span<const std::uint8_t> payload);

// The payload decodeHeader found.
inline std::span<const std::uint8_t> payloadOf(const CoopHeader& header) {
    return {header.payload, header.length};
}

} // namespace qor::coop

#pragma once

// The frame every co-op message travels in (code 0xF7, a kind byte, a
// 16-bit payload length, the payload) and the field writers and reader the
// payloads are built from. Little-endian throughout.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qor::coop {

inline constexpr std::uint8_t kCoopCode = 0xF7;
inline constexpr std::size_t kHeaderSize = 4;
inline constexpr std::size_t kMaxPayload = 0xFFFF;

// The kinds of co-op message. Kind 0 and 12 to 255 are never sent.
enum CoopKind : std::uint8_t {
    kState = 1,
    kNotice = 2,
    kRoster = 3,
    kSceneEvent = 4,
    kChapterEnd = 5,
    kChapterDone = 6,
    kWaitCount = 7,
    kTalk = 8,
    kSkipWait = 9,
    kCharacterChunk = 10,
    kPartyCreatures = 11,
};

// The whole message: 0xF7, the kind, the payload size and the payload.
// Throws std::length_error for a payload the length field cannot hold.
std::vector<std::uint8_t> frameMessage(std::uint8_t kind, std::span<const std::uint8_t> payload);

void putU16(std::vector<std::uint8_t>& out, std::uint16_t value);
// The text cut to `limit` bytes, behind its length byte.
void putShortText(std::vector<std::uint8_t>& out, std::string_view text, std::size_t limit);

struct CoopHeader {
    std::uint8_t kind = 0;
    const std::uint8_t* payload = nullptr;
    std::size_t length = 0;
    bool valid = false;
};

// Valid when the bytes hold the header, start with 0xF7 and hold the whole
// payload; bytes behind the payload are not part of it.
CoopHeader decodeHeader(std::span<const std::uint8_t> message);

// Reads a payload's fields in order; a field that would run past the end
// clears `valid` and reads as 0 (or empty), and so does every later one.
struct PayloadReader {
    std::span<const std::uint8_t> bytes;
    std::size_t pos = 0;
    bool valid = true;

    explicit PayloadReader(std::span<const std::uint8_t> payload) : bytes(payload) {}
    std::uint8_t u8();
    std::uint16_t u16();
    std::span<const std::uint8_t> rest();
    std::size_t left() const { return valid ? bytes.size() - pos : 0; }
};

// A length byte and that many bytes of text; fewer bytes left than the
// length says marks the read invalid and gives an empty text.
std::string readShortText(PayloadReader& reader);

} // namespace qor::coop

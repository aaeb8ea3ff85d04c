#pragma once

// The carrier of session messages inside the game protocol: game message
// 0xF6 with a kind byte and a u16 payload length; a payload above 900 bytes
// travels as numbered chunks of 880 bytes, reassembled per peer. Large blobs
// travel packed (stored, or qxz-compressed when that is shorter).

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace qor {
class ByteReader;
}

namespace qor::mapedit {

inline constexpr std::uint8_t sessionMessageCode = 0xF6;
inline constexpr std::uint8_t sessionChunkKind = 27;
inline constexpr std::size_t sessionMessagePayloadMax = 900;
inline constexpr std::size_t sessionChunkDataMax = 880;
// No session message is larger: a peer can make one assembly hold no more,
// and no packed blob unpacks to more.
inline constexpr std::size_t sessionMessageByteCap = std::size_t{32} << 20;

struct SessionMessage {
    std::uint8_t kind = 0;
    std::vector<std::uint8_t> payload;

    bool operator==(const SessionMessage&) const = default;
};

// One peer's partial chunked messages by id: at most four, holding at most
// sessionMessageByteCap bytes together.
struct ChunkAssembly {
    struct Partial {
        std::uint8_t kind = 0;
        std::uint16_t count = 0;
        std::map<std::uint16_t, std::vector<std::uint8_t>> chunks;
        std::size_t bytes = 0;
    };
    std::map<std::uint32_t, Partial> partials;
    std::size_t bytes = 0; // chunk data held over every partial
};

// 0xF6, kind, u16 length, payload; callers pass at most 900 bytes.
std::vector<std::uint8_t> frameSessionMessage(std::uint8_t kind, const std::uint8_t* payload, std::size_t length);
// None for 3 bytes or fewer, another code, or a payload cut short; bytes
// after the declared payload are ignored.
std::optional<SessionMessage> unframeSessionMessage(const std::uint8_t* bytes, std::size_t size);

// The game messages that carry one session message, in sending order. A
// chunked message takes the next id from `counter`. std::invalid_argument
// for a payload above sessionMessageByteCap.
std::vector<std::vector<std::uint8_t>> sessionPackets(std::uint8_t kind, const std::uint8_t* payload,
                                                      std::size_t length, std::uint32_t& counter);

// Passes one received game message through the peer's assembly: a whole
// message when one is complete. Bad chunks drop silently.
std::optional<SessionMessage> assembleSessionMessage(ChunkAssembly& assembly, const std::uint8_t* bytes,
                                                     std::size_t size);

std::vector<std::uint8_t> packBytes(const std::uint8_t* bytes, std::size_t length);
// FormatError "map editor session: bad packed bytes" for an unknown method
// or a stored count that differs from the size; a size above maxSize is
// refused before anything is allocated.
std::vector<std::uint8_t> unpackBytes(const std::uint8_t* bytes, std::size_t length,
                                      std::size_t maxSize = sessionMessageByteCap);

// A u32 count, then that many bytes.
std::vector<std::uint8_t> readBytes32(ByteReader& r);
// FormatError "map editor session: bytes left over in a message" unless the
// reader is at its end.
void expectMessageEnd(const ByteReader& r);

} // namespace qor::mapedit

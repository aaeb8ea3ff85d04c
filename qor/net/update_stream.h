#pragma once

// MSG_UPDATE_STREAM: each frame the host tells a client where the objects it
// sees are, packed with one-byte aliases the client chose and one-byte steps
// between neighbouring objects. The writer is the host's, the reader and the
// alias choice the client's; both sides link them from here.

#include "qor/net/facing_code.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace qor::net {

inline constexpr std::uint8_t kUpdateStreamCode = 0xA4;
inline constexpr std::uint8_t kNoAlias = 255;
// Positions beyond this are never written (and stop the reader).
inline constexpr int kStreamPositionLimit = 6000;
// Thing class bits the reader asks about.
inline constexpr std::uint32_t kClassPlayer = 0x4;
inline constexpr std::uint32_t kClassComplex = 0x200000;
// How long an alias the client assigns lasts, in host frames.
inline constexpr std::uint32_t kAliasLifetime = 60;

struct AliasEntry {
    std::uint16_t id = 0;
    std::uint16_t type = 0;
    std::uint32_t expiry = 0; // the last frame the alias may be used in
    friend bool operator==(const AliasEntry&, const AliasEntry&) = default;
};
// Slots 1 to 254 are assigned; 0 and 255 never are.
using AliasTable = std::array<AliasEntry, 256>;

struct StreamEntry {
    std::uint8_t kind = 0x2F; // 0x2F simple, 0x30 complex, 0xC3 player
    std::uint16_t id = 0;
    std::uint16_t type = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint8_t state = 0;    // bits 4 to 6 the facing code; bit 7 clear
    std::uint8_t extra = 0xFF; // 0xFF: none
    std::uint8_t playerState = 0;
};

struct StreamRecord {
    std::uint16_t id = 0;
    std::uint16_t type = 0;
    std::uint8_t slot = kNoAlias;
    bool explicitIds = false;
    bool absolute = false;
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool hasState = false;
    std::uint8_t state = 0;
    bool hasExtra = false;
    std::uint8_t extra = 0;
    bool hasPlayerState = false;
    std::uint8_t playerState = 0;
    friend bool operator==(const StreamRecord&, const StreamRecord&) = default;
};

// One alias the reader assigned; the client sends it as MSG_NEW_ALIAS.
struct AliasAssignment {
    std::uint8_t slot = 0;
    std::uint16_t id = 0;
    std::uint16_t type = 0;
    std::uint32_t expiry = 0;
    friend bool operator==(const AliasAssignment&, const AliasAssignment&) = default;
};

struct UpdateStream {
    StreamRecord header;
    std::vector<StreamRecord> records;
    std::vector<AliasAssignment> assignments;
    std::size_t length = 0; // bytes consumed from the code byte
    bool stopped = false;   // the last record could not be placed
};

// The client's slot for an object: the one holding it or the first expired one.
std::optional<std::uint8_t> findOrFreeAlias(const AliasTable& table, std::uint16_t id, std::uint16_t type,
                                            std::uint32_t frame);

// Appends the stream to `out`: the header whatever the budget, then as many
// entries as fit `budget` bytes (counted from out's size on entry), nearest
// first, then the end marker. `sent` gets one bit per entry, set for those
// written; `scratch` is working space that the caller may keep between calls.
void writeUpdateStream(std::vector<std::uint8_t>& out, const StreamEntry& header, std::span<const StreamEntry> entries,
                       const AliasTable& aliases, std::uint32_t frame, std::size_t budget, std::vector<bool>& sent,
                       std::vector<bool>& scratch);
void writeUpdateStream(std::vector<std::uint8_t>& out, const StreamEntry& header, std::span<const StreamEntry> entries,
                       const AliasTable& aliases, std::uint32_t frame, std::size_t budget);

// The thing class flags of an object known by id or type; none when neither is.
using TypeFlagsFn = std::function<std::optional<std::uint32_t>(std::uint16_t id, std::uint16_t type)>;

// Reads a stream from its code byte to the end of the payload at most,
// assigning aliases in `aliases`. Throws FormatError ("update stream: ...");
// assignments made before the failure stay in the table.
UpdateStream readUpdateStream(const std::uint8_t* data, std::size_t size, AliasTable& aliases, std::uint32_t frame,
                              const TypeFlagsFn& typeFlags);

} // namespace qor::net

// The mode UI messages between a scripted mode and its players' UIs: one
// game message code, a kind byte, a 16-bit payload length (low byte first)
// and the payload. Shared by the host side and the UI client.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qor::modes::script {

inline constexpr std::uint8_t kModeUiCode = 0xF8;
inline constexpr std::size_t kModeUiHeaderBytes = 4;
inline constexpr std::size_t kMaxModeUiPayload = 65535;

enum class UiMessageKind : std::uint8_t {
    None = 0,
    UiHeader = 1,
    UiChunk = 2,
    Value = 3,
    View = 4,
    UiUnload = 5,
    AssetsHeader = 6,
    AssetHeader = 7,
    AssetChunk = 8,
    Weather = 9,
    BookIsTheMod = 10,
    DrawScale = 11,
    BigValueHeader = 12,
    BigValueChunk = 13,
    Decal = 14,
    RemoveDecal = 15,
    Ready = 16,
    UiValue = 17,
    Answer = 18,
    UiFailure = 19,
};

// The framed message; none for a payload over 65535 bytes, whose length
// the header could not carry.
std::optional<std::vector<std::uint8_t>> makeModeMessage(std::uint8_t code, UiMessageKind kind,
                                                         std::span<const std::uint8_t> payload);

void appendU16(std::vector<std::uint8_t>& out, std::uint16_t value);
void appendU32(std::vector<std::uint8_t>& out, std::uint32_t value);

} // namespace qor::modes::script

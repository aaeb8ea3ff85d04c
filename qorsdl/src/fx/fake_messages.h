#pragma once

// Effect messages made on this side, as a host would send them: the bytes of
// one message, decoded by the protocol's decoder and queued to the Effects.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace qorsdl {

class Effects;

// The code byte, then the bytes, then each value as 16 bits little-endian.
std::vector<std::uint8_t> fxMessageBytes(std::uint8_t code, const std::uint16_t* values, std::size_t count,
                                         const std::uint8_t* bytes, std::size_t byteCount);

// Builds the message (with the low byte of `extra` appended when extra is 256
// or more), decodes it and, when it decodes, queues it at `frame`. A message
// the decoder refuses is dropped; false then.
bool fakeFxMessage(Effects& effects, std::uint32_t frame, std::uint8_t code,
                   std::initializer_list<std::uint16_t> values, std::uint32_t extra = 0,
                   std::initializer_list<std::uint8_t> bytes = {});

// Decodes whole message bytes and queues them; false when they do not decode.
bool fakeFxMessageBytes(Effects& effects, std::uint32_t frame, const std::vector<std::uint8_t>& bytes);

// The same with bytes after the values (the layouts whose byte fields follow
// their positions).
bool fakeFxMessageTail(Effects& effects, std::uint32_t frame, std::uint8_t code,
                       std::initializer_list<std::uint16_t> values, std::initializer_list<std::uint8_t> tail);

} // namespace qorsdl

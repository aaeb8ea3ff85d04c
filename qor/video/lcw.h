#pragma once
// LCW, the byte-oriented LZ coder that packs the codebooks and vector data of
// movies.

#include <cstddef>
#include <cstdint>

namespace qor::video {

// Unpacks `source` into `destination` and returns the bytes written. Never
// reads or writes outside the two ranges: a command that runs past the source,
// a copy from before the start, an end marker or a full destination stops the
// unpacking, and every count is cut to the room left. A stream whose first
// byte is 0 gives the long copies distances back instead of positions.
std::size_t unpackLcw(const std::uint8_t* source, std::size_t sourceSize, std::uint8_t* destination,
                      std::size_t destinationSize);

} // namespace qor::video

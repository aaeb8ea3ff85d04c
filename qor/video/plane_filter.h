#pragma once

#include <cstddef>
#include <cstdint>

namespace qor::video {

// The pack's filter of a colour plane, which makes smooth images compress
// better: each byte becomes d(y,x) - d(y,x-1) - d(y-1,x) + d(y-1,x-1) modulo
// 256, terms outside the plane counting as 0. Both work in place.
void filterPlane(std::uint8_t* plane, std::size_t width, std::size_t height);
void unfilterPlane(std::uint8_t* plane, std::size_t width, std::size_t height);

} // namespace qor::video

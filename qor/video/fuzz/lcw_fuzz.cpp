// LCW streams: the first two bytes give the destination's size, the rest is
// the packed stream. The destination is a buffer of exactly that size, so any
// write or read outside it shows under the address sanitizer.

#include "qor/video/lcw.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::size_t room = data[0] | (data[1] << 8U);
    auto source = std::make_unique<std::uint8_t[]>(size - 2);
    std::copy(data + 2, data + size, source.get());
    auto destination = std::make_unique<std::uint8_t[]>(room);
    const std::size_t n = qor::video::unpackLcw(source.get(), size - 2, destination.get(), room);
    if (n > room) {
        __builtin_trap();
    }
    return 0;
}

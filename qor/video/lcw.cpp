#include "qor/video/lcw.h"

#include <algorithm>
#include <cstring>

namespace qor::video {
namespace {

std::size_t u16At(const std::uint8_t* p) {
    return static_cast<std::size_t>(p[0] | (p[1] << 8));
}

// Copies `count` bytes to dst[at..] from dst[from..], byte by byte when the
// ranges overlap so that a short distance repeats what it has just written.
// Bytes from past `size` read as 0; the caller has cut `count` to the room.
void copyWithin(std::uint8_t* dst, std::size_t size, std::size_t at, std::size_t from, std::size_t count) {
    if (from + count <= at || (from >= at + count && from + count <= size)) {
        std::memcpy(dst + at, dst + from, count);
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        dst[at + i] = from + i < size ? dst[from + i] : 0;
    }
}

} // namespace

std::size_t unpackLcw(const std::uint8_t* source, std::size_t sourceSize, std::uint8_t* destination,
                      std::size_t destinationSize) {
    if (sourceSize == 0 || destinationSize == 0) {
        return 0;
    }
    const bool relative = source[0] == 0;
    std::size_t s = relative ? 1 : 0;
    std::size_t p = 0;
    while (p < destinationSize && s < sourceSize) {
        const std::uint8_t c = source[s];
        const std::size_t left = sourceSize - s;
        const std::size_t room = destinationSize - p;
        if (c < 0x80) {
            // Short copy from a distance back.
            if (left < 2) {
                break;
            }
            const std::size_t distance = (static_cast<std::size_t>(c & 0x0F) << 8) | source[s + 1];
            s += 2;
            if (distance > p) {
                break;
            }
            const std::size_t count = std::min<std::size_t>((c >> 4) + 3, room);
            copyWithin(destination, destinationSize, p, p - distance, count);
            p += count;
        } else if (c == 0x80) {
            break;
        } else if (c < 0xC0) {
            // Literal bytes.
            const std::size_t length = c & 0x3F;
            if (left < 1 + length) {
                break;
            }
            const std::size_t count = std::min(length, room);
            std::memcpy(destination + p, source + s + 1, count);
            s += 1 + length;
            p += count;
        } else if (c == 0xFE) {
            // Fill.
            if (left < 4) {
                break;
            }
            const std::size_t count = std::min(u16At(source + s + 1), room);
            std::memset(destination + p, source[s + 3], count);
            s += 4;
            p += count;
        } else {
            // Long copy: 0xFF gives its count, 0xC0-0xFD hold it.
            const bool big = c == 0xFF;
            const std::size_t used = big ? 5 : 3;
            if (left < used) {
                break;
            }
            const std::size_t length = big ? u16At(source + s + 1) : static_cast<std::size_t>(c & 0x3F) + 3;
            const std::size_t offset = u16At(source + s + (big ? 3 : 1));
            s += used;
            std::size_t from = 0;
            if (relative) {
                if (offset > p) {
                    break;
                }
                from = p - offset;
            } else {
                if (offset >= destinationSize) {
                    break;
                }
                from = offset;
            }
            const std::size_t count = std::min(length, room);
            copyWithin(destination, destinationSize, p, from, count);
            p += count;
        }
    }
    return p;
}

} // namespace qor::video

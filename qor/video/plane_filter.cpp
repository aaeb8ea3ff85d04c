#include "qor/video/plane_filter.h"

namespace qor::video {

void filterPlane(std::uint8_t* plane, std::size_t width, std::size_t height) {
    // From the last byte back, so that every term still holds its original.
    for (std::size_t y = height; y-- > 0;) {
        std::uint8_t* row = plane + y * width;
        const std::uint8_t* above = y > 0 ? row - width : nullptr;
        for (std::size_t x = width; x-- > 0;) {
            unsigned v = row[x];
            if (x > 0)
                v -= row[x - 1];
            if (above) {
                v -= above[x];
                if (x > 0)
                    v += above[x - 1];
            }
            row[x] = static_cast<std::uint8_t>(v);
        }
    }
}

void unfilterPlane(std::uint8_t* plane, std::size_t width, std::size_t height) {
    // Running sums along each row, then the restored row above added in.
    for (std::size_t y = 0; y < height; ++y) {
        std::uint8_t* row = plane + y * width;
        std::uint8_t sum = 0;
        for (std::size_t x = 0; x < width; ++x) {
            sum = static_cast<std::uint8_t>(sum + row[x]);
            row[x] = sum;
        }
        if (y > 0) {
            const std::uint8_t* above = row - width;
            for (std::size_t x = 0; x < width; ++x)
                row[x] = static_cast<std::uint8_t>(row[x] + above[x]);
        }
    }
}

} // namespace qor::video

// Arbitrary BC7 blocks: the first two bytes give a level's width and height
// (1 to 64), the rest are its blocks, cut or padded to the level's size; a
// second call with the bytes as they came must either agree in size or fail
// with the level-size error.

#include "qor/core/format_error.h"
#include "qor/video/bc7_decoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const int width = data[0] % 64 + 1;
    const int height = data[1] % 64 + 1;
    const qor::video::Bc7Level level = qor::video::bc7LevelLayout(width, height, 1)[0];
    std::vector<std::uint8_t> blocks(data + 2, data + size);
    try {
        auto raw = qor::video::decodeBc7Level(blocks.data(), blocks.size(), level);
        if (blocks.size() != level.size || raw.size() != static_cast<std::size_t>(width * height * 4))
            __builtin_trap();
    } catch (const qor::FormatError&) {
        if (blocks.size() == level.size)
            __builtin_trap();
    }
    blocks.resize(level.size, 0);
    auto pixels = qor::video::decodeBc7Level(blocks.data(), blocks.size(), level);
    if (pixels.size() != static_cast<std::size_t>(width * height * 4))
        __builtin_trap();
    return 0;
}

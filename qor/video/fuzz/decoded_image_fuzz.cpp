// Arbitrary bytes as a video.idx and video.bag pair, every image asked for
// by number and by name through the decoded image cache: each answer is an
// image whose pixels fill its size, or null; nothing else escapes.

#include "qor/video/image_bag.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

const std::filesystem::path& folder() {
    static const std::filesystem::path f = [] {
        auto p = std::filesystem::temp_directory_path() / ("qor-decoded-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(p);
        return p;
    }();
    return f;
}

// The harness's own scratch files: written in place, nothing to keep safe.
void put(const std::filesystem::path& path, const std::uint8_t* bytes, std::size_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

void check(const qor::video::DecodedImage* image) {
    if (image &&
        image->pixels.size() != static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) * 4)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first two bytes say how long the index is; the rest is the bag.
    if (size < 2)
        return 0;
    const std::size_t indexSize = std::min<std::size_t>(static_cast<std::size_t>(data[0] | data[1] << 8), size - 2);
    put(folder() / "video.idx", data + 2, indexSize);
    put(folder() / "video.bag", data + 2 + indexSize, size - 2 - indexSize);
    std::unique_ptr<qor::video::ImageBag> bag;
    try {
        bag = std::make_unique<qor::video::ImageBag>(folder() / "video.bag", folder() / "video.idx");
    } catch (const std::exception&) {
        return 0;
    }
    const std::size_t count = std::min<std::size_t>(bag->entries.size(), 64);
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i <= count; ++i) {
            qor::things::ImageRef ref;
            ref.index = static_cast<std::int32_t>(i);
            check(bag->decoded(ref));
            ref.index = -1;
            ref.name = i < bag->entries.size() ? bag->entries[i].name : "missing";
            check(bag->decoded(ref));
        }
    return 0;
}

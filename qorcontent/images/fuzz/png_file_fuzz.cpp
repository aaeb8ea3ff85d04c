// decodePngFile over random bytes (often a PNG with its fields changed): an
// error that names the file, or an image within the size cap whose buffer
// holds exactly its pixels.

#include "qorcontent/images/png_file.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path& input() {
    static const fs::path path = [] {
        fs::path p = fs::temp_directory_path() / ("qor-png-file-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(p);
        return p / "in.png";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::ofstream(input(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    try {
        const videotools::RgbaImage image = videotools::content::decodePngFile(input());
        if (image.width < 1 || image.height < 1 || image.width > videotools::kMaxPngSide ||
            image.height > videotools::kMaxPngSide ||
            image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
            __builtin_trap();
    } catch (const std::runtime_error& e) {
        if (std::string(e.what()).rfind(input().string() + ": ", 0) != 0)
            __builtin_trap();
    }
    return 0;
}

// Arbitrary bytes as a mod's PNG image, WAV sound and WAV header walk:
// nothing may crash or read past the bytes, and a decoded asset keeps the
// asset rules.

#include "modes/mods/assets.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qor::modes::script;
    std::string error;
    ModAsset image;
    image.name = "fuzz";
    if (decodeImage(data, size, image, error) && !checkAsset(image).empty())
        std::abort();
    ModAsset sound;
    sound.name = "fuzz";
    if (decodeSound(data, size, sound, error) && !checkAsset(sound).empty())
        std::abort();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::uint64_t bytes = 0;
    if (walkWaveHeader(in, size, bytes).empty() && bytes > 2 * static_cast<std::uint64_t>(size))
        std::abort();
    return 0;
}

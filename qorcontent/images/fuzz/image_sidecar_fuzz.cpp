// readImageSidecar over random bytes: a parse or type error of the JSON
// library, "not an image sidecar", or a record that, written and read
// again, is the same record.

#include "qorcontent/images/image_sidecar.h"

#include <unistd.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path& folder() {
    static const fs::path path = [] {
        fs::path p = fs::temp_directory_path() / ("qor-image-sidecar-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(p);
        return p;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path input = folder() / "in.json";
    std::ofstream(input, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    videotools::ImageSidecar sidecar;
    try {
        sidecar = videotools::readImageSidecar(input);
    } catch (const nlohmann::json::exception&) {
        return 0;
    } catch (const std::runtime_error& e) {
        if (std::string(e.what()) != input.string() + ": not an image sidecar")
            __builtin_trap();
        return 0;
    }
    const fs::path output = folder() / "out.json";
    videotools::writeImageSidecar(output, sidecar); // what was read is always UTF-8
    if (!(videotools::readImageSidecar(output) == sidecar))
        __builtin_trap();
    return 0;
}

#include "qorsdl/src/movie/hd_movie_decoder.h"

#include <fmt/format.h>

namespace qorsdl {

struct HdMovieDecoder::Backend {};

HdMovieDecoder::HdMovieDecoder() = default;
HdMovieDecoder::~HdMovieDecoder() = default;

bool available(const std::filesystem::path& /*path*/) {
    return false;
}

std::unique_ptr<HdMovieDecoder> open(const std::filesystem::path& /*path*/, std::string& error) {
    error = "built without HD video";
    return nullptr;
}

bool nextFrame(HdMovieDecoder& /*decoder*/, std::vector<std::uint8_t>& /*frame*/) {
    return false;
}

std::unique_ptr<HdMovieDecoder> hdMovieFor(const std::filesystem::path& path,
                                           const std::function<void(const std::string&)>& log) {
    if (!available(path))
        return nullptr;
    std::string error;
    auto decoder = open(path, error);
    if (!decoder && log)
        log(fmt::format("HD video: {}: {}; the VQA plays", path.string(), error));
    return decoder;
}

} // namespace qorsdl

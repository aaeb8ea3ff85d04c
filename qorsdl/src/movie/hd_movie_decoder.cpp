#include "qorsdl/src/movie/hd_movie_decoder.h"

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

} // namespace qorsdl

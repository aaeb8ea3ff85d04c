#pragma once

// High-definition replacements of the stock movies. This build has no HD
// video back end: no movie has an HD version, and the movie player always
// plays the stock movie.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qorsdl {

class HdMovieDecoder {
public:
    struct Backend;

    HdMovieDecoder();
    ~HdMovieDecoder();
    HdMovieDecoder(const HdMovieDecoder&) = delete;
    HdMovieDecoder& operator=(const HdMovieDecoder&) = delete;

    std::unique_ptr<Backend> impl; // the decoding back end
    std::int32_t width = 0, height = 0;
    double framesPerSecond = 0; // the player uses 15 when it is not positive
    std::int32_t frameCount = 0;
    std::int32_t sampleRate = 0;
    std::uint16_t channels = 0;        // 0: no sound
    std::vector<std::int16_t> samples; // the whole sound track, interleaved; the player moves it out
};

// Whether an HD movie exists for the movie at `path`: never in this build.
bool available(const std::filesystem::path& path);
// The decoder of the HD movie at `path`, or null with the reason in `error`.
std::unique_ptr<HdMovieDecoder> open(const std::filesystem::path& path, std::string& error);
// Decodes the next frame into `frame` (RGBA, width x height); false at the end.
bool nextFrame(HdMovieDecoder& decoder, std::vector<std::uint8_t>& frame);

} // namespace qorsdl

// The HD movie decoder of a build without HD video.
#include "qorsdl/src/movie/hd_movie_decoder.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

TEST(HdMovieDecoder, NoMovieHasAnHdVersion) {
    for (const char* path : {"movies/intro.vqa", "", "/no/such/file.vqa"})
        EXPECT_FALSE(available(path)) << path;
}

TEST(HdMovieDecoder, OpeningFailsWithItsReason) {
    std::string error = "stale";
    EXPECT_EQ(open("movies/intro.vqa", error), nullptr);
    EXPECT_EQ(error, "built without HD video");
    HdMovieDecoder decoder;
    decoder.samples.assign(16, 1);
    std::vector<std::uint8_t> frame(4, 9);
    EXPECT_FALSE(nextFrame(decoder, frame));
    EXPECT_EQ(frame, (std::vector<std::uint8_t>(4, 9)));
}

} // namespace
} // namespace qorsdl

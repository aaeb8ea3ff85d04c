// Writes a picture of text and fixture sprites, for a person to look at:
// qorsdl_draw_sample.png in the test's working folder.
#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/draw/tests/software_target.h"

#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <fstream>

namespace qorsdl {
namespace {

TEST(SamplePicture, TextAndSprites) {
    test::SoftwareTarget target(360, 200);
    SDL_SetRenderDrawColor(target.renderer, 40, 44, 52, 255);
    SDL_RenderClear(target.renderer);

    qor::testdata::TempFolder folder;
    const std::vector<qor::testdata::DrawnImage> images = {qor::testdata::drawClassedImage(48, 48, 0x5294, 220, 1),
                                                           qor::testdata::drawFloorTile(3),
                                                           qor::testdata::drawRunLengthSprite(4, 48, 40, 9)};
    const auto files = qor::testdata::imageBagOf(images);
    qor::video::ImageBag bag(folder.write("video.bag", files.bag), folder.write("video.idx", files.index));
    SpriteCache cache(target.renderer, bag);
    ColourSet colours;
    colours.set(0, 0, 160, 255);
    Sprite* row[] = {cache.get(0),
                     cache.recolouredById(0, colours),
                     cache.tinted({0, 0, {}}, 0xFF80C0u),
                     cache.ghost(0, 1),
                     cache.ghost(0, 2),
                     cache.get(1),
                     cache.get(2)};
    float x = 8;
    for (Sprite* sprite : row) {
        ASSERT_NE(sprite, nullptr);
        const SDL_FRect to{x, 112, sprite->width, sprite->height};
        cache.draw(sprite, nullptr, &to);
        x += sprite->width + 2;
    }

    auto font = Font::load(target.renderer, folder.path());
    font->draw("Noto Sans SemiBold \xE2\x80\x94 built in", 20, 0xFFFFFFFFu, 8, 6);
    font->draw("Grey, 14 px: \xC3\xA9\xC3\xA8 \xE2\x82\xAC 0123456789", 14, 0xFFC0C0C0u, 8, 36);
    font->drawScaled("Stock layout at scale 2", 0xFF40E0FFu, 4, 28, 2);
    SDL_FlushRenderer(target.renderer);

    const SDL_Surface* s = target.surface;
    ASSERT_EQ(stbi_write_png("qorsdl_draw_sample.png", s->w, s->h, 4, s->pixels, s->pitch), 1);
    std::ifstream written("qorsdl_draw_sample.png", std::ios::binary);
    char signature[8] = {};
    written.read(signature, 8);
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
}

} // namespace
} // namespace qorsdl

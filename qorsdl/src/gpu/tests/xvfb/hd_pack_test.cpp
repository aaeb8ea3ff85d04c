// The HD image pack's BC7 images on the "gpu" renderer: placed on shared
// pages by the sprite cache and drawn as the pack reader decodes them.
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/draw/tests/software_target.h"
#include "qorsdl/src/gpu/gpu_shaders.h"
#include "qorsdl/src/gpu/pack_pages.h"
#include "qorsdl/src/gpu/tests/xvfb/gpu_window.h"

#include "testdata/hd_pack_builder.h"
#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace qorsdl {
namespace {

TEST(GpuHdPack, Bc7ImagesDrawAsTheirRgbaDecode) {
    testing::GpuWindow window{160, 120};
    ASSERT_TRUE(window.ok());
    qor::testdata::TempFolder folder;
    const std::vector<qor::testdata::DrawnImage> images = {qor::testdata::drawFullImage(2, 46, 30, 9)};
    const auto files = qor::testdata::imageBagOf(images);
    const auto index = folder.write("video.idx", files.index);
    qor::video::ImageBag bag(folder.write("video.bag", files.bag), index);
    const auto packPath = folder / "video_hd.qxp";
    qor::testdata::writeHdPack(packPath, 1, {{0, qor::testdata::bc7PackImage(images[0], 2, "full.pcx")}}, 0);

    auto shaders = GpuShaders::create(window.renderer);
    auto cache = std::make_unique<SpriteCache>(window.renderer, bag);
    if (shaders) {
        cache->materialState = shaders->material;
        cache->materialShader = shaders->materialSplit;
    }
    {
        test::LogCapture log;
        cache->setImagePack(openImagePack(packPath, index), {});
        bool said = false;
        for (const auto& line : log.lines)
            said = said || line == "image pack: BC7 images uploaded as BC7 to shared pages";
        EXPECT_TRUE(said);
    }
    ASSERT_NE(cache->bc7Pages(), nullptr);
    Sprite* sprite = cache->get(0);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->hd);
    EXPECT_TRUE(sprite->sharedPage);
    EXPECT_FLOAT_EQ(sprite->width, 46);
    EXPECT_GE(cache->plainSprites.at(0).bc7Page, 0);

    // Drawn at its stored size, one texel a pixel, against the reader's RGBA.
    qor::video::ImagePack reader(packPath);
    const auto decoded = reader.read(0, false, false);
    ASSERT_TRUE(decoded);
    SDL_Renderer* r = window.renderer;
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    SDL_SetTextureBlendMode(sprite->texture, SDL_BLENDMODE_NONE);
    sprite->scaleMode = SDL_SCALEMODE_NEAREST;
    const SDL_FRect to{0, 0, 92, 60};
    cache->draw(sprite, nullptr, &to);
    const auto got = window.read({0, 0, 92, 60});
    ASSERT_EQ(got.size(), decoded->pixels.size());
    int wrong = 0;
    for (std::size_t i = 0; i < got.size(); i += 4)
        for (int ch = 0; ch < 3; ++ch)
            wrong += std::abs(int(got[i + ch]) - int(decoded->pixels[i + ch])) > 2;
    EXPECT_EQ(wrong, 0);
    EXPECT_NE(cache->memoryReport().find("BC7 pages"), std::string::npos) << cache->memoryReport();

    // An upload that fails drops its pages at the end of the frame, and with
    // them their sprites: the image is made again when next asked for.
    cache->clear();
    ASSERT_NE(cache->get(0), nullptr);
    cache->bc7Pages()->transferCapacity = 0; // a new transfer buffer, refused
    cache->bc7Pages()->failTransferForTest = true;
    const std::uint64_t generation = cache->generation;
    cache->endFrame(SDL_GetTicks());
    EXPECT_FALSE(cache->plainSprites.count(0));
    EXPECT_NE(cache->generation, generation);
    Sprite* again = cache->get(0);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->hd);
    cache.reset();
    shaders.reset();
}

} // namespace
} // namespace qorsdl

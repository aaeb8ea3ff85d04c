#include "qorsdl/src/imgui_host/texture_mirror.h"
#include "qorsdl/src/imgui_host/sdl_uploader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qorsdl::editor {
namespace {

// Made-up renderers and textures: the recorder never dereferences them.
SDL_Renderer* rendererNo(std::uintptr_t n) {
    return reinterpret_cast<SDL_Renderer*>(0x1000 * n);
}

class RecordingUploader : public TextureUploader {
public:
    struct Call {
        std::string what;
        SDL_Renderer* renderer;
        SDL_Texture* texture;
        int width, height;
        TextureRect rect;
    };

    SDL_Texture* create(SDL_Renderer* renderer, const PixelView& view) override {
        SDL_Texture* texture = failing ? nullptr : reinterpret_cast<SDL_Texture*>(++made * 0x10);
        calls.push_back({"create", renderer, texture, view.width, view.height, {}});
        return texture;
    }
    void update(SDL_Renderer* renderer, SDL_Texture* texture, const PixelView& view, const TextureRect& rect) override {
        calls.push_back({"update", renderer, texture, view.width, view.height, rect});
    }
    void destroy(SDL_Renderer* renderer, SDL_Texture* texture) override {
        calls.push_back({"destroy", renderer, texture, 0, 0, {}});
    }

    int count(const std::string& what) const {
        int n = 0;
        for (const Call& call : calls)
            n += call.what == what;
        return n;
    }

    std::vector<Call> calls;
    std::uintptr_t made = 0;
    bool failing = false;
};

struct Picture {
    int width, height;
    std::vector<std::uint32_t> pixels;
    Picture(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w * h), 0xff000000u) {}
    int pitch() const { return width * 4; }
};

class MirrorTest : public ::testing::Test {
protected:
    void SetUp() override { mirror.setUploader(&uploader); }

    RecordingUploader uploader;
    TextureMirror mirror;
    const int key = 0; // its address is the texture's key
    SDL_Renderer* const first = rendererNo(1);
    SDL_Renderer* const second = rendererNo(2);
};

TEST_F(MirrorTest, EveryRendererGetsOneCopyAndEachUpdateOnce) {
    Picture picture(64, 32);
    mirror.keep(&key, picture.pixels.data(), 64, 32, picture.pitch(), 0);
    SDL_Texture* a = mirror.copyFor(first, &key, nullptr);
    SDL_Texture* b = mirror.copyFor(second, &key, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(uploader.count("create"), 2);
    EXPECT_EQ(mirror.copyFor(first, &key, nullptr), a) << "a copy up to date is reused";
    EXPECT_EQ(uploader.count("create"), 2);

    Picture patch(10, 10);
    std::fill(patch.pixels.begin(), patch.pixels.end(), 0xff0000ffu);
    mirror.update(&key, TextureRect{5, 6, 10, 10}, patch.pixels.data(), patch.pitch());
    uploader.calls.clear();
    mirror.copyFor(first, &key, nullptr);
    mirror.copyFor(second, &key, nullptr);
    mirror.copyFor(first, &key, nullptr);
    mirror.copyFor(second, &key, nullptr);
    ASSERT_EQ(uploader.calls.size(), 2u);
    for (const auto& call : uploader.calls) {
        EXPECT_EQ(call.what, "update");
        EXPECT_EQ(call.rect.x, 5);
        EXPECT_EQ(call.rect.y, 6);
        EXPECT_EQ(call.rect.w, 10);
        EXPECT_EQ(call.rect.h, 10);
    }
    EXPECT_EQ(uploader.calls[0].renderer, first);
    EXPECT_EQ(uploader.calls[1].renderer, second);

    const auto* entry = mirror.entry(&key);
    ASSERT_NE(entry, nullptr);
    const auto pixelAt = [&](int x, int y) {
        std::uint32_t value;
        std::memcpy(&value, entry->pixels.data() + (y * 64 + x) * 4, 4);
        return value;
    };
    EXPECT_EQ(pixelAt(5, 6), 0xff0000ffu);
    EXPECT_EQ(pixelAt(14, 15), 0xff0000ffu);
    EXPECT_EQ(pixelAt(15, 15), 0xff000000u);
    EXPECT_EQ(pixelAt(4, 6), 0xff000000u);
}

TEST_F(MirrorTest, UpdatesAreClippedToTheTexture) {
    Picture picture(16, 16);
    mirror.keep(&key, picture.pixels.data(), 16, 16, picture.pitch(), 0);
    mirror.copyFor(first, &key, nullptr);

    // 8 x 8 whose top-left quarter lies outside: the kept corner takes the
    // source's bottom-right quarter.
    Picture patch(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            patch.pixels[static_cast<std::size_t>(y * 8 + x)] = static_cast<std::uint32_t>(y * 8 + x);
    mirror.update(&key, TextureRect{-4, -4, 8, 8}, patch.pixels.data(), patch.pitch());
    uploader.calls.clear();
    mirror.copyFor(first, &key, nullptr);
    ASSERT_EQ(uploader.calls.size(), 1u);
    EXPECT_EQ(uploader.calls[0].rect.x, 0);
    EXPECT_EQ(uploader.calls[0].rect.w, 4);
    EXPECT_EQ(uploader.calls[0].rect.h, 4);
    std::uint32_t corner;
    std::memcpy(&corner, mirror.entry(&key)->pixels.data(), 4);
    EXPECT_EQ(corner, 4u * 8 + 4);

    uploader.calls.clear();
    mirror.update(&key, TextureRect{16, 0, 8, 8}, patch.pixels.data(), patch.pitch());
    mirror.update(&key, TextureRect{-8, -8, 8, 8}, patch.pixels.data(), patch.pitch());
    mirror.copyFor(first, &key, nullptr);
    EXPECT_TRUE(uploader.calls.empty()) << "a rectangle wholly outside does nothing";
}

TEST_F(MirrorTest, ANewSizeRemakesEveryCopy) {
    Picture small(8, 8), large(20, 10);
    mirror.keep(&key, small.pixels.data(), 8, 8, small.pitch(), 0);
    mirror.copyFor(first, &key, nullptr);
    mirror.copyFor(second, &key, nullptr);
    uploader.calls.clear();
    mirror.keep(&key, large.pixels.data(), 20, 10, large.pitch(), 0);
    mirror.copyFor(first, &key, nullptr);
    mirror.copyFor(second, &key, nullptr);
    EXPECT_EQ(uploader.count("destroy"), 2);
    ASSERT_EQ(uploader.count("create"), 2);
    for (const auto& call : uploader.calls)
        if (call.what == "create") {
            EXPECT_EQ(call.width, 20);
            EXPECT_EQ(call.height, 10);
        }
}

TEST_F(MirrorTest, AFailedCopyWaitsForNewContent) {
    Picture picture(8, 8);
    mirror.keep(&key, picture.pixels.data(), 8, 8, picture.pitch(), 0);
    uploader.failing = true;
    EXPECT_EQ(mirror.copyFor(first, &key, nullptr), nullptr);
    EXPECT_EQ(mirror.copyFor(first, &key, nullptr), nullptr);
    EXPECT_EQ(uploader.count("create"), 1) << "not retried while the version stays";
    uploader.failing = false;
    EXPECT_EQ(mirror.copyFor(first, &key, nullptr), nullptr);
    mirror.keep(&key, picture.pixels.data(), 8, 8, picture.pitch(), 0);
    EXPECT_NE(mirror.copyFor(first, &key, nullptr), nullptr);
    EXPECT_EQ(uploader.count("create"), 2);

    // The same for a Dear ImGui texture's new version.
    const int imguiKey = 0;
    std::vector<std::uint8_t> alpha(8 * 8, 0x80);
    const PixelView view{alpha.data(), 8, 8, 8, 1, 0};
    mirror.track(&imguiKey, 8, 8);
    uploader.failing = true;
    EXPECT_EQ(mirror.copyFor(first, &imguiKey, &view), nullptr);
    uploader.failing = false;
    EXPECT_EQ(mirror.copyFor(first, &imguiKey, &view), nullptr);
    mirror.track(&imguiKey, 8, 8);
    EXPECT_EQ(mirror.copyFor(first, &imguiKey, &view), nullptr) << "the same size is no new content";
    mirror.bumpVersion(&imguiKey);
    EXPECT_NE(mirror.copyFor(first, &imguiKey, &view), nullptr);
}

TEST_F(MirrorTest, ImGuiEntriesNeedAViewOfTheirSize) {
    std::vector<std::uint8_t> pixels(32 * 16 * 4);
    mirror.track(&key, 32, 16);
    const PixelView wrong{pixels.data(), 16, 16, 64, 4, 0};
    const PixelView none{nullptr, 32, 16, 128, 4, 0};
    const PixelView right{pixels.data(), 32, 16, 128, 4, 0};
    EXPECT_EQ(mirror.copyFor(first, &key, &wrong), nullptr);
    EXPECT_EQ(mirror.copyFor(first, &key, &none), nullptr);
    EXPECT_EQ(mirror.copyFor(first, &key, nullptr), nullptr);
    EXPECT_EQ(uploader.count("create"), 0);
    EXPECT_NE(mirror.copyFor(first, &key, &right), nullptr);

    // A dirty rectangle from Dear ImGui goes up clipped, on the next draw.
    mirror.markDirty(&key, TextureRect{30, 10, 8, 8});
    uploader.calls.clear();
    mirror.copyFor(first, &key, &right);
    ASSERT_EQ(uploader.calls.size(), 1u);
    EXPECT_EQ(uploader.calls[0].rect.w, 2);
    EXPECT_EQ(uploader.calls[0].rect.h, 6);

    // Kept program pixels turn into a Dear ImGui entry of a new size.
    std::vector<std::uint32_t> kept(4 * 4);
    mirror.keep(&key, kept.data(), 4, 4, 16, 0);
    mirror.track(&key, 32, 16);
    EXPECT_TRUE(mirror.entry(&key)->fromImGui);
    EXPECT_TRUE(mirror.entry(&key)->pixels.empty());
}

TEST_F(MirrorTest, ForgettingARendererAndDroppingTextures) {
    Picture picture(4, 4);
    const int other = 0;
    mirror.keep(&key, picture.pixels.data(), 4, 4, picture.pitch(), 0);
    mirror.keep(&other, picture.pixels.data(), 4, 4, picture.pitch(), 0);
    for (const void* k : {static_cast<const void*>(&key), static_cast<const void*>(&other)}) {
        mirror.copyFor(first, k, nullptr);
        mirror.copyFor(second, k, nullptr);
    }
    uploader.calls.clear();
    mirror.forgetRenderer(first);
    EXPECT_EQ(uploader.count("destroy"), 2);
    for (const auto& call : uploader.calls)
        EXPECT_EQ(call.renderer, first);
    EXPECT_EQ(mirror.entry(&key)->copies.size(), 1u);

    uploader.calls.clear();
    mirror.erase(&key);
    mirror.erase(&key);
    EXPECT_EQ(uploader.count("destroy"), 1);
    EXPECT_EQ(mirror.entry(&key), nullptr);

    // Nothing kept, nothing drawn: an empty entry answers none.
    mirror.keep(&key, nullptr, 4, 4, 16, 0);
    EXPECT_EQ(mirror.entry(&key)->width, 0);
    EXPECT_EQ(mirror.copyFor(first, &key, nullptr), nullptr);

    mirror.clear();
    EXPECT_EQ(mirror.size(), 0u);
    EXPECT_EQ(uploader.count("destroy"), 2);
}

TEST(KeptTextures, NullAndUnknownTexturesAreIgnored) {
    RecordingUploader uploader;
    keptTextures().setUploader(&uploader);
    std::uint32_t pixel = 0xffffffffu;
    const std::size_t before = keptTextures().size();
    keepTexturePixels(nullptr, &pixel, 1, 1, 4, SDL_PIXELFORMAT_RGBA32);
    dropTexturePixels(reinterpret_cast<SDL_Texture*>(0x40));
    updateTexturePixels(reinterpret_cast<SDL_Texture*>(0x40), SDL_Rect{0, 0, 1, 1}, &pixel, 4);
    EXPECT_EQ(keptTextures().size(), before);

    auto* texture = reinterpret_cast<SDL_Texture*>(0x80);
    keepTexturePixels(texture, &pixel, 1, 1, 4, SDL_PIXELFORMAT_ABGR8888);
    EXPECT_EQ(keptTextures().entry(texture)->pixelFormat, static_cast<std::uint32_t>(SDL_PIXELFORMAT_ABGR8888));
    dropTexturePixels(texture);
    EXPECT_EQ(keptTextures().entry(texture), nullptr);
    keptTextures().setUploader(nullptr);
}

TEST(SdlUploader, AlphaOnlyPixelsGoUpAsWhite) {
    SDL_Surface* target = SDL_CreateSurface(8, 8, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(target, nullptr) << SDL_GetError();
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();

    std::vector<std::uint8_t> alpha(4 * 4, 0);
    alpha[1 * 4 + 2] = 255; // (2, 1)
    alpha[3 * 4 + 0] = 128; // (0, 3)
    const PixelView view{alpha.data(), 4, 4, 4, 1, 0};
    SdlUploader uploader;
    SDL_Texture* texture = uploader.create(renderer, view);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->format, SDL_PIXELFORMAT_RGBA32);

    // Drawn without blending, the texture's own pixels land on the target.
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(texture, SDL_SCALEMODE_NEAREST);
    const SDL_FRect where{0, 0, 4, 4};
    SDL_RenderTexture(renderer, texture, nullptr, &where);
    SDL_Surface* shot = SDL_RenderReadPixels(renderer, nullptr);
    ASSERT_NE(shot, nullptr) << SDL_GetError();
    const auto probe = [&](int x, int y) {
        Uint8 r, g, b, a;
        SDL_ReadSurfacePixel(shot, x, y, &r, &g, &b, &a);
        return std::vector<int>{r, g, b, a};
    };
    EXPECT_EQ(probe(2, 1), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(probe(0, 3), (std::vector<int>{255, 255, 255, 128}));
    EXPECT_EQ(probe(1, 1)[3], 0);

    // An update of one pixel's alpha.
    alpha[1 * 4 + 2] = 64;
    uploader.update(renderer, texture, view, TextureRect{2, 1, 1, 1});
    SDL_RenderTexture(renderer, texture, nullptr, &where);
    SDL_DestroySurface(shot);
    shot = SDL_RenderReadPixels(renderer, nullptr);
    EXPECT_EQ(probe(2, 1), (std::vector<int>{255, 255, 255, 64}));
    SDL_DestroySurface(shot);

    uploader.destroy(renderer, texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroySurface(target);
}

} // namespace
} // namespace qorsdl::editor

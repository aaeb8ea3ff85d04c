// The thumbnails' queue, worker and atlas: what asking moves, the pending
// count, the hand-over of at most so many a frame into cells of pages of
// 256, and a worker without an image bag.

#include "qorsdl/src/editor/thumbnails/thing_thumbnails.h"
#include "qorsdl/src/editor/thumbnails/tests/thumbs_fixture.h"

#include "qorsdl/src/imgui_host/texture_mirror.h"
#include "testdata/wait_for.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qorsdl::editor {
namespace {

using testing::ThumbsFixture;
using Start = ThingThumbnails::Start;
using Queue = std::deque<std::uint64_t>;

class SoftwareRenderer {
public:
    SoftwareRenderer() {
        surface_ = SDL_CreateSurface(64, 64, SDL_PIXELFORMAT_RGBA32);
        renderer = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
    }
    ~SoftwareRenderer() {
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (surface_)
            SDL_DestroySurface(surface_);
    }
    SDL_Renderer* renderer = nullptr;

private:
    SDL_Surface* surface_ = nullptr;
};

// Asks for every type until each has a slot, uploading maxCount a call;
// the number of calls.
int settle(ThingThumbnails& t, SDL_Renderer* r, std::uint64_t types, int maxCount) {
    int calls = 0;
    qor::testdata::waitFor(
        [&] {
            for (std::uint64_t i = 0; i < types; ++i)
                t.thumb(i);
            t.upload(r, maxCount);
            ++calls;
            return t.slots().size() == types;
        },
        std::chrono::seconds(20));
    return calls;
}

TEST(ThingThumbnailsQueue, AskingMovesATypeToTheFrontButLeavesTheFrontAlone) {
    ThumbsFixture f;
    ThingThumbnails t(f.things, f.game, {}, {}, nullptr, {}, Start::Later);
    // Every type with an image, in database order (Named's image is by name).
    const Queue first{testing::kPlain, testing::kIconOnly,  testing::kDrawWins,
                      testing::kDyed,  testing::kDyedPlain, testing::kFallback};
    EXPECT_EQ(t.queued(), first);
    EXPECT_EQ(t.pending(), first.size() + 1); // the cache isn't loaded yet

    const struct {
        std::uint64_t ask;
        Queue expected;
    } steps[] = {
        {testing::kDyed, {3, 0, 1, 2, 4, 5}},
        {testing::kDyed, {3, 0, 1, 2, 4, 5}},       // the front stays
        {testing::kNothing, {7, 3, 0, 1, 2, 4, 5}}, // no image: queued when asked
        {100, {100, 7, 3, 0, 1, 2, 4, 5}},          // beyond the database too
        {testing::kFallback, {5, 100, 7, 3, 0, 1, 2, 4}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.ask);
        const ThingThumbnails::Thumb answer = t.thumb(s.ask);
        EXPECT_EQ(answer.texture, nullptr);
        EXPECT_FALSE(answer.none);
        EXPECT_EQ(t.queued(), s.expected);
    }
}

TEST(ThingThumbnails, DrawsEverythingAskedAndTypesWithoutAPictureEndAsNone) {
    ThumbsFixture f;
    SoftwareRenderer r;
    ASSERT_NE(r.renderer, nullptr);
    ThingThumbnails t(f.things, f.game, {}, {}, nullptr, {});
    settle(t, r.renderer, testing::kFixtureTypes + 1, 48);
    EXPECT_EQ(t.pending(), 0u);
    for (const std::uint64_t none : {testing::kNothing, testing::kFixtureTypes})
        EXPECT_TRUE(t.thumb(none).none);
    const ThingThumbnails::Thumb plain = t.thumb(testing::kPlain);
    ASSERT_NE(plain.texture, nullptr);
    EXPECT_FALSE(plain.none);
    EXPECT_EQ(plain.texture, t.pages().at(0));

    // The cell's pixels are the thumbnail, in the page's copy in memory too.
    const auto slot = t.slots().at(testing::kPlain);
    const TextureMirror::Entry* kept = keptTextures().entry(plain.texture);
    ASSERT_NE(kept, nullptr);
    const int x = (slot.cell % 16) * 64, y = (slot.cell / 16) * 64;
    EXPECT_FLOAT_EQ(plain.u0, x / 1024.0f);
    EXPECT_FLOAT_EQ(plain.v1, (y + 64) / 1024.0f);
    const Thumbnail drawn = *t.result(testing::kPlain);
    for (int row = 0; row < 64; ++row)
        ASSERT_EQ(std::memcmp(kept->pixels.data() + ((y + row) * 1024 + x) * 4, drawn.data() + row * 256, 256), 0);
    SDL_BlendMode blend{};
    SDL_GetTextureBlendMode(plain.texture, &blend);
    EXPECT_EQ(blend, SDL_BLENDMODE_BLEND);
}

TEST(ThingThumbnails, UploadsAtMostTheCountAFrameIntoCellsOfPagesOf256) {
    ThumbsFixture f(300);
    SoftwareRenderer r;
    ThingThumbnails t(f.things, f.game, {}, {}, nullptr, {});
    const std::uint64_t types = f.things.types.size();
    ASSERT_TRUE(qor::testdata::waitFor([&] { return t.pending() == 0; }, std::chrono::seconds(20)));
    for (std::uint64_t i = 0; i < types; ++i)
        t.thumb(i);
    // Once all are finished, every call places 48 of them, lowest first.
    ASSERT_TRUE(qor::testdata::waitFor([&] {
        for (std::uint64_t i = 0; i < types; ++i)
            if (!t.result(i))
                return false;
        return true;
    }));
    for (std::uint64_t i = 0; i < types; ++i)
        t.thumb(i);
    t.upload(r.renderer, 48);
    ASSERT_EQ(t.slots().size(), 48u);
    EXPECT_EQ(t.slots().rbegin()->first, 47u);
    settle(t, r.renderer, types, 48);

    int cell = 0;
    for (const auto& [type, slot] : t.slots()) {
        if (slot.none)
            continue;
        EXPECT_EQ(slot.page, cell / 256);
        EXPECT_EQ(slot.cell, cell % 256);
        ++cell;
    }
    EXPECT_EQ(cell, 307); // all but Nothing
    EXPECT_EQ(t.pages().size(), 2u);
    const ThingThumbnails::Thumb last = t.thumb(t.slots().rbegin()->first);
    EXPECT_EQ(last.texture, t.pages()[1]);
}

TEST(ThingThumbnails, WithoutARendererNothingIsPlacedAndAskingAgainBringsItBack) {
    ThumbsFixture f;
    ThingThumbnails t(f.things, f.game, {}, {}, nullptr, {});
    ASSERT_TRUE(qor::testdata::waitFor([&] { return t.result(testing::kPlain).has_value(); }));
    t.thumb(testing::kPlain);
    t.upload(nullptr, 48); // the page can't be made
    EXPECT_TRUE(t.slots().empty());
    SoftwareRenderer r;
    t.thumb(testing::kPlain);
    t.upload(r.renderer, 48);
    EXPECT_NE(t.thumb(testing::kPlain).texture, nullptr);
}

TEST(ThingThumbnails, WithoutAnImageBagTheWorkerEndsAndNothingStaysPending) {
    qor::testdata::TempFolder game;
    ThumbsFixture f;
    ThingThumbnails t(f.things, game.path(), {}, {}, nullptr, {});
    ASSERT_TRUE(qor::testdata::waitFor([&] { return t.pending() == 0; }));
    const ThingThumbnails::Thumb answer = t.thumb(testing::kPlain);
    EXPECT_TRUE(answer.none);
    EXPECT_EQ(t.pending(), 0u);
    EXPECT_TRUE(t.queued().empty());
}

} // namespace
} // namespace qorsdl::editor

// An editor in a live session rests as an idle editor does while nothing
// changes, and draws again for what comes; a unit it follows keeps it
// drawing.
#include "editor_fixture.h"

#include <optional>

namespace qorsdl::editor::testing {
namespace {

struct FollowingSession : FakeSession {
    std::optional<std::uint16_t> unit;
    std::optional<std::uint16_t> followed(const MapEditor&) const override { return unit; }
};

TEST_F(EditorTest, AnEditorInAQuietSessionRestsAndAFollowedUnitKeepsItDrawing) {
    FollowingSession s;
    EditorContext c = context();
    c.session = &s;
    MapEditor& e = open(std::move(c));
    ASSERT_TRUE(e.inSession());
    e.restWhenIdle = true;
    for (int i = 0; i < 6; ++i)
        e.frame();
    EXPECT_FALSE(e.framePainted());
    EXPECT_GT(e.restMs(), 0);
    const std::uint64_t now = SDL_GetTicks();
    EXPECT_GT(e.restMsAt(now + 2500), 50);
    EXPECT_LE(e.restMsAt(now + 2500), 250);
    // The session still steps while the editor rests.
    const int steps = s.frameSteps;
    e.frame();
    EXPECT_EQ(s.frameSteps, steps + 1);

    // What the link brings and the map shows is drawn once, then it rests.
    ++e.mapPictures;
    e.frame();
    EXPECT_TRUE(e.framePainted());
    e.frame();
    EXPECT_FALSE(e.framePainted());

    // Following a unit, every frame is drawn.
    s.unit = 7;
    for (int i = 0; i < 4; ++i) {
        e.frame();
        EXPECT_TRUE(e.framePainted()) << i;
    }
    s.unit.reset();
    for (int i = 0; i < 4; ++i)
        e.frame();
    EXPECT_FALSE(e.framePainted());
    editor.reset();
}

} // namespace
} // namespace qorsdl::editor::testing

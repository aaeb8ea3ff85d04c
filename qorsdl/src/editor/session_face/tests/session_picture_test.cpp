// The host's Session panel and request popup drawn by the whole editor on
// the software renderer, kept as a PNG and probed: the members' swatches,
// another editor's marker and the popup's place by the map.

#include "qorsdl/src/editor/session_face/tests/face_fixture.h"

#include "mapedit/base/session_tables.h"
#include "qorsdl/src/editor/ui/editor_window.h"
#include "qorsdl/src/imgui_host/dock_layout.h"

#include "qor/archive/png_writer.h"
#include "qor/core/files.h"
#include "qor/tables/modifier_db.h"
#include "qorsdl/src/draw/thing_art.h"

#include <cstdlib>
#include <cstring>

namespace qorsdl::editor::testing {
namespace {

struct Shot {
    SDL_Surface* surface = nullptr;
    ~Shot() { SDL_DestroySurface(surface); }
    std::array<int, 3> at(int x, int y) const {
        Uint8 r = 0, g = 0, b = 0, a = 0;
        SDL_ReadSurfacePixel(surface, x, y, &r, &g, &b, &a);
        return {r, g, b};
    }
    static std::array<int, 3> rgb(std::uint32_t packed) {
        return {static_cast<int>(packed & 0xFF), static_cast<int>(packed >> 8 & 0xFF),
                static_cast<int>(packed >> 16 & 0xFF)};
    }
    static bool near(std::array<int, 3> a, std::array<int, 3> b, int within) {
        for (int i = 0; i < 3; ++i)
            if (std::abs(a[i] - b[i]) > within)
                return false;
        return true;
    }
    // The top-left corner of a solid 10 by 10 block of the colour inside the rectangle.
    std::optional<std::array<int, 2>> block(std::array<int, 3> colour, ImVec2 from, ImVec2 to) const {
        for (int y = static_cast<int>(from.y); y + 10 <= static_cast<int>(to.y); ++y)
            for (int x = static_cast<int>(from.x); x + 10 <= static_cast<int>(to.x); ++x) {
                bool solid = true;
                for (int dy = 0; dy < 10 && solid; ++dy)
                    for (int dx = 0; dx < 10 && solid; ++dx)
                        solid = at(x + dx, y + dy) == colour;
                if (solid)
                    return std::array<int, 2>{x, y};
            }
        return std::nullopt;
    }
    void save(const std::filesystem::path& path) const {
        SDL_Surface* rgba = SDL_ConvertSurface(surface, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(rgba, nullptr);
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(rgba->w) * rgba->h * 4);
        for (int y = 0; y < rgba->h; ++y)
            std::memcpy(pixels.data() + static_cast<std::size_t>(y) * rgba->w * 4,
                        static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch,
                        static_cast<std::size_t>(rgba->w) * 4);
        const auto png = qor::encodePng(rgba->w, rgba->h, pixels.data());
        qor::writeFile(path, png.data(), png.size());
        SDL_DestroySurface(rgba);
    }
};

TEST_F(FaceTest, TheHostsPanelAndPopupOnTheSoftwareRenderer) {
    qor::things::ModifierDb modifiers;
    ThingArt art{fixtureThings()};
    EditorWindow* window_ = nullptr;
    EditorContext c = context();
    c.ui = [&](MapEditor& e) {
        auto made = std::make_unique<EditorWindow>(e, DrawingArt{&art, nullptr, &modifiers});
        window_ = made.get();
        return made;
    };
    open(std::move(c));
    join(3, 2);
    roster({{2, 3, 0, false, "Host"}, {4, 1, 1, false, "Vi"}, {3, 2, 2, false, "Ed"}});
    editorsState({{3, 0, 0}});
    LockTable table;
    for (int i = 0; i < 25; ++i)
        table.locks[{1, 3 + i, 4, {}}] = {3, 1};
    lockList(table);
    request(4, "Vi", "the stairs");
    editor->imgui->dock().focusWindow("Session");
    for (int i = 0; i < 4; ++i)
        editor->frame();
    // Ed's marker a little off the view's centre.
    const std::array<float, 2> point = {editor->viewCentre[0] + 40, editor->viewCentre[1] - 30};
    say(SessionKind::Presence, encodeSessionPresence({3, point[0], point[1], 0, 0, 1}));
    editor->imgui->dock().focusWindow("Session");
    for (int i = 0; i < 3; ++i)
        editor->frame();

    Shot shot{SDL_RenderReadPixels(renderer, nullptr)};
    ASSERT_NE(shot.surface, nullptr) << SDL_GetError();
    const auto file = std::filesystem::path(::testing::TempDir()) / "session_face_panel.png";
    shot.save(file);
    SCOPED_TRACE(file.string());

    ImGuiWindow* panel = ImGui::FindWindowByName("Session");
    ASSERT_NE(panel, nullptr);
    const ImVec2 from = panel->Pos, to(panel->Pos.x + panel->Size.x, panel->Pos.y + panel->Size.y);
    // The host's and the viewer's swatches; the editor has a pencil instead.
    EXPECT_TRUE(shot.block(Shot::rgb(memberColour(2)), from, to));
    EXPECT_TRUE(shot.block(Shot::rgb(memberColour(4)), from, to));
    EXPECT_FALSE(shot.block(Shot::rgb(memberColour(3)), from, to));

    // The cross of Ed's marker: its arms in Ed's colour.
    const float zoom = editor->zoom;
    const float cx = editor->viewPos[0] + editor->viewSize[0] / 2 + 40 * zoom;
    const float cy = editor->viewPos[1] + editor->viewSize[1] / 2 - 30 * zoom;
    const auto armed = [&](float x, float y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (Shot::near(shot.at(static_cast<int>(x) + dx, static_cast<int>(y) + dy), Shot::rgb(memberColour(3)),
                               8))
                    return true;
        return false;
    };
    EXPECT_TRUE(armed(cx - 5, cy));
    EXPECT_TRUE(armed(cx + 5, cy));
    EXPECT_TRUE(armed(cx, cy - 5));
    EXPECT_TRUE(armed(cx, cy + 5));
    EXPECT_FALSE(armed(cx - 20, cy - 20));

    // The popup's top-right corner 12 pixels in from the map's.
    ImGuiWindow* popup = ImGui::FindWindowByName(SessionFace::requestPopupName);
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->Active);
    EXPECT_FLOAT_EQ(popup->Pos.x + popup->Size.x, editor->viewPos[0] + editor->viewSize[0] - 12);
    EXPECT_FLOAT_EQ(popup->Pos.y, editor->viewPos[1] + 12);
    (void)window_;
}

} // namespace
} // namespace qorsdl::editor::testing

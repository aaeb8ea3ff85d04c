// The 3D view: its camera conventions, emitters, wall, floor and thing
// passes, the frame step's draw and pick, and its input, over pictures of
// solid colours on the software renderer.
#include "qorsdl/src/view3d/view3d.h"

#include "qorsdl/src/view3d/tests/view3d_fixture.h"

#include "client/world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace qorsdl {
namespace {

using test::ViewWorld;

constexpr float kNorth = -1.5707964f;
constexpr float kPi = 3.14159265f;

TEST(View3DCamera, SpaceProjectionAndFade) {
    View3D v;
    v.yaw = kNorth;
    v.placeEye(100, 100, 800, 600);
    const auto c = v.toCamera(110, 50, 44);
    EXPECT_NEAR(c[0], 10, 1e-4); // to the right
    EXPECT_NEAR(c[1], 50, 1e-4); // in front
    EXPECT_NEAR(c[2], 0, 1e-4);  // at eye height
    const auto p = v.project(c[0], c[1], 20);
    EXPECT_NEAR(p[0], 400 + 10 * 400 / 50.0f, 1e-3);
    EXPECT_NEAR(p[1], 300 - 20 * 400 / 50.0f, 1e-3);
    // Looking down moves the horizon up the screen.
    v.pitch = -0.5f;
    v.placeEye(100, 100, 800, 600);
    EXPECT_NEAR(v.horizonY, 300 + 400 * std::tan(-0.5f), 1e-3);

    const struct {
        float distance, fade;
    } fades[] = {{0, 1}, {340, 1}, {550, 0.5f}, {760, 0}, {900, 0}, {std::nanf(""), 0}};
    for (const auto& f : fades)
        EXPECT_FLOAT_EQ(View3D::fade(f.distance), f.fade) << f.distance;
    const auto colour = View3D::fadeColour(0x0080FF, 550);
    EXPECT_FLOAT_EQ(colour[0], 255 * 0.5f / 255);
    EXPECT_FLOAT_EQ(colour[1], 128 * 0.5f / 255);
    EXPECT_FLOAT_EQ(colour[2], 0);
    EXPECT_FLOAT_EQ(colour[3], 1);
}

TEST(View3DCamera, RayHitsAndParallelRays) {
    View3D v;
    v.yaw = 0; // east
    v.placeEye(0, 0, 800, 600);
    const auto hit = v.rayHit(50, -10, 50, 30);
    ASSERT_TRUE(hit.hit);
    EXPECT_NEAR(hit.t, 50, 1e-4);
    EXPECT_NEAR(hit.s, 0.25f, 1e-5);
    // A segment along the ray never hits, however close.
    EXPECT_FALSE(v.rayHit(3, 0, 90, 0).hit);
    EXPECT_FALSE(v.rayHit(3, 0.001f, 90, 0.001f).hit);
}

TEST(View3DCamera, ClipNearKeepsCutsAndDrops) {
    auto vertex = [](float depth, float u) {
        View3D::Vertex v;
        v.depth = depth;
        v.lateral = depth * 2;
        v.u = u;
        return v;
    };
    View3D::Vertex out[4];
    const View3D::Vertex behind[3] = {vertex(1, 0), vertex(0.5f, 0), vertex(1.9f, 0)};
    EXPECT_EQ(View3D::clipNear(behind, out), 0);
    const View3D::Vertex front[3] = {vertex(2, 0), vertex(5, 0.5f), vertex(9, 1)};
    ASSERT_EQ(View3D::clipNear(front, out), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(out[i].depth, front[i].depth);
    // One corner behind: it is cut away at depth 2, leaving four.
    const View3D::Vertex one[3] = {vertex(0, 0), vertex(4, 1), vertex(4, 1)};
    ASSERT_EQ(View3D::clipNear(one, out), 4);
    int atNear = 0;
    for (int i = 0; i < 4; ++i) {
        EXPECT_GE(out[i].depth, 2);
        if (out[i].depth == 2) {
            ++atNear;
            EXPECT_FLOAT_EQ(out[i].u, 0.5f);
            EXPECT_FLOAT_EQ(out[i].lateral, 4);
        }
    }
    EXPECT_EQ(atNear, 2);
}

// The bounding box of the pixels that are not black.
std::array<int, 4> litBox(test::SoftwareTarget& t, int w, int h) {
    std::array<int, 4> box{w, h, -1, -1};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto p = t.pixel(x, y);
            if (p[0] + p[1] + p[2] > 0) {
                box[0] = std::min(box[0], x);
                box[1] = std::min(box[1], y);
                box[2] = std::max(box[2], x);
                box[3] = std::max(box[3], y);
            }
        }
    return box;
}

TEST(View3DCrosshair, SizesColoursAndCentre) {
    const struct { int w, h, gap, arm, half; } sizes[] = {{800, 600, 4, 7, 1}, {1600, 1200, 8, 14, 2}};
    for (const auto& s : sizes) {
        test::SoftwareTarget t(s.w, s.h);
        SDL_SetRenderDrawColor(t.renderer, 0, 0, 0, 255);
        SDL_RenderClear(t.renderer);
        View3D v;
        v.drawCrosshair(t.renderer, 3);
        const int cx = s.w / 2, cy = s.h / 2;
        // The arms reach gap + arm from the centre; the dark border is black on black.
        EXPECT_EQ(litBox(t, s.w, s.h), (std::array<int, 4>{cx - s.gap - s.arm, cy - s.gap - s.arm,
                                                           cx + s.gap + s.arm - 1, cy + s.gap + s.arm - 1}))
            << s.h;
        EXPECT_EQ(t.pixel(cx + s.gap, cy), (std::array<std::uint8_t, 4>{255, 210, 60, 255}));
        EXPECT_EQ(t.pixel(cx + s.gap, cy - s.half - 1), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
        // Kind 3 has its centre square.
        EXPECT_EQ(t.pixel(cx, cy), (std::array<std::uint8_t, 4>{255, 210, 60, 255}));
    }
    // Kind 0: pale, no centre; a kind above 7: pale with the centre.
    for (int kind : {0, 9}) {
        test::SoftwareTarget t(800, 600);
        SDL_SetRenderDrawColor(t.renderer, 0, 0, 0, 255);
        SDL_RenderClear(t.renderer);
        View3D v;
        v.drawCrosshair(t.renderer, kind);
        const auto arm = t.pixel(405, 300);
        EXPECT_NEAR(arm[0], 235 * 230 / 255, 1);
        EXPECT_EQ(arm[0], arm[1]);
        const auto centre = t.pixel(400, 300);
        if (kind == 0)
            EXPECT_EQ(centre[0], 0);
        else
            EXPECT_EQ(centre[0], arm[0]);
    }
}

TEST(View3DEmitters, BillboardReachFadeAndTilt) {
    ViewWorld w;
    Sprite* sprite = w.cache.get(test::kBarrelImage);
    ASSERT_NE(sprite, nullptr);
    w.eyeAt(1000, 1000, kNorth);
    // 5.9 in front: not drawn; 6: drawn.
    w.view.billboard(sprite, {255, 255, 255}, 255, 992, 1000 - 5.9f - 50, 1000, 1000 - 5.9f, 0);
    EXPECT_TRUE(w.view.screenSprites.empty());
    w.view.billboard(sprite, {255, 255, 255}, 255, 992, 994 - 50, 1000, 994, 0);
    ASSERT_EQ(w.view.screenSprites.size(), 1u);
    // Exactly 760 away: drawn, black.
    w.eyeAt(1000, 1000, kNorth);
    w.view.billboard(sprite, {255, 255, 255}, 255, 992, 240 - 20, 1000, 240, 8);
    ASSERT_EQ(w.view.screenSprites.size(), 1u);
    const auto& s = w.view.screenSprites[0];
    EXPECT_EQ(s.r + s.g + s.b, 0);
    EXPECT_NEAR(s.scale, 160.0f / 760, 1e-5);
    ASSERT_EQ(w.view.order.size(), 1u);
    EXPECT_EQ(w.view.order[0].kind, 1);
    EXPECT_NEAR(w.view.order[0].key, 760 - 8, 1e-3);

    // With a depth pass the billboard is geometry; tilt leans it back.
    w.view.depthPass = DepthPass::withoutDevice();
    w.view.tilt = std::tan(30 * kPi / 180);
    Sprite tall = *sprite;
    tall.height = 100;
    w.eyeAt(1000, 1000, kNorth);
    w.view.billboard(&tall, {255, 255, 255}, 255, 992, 800 - 100, 1000, 800, 0);
    ASSERT_EQ(w.view.batches.size(), 1u);
    ASSERT_EQ(w.view.batches[0].count, 6u); // wholly above its ground line: one quad
    float nearest = 1e9f, farthest = -1e9f;
    for (const auto& v : w.view.vertices) {
        nearest = std::min(nearest, v.depth);
        farthest = std::max(farthest, v.depth);
    }
    EXPECT_NEAR(farthest - nearest, 57.735f, 0.01f);
    // One that reaches below its ground line gets a second quad on the floor.
    w.eyeAt(1000, 1000, kNorth);
    w.view.billboard(&tall, {255, 255, 255}, 255, 992, 800 - 60, 1000, 800, 0);
    ASSERT_EQ(w.view.batches.size(), 1u);
    EXPECT_EQ(w.view.batches[0].count, 12u);
    w.view.depthPass.reset();
}

TEST(View3DEmitters, UprightFacesSidesCapsAndTrims) {
    ViewWorld w;
    Sprite* sprite = w.cache.get(test::kRedWall);
    Sprite* clear = w.cache.get(test::kClearWall);
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(clear, nullptr);
    // A face running east 100 north of the eye: its south side faces the eye.
    const float left = 990, top = 900 - 56;
    w.eyeAt(1000, 1000, kNorth);
    w.view.verticalQuad(sprite, nullptr, false, left, top, 990, 900, 1014, 900, 990, 900, 1014, 900, 40, 1);
    EXPECT_TRUE(w.view.batches.empty()); // its north side: unseen
    w.view.verticalQuad(sprite, nullptr, false, left, top, 1014, 900, 990, 900, 1014, 900, 990, 900, 40, 1);
    ASSERT_EQ(w.view.batches.size(), 1u);
    EXPECT_EQ(w.view.batches[0].count % 6, 0u);
    // Edge-on: only when two-sided.
    w.eyeAt(1000, 1000, kNorth);
    w.view.verticalQuad(sprite, nullptr, false, left, top, 1000, 950, 1000, 900, 1000, 950, 1000, 900, 40, 1);
    EXPECT_TRUE(w.view.batches.empty());
    w.view.verticalQuad(sprite, nullptr, true, left, top, 1000, 950, 1000, 900, 1000, 950, 1000, 900, 40, 1);
    EXPECT_EQ(w.view.batches.size(), 1u);
    // A single-point texture line: whole inside the picture, nothing outside it.
    w.eyeAt(1000, 1000, kNorth);
    w.view.verticalQuad(sprite, nullptr, true, left, top, 995, 900, 1005, 900, 1000, 900, 1000, 900, 40, 1);
    EXPECT_EQ(w.view.batches.size(), 1u);
    w.view.verticalQuad(sprite, nullptr, true, left, top, 995, 900, 1005, 900, 1020, 900, 1020, 900, 40, 1);
    EXPECT_EQ(w.view.batches.size(), 1u);
    // A transparent picture is the whole height: trimmed by its rows only,
    // so a face whose texture line lies below the picture keeps nothing.
    w.eyeAt(1000, 1000, kNorth);
    w.view.verticalQuad(sprite, nullptr, true, left, top - 200, 995, 900, 1005, 900, 995, 900, 1005, 900, 40, 1);
    EXPECT_TRUE(w.view.batches.empty());
    EXPECT_TRUE(w.view.vertices.empty());
    EXPECT_TRUE(w.view.order.empty());
    // A height beyond any int still tessellates: one row.
    w.eyeAt(1000, 1000, kNorth);
    w.view.verticalQuad(sprite, nullptr, true, left, top, 995, 900, 1005, 900, 995, 900, 1005, 900, 1e30f, 1e-30f);
    for (const auto& v : w.view.vertices)
        EXPECT_TRUE(std::isfinite(v.u) && std::isfinite(v.v) && std::isfinite(v.depth));
    EXPECT_EQ(w.view.vertices.size() % 6, 0u);
    (void)clear;
}

TEST(View3DWalls, SegmentsOfShapes) {
    const auto arms = View3D::wallSegmentsOf(1, 1, 0); // arms 1 and 8
    ASSERT_EQ(arms.size(), 2u);
    EXPECT_FLOAT_EQ(arms[0].x0, 34.5f);
    EXPECT_FLOAT_EQ(arms[0].x1, 46);
    EXPECT_FLOAT_EQ(arms[0].y1, 23);
    EXPECT_FLOAT_EQ(arms[1].x1, 23);
    EXPECT_FLOAT_EQ(arms[1].y1, 46);
    EXPECT_EQ(View3D::wallSegmentsOf(0, 0, 2).size(), 4u);
    const auto own = View3D::wallSegmentsOf(0, 0, 14);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_TRUE(own[0].ownStart);
    EXPECT_FLOAT_EQ(own[0].y0, 23);
    EXPECT_TRUE(View3D::wallSegmentsOf(0, 0, 15).empty());
    EXPECT_TRUE(View3D::wallSegmentsOf(0, 0, 127).empty());
}

TEST(View3DWalls, StraightJointsNeitherLengthenNorCap) {
    ViewWorld w;
    w.addWall(40, 40, 0, test::kStone);
    w.addWall(41, 39, 0, test::kStone);
    w.eyeAt(23 * 40, 23 * 44, kNorth);
    const auto frame = w.frame();
    w.view.buildWalls(frame);
    ASSERT_EQ(w.view.wallSegments.size(), 4u);
    // Arm 1 of (40, 40) and arm 8 of (41, 39) meet at (943, 920) in a line: no
    // lengthening there, nor at the cells' centres, where the arms run on.
    const float corner[2] = {23 * 41, 23 * 40};
    int atCorner = 0;
    for (const auto& s : w.view.wallSegments) {
        for (const float* p : {&s.x0, &s.x1})
            if (std::fabs(p[0] - corner[0]) < 0.01f && std::fabs(p[1] - corner[1]) < 0.01f)
                ++atCorner;
        EXPECT_NEAR(std::hypot(s.x1 - s.x0, s.y1 - s.y0), 11.5f * std::sqrt(2.0f), 1e-3);
        EXPECT_FLOAT_EQ(s.height, 1.25f * 51.5f);
    }
    EXPECT_EQ(atCorner, 2);
    EXPECT_TRUE(w.map->drawnWalls_.test(40 * 256 + 40));
}

TEST(View3DWalls, AngledJointsLengthenAndStayApart) {
    ViewWorld w;
    w.addWall(40, 40, 0, test::kStone); // arm 1 to (943, 920)
    w.addWall(41, 40, 1, test::kBlue);  // arm 2 from (954.5, 931.5) to (943, 920)
    w.eyeAt(23 * 40, 23 * 44, kNorth);
    const auto frame = w.frame();
    w.view.buildWalls(frame);
    ASSERT_EQ(w.view.wallSegments.size(), 4u);
    int lengthened = 0;
    for (const auto& s : w.view.wallSegments)
        if (std::hypot(s.x1 - s.x0, s.y1 - s.y0) > 11.5f * std::sqrt(2.0f) + 2.9f)
            ++lengthened;
    EXPECT_EQ(lengthened, 2); // each into the joint
    for (const auto& [key, entry] : w.cache.namedSprites)
        EXPECT_EQ(key.rfind("view3d-wall:", 0), std::string::npos) << key;
}

TEST(View3DWalls, ComposedKeyOfNeighbours) {
    ViewWorld w;
    w.addWall(40, 40, 0, test::kKeyA);
    w.addWall(41, 39, 0, test::kKeyB);
    w.eyeAt(23 * 40, 23 * 44, kNorth);
    const auto frame = w.frame();
    w.view.buildWalls(frame);
    EXPECT_EQ(w.cache.namedSprites.count("view3d-wall:1234:1235@23,-23"), 1u);
    EXPECT_EQ(w.cache.namedSprites.count("view3d-wall:1235:1234@-23,23"), 1u);
}

TEST(View3DWalls, MeasuredHeightsAndWhatIsLeftOut) {
    ViewWorld w;
    const auto frame = w.frame();
    EXPECT_FLOAT_EQ(w.view.wallHeight(frame, test::kStone), 51.5f);
    EXPECT_FLOAT_EQ(w.view.wallHeight(frame, test::kClear), 60);
    EXPECT_FLOAT_EQ(w.view.wallHeight(frame, test::kTall), 160);
    EXPECT_FLOAT_EQ(w.view.wallHeight(frame, test::kEighty), 80.5f);
    EXPECT_FLOAT_EQ(w.view.wallHeight(frame, 200), 60); // beyond the table

    // Drawn (1 + wallScale) as high; the definition beyond the table, a shape
    // beyond 14 and a wall more than 30 behind the eye are left out or unmarked.
    w.addWall(40, 40, 0, test::kEighty);
    w.addWall(42, 40, 0, 200);
    w.addWall(44, 40, 20, test::kStone);
    w.addWall(40, 46, 0, test::kStone); // 31 units behind the eye (centre y 1069.5)
    w.eyeAt(931.5f, 1069.5f - 31 - 0.5f, kNorth);
    w.view.buildWalls(frame);
    float tallest = 0;
    for (const auto& s : w.view.wallSegments)
        tallest = std::max(tallest, s.height);
    EXPECT_FLOAT_EQ(tallest, 1.25f * 80.5f);
    EXPECT_FALSE(w.map->drawnWalls_.test(42 * 256 + 40));
    EXPECT_FALSE(w.map->drawnWalls_.test(44 * 256 + 40));
    EXPECT_FALSE(w.map->drawnWalls_.test(40 * 256 + 46));
    EXPECT_TRUE(w.map->drawnWalls_.test(40 * 256 + 40));
}

TEST(View3DWalls, PickOnTheWallAhead) {
    ViewWorld w;
    w.addWall(40, 40, 2, test::kStone); // a cross at (931.5, 931.5)
    w.eyeAt(931.5f, 1000, kNorth);
    const auto frame = w.frame();
    w.view.buildWalls(frame);
    ASSERT_TRUE(w.view.pickFound);
    EXPECT_FALSE(w.view.pickIsThing);
    EXPECT_NEAR(w.view.pickPoint[0], 931.5f, 0.5f);
    EXPECT_LT(w.view.pickDistance, 70);
}

TEST(View3DThings, ShapesByKind) {
    ViewWorld w;
    const auto frame = w.frame();
    // A box solid 60 high or more lies flat at height 58: never a billboard.
    w.addObject("Shelf", 1000, 900);
    w.eyeAt(1000, 1000, kNorth);
    w.view.buildThings(frame);
    EXPECT_TRUE(w.view.screenSprites.empty());
    ASSERT_EQ(w.view.batches.size(), 1u);
    EXPECT_EQ(w.view.batches[0].count, 24u);
    EXPECT_NEAR(w.view.vertices[0].height, 58 - View3D::kEyeHeight, 1e-4);
    EXPECT_EQ(w.view.drawnAt.size(), 1u);

    // A door facing nearly north or south is a billboard; others are panels.
    for (std::uint8_t direction = 0; direction < 32; ++direction) {
        w.map->objects_.clear();
        auto& door = w.addObject("Barrel", 1000, 900);
        door.isDoor = true;
        door.doorDirection = direction;
        w.eyeAt(1000, 1000, kNorth);
        w.view.buildThings(frame);
        const bool panel = std::abs(facingOffset(direction).first) >= 10;
        EXPECT_EQ(w.view.screenSprites.empty(), panel) << int(direction);
    }

    // A hanging thing with no wall near is a billboard 8 nearer in the order.
    w.map->objects_.clear();
    w.addObject("Painting", 1000, 900);
    w.eyeAt(1000, 1000, kNorth);
    w.view.wallSegments.clear();
    w.view.buildThings(frame);
    ASSERT_EQ(w.view.order.size(), 1u);
    EXPECT_NEAR(w.view.order[0].key, 100 - 8, 1e-3);
    // With a wall within 26 it hangs on it instead.
    w.view.wallSegments.push_back({980, 890, 1020, 890, 60});
    w.eyeAt(1000, 1000, kNorth);
    w.view.buildThings(frame);
    EXPECT_TRUE(w.view.screenSprites.empty());
    EXPECT_EQ(w.view.batches.size(), 1u);
    w.view.wallSegments.clear();
}

TEST(View3DThings, SolidsObelisksAndGrowth) {
    ViewWorld w;
    const auto frame = w.frame();
    w.addObject("Obelisk", 1000, 900);
    w.eyeAt(1000, 1000, kNorth);
    w.view.buildThings(frame);
    ASSERT_FALSE(w.view.vertices.empty());
    float top = -1e9f;
    for (const auto& v : w.view.vertices)
        top = std::max(top, v.height + View3D::kEyeHeight);
    EXPECT_NEAR(top, 54, 1e-3);
    EXPECT_TRUE(w.view.screenSprites.empty());

    // A solid whose opaque picture is three times as wide as its footprint
    // grows by 1.5, not 3: corner C2 lies at x + 1.5 (a + b).
    const TypeArt* crate = w.art.byName("Crate");
    ASSERT_NE(crate, nullptr);
    Sprite* wide = w.cache.get(test::kWideImage);
    w.eyeAt(1000, 1100, kNorth);
    w.view.solid(frame, wide, test::kWideImage, *crate, nullptr, 970, 884, 1000, 900);
    const float ab = 0.35355338f * 40;
    float east = -1e9f;
    for (const auto& v : w.view.vertices)
        east = std::max(east, v.lateral + 1000);
    EXPECT_NEAR(east, 1000 + 1.5f * ab, 1e-3);
}

TEST(View3DThings, PicksByAlphaAndLiveExtents) {
    ViewWorld w;
    const auto frame0 = w.frame();
    Sprite* sprite = w.cache.get(test::kBarrelImage);
    // A scene sprite under the crosshair: alpha 127 is never picked, 128 is.
    for (std::uint8_t alpha : {127, 128}) {
        MapView::SceneSprite s;
        s.image = sprite;
        s.x = 1000;
        s.y = 950 - 54 + 16; // its picture reaches above the eye
        s.key = 950;
        s.worldX = 1000;
        s.worldY = 950;
        s.alpha = alpha;
        auto frame = frame0;
        frame.sceneSprites = &s;
        frame.sceneCount = 1;
        w.eyeAt(1000, 1000, kNorth);
        w.view.buildThings(frame);
        ASSERT_EQ(w.view.screenSprites.size(), 1u);
        EXPECT_EQ(w.view.pickFound != 0, alpha == 128) << int(alpha);
        // A floor mark (key more than 50000 below) is not a billboard.
        s.key = s.worldY - 50000.5f;
        w.eyeAt(1000, 1000, kNorth);
        w.view.buildThings(frame);
        EXPECT_TRUE(w.view.screenSprites.empty());
    }

    // A creature whose extent is live is left to its scene sprite; scenery
    // with a live extent is drawn from the map and its live sprite skipped.
    std::set<std::uint32_t> live{7, 8};
    w.addObject("Bat", 1000, 900, 7);
    w.addObject("Barrel", 1040, 900, 8);
    MapView::SceneSprite s;
    s.image = sprite;
    s.x = 1041;
    s.y = 900;
    s.key = 900;
    s.worldX = 1041;
    s.worldY = 900;
    auto frame = frame0;
    frame.liveExtents = &live;
    frame.sceneSprites = &s;
    frame.sceneCount = 1;
    w.eyeAt(1000, 1000, kNorth);
    w.view.buildThings(frame);
    ASSERT_EQ(w.view.screenSprites.size(), 1u);
    EXPECT_FLOAT_EQ(w.view.screenSprites[0].x, w.view.centreX + w.view.screenSprites[0].scale * (1040 - 8 - 1000));
    ASSERT_EQ(w.view.drawnAt.size(), 1u);
    EXPECT_FLOAT_EQ(w.view.drawnAt[0][0], 1040);
}

// The RGBA of a texture's pixel, read back through the renderer.
std::array<std::uint8_t, 4> texturePixel(SDL_Renderer* r, SDL_Texture* t, int x, int y) {
    SDL_Texture* previous = SDL_GetRenderTarget(r);
    SDL_SetRenderTarget(r, t);
    const SDL_Rect rect{x, y, 1, 1};
    SDL_Surface* s = SDL_RenderReadPixels(r, &rect);
    SDL_SetRenderTarget(r, previous);
    std::array<std::uint8_t, 4> out{};
    if (s) {
        SDL_Surface* rgba = SDL_ConvertSurface(s, SDL_PIXELFORMAT_RGBA32);
        if (rgba) {
            const auto* p = static_cast<const std::uint8_t*>(rgba->pixels);
            out = {p[0], p[1], p[2], p[3]};
            SDL_DestroySurface(rgba);
        }
        SDL_DestroySurface(s);
    }
    return out;
}

TEST(View3DFloor, TextureSizeReachAndFlatThings) {
    ViewWorld w;
    // Flat things 800 and 800.5 from the eye (a 3-4-5 triangle).
    w.addObject("Rug", 1000 + 480, 1000 + 640, 1);
    w.addObject("Rug", 1000 - 480.3f, 1000 - 640.4f, 2);
    w.eyeAt(1000, 1000, kNorth);
    auto frame = w.frame();
    w.view.buildFloorTexture(frame);
    ASSERT_NE(w.view.floorTexture, nullptr);
    EXPECT_EQ(w.view.floorTextureSize, 1600);
    EXPECT_FLOAT_EQ(w.view.floorCorner[0], 200);
    EXPECT_EQ(texturePixel(w.target.renderer, w.view.floorTexture, 1280, 1435)[0], 255);
    EXPECT_EQ(texturePixel(w.target.renderer, w.view.floorTexture, 1600 - 1280 - 1, 1600 - 1440 - 6)[0], 0);
    // The HD image pack doubles the pixels, not the area.
    frame.hdPack = true;
    w.view.buildFloorTexture(frame);
    EXPECT_EQ(w.view.floorTextureSize, 3200);
    EXPECT_FLOAT_EQ(w.view.floorScale, 2);
    EXPECT_FLOAT_EQ(w.view.floorCorner[0], 200);
}

TEST(View3DFloor, FacadeRunsNeedFourColumns) {
    // Facade tiles in a row; an Extent thing on them gives the base line.
    // Its reach covers columns whose own row is marked: the run's width.
    for (int wanted : {3, 4}) {
        ViewWorld w;
        w.eyeAt(1000, 1100, kNorth);
        auto frame = w.frame();
        w.view.buildFloorTexture(frame);
        MapView::Tile tile;
        tile.tile = 1; // HouseFacade
        // Cell centres lie 2 off the diamond's middle, or on it: even or odd widths.
        tile.x = wanted == 3 ? 979 : 977;
        tile.y = 900;
        w.map->tiles_.push_back(tile);
        // Rows near the diamond's bottom tip are narrow: find the row whose
        // marked cells number `wanted`.
        float y = 0;
        for (float candidate = 945.9f; candidate > 900; candidate -= 0.25f) {
            const int row = static_cast<int>((candidate - w.view.floorCorner[1]) / 4);
            const float cy = w.view.floorCorner[1] + 4 * (static_cast<float>(row) + 0.5f);
            int n = 0;
            for (int col = 0; col < 400; ++col) {
                const float cx = w.view.floorCorner[0] + 4 * (static_cast<float>(col) + 0.5f);
                n += std::fabs(cx - tile.x - 23) + std::fabs(cy - tile.y - 23) <= 23 ? 1 : 0;
            }
            if (n == wanted) {
                y = candidate;
                break;
            }
        }
        ASSERT_NE(y, 0);
        w.addObject("ExtentA", 1000, y);
        w.view.buildFacades(frame);
        EXPECT_EQ(w.view.batches.size(), wanted == 4 ? 4u : 0u) << wanted;
    }
    // No Extent thing: no faces.
    ViewWorld w;
    w.eyeAt(1000, 1100, kNorth);
    auto frame = w.frame();
    w.view.buildFloorTexture(frame);
    MapView::Tile tile;
    tile.tile = 1;
    tile.x = 977;
    tile.y = 900;
    w.map->tiles_.push_back(tile);
    w.view.buildFacades(frame);
    EXPECT_TRUE(w.view.batches.empty());
}

TEST(View3DFrame, FreeFlightStepsAndThePick) {
    ViewWorld w;
    auto frame = w.frame();
    w.view.enabled = w.view.active = 1;
    w.view.moveForward = 1;
    // The first step has no time to move in.
    w.view.draw(frame);
    EXPECT_FLOAT_EQ(w.camera.x, 1000);
    EXPECT_FLOAT_EQ(w.camera.y, 1000);
    // After a long pause at most 0.1 s of flight: 32 units north.
    w.view.lastTime = SDL_GetTicksNS() - 10'000'000'000ull;
    w.view.draw(frame);
    EXPECT_NEAR(w.camera.y, 1000 - 32, 1e-3);
    EXPECT_NEAR(w.camera.x, 1000, 1e-3);
    w.view.moveForward = 0;

    // Nothing hit: 300 ahead looking level, where the ray meets the ground
    // looking down, never beyond 760.
    const struct { float pitch, ahead; } picks[] = {{0, 300}, {0.3f, 300}, {-0.5f, 44 / std::tan(0.5f)}, {-0.01f, 760}};
    for (const auto& p : picks) {
        w.view.pitch = p.pitch;
        w.view.draw(frame);
        ASSERT_TRUE(w.view.pickResult.valid);
        EXPECT_FALSE(w.view.pickResult.isThing);
        EXPECT_NEAR(w.camera.y - w.view.pickResult.y, p.ahead, 0.01f) << p.pitch;
    }
}

TEST(View3DFrame, FallbackFrameByPixels) {
    ViewWorld w(320, 200);
    for (int x = 0; x < 30; ++x)
        for (int y = 0; y < 30; ++y) {
            MapView::Tile tile;
            tile.x = 46.0f * static_cast<float>(x) + 300;
            tile.y = 46.0f * static_cast<float>(y) + 300;
            tile.tile = 0;
            w.map->tiles_.push_back(tile);
        }
    w.addWall(43, 35, 2, test::kStone); // ahead of the eye, north
    auto frame = w.frame();
    w.view.enabled = w.view.active = 1;
    SDL_SetRenderDrawColor(w.target.renderer, 0, 0, 0, 255);
    SDL_RenderClear(w.target.renderer);
    w.view.draw(frame);
    // Black sky above the wall, the floor near the eye at full light,
    // and the wall (red) ahead at the crosshair's height.
    EXPECT_EQ(w.target.pixel(5, 5), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
    EXPECT_EQ(w.target.pixel(160, 195), (std::array<std::uint8_t, 4>{0, 255, 0, 255}));
    const auto wall = w.target.pixel(160, 100);
    EXPECT_GT(wall[0], 100);
    EXPECT_EQ(wall[1], 0);
    // The same frame twice gives the same picture.
    const auto first = w.target.pixels(0, 0, 320, 200);
    SDL_RenderClear(w.target.renderer);
    w.view.draw(frame);
    EXPECT_EQ(w.target.pixels(0, 0, 320, 200), first);
}

TEST(View3DFrame, HeldWeaponSwingsAndShield) {
    ViewWorld w(320, 200);
    qor::client::World world;
    auto equip = [&](std::uint16_t id, const char* type) {
        qor::client::InventoryItem item;
        item.id = id;
        item.type = static_cast<std::uint16_t>(w.things.nameIndex.at(type) + 1);
        item.equipped = true;
        world.inventory[id] = item;
    };
    equip(1, "Sword");
    equip(2, "RoundShield");
    auto frame = w.frame();
    frame.world = &world;
    frame.modifiers = &w.modifiers;
    w.eyeAt(1000, 1000, kNorth);
    SDL_SetRenderDrawColor(w.target.renderer, 0, 0, 0, 255);
    SDL_RenderClear(w.target.renderer);
    w.view.drawHeldItems(frame);
    // The weapon at the lower right, the shield (blue) at the lower left.
    EXPECT_GT(w.target.pixel(256, 160)[1], 0);
    EXPECT_GT(w.target.pixel(48, 172)[2], 200);
    EXPECT_EQ(w.view.swingStart, -1);
    // Holding Action starts a swing; holding on keeps it until it is 0.42 s old.
    frame.actionHeld = true;
    w.view.drawHeldItems(frame);
    const double start = w.view.swingStart;
    EXPECT_GE(start, 0);
    w.view.drawHeldItems(frame);
    EXPECT_EQ(w.view.swingStart, start);
    w.view.swingStart = start - 0.43;
    w.view.drawHeldItems(frame);
    EXPECT_GT(w.view.swingStart, start - 0.43); // a new swing
    // Released mid-swing, the swing runs on; once over it ends.
    frame.actionHeld = false;
    const double running = w.view.swingStart;
    w.view.drawHeldItems(frame);
    EXPECT_EQ(w.view.swingStart, running);
    SDL_Delay(450);
    w.view.drawHeldItems(frame);
    EXPECT_EQ(w.view.swingStart, -1);
}

SDL_Event keyEvent(SDL_Scancode code, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    e.key.scancode = code;
    e.key.down = down;
    e.key.repeat = repeat;
    return e;
}

TEST(View3DInput, LookKeysAndActions) {
    View3D v;
    std::string action;
    SDL_Event motion{};
    motion.type = SDL_EVENT_MOUSE_MOTION;
    motion.motion.xrel = 100;
    motion.motion.yrel = 1000;
    // Not in use: nothing taken.
    EXPECT_FALSE(v.handleEvent(motion, action));
    v.enabled = v.active = 1;
    EXPECT_TRUE(v.handleEvent(motion, action));
    EXPECT_NEAR(v.yaw, -1.5707964f + 0.35f, 1e-5);
    EXPECT_FLOAT_EQ(v.pitch, -1.1f);
    // Non-finite motion leaves the look alone.
    motion.motion.xrel = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(v.handleEvent(motion, action));
    EXPECT_TRUE(std::isfinite(v.yaw));
    v.setLook(std::numeric_limits<float>::infinity(), 10);
    EXPECT_TRUE(std::isfinite(v.yaw));
    EXPECT_NEAR(v.pitch, 10 * kPi / 180, 1e-6);
    // Alt held: look paused, motion passed on.
    SDL_Event alt = keyEvent(SDL_SCANCODE_LALT, true);
    EXPECT_FALSE(v.handleEvent(alt, action));
    const float yaw = v.yaw;
    motion.motion.xrel = 50;
    EXPECT_FALSE(v.handleEvent(motion, action));
    EXPECT_EQ(v.yaw, yaw);
    alt = keyEvent(SDL_SCANCODE_LALT, false);
    v.handleEvent(alt, action);
    // Clicks go nowhere under the pointer while looking.
    SDL_Event click{};
    click.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
    click.button.x = 10;
    EXPECT_FALSE(v.handleEvent(click, action));
    EXPECT_EQ(click.button.x, -10000);

    const struct {
        SDL_Scancode code;
        const char* control;
    } spells[] = {{SDL_SCANCODE_E, "PreviousSpellSet"},
                  {SDL_SCANCODE_R, "NextSpellSet"},
                  {SDL_SCANCODE_1, "InvokeSlot1"},
                  {SDL_SCANCODE_5, "InvokeSlot5"}};
    for (const auto& s : spells) {
        action.clear();
        SDL_Event e = keyEvent(s.code, true);
        EXPECT_TRUE(v.handleEvent(e, action));
        EXPECT_EQ(action, s.control);
        action.clear();
        e = keyEvent(s.code, true, true);
        EXPECT_TRUE(v.handleEvent(e, action));
        EXPECT_TRUE(action.empty());
    }
    EXPECT_TRUE(v.slotRecently());

    // Movement keys; a release while suspended still clears.
    SDL_Event w = keyEvent(SDL_SCANCODE_W, true);
    EXPECT_TRUE(v.handleEvent(w, action));
    EXPECT_EQ(v.moveForward, 1);
    v.suspended = 1;
    SDL_Event d = keyEvent(SDL_SCANCODE_D, true);
    EXPECT_FALSE(v.handleEvent(d, action));
    EXPECT_EQ(v.moveRight, 0);
    w = keyEvent(SDL_SCANCODE_W, false);
    EXPECT_TRUE(v.handleEvent(w, action));
    EXPECT_EQ(v.moveForward, 0);
    SDL_Event e = keyEvent(SDL_SCANCODE_E, true);
    EXPECT_FALSE(v.handleEvent(e, action));
}

TEST(View3DInput, StartingLookFromTheCommandLine) {
    View3D v;
    v.setLook(90, 80); // --3d-look 90 80: the pitch stops at its limit
    EXPECT_NEAR(v.yaw, kPi / 2, 1e-6);
    EXPECT_FLOAT_EQ(v.pitch, 1.1f);
    v.setLook(-30, -200);
    EXPECT_NEAR(v.yaw, -kPi / 6, 1e-6);
    EXPECT_FLOAT_EQ(v.pitch, -1.1f);
}

// The facing and the walking direction in 256ths of a turn, as the 2D game
// counts them: a whole turn is none, half a turn 128, forward and right
// together an eighth of a turn past the view.
TEST(View3DInput, FacingAndDirectionsInTheGamesTurns) {
    View3D v;
    v.yaw = 1;
    EXPECT_FALSE(v.facing()) << "a view that does not run gives no facing";
    v.enabled = 1;
    EXPECT_FALSE(v.facing());
    v.active = 1;
    const struct {
        float yaw;
        int facing;
    } turns[] = {{0, 0}, {2 * kPi, 0}, {kPi, 128}, {-kPi, 128}, {kPi / 2, 64}, {-kPi / 2, 192}, {4 * kPi + 0.01f, 0}};
    for (const auto& t : turns) {
        v.yaw = t.yaw;
        ASSERT_TRUE(v.facing()) << t.yaw;
        EXPECT_EQ(*v.facing(), t.facing) << t.yaw;
    }

    const struct {
        float yaw;
        std::uint8_t forward, back, left, right;
        bool action;
        int direction; // -1: the fallback, not moving
    } moves[] = {
        {0, 1, 0, 0, 1, false, 32},         // forward and right
        {0, 1, 0, 1, 0, false, 224},        // forward and left
        {0, 0, 0, 0, 1, false, 64},         // right alone: a quarter turn
        {0, 0, 1, 0, 0, false, 128},        // back
        {kPi / 2, 1, 0, 0, 1, false, 96},   // the keys turn with the view
        {-kPi / 2, 1, 0, 0, 1, false, 224}, //
        {0, 1, 1, 0, 0, false, -1},         // forward and back cancel
        {0, 1, 0, 0, 1, true, 0},           // with Action only forward counts, along the view
        {0, 0, 0, 0, 1, true, -1},          // with Action a step aside does not walk
        {kPi, 1, 0, 0, 0, true, 128},       //
    };
    for (const auto& m : moves) {
        v.yaw = m.yaw;
        v.moveForward = m.forward;
        v.moveBack = m.back;
        v.moveLeft = m.left;
        v.moveRight = m.right;
        EXPECT_EQ(v.wantsMove(m.action), m.direction >= 0)
            << m.yaw << " " << int(m.forward) << int(m.back) << int(m.left) << int(m.right) << m.action;
        EXPECT_EQ(v.moveDirection(5, m.action), m.direction >= 0 ? m.direction : 5)
            << m.yaw << " " << int(m.forward) << int(m.back) << int(m.left) << int(m.right) << m.action;
    }
    // Suspended (a window takes the pointer), the keys walk nowhere.
    v.moveForward = 1;
    v.moveBack = v.moveLeft = v.moveRight = 0;
    v.suspended = 1;
    EXPECT_FALSE(v.wantsMove(false));
    EXPECT_EQ(v.moveDirection(5, false), 5);
}

TEST(View3DInput, FacingMovingAndAiming) {
    View3D v;
    v.enabled = v.active = 1;
    v.yaw = -kPi / 2;
    EXPECT_FALSE(v.wantsMove(false));
    v.moveRight = 1;
    EXPECT_TRUE(v.wantsMove(false));
    EXPECT_FALSE(v.wantsMove(true));
    EXPECT_EQ(v.moveDirection(5, false), 0); // north + a quarter turn: east
    v.moveForward = 1;
    EXPECT_EQ(v.moveDirection(5, true), 192);
    EXPECT_EQ(v.moveDirection(5, false), 224);

    // A thing north of the eye facing south (toward it) shows its south
    // picture; facing east, its picture turns with the view.
    v.placeEye(0, 0, 800, 600);
    EXPECT_EQ(v.spriteFacing(7, 0, -100), 7);
    EXPECT_EQ(v.spriteFacing(7, 100, 0), 5);
    EXPECT_EQ(v.spriteFacing(4, 0, -100), 4);
    EXPECT_EQ(v.spriteFacing(9, 0, -100), 9);

    // The aim: nothing until a pick; a ground pick near the eye is pushed out.
    const Camera camera{0, 0, 1, 800, 600};
    EXPECT_FALSE(v.pickScreenPoint(camera, false));
    v.pickResult = {0, -50, true, false};
    const auto near = v.pickScreenPoint(camera, false);
    ASSERT_TRUE(near);
    EXPECT_FLOAT_EQ((*near)[1], 300 - 50);
    const auto out = v.pickScreenPoint(camera, true);
    ASSERT_TRUE(out);
    EXPECT_NEAR((*out)[1], 300 - 160, 1e-3);
    // An aim 100 units ahead is pushed to 160 along the view; a thing there
    // is aimed at where it stands.
    v.pickResult = {0, -100, true, false};
    ASSERT_TRUE(v.pickScreenPoint(camera, true));
    EXPECT_NEAR((*v.pickScreenPoint(camera, true))[0], 400, 1e-3);
    EXPECT_NEAR((*v.pickScreenPoint(camera, true))[1], 300 - 160, 1e-3);
    EXPECT_NEAR((*v.pickScreenPoint(camera, false))[1], 300 - 100, 1e-3);
    v.pickResult = {0, -100, true, true};
    EXPECT_NEAR((*v.pickScreenPoint(camera, true))[1], 300 - 100, 1e-3);
    // With Alt held or a window over the view the mouse aims, not the view.
    v.altHeld = 1;
    EXPECT_FALSE(v.pickScreenPoint(camera, true));
    v.altHeld = 0;
    v.suspended = 1;
    EXPECT_FALSE(v.pickScreenPoint(camera, true));
    v.suspended = 0;
    // A slot key just pressed walks along the view with the forward key only.
    v.moveForward = 0;
    v.moveRight = 1;
    EXPECT_TRUE(v.wantsMove(false));
    v.lastSlotTicks = std::max<std::uint64_t>(SDL_GetTicks(), 1);
    EXPECT_TRUE(v.slotRecently());
    EXPECT_FALSE(v.wantsMove(false));
    v.moveForward = 1;
    EXPECT_EQ(v.moveDirection(5, false), 192);
    v.lastSlotTicks = 0;
    EXPECT_EQ(v.lightCamera(camera).width, 1600);
    v.active = 0;
    EXPECT_EQ(v.lightCamera(camera).width, 800);
}

} // namespace
} // namespace qorsdl

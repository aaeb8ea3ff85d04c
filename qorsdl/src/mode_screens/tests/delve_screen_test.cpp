// The Delving screen: the run map's layout, nodes, flags and links from the
// host's run map (short paths and lists read only inside their bounds), the
// run panel's toggle, bonus line and records, the campfire's and altar's
// windows and choices, and the screen over a real Delving client: binding,
// routing, the choices sent, and the test switches.

#include "qorsdl/src/mode_screens/delve_screen.h"

#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/draw/sprite.h"
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/mode_screens/delve_run_map.h"
#include "qorsdl/src/mode_screens/mode_screen_link.h"
#include "qorsdl/src/mode_screens/mode_ui_table.h"

#include "client/headless_client.h"
#include "modes/delve/client/delve_client.h"
#include "modes/delve_data/delve_data.h"
#include "testdata/hd_pack_builder.h"
#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace qorsdl {
namespace {

namespace dm = qor::server::delvemap;
using namespace delveui;

struct Link : ModeScreenLink {
    Font* shownFont = nullptr;
    std::int64_t frameNumber() const override { return 1; }
    Font* font() override { return shownFont; }
};

struct Canvas {
    SDL_Surface* surface;
    SDL_Renderer* renderer;
    Canvas(int w, int h)
        : surface(SDL_CreateSurface(w, h, SDL_PIXELFORMAT_RGBA32)), renderer(SDL_CreateSoftwareRenderer(surface)) {}
    ~Canvas() {
        SDL_DestroyRenderer(renderer);
        SDL_DestroySurface(surface);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    Rgba at(float x, float y) {
        SDL_RenderPresent(renderer);
        Rgba c;
        SDL_ReadSurfacePixel(surface, static_cast<int>(x), static_cast<int>(y), &c.r, &c.g, &c.b, &c.a);
        return c;
    }
};

// A Delving client over a protocol client that records what it sends.
struct Rig {
    qor::client::HeadlessClient client{qor::client::PlayerProfile{}, nullptr, {}, {}};
    qor::client::DelveClient delve{client};
    std::vector<std::vector<std::uint8_t>> sent;
    Rig() {
        client.messageTap = [this](bool outgoing, std::span<const std::uint8_t> m) {
            if (outgoing)
                sent.emplace_back(m.begin(), m.end());
        };
    }
};

dm::RunMap sampleMap() {
    Rig rig;
    EXPECT_TRUE(playDelveSample(rig.delve, "--fake-delve"));
    return *rig.delve.runMap;
}

SDL_Event mouse(bool down, float x, float y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event key(SDL_Keycode k) {
    SDL_Event e{};
    e.type = SDL_EVENT_KEY_DOWN;
    e.key.key = k;
    return e;
}

// Ten pixels a character, whole UTF-8 characters counted.
float tenEach(std::string_view text) {
    return 10.0f * static_cast<float>(characterCount(text));
}

// The run map's pictures by name: the image bag's, else the HD image
// pack's, which may name a picture the bag knows by another name.
TEST(DelveScreenImages, APictureOnlyThePackNamesIsFound) {
    qor::testdata::TempFolder folder("qor-delve-pack");
    const std::vector<qor::testdata::DrawnImage> images = {qor::testdata::drawSolidImage(8, 8, 0x7C00),
                                                           qor::testdata::drawSolidImage(8, 8, 0x03E0)};
    const auto files = qor::testdata::imageBagOf(images, {"Vadov/Fight.pcx", "other.pcx"});
    const auto index = folder.write("video.idx", files.index);
    qor::video::ImageBag bag(folder.write("video.bag", files.bag), index);
    Canvas canvas(16, 16);
    SpriteCache cache(canvas.renderer, bag);
    struct PackLink : Link {
        SpriteCache* cache = nullptr;
        SpriteCache* sprites() override { return cache; }
    } link;
    link.cache = &cache;
    DelveUi screen(link);
    const auto& byName = screen.runPanel().imageByName;
    EXPECT_NE(byName("Fight"), nullptr);
    EXPECT_EQ(byName("Shrine"), nullptr);
    // A pack whose second picture is the shrine's.
    const auto path = folder / "video_hd.qxp";
    qor::testdata::writeHdPack(path, 2, {{1, qor::testdata::scaledPackImage(images[1], 2, "Vadov/Shrine.pcx")}}, 0);
    auto pack = openImagePack(path, index);
    ASSERT_TRUE(pack);
    cache.setImagePack(std::move(pack), {});
    EXPECT_NE(byName("Fight"), nullptr);
    const Sprite* shrine = byName("Shrine");
    ASSERT_NE(shrine, nullptr);
    EXPECT_TRUE(shrine->hd);
    EXPECT_EQ(byName("Elite"), nullptr);
}

TEST(DelveRunMap, LayoutWithAndWithoutGates) {
    // 800 x 600 at scale 1 with a 13-pixel line: the nodes 30 apart, the
    // panel 768 wide; the columns 110 (capped) without gates and 650 / 11.5
    // with them.
    const struct {
        bool gates;
        std::size_t finished;
        float height, top, centre, column;
    } cases[] = {
        {false, 0, 266.8f, 124, 254.8f, 110},      {false, 3, 305.8f, 85, 215.8f, 110},
        {true, 0, 448.5f, 8, 238.1f, 650 / 11.5f}, {true, 1, 461.5f, 8, 238.1f, 650 / 11.5f},
        {true, 3, 487.5f, 8, 238.1f, 650 / 11.5f}, {true, 7, 487.5f, 8, 238.1f, 650 / 11.5f},
        {false, 2, 292.8f, 98, 228.8f, 110},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gates << " " << c.finished);
        const RunMapLayout l = runMapLayout(800, 600, 1, 13, c.gates, c.finished);
        EXPECT_FLOAT_EQ(l.width, 768);
        EXPECT_FLOAT_EQ(l.left, 16);
        EXPECT_NEAR(l.height, c.height, 1e-3);
        EXPECT_FLOAT_EQ(l.top, c.top);
        EXPECT_NEAR(l.centreY, c.centre, 1e-3);
        EXPECT_NEAR(l.columnStep, c.column, 1e-3);
        EXPECT_NEAR(l.gridLeft, 16 + (768 - l.columnStep * l.span) / 2, 1e-3);
        EXPECT_EQ(l.gateOffset > 0, c.gates);
    }
    // The toggle sits 123 and 167 scaled pixels in from the corner.
    const SDL_FRect t = toggleRect(1920, 1080, 1.8f);
    EXPECT_FLOAT_EQ(t.x, 1920 - 123 * 1.8f);
    EXPECT_FLOAT_EQ(t.y, 1080 - 167 * 1.8f);
    EXPECT_FLOAT_EQ(t.w, 28 * 1.8f);
}

TEST(DelveRunMap, SamplePathFlagsAndLinks) {
    const dm::RunMap map = sampleMap();
    const RunMapLayout l = runMapLayout(1920, 1080, 1.8f, 20, true, map.acts.size());
    const RunMapScene scene = buildRunMap(map, l, 1.8f);
    EXPECT_EQ(scene.actNumber, 2u);
    ASSERT_EQ(scene.nodes.size(), 48u); // 16 rooms an act, three acts
    // The current act's rooms level by level: 1, 2, 3, 4, 5 and 1.
    const auto node = [&](std::size_t level, std::size_t room) {
        const std::size_t first[] = {0, 1, 3, 6, 10, 15};
        return scene.nodes[first[level] + room];
    };
    EXPECT_TRUE(node(0, 0).onPath);
    EXPECT_TRUE(node(1, 1).onPath);
    EXPECT_TRUE(node(1, 0).dim);
    EXPECT_TRUE(node(2, 1).current);
    EXPECT_FALSE(node(2, 1).dim);
    EXPECT_TRUE(node(2, 0).dim && node(2, 2).dim);
    // Level 3 opens from room 1 to room 2, level 4 from 1 to 3.
    const bool dim3[] = {true, false, false, true};
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_EQ(node(3, k).dim, dim3[k]) << k;
    const bool dim4[] = {true, false, false, false, true};
    for (std::size_t k = 0; k < 5; ++k)
        EXPECT_EQ(node(4, k).dim, dim4[k]) << k;
    EXPECT_FALSE(node(5, 0).dim);
    EXPECT_EQ(node(5, 0).look->letter, "B");
    // The gates' rooms are smaller and never flagged.
    for (std::size_t n = 16; n < 48; ++n) {
        EXPECT_FLOAT_EQ(scene.nodes[n].scale, 0.7f);
        EXPECT_FALSE(scene.nodes[n].onPath || scene.nodes[n].current || scene.nodes[n].dim);
    }
    EXPECT_LT(scene.nodes[16].y, node(0, 0).y); // the left gate above
    EXPECT_GT(scene.nodes[32].y, node(0, 0).y); // the right below

    // Two links taken: 0 to 1 on levels 0-1, 1 to 1 on levels 1-2.
    std::size_t taken = 0;
    for (const MapLink& link : scene.links)
        if (link.taken) {
            ++taken;
            EXPECT_FLOAT_EQ(link.width, 1.8f);
        }
    EXPECT_EQ(taken, 2u);
    // Level 0's room links to level 1's rooms 0 and 1; the path took 1.
    EXPECT_FALSE(scene.links[0].taken);
    EXPECT_TRUE(scene.links[0].dim);
    EXPECT_TRUE(scene.links[1].taken);
}

TEST(DelveRunMap, ShortPathsAndOversizedLists) {
    dm::RunMap map = sampleMap();
    // Rows of 255 rooms, a path that stops before the current level and a
    // current level past the act: nothing read past a list.
    for (auto& row : map.current.rows)
        row.assign(255, 7);
    map.current.path = {0};
    map.row = 3;
    map.mystery = 200;
    const RunMapLayout l = runMapLayout(640, 480, 1, 13, true, 0);
    RunMapScene scene = buildRunMap(map, l, 1);
    // At most i + 1 rooms a level, level 5 one: 16 in the current act.
    std::size_t current = 0;
    for (const MapNode& n : scene.nodes) {
        EXPECT_FALSE(n.current);
        if (n.scale != 1)
            continue;
        ++current;
        EXPECT_EQ(n.look, &roomLook(6)); // kinds above 6 take row 6
    }
    EXPECT_EQ(current, 16u);
    for (const MapLink& link : scene.links)
        EXPECT_FALSE(link.taken);

    map.row = 255;
    map.current.path.assign(255, 254);
    scene = buildRunMap(map, l, 1);
    for (std::size_t n = 0; n < 16; ++n)
        EXPECT_FALSE(scene.nodes[n].onPath || scene.nodes[n].current);
}

TEST(DelveRunMap, JitterFollowsBiomeAndAct) {
    const dm::RunMap map = sampleMap();
    const RunMapLayout l = runMapLayout(1280, 720, 1.2f, 15, true, 1);
    const RunMapScene a = buildRunMap(map, l, 1.2f), b = buildRunMap(map, l, 1.2f);
    ASSERT_EQ(a.nodes.size(), b.nodes.size());
    for (std::size_t n = 0; n < a.nodes.size(); ++n)
        EXPECT_EQ(a.nodes[n].y, b.nodes[n].y);
    for (std::uint32_t seed = 0; seed < 50; ++seed)
        for (std::size_t k = 0; k < 5; ++k) {
            const int j = jitterUnit(biomeHash("Lava"), seed, 4, k);
            EXPECT_GE(j, -11);
            EXPECT_LE(j, 11);
        }
    // The same biome at both gates: their seeds differ, so their rooms do.
    dm::RunMap same = map;
    same.fork->first = same.fork->second;
    const RunMapScene c = buildRunMap(same, l, 1.2f);
    const float g = l.gateOffset;
    int apart = 0;
    for (std::size_t n = 0; n < 16; ++n) {
        const float left = c.nodes[16 + n].y + g, right = c.nodes[32 + n].y - g;
        apart += std::fabs(left - right) > 0.01f;
    }
    EXPECT_GT(apart, 0);
    EXPECT_EQ(biomeHash(""), 2166136261u);
}

TEST(DelveRunMap, RevealedMysteryAndFinishedActs) {
    dm::RunMap map = sampleMap();
    map.current.rows[2][1] = 2; // the current room a mystery
    map.mystery = 3;
    const RunMapScene scene = buildRunMap(map, runMapLayout(800, 600, 1, 13, true, 1), 1);
    const MapNode& here = scene.nodes[3 + 1];
    ASSERT_TRUE(here.current);
    EXPECT_EQ(here.look->letter, "O");
    EXPECT_EQ(here.look->name, "Obelisk");
    EXPECT_EQ(here.look->category, "Mystery");
    EXPECT_EQ(revealedLook(7), nullptr);

    EXPECT_EQ(finishedActLines(map), std::vector<std::string>{"Act 1: the Forest - right gate"});
    dm::MapAct behind = map.acts[0];
    map.acts.clear();
    for (std::uint8_t gate : {0, 1, 9, 255, 0}) {
        behind.gateOut = gate;
        map.acts.push_back(behind);
    }
    map.dropped = 4;
    EXPECT_EQ(finishedActLines(map),
              (std::vector<std::string>{"Act 7: the Forest", "Act 8: the Forest", "Act 9: the Forest - left gate"}));
    EXPECT_EQ(biomeTitle("Lava"), "the Lava Fields");
    EXPECT_EQ(biomeHazard("lava"), " (searing heat: burns)");
    EXPECT_EQ(biomeHazard("Ice"), " (bitter cold: slowed)");
    EXPECT_EQ(biomeTitle(std::string(300, 'x')), std::string(300, 'x'));
    EXPECT_EQ(biomeHazard("nowhere"), "");
}

TEST(DelveRunMap, MissingPictureFallsBackForItsKindOnly) {
    Canvas canvas(800, 600);
    qor::testdata::TempFolder folder("qor-delve-map");
    auto font = Font::load(canvas.renderer, folder.path());
    // A magenta picture for fights only.
    SDL_Texture* magenta = SDL_CreateTexture(canvas.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 4, 4);
    std::vector<std::uint8_t> pixels(64);
    for (std::size_t i = 0; i < 64; i += 4) {
        pixels[i] = 255;
        pixels[i + 2] = 255;
        pixels[i + 3] = 255;
    }
    SDL_UpdateTexture(magenta, nullptr, pixels.data(), 16);
    Sprite fight;
    fight.texture = magenta;
    fight.width = fight.height = 4;
    fight.source = {0, 0, 4, 4};
    std::vector<std::string> asked;
    RunMapDraw with;
    with.font = font.get();
    with.imageByName = [&](std::string_view category) -> Sprite* {
        asked.emplace_back(category);
        return category == "Fight" ? &fight : nullptr;
    };
    dm::RunMap map = sampleMap();
    map.fork.reset();
    drawRunMap(canvas.renderer, with, map, 800, 600, 1, -1, -1);
    const float lh = font->lineHeight(font->sizeForHeight(8, 11, 1));
    const RunMapScene scene = buildRunMap(map, runMapLayout(800, 600, 1, lh, false, 1), 1);
    // Level 0's fight, on the path: the picture at modulation 110.
    const Rgba onPath = canvas.at(scene.nodes[0].x + 8, scene.nodes[0].y);
    EXPECT_NEAR(onPath.r, 110, 1);
    EXPECT_EQ(onPath.g, 0);
    EXPECT_NEAR(onPath.b, 110, 1);
    // The guardian has no picture: its disc in its colour, a third of it
    // nowhere (it is neither on the path nor dim).
    const MapNode& guardian = scene.nodes[15];
    const Rgba disc = canvas.at(guardian.x + 10, guardian.y);
    EXPECT_EQ(disc.r, 170);
    EXPECT_EQ(disc.g, 30);
    EXPECT_NE(std::find(asked.begin(), asked.end(), "Guardian"), asked.end());
    SDL_DestroyTexture(magenta);
}

TEST(DelveRunPanel, BonusLineAndCountdown) {
    dm::Objective o;
    EXPECT_FALSE(bonusLine(o, 0, 0)); // kind 0: no bonus
    o.kind = 4;
    o.text = "Swift";
    o.secondsLeft = 247;
    EXPECT_EQ(bonusLine(o, 1000, 1000)->text, "Bonus: Swift 4:07");
    EXPECT_EQ(bonusLine(o, 1000, 1999)->text, "Bonus: Swift 4:07");
    EXPECT_EQ(bonusLine(o, 1000, 2000)->text, "Bonus: Swift 4:06");
    EXPECT_EQ(bonusLine(o, 1000, 248000)->text, "Bonus: Swift 0:00");
    EXPECT_EQ(bonusLine(o, 1000, 900000)->text, "Bonus: Swift 0:00");
    // A clock behind the stamp never wraps into a huge time.
    EXPECT_EQ(bonusLine(o, 5000, 10)->text, "Bonus: Swift 4:07");
    o.secondsLeft = -1;
    o.done = 1;
    o.total = 3;
    EXPECT_EQ(bonusLine(o, 0, 0)->text, "Bonus: Swift 1/3");
    EXPECT_EQ(bonusLine(o, 0, 0)->colour, kLight);
    o.total = 1;
    EXPECT_EQ(bonusLine(o, 0, 0)->text, "Bonus: Swift");
    o.secondsLeft = -30000; // a hostile time: as no time limit
    EXPECT_EQ(bonusLine(o, 0, 0)->text, "Bonus: Swift");
    o.total = 3;
    o.secondsLeft = 90;
    o.state = 1;
    EXPECT_EQ(bonusLine(o, 0, 0)->text, "Bonus done: Swift");
    EXPECT_EQ(bonusLine(o, 0, 0)->colour, kGold);
    o.state = 2;
    EXPECT_EQ(bonusLine(o, 0, 0)->text, "Bonus lost: Swift");
    EXPECT_EQ(bonusLine(o, 0, 0)->colour, kGrey);

    // The countdown's base is the frame that noticed the new generation.
    DelveMapPanel panel;
    panel.lookAtBonus(0, 500);
    EXPECT_EQ(panel.bonusStamp, 0u);
    panel.lookAtBonus(3, 7000);
    panel.lookAtBonus(3, 9000);
    EXPECT_EQ(panel.bonusStamp, 7000u);
}

TEST(DelveRunPanel, RecordsTextAndSize) {
    dm::RecordRow row;
    row.depth = 14;
    row.act = 3;
    row.party = {{"Rowan", 1}, {"Tamsin", 0x80}, {"Mix", 3}, {"Odd", 0x04}, {"Con", 2}};
    EXPECT_EQ(recordHeadline(0, row), "1.  depth 14  (act 3)");
    EXPECT_EQ(partyText(row), "Rowan (wizard), Tamsin (warrior), Mix (MultiClass), Odd (MultiClass), Con (conjurer)");
    const SDL_FRect ten = recordsRect(800, 600, 1, 13, 10), eleven = recordsRect(800, 600, 1, 13, 11);
    EXPECT_EQ(ten.h, eleven.h);
    EXPECT_FLOAT_EQ(ten.w, 620);
    EXPECT_FLOAT_EQ(ten.h, 28 + 13 * (11 + 3.6f));
    EXPECT_FLOAT_EQ(recordsRect(640, 480, 1, 13, 3).w, 576);

    // Cuts drop whole characters and keep at least one.
    EXPECT_EQ(cutToWidth("ééééé", 25, tenEach), "éé");
    EXPECT_EQ(cutToWidth("ééééé", 50, tenEach), "ééééé");
    EXPECT_EQ(cutToWidth("日本語", -5, tenEach), "日");
    EXPECT_EQ(cutToWidth("", -5, tenEach), "");
}

TEST(DelveRunPanel, ToggleEdgesEscapeAndReleases) {
    Canvas canvas(800, 600);
    qor::testdata::TempFolder folder("qor-delve-toggle");
    auto font = Font::load(canvas.renderer, folder.path());
    DelveMapPanel panel;
    std::vector<dm::RecordRow> records;
    panel.records = &records;
    // Without records or a run there is no button: nothing is taken.
    EXPECT_FALSE(panel.handleEvent(mouse(true, 680, 440), nullptr, 800, 600, 1));
    panel.font = font.get();
    EXPECT_FALSE(panel.handleEvent(mouse(true, 680, 440), nullptr, 800, 600, 1));
    records.resize(1);
    // The toggle: (677, 433), 28 square; left and top edges inside.
    EXPECT_TRUE(panel.handleEvent(mouse(true, 677, 433), nullptr, 800, 600, 1));
    EXPECT_TRUE(panel.open);
    EXPECT_TRUE(panel.handleEvent(mouse(false, 677, 433), nullptr, 800, 600, 1)); // swallowed
    EXPECT_TRUE(panel.handleEvent(mouse(true, 690, 440, SDL_BUTTON_RIGHT), nullptr, 800, 600, 1));
    EXPECT_TRUE(panel.open);
    // Right and bottom edges outside; the open list takes clicks inside it.
    const SDL_FRect list = recordsRect(800, 600, 1, font->lineHeight(font->sizeForHeight(8, 11, 1)), 1);
    EXPECT_FALSE(panel.handleEvent(mouse(true, 705, 440), nullptr, 800, 600, 1));
    EXPECT_FALSE(panel.handleEvent(mouse(true, 690, 461), nullptr, 800, 600, 1));
    EXPECT_TRUE(panel.handleEvent(mouse(true, list.x + 1, list.y + 1), nullptr, 800, 600, 1));
    EXPECT_FALSE(panel.handleEvent(mouse(true, list.x - 1, list.y + 1), nullptr, 800, 600, 1));
    EXPECT_FALSE(panel.handleEvent(key(SDLK_A), nullptr, 800, 600, 1));
    EXPECT_TRUE(panel.handleEvent(key(SDLK_ESCAPE), nullptr, 800, 600, 1));
    EXPECT_FALSE(panel.open);
    EXPECT_FALSE(panel.handleEvent(key(SDLK_ESCAPE), nullptr, 800, 600, 1));
    EXPECT_FALSE(panel.handleEvent(mouse(true, list.x + 1, list.y + 1), nullptr, 800, 600, 1));

    // A run starting closes the list; records going away close it too.
    panel.open = true;
    panel.lookAtEngaged(true);
    EXPECT_FALSE(panel.open);
    panel.open = true;
    panel.lookAtEngaged(true);
    EXPECT_TRUE(panel.open);
    panel.lookAtEngaged(false);
    panel.open = true;
    records.clear();
    panel.lookAtEngaged(false);
    EXPECT_FALSE(panel.open);
}

TEST(DelveChoices, Windows) {
    // Ten offers: two columns, nine down the first.
    const ChoiceWindow ten = campfireWindow(800, 600, 1, 13, 200, 10);
    ASSERT_EQ(ten.items.size(), 10u);
    EXPECT_FLOAT_EQ(ten.window.w, 2 * 230 + 24);
    EXPECT_FLOAT_EQ(ten.window.h, 9 * 34 + 2.6f * 13 + 24);
    EXPECT_FLOAT_EQ(ten.items[8].x, ten.items[0].x);
    EXPECT_FLOAT_EQ(ten.items[8].y, ten.items[0].y + 8 * 34);
    EXPECT_FLOAT_EQ(ten.items[9].x, ten.items[0].x + 230);
    EXPECT_FLOAT_EQ(ten.items[9].y, ten.items[0].y);
    // Nine stay in one column; a wide header widens the window.
    EXPECT_FLOAT_EQ(campfireWindow(800, 600, 1, 13, 200, 9).window.w, 254);
    EXPECT_FLOAT_EQ(campfireWindow(800, 600, 1, 13, 400, 9).window.w, 424);
    // Not clamped: many offers on a small output start above it.
    EXPECT_LT(campfireWindow(640, 360, 1, 13, 200, 255).window.y, 0);

    const ChoiceWindow altar = altarWindow(800, 600, 1, 13, 250, 3);
    const float cards = 2 * 10 + 3 * 170;
    EXPECT_FLOAT_EQ(altar.window.w, 24 + cards);
    EXPECT_FLOAT_EQ(altar.items[0].x, altar.window.x + (altar.window.w - cards) / 2);
    EXPECT_FLOAT_EQ(altar.items[2].x, altar.items[0].x + 360);
    EXPECT_TRUE(altarWindow(800, 600, 1, 13, 250, 0).items.empty());
}

TEST(DelveChoices, ButtonTextsAndBlessings) {
    SpellButtonText t = spellButtonText("", 56, 1, 103, 324, tenEach, 1);
    EXPECT_EQ(t.name, "Spell 56");
    EXPECT_EQ(t.levels, "1 > 2");
    t = spellButtonText("", 7, 255, 103, 324, tenEach, 1);
    EXPECT_EQ(t.levels, "255 > 256");
    // Room for the name: 324 - 50 (levels) - 10 - 103 = 161: 16 characters.
    t = spellButtonText("Fireballéééééééééééééééééé", 27, 1, 103, 324, tenEach, 1);
    EXPECT_EQ(t.name, "Fireballéééééééé");
    t = spellButtonText("Fireball", 27, 1, 400, 324, tenEach, 1);
    EXPECT_EQ(t.name, "F");

    EXPECT_EQ(blessingName(200), "?");
    EXPECT_EQ(blessingText(200), "");
    EXPECT_EQ(blessingName(0), std::string(qor::client::delveBlessingName(0)));
    EXPECT_NE(blessingName(0), "?");

    EXPECT_EQ(wrapWords("a bb ccc dddddddddddd e", 60, tenEach),
              (std::vector<std::string>{"a bb", "ccc", "dddddddddddd", "e"}));
    EXPECT_TRUE(wrapWords("", 60, tenEach).empty());
}

TEST(DelveChoices, ClicksAndWhatIsNeverTaken) {
    Canvas canvas(800, 600);
    qor::testdata::TempFolder folder("qor-delve-choices");
    auto font = Font::load(canvas.renderer, folder.path());
    CampfirePanel fire;
    const std::vector<std::uint16_t> offers = {27 | 1 << 8, 43 | 2 << 8};
    EXPECT_FALSE(fire.handleEvent(mouse(true, 400, 300), offers, 800, 600, 1).consumed); // no font
    fire.font = font.get();
    const int size = font->sizeForHeight(8, 11, 1);
    const ChoiceWindow win =
        campfireWindow(800, 600, 1, font->lineHeight(size), font->measure(kCampfireHeader, size), offers.size());
    const SDL_FRect& second = win.items[1];
    ChoiceResult r = fire.handleEvent(mouse(true, second.x + 5, second.y + 5), offers, 800, 600, 1);
    EXPECT_TRUE(r.consumed);
    EXPECT_EQ(r.chosen, 43);
    // Between the buttons: swallowed without a choice.
    r = fire.handleEvent(mouse(true, second.x + 5, second.y - 1), offers, 800, 600, 1);
    EXPECT_TRUE(r.consumed);
    EXPECT_FALSE(r.chosen);
    EXPECT_FALSE(fire.handleEvent(mouse(true, win.window.x - 1, second.y + 5), offers, 800, 600, 1).consumed);
    EXPECT_FALSE(
        fire.handleEvent(mouse(true, second.x + 5, second.y + 5, SDL_BUTTON_RIGHT), offers, 800, 600, 1).consumed);
    EXPECT_FALSE(fire.handleEvent(mouse(false, second.x + 5, second.y + 5), offers, 800, 600, 1).consumed);
    EXPECT_FALSE(fire.handleEvent(mouse(true, second.x + 5, second.y + 5), {}, 800, 600, 1).consumed);

    AltarPanel altar;
    altar.font = font.get();
    const std::vector<std::uint16_t> blessings = {0 | 1 << 8, 5, 6};
    const ChoiceWindow cards =
        altarWindow(800, 600, 1, font->lineHeight(size), font->measure(kAltarHeader, size), blessings.size());
    r = altar.handleEvent(mouse(true, cards.items[2].x + 1, cards.items[2].y + 1), blessings, 800, 600, 1);
    EXPECT_EQ(r.chosen, 6);
    EXPECT_FALSE(
        altar.handleEvent(mouse(false, cards.items[2].x + 1, cards.items[2].y + 1), blessings, 800, 600, 1).consumed);
}

TEST(DelveUiScreen, BindingRoutingAndChoices) {
    Canvas canvas(800, 600);
    qor::testdata::TempFolder folder("qor-delve-ui");
    auto font = Font::load(canvas.renderer, folder.path());
    Link link;
    link.shownFont = font.get();
    DelveUi ui(link);
    Rig rig;
    // Unbound: no switch plays, nothing is taken.
    EXPECT_FALSE(ui.fake(link, "--fake-campfire"));
    rig.delve.campfireOffer = {27 | 1 << 8};
    EXPECT_FALSE(ui.handleEvent(link, mouse(true, 400, 260), 800, 600, 1));
    // Another mode's object binds nothing.
    struct Other : qor::modes::ClientMode {};
    Other other;
    ui.bind(&other);
    EXPECT_EQ(ui.client(), nullptr);

    ui.bind(&rig.delve);
    ASSERT_EQ(ui.client(), &rig.delve);
    // The switches are whole words.
    EXPECT_FALSE(ui.fake(link, "--fake-delv"));
    EXPECT_FALSE(ui.fake(link, "--fake-delve "));
    EXPECT_TRUE(ui.fake(link, "--fake-campfire"));
    EXPECT_EQ(rig.delve.campfireOffer.size(), 6u);
    EXPECT_FALSE(ui.runPanel().open); // the campfire opens nothing of its own

    // A click on the first spell sends its choice and empties the offer.
    const int size = font->sizeForHeight(8, 11, 1);
    const ChoiceWindow win =
        campfireWindow(800, 600, 1, font->lineHeight(size), font->measure(kCampfireHeader, size), 6);
    EXPECT_TRUE(ui.handleEvent(link, mouse(true, win.items[0].x + 2, win.items[0].y + 2), 800, 600, 1));
    EXPECT_TRUE(rig.delve.campfireOffer.empty());
    ASSERT_EQ(rig.sent.size(), 1u);
    EXPECT_EQ(rig.sent[0], dm::campfireChoiceMessage(27));

    // The sample run opens the map and it stays open through the update.
    EXPECT_TRUE(ui.fake(link, "--fake-delve"));
    ui.update(link);
    EXPECT_TRUE(ui.runPanel().open);
    // The open map takes a click inside it before the altar below it.
    EXPECT_TRUE(ui.fake(link, "--fake-blessing"));
    EXPECT_TRUE(ui.handleEvent(link, mouse(true, 400, 300), 800, 600, 1));
    EXPECT_EQ(rig.delve.altarOffer.size(), 3u);
    EXPECT_EQ(rig.sent.size(), 1u);
    // Closed, the altar takes it.
    EXPECT_TRUE(ui.handleEvent(link, key(SDLK_ESCAPE), 800, 600, 1));
    const ChoiceWindow cards = altarWindow(800, 600, 1, font->lineHeight(size), font->measure(kAltarHeader, size), 3);
    EXPECT_TRUE(ui.handleEvent(link, mouse(true, cards.items[1].x + 2, cards.items[1].y + 2), 800, 600, 1));
    EXPECT_TRUE(rig.delve.altarOffer.empty());
    ASSERT_EQ(rig.sent.size(), 2u);
    EXPECT_EQ(rig.sent[1], dm::altarChoiceMessage(5));

    // The run ending closes the map; the records then open the list.
    ui.runPanel().open = true;
    rig.delve.runMap.reset();
    ui.update(link);
    EXPECT_FALSE(ui.runPanel().open);
    EXPECT_TRUE(ui.fake(link, "--fake-records"));
    ui.update(link);
    EXPECT_TRUE(ui.runPanel().open);
    EXPECT_EQ(rig.delve.records.size(), 3u);

    // Drawing with the HUD hidden draws nothing, but clicks are still taken.
    HudFrame frame;
    frame.width = 800;
    frame.height = 600;
    frame.shown = false;
    SDL_SetRenderDrawColor(canvas.renderer, 0, 0, 0, 255);
    SDL_RenderClear(canvas.renderer);
    ui.drawScreen(link, canvas.renderer, frame);
    EXPECT_EQ(canvas.at(690, 445), (Rgba{0, 0, 0, 255}));
    frame.shown = true;
    ui.drawScreen(link, canvas.renderer, frame);
    EXPECT_NE(canvas.at(690, 445), (Rgba{0, 0, 0, 255}));
    EXPECT_TRUE(ui.handleEvent(link, mouse(true, 690, 445), 800, 600, 1));

    // The game-over screen asks no quest's question in a delve; its
    // generator and secret counts mean nothing here.
    // A session that never heard of a run is no Delving game: the quest's
    // own game over shows, with its own words and buttons.
    const std::uint32_t version = rig.delve.mapVersion;
    rig.delve.mapVersion = 0;
    rig.delve.runMap.reset();
    EXPECT_FALSE(ui.gameOverText()) << "no run seen: the stock words";
    rig.delve.mapVersion = version;
    rig.delve.runMap = sampleMap();
    const auto over = ui.gameOverText();
    ASSERT_TRUE(over);
    EXPECT_EQ(over->title, "Fallen in the Delve");
    EXPECT_EQ(over->text.find("quest"), std::string::npos) << over->text;
    EXPECT_NE(over->text.find("lobby"), std::string::npos) << over->text;
    // Its words name the box's own two buttons, not a button it lacks.
    EXPECT_NE(over->text.find("{continue}:"), std::string::npos) << over->text;
    EXPECT_NE(over->text.find("{quit}:"), std::string::npos) << over->text;
    EXPECT_EQ(over->text.find("OK"), std::string::npos) << over->text;
    EXPECT_FALSE(over->keepDetail);
    EXPECT_FALSE(over->hidden);
    // The whole party fallen, the host resets the run and everyone stands in
    // the lobby again: the box that said to watch the others is closed.
    rig.delve.runMap.reset();
    ++rig.delve.mapVersion; // as the host's reset raises it
    const auto home = ui.gameOverText();
    ASSERT_TRUE(home);
    EXPECT_TRUE(home->hidden);

    ui.bind(nullptr);
    EXPECT_FALSE(ui.handleEvent(link, mouse(true, 690, 445), 800, 600, 1));
    EXPECT_FALSE(ui.fake(link, "--fake-records"));
    EXPECT_FALSE(ui.gameOverText()) << "not in a delve: the stock words";
}

TEST(DelveUiScreen, RegistryEntry) {
    std::vector<ModeUiEntry> table;
    registerModeUi_delve(table);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].name, "delve");
    EXPECT_EQ(table[0].switches,
              (std::vector<std::string>{"--fake-delve", "--fake-campfire", "--fake-records", "--fake-blessing"}));
    EXPECT_FALSE(table[0].campaign);
    EXPECT_FALSE(table[0].makeClient);
    registerModeUisOnce();
    ASSERT_NE(findModeUi("delve"), nullptr);
    EXPECT_TRUE(isModeSwitch("--fake-blessing"));
}

} // namespace
} // namespace qorsdl

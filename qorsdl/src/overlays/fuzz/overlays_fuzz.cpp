// Random client worlds and maps for the overlays: things of every kind at
// any position, players, teams of any colour code, friends and chat lines
// from any host, and random map bytes through the minimap's map load. The
// minimap's discovery and drawing, the bubbles, the ring and the markers run
// on the software renderer; nothing crashes and no coordinate they hand SDL
// is a NaN.
#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/live/tests/live_fixture.h"
#include "qorsdl/src/overlays/chat_bubbles.h"
#include "qorsdl/src/overlays/markers.h"
#include "qorsdl/src/overlays/minimap.h"
#include "qorsdl/src/overlays/pointer_ring.h"

#include "qor/map/map_file.h"
#include "testdata/fuzz_input.h"
#include "testdata/thing_db_builder.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

using Reader = qor::testdata::FuzzInput;

void check(float v) {
    if (std::isnan(v))
        __builtin_trap();
}

struct Fixture : qorsdl::test::LiveFixture {
    std::unique_ptr<qorsdl::Font> font;
    std::unique_ptr<qorsdl::Minimap> minimap;
    Fixture() {
        qor::testdata::ThingDbBuilder b;
        b.addType("Obelisk", {"CLASS = IMMOBILE", "SUBCLASS = VISIBLE_OBELISK"});
        b.addType("HiddenObelisk", {"CLASS = IMMOBILE", "SUBCLASS = INVISIBLE_OBELISK"});
        b.addType("Flag", {"CLASS = FLAG"});
        b.addType("Crown", {"CLASS = IMMOBILE"});
        b.addType("GameBall", {"CLASS = IMMOBILE"});
        for (const auto& t : b.parsed().types)
            things.types.push_back(t);
        things.buildIndex();
        font = qorsdl::Font::load(target.renderer, folder.path());
        minimap = std::make_unique<qorsdl::Minimap>(things);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in{data, size};
    auto& f = fixture();
    qor::client::World world;
    qorsdl::LiveScene scene;
    scene.world = &world;
    scene.art = &f.art;
    scene.cache = &f.cache;
    scene.modifiers = &f.modifiers;
    scene.mapView = &f.view;
    scene.font = f.font.get();
    scene.fontsOn = f.font != nullptr;
    // The camera is the program's own: finite, at a zoom it allows.
    qorsdl::Camera camera{in.take<float>(), in.take<float>(), in.take<float>(), 320, 240};
    if (!std::isfinite(camera.x) || !std::isfinite(camera.y) || std::abs(camera.x) > 1e6f || std::abs(camera.y) > 1e6f)
        camera.x = camera.y = 0;
    if (!(camera.zoom >= 0.125f && camera.zoom <= 16))
        camera.zoom = 1;
    scene.camera = camera;
    world.localId = in.take<std::uint8_t>() % 16;
    world.currentFrame = in.take<std::uint32_t>();
    world.gameFlags = in.take<std::uint32_t>();
    const unsigned count = in.take<std::uint8_t>() % 48u;
    const auto types = static_cast<std::uint16_t>(f.things.types.size() + 3);
    for (unsigned i = 0; i < count && in.size > 0; ++i) {
        const auto id =
            static_cast<std::uint16_t>(in.take<std::uint8_t>() % 32 | (in.take<std::uint8_t>() & 0x80) << 8);
        auto& d = world.drawables[id];
        d.id = id;
        d.type = static_cast<std::uint16_t>(in.take<std::uint16_t>() % types);
        d.x = in.take<std::int32_t>();
        d.y = in.take<std::int32_t>();
        d.z = in.take<std::int16_t>();
        d.enabled = (in.take<std::uint8_t>() & 3) != 0;
        d.enchantments = in.take<std::uint32_t>();
        d.modifier = in.take<std::uint32_t>();
        d.modifierKnown = (d.modifier & 1) != 0;
        d.interest = in.take<std::uint8_t>();
        d.ownCreature = (d.interest & 0x80) != 0;
        const auto extra = in.take<std::uint8_t>();
        if (extra & 1) {
            auto& p = world.players[id];
            p.id = id;
            p.name = extra & 2 ? "P%s%n{}" : "";
            p.team = in.take<std::uint32_t>() % 6;
            p.status = in.take<std::uint32_t>();
            p.weaponBits = in.take<std::uint32_t>();
        }
        if (extra & 4) {
            auto& team = world.teams[in.take<std::uint32_t>() % 6];
            team.name = extra & 8 ? "T%d" : "";
            team.colour = in.take<std::uint8_t>();
            team.members.insert(id);
        }
        if (extra & 16)
            world.friends.insert(id);
        if (extra & 32) {
            auto& b = world.bubbles[id];
            b.text = extra & 64 ? "[key] %s a long line of chat that wraps and wraps again" : "hi";
            b.a = in.take<std::uint32_t>();
            b.b = in.take<std::uint32_t>();
            b.expires = in.take<std::uint32_t>();
            b.boxed = (extra & 128) != 0;
            b.order = in.take<std::uint32_t>();
        }
        if (extra & 64)
            scene.flagIds.push_back(id);
        if (extra & 128)
            scene.damageIds.push_back(id);
    }
    for (unsigned i = in.take<std::uint8_t>() % 8; i > 0; --i)
        world.healthDeltas.push_back({static_cast<std::uint16_t>(in.take<std::uint8_t>() % 32), in.take<std::int16_t>(),
                                      in.take<std::uint32_t>()});

    // The ring around each thing.
    for (const auto& [id, d] : world.drawables) {
        const qorsdl::TypeArt* art = f.art.byType(d.type);
        if (!art)
            continue;
        const bool hostile = qorsdl::hostileThing(art->classes, world.friends, id);
        const auto ring =
            qorsdl::ringAround(id, static_cast<float>(d.x), static_cast<float>(d.y), *art, hostile, in.take<double>());
        if (ring.shown) {
            check(ring.x);
            check(ring.y);
            check(ring.radius);
        }
        qorsdl::drawRing(f.target.renderer, camera, ring);
    }
    // The markers and bubbles.
    qorsdl::drawTeamItemNames(camera, scene, true);
    qorsdl::drawDamageNumbers(camera, scene);
    if (f.font) {
        qorsdl::BubbleSources src;
        src.world = &world;
        src.camera = camera;
        src.now = in.take<std::uint32_t>();
        qorsdl::BubbleFrame frame;
        frame.width = 320;
        frame.height = 240;
        frame.scale = 1;
        frame.zoom = camera.zoom;
        frame.solo = (world.gameFlags & 0x800) != 0;
        frame.hud.inventoryMode = in.take<std::uint8_t>() % 4;
        frame.hud.panelInUse = (world.gameFlags & 1) != 0;
        const int size = qorsdl::bubbleFontSize(camera.zoom);
        frame.line = f.font->lineHeight(size);
        const auto bubbles = qorsdl::gatherBubbles(*f.font, size, src, frame);
        if (bubbles.size() > qorsdl::kMaxBubbles * 2)
            __builtin_trap();
        for (const auto& b : bubbles) {
            check(b.box.x);
            check(b.box.y);
            check(b.box.w);
            check(b.box.h);
        }
        qorsdl::drawBubbles(f.target.renderer, *f.font, size, bubbles, frame);
    }
    // The minimap, at a zoom and scale of its own.
    auto& minimap = *f.minimap;
    minimap.shown = true;
    minimap.updateZoom(in.take<std::uint8_t>() & 1, in.take<std::uint8_t>() & 1, in.take<std::uint16_t>());
    minimap.discover(world, camera, nullptr);
    const float scale = 1 + static_cast<float>(in.take<std::uint8_t>() % 4) / 2;
    minimap.draw(f.target.renderer, world, f.view, world.localId, camera, scale, 320, 240);
    (void)minimap.knows(world, in.take<std::uint16_t>());
    // The rest of the input as a map file.
    try {
        const qor::map::MapFile map(in.data, in.size);
        minimap.loadMap(map);
    } catch (const std::exception&) {
        // A map that does not read reaches no minimap.
    }
    minimap.draw(f.target.renderer, world, f.view, world.localId, camera, scale, 320, 240);
    return 0;
}

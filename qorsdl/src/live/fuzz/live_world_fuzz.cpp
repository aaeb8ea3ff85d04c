// Random client worlds for the live view: extreme positions, unknown types,
// every state, enchantment and light a host can send, players, teams and
// chat, a smoothing fed from them, and the map's light cones. Nothing
// crashes and no sprite holds a NaN.
#include "qorsdl/src/lighting/map_light.h"
#include "qorsdl/src/live/frame_feeds.h"
#include "qorsdl/src/live/live_sprites.h"
#include "qorsdl/src/live/overlays.h"
#include "qorsdl/src/live/tests/live_fixture.h"
#include "qorsdl/src/smoothing/interpolator.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "testdata/fuzz_input.h"

namespace {

using Reader = qor::testdata::FuzzInput;

void check(float v) {
    if (std::isnan(v))
        __builtin_trap();
}

class Sounds : public qorsdl::ObjectSounds {
public:
    void setListener(float x, float y, float, float) override {
        check(x);
        check(y);
    }
    void objectSound(std::uint64_t, std::int32_t, bool, float, float) override {}
    void finish() override {}
};

qorsdl::test::LiveFixture& fixture() {
    static qorsdl::test::LiveFixture f;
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
    scene.camera = {in.take<float>(), in.take<float>(), in.take<float>(), in.take<std::uint16_t>() % 4096,
                    in.take<std::uint16_t>() % 4096};
    scene.mouseX = in.take<float>();
    scene.mouseY = in.take<float>();
    // The camera and mouse are the program's own, never the host's: finite.
    for (float* v : {&scene.camera.x, &scene.camera.y, &scene.mouseX, &scene.mouseY})
        if (!std::isfinite(*v))
            *v = 0;
    if (!(scene.camera.zoom >= 0.1f && scene.camera.zoom <= 16))
        scene.camera.zoom = 1;
    const auto switches = in.take<std::uint8_t>();
    scene.fontsOn = (switches & 1) != 0;
    scene.showNames = (switches & 2) != 0;
    scene.coop = (switches & 4) != 0;
    scene.editSessionJoined = (switches & 16) != 0;
    scene.smoothObjects = (switches & 32) != 0;
    world.localId = in.take<std::uint8_t>() % 16;
    world.currentFrame = in.take<std::uint32_t>();
    world.gameFlags = in.take<std::uint32_t>();
    world.itemEnchantment = in.take<std::uint8_t>();
    if (in.take<std::uint8_t>() & 1)
        world.healthDeltas.push_back({world.localId, 1, 0});

    const unsigned count = in.take<std::uint8_t>() % 48u;
    for (unsigned i = 0; i < count && in.size > 0; ++i) {
        const auto id = static_cast<std::uint16_t>(in.take<std::uint8_t>() % 32);
        auto& d = world.drawables[id];
        d.id = id;
        d.type = static_cast<std::uint16_t>(in.take<std::uint8_t>() % (qorsdl::test::kTypeCount + 3));
        d.x = in.take<std::int32_t>();
        d.y = in.take<std::int32_t>();
        d.z = in.take<std::int16_t>();
        d.facing = in.take<std::uint8_t>();
        d.animState = in.take<std::uint8_t>();
        d.frame = in.take<std::uint8_t>();
        d.frameKnown = (d.frame & 1) != 0;
        d.lastUpdateFrame = world.currentFrame - in.take<std::uint8_t>() % 8;
        d.lastMoveFrame = world.currentFrame - in.take<std::uint8_t>() % 10;
        d.enabled = (in.take<std::uint8_t>() & 3) != 0;
        d.enchantments = in.take<std::uint32_t>();
        d.xStatus = in.take<std::uint32_t>();
        d.stateByte = in.take<std::uint8_t>();
        d.stateByteKnown = (d.stateByte & 1) != 0;
        d.lightIntensity = in.take<float>();
        d.lightIntensityKnown = (in.take<std::uint8_t>() & 1) != 0;
        d.lightColour = {in.take<std::uint8_t>(), in.take<std::uint8_t>(), in.take<std::uint8_t>()};
        d.lightColourKnown = (d.lightColour[0] & 1) != 0;
        d.modifier = in.take<std::uint32_t>();
        d.modifierKnown = (d.modifier & 1) != 0;
        const auto extra = in.take<std::uint8_t>();
        if (extra & 1) {
            auto& p = world.players[id];
            p.id = id;
            p.name = extra & 2 ? "P" : "";
            p.playerClass = in.take<std::uint8_t>() % 4;
            p.team = in.take<std::uint8_t>() % 4;
            p.status = in.take<std::uint32_t>();
            p.armourBits = in.take<std::uint32_t>();
            p.weaponBits = in.take<std::uint32_t>();
            p.armour[p.armourBits & 0xFFFF] = {in.take<std::uint8_t>(), 0, 0, 0};
            p.memberHealth = in.take<std::uint8_t>();
        }
        if (extra & 4) {
            auto& team = world.teams[in.take<std::uint8_t>() % 4];
            team.colour = in.take<std::uint8_t>();
        }
        if (extra & 8)
            world.monitored[id] = {in.take<std::uint16_t>(), in.take<std::uint16_t>(), in.take<std::uint8_t>()};
        if (extra & 16)
            world.friends.insert(id);
        if (extra & 32)
            world.bubbles[id].expires = in.take<std::uint32_t>();
        if (extra & 64) {
            auto& npc = world.npcs[id];
            npc.weaponBits = in.take<std::uint32_t>();
            npc.armourBits = in.take<std::uint32_t>();
            npc.poison = in.take<std::uint8_t>();
        }
        if (extra & 128)
            world.flagStatus[in.take<std::uint8_t>() % 4].holder = id;
    }
    for (unsigned i = in.take<std::uint8_t>() % 4; i > 0; --i)
        world.wallMagic[{in.take<std::uint8_t>(), in.take<std::uint8_t>()}] = {in.take<std::uint16_t>(),
                                                                               in.take<std::uint8_t>()};
    world.wallChanges = in.take<std::uint8_t>();
    scene.drawScales = {{static_cast<std::uint16_t>(in.take<std::uint8_t>() % 32),
                         static_cast<std::uint16_t>(in.take<std::uint8_t>() % qorsdl::test::kTypeCount),
                         in.take<float>()}};
    scene.markedObjects = {{static_cast<std::uint16_t>(in.take<std::uint8_t>() % 32), 1}};
    scene.roster = {{in.take<std::int32_t>(), static_cast<std::uint16_t>(in.take<std::uint8_t>() % 32), 1}};

    // The smoothing at four updates a frame, over the same objects.
    qorsdl::Interpolator interp;
    interp.interpolateObjects = (switches & 64) != 0;
    interp.glide = (switches & 128) != 0;
    qorsdl::ClientFrame frame;
    frame.objects = &world.drawables;
    frame.localId = world.localId;
    frame.inGame = true;
    frame.updatesPerFrame = 4;
    double now = 0;
    for (unsigned step = 0; step < 4; ++step) {
        frame.serverFrame = world.currentFrame - 3 + step;
        frame.updateCounter = step + 1;
        now += in.take<std::uint8_t>();
        interp.update(frame, now);
    }
    scene.interpolator = &interp;

    for (int pass = 0; pass < 2; ++pass) {
        std::vector<SDL_FPoint> placeholders;
        std::vector<qorsdl::HealthBar> bars;
        const auto sprites = qorsdl::liveSprites(scene, placeholders, bars);
        for (const auto& s : sprites) {
            check(s.key);
            check(s.x);
            check(s.y);
            check(s.worldX);
            check(s.worldY);
            check(s.clipBottom);
            check(s.sightZ);
            check(s.scale);
            if (s.scale != 1) {
                check(s.pivotX);
                check(s.pivotY);
            }
            if (s.draw)
                s.draw(f.target.renderer, scene.camera);
        }
        for (const auto& p : placeholders) {
            check(p.x);
            check(p.y);
        }
        qorsdl::drawHealthBars(f.target.renderer, scene.camera, bars);
        qorsdl::drawTeamDots(f.target.renderer, scene.camera, scene.teamMarkers);
        world.currentFrame += 1;
    }

    qorsdl::syncWallChanges(scene);
    const auto lights = qorsdl::collectLights(scene, {});
    for (const auto& l : lights) {
        check(l.x);
        check(l.y);
    }
    qorsdl::LightGrid grid;
    grid.build({scene.camera.x, scene.camera.y, scene.camera.zoom, scene.camera.width, scene.camera.height},
               in.take<std::uint32_t>(), lights.data(), lights.size(), in.take<std::uint32_t>());
    (void)grid.lightAt(in.take<float>(), in.take<float>());
    std::vector<qorsdl::SightOccluder> occluders;
    qorsdl::collectOccluders(scene, occluders);
    for (const auto& o : occluders) {
        check(o.x2);
        check(o.y2);
    }
    Sounds sounds;
    scene.typeSounds[qorsdl::test::kImp] = 5;
    qorsdl::updateObjectSounds(scene, {}, sounds);

    // A downloaded map's light record.
    qor::map::xfer::InvisibleLight record;
    record.anim = in.take<std::uint16_t>();
    record.rotationSpeed = in.take<std::int16_t>();
    record.rotationMax = in.take<std::uint16_t>();
    record.direction = in.take<std::uint16_t>();
    record.cone = in.take<std::uint16_t>();
    record.omni = (record.anim & 2) ? 0xFFFF : 0;
    record.coneKeys[0] = in.take<std::uint8_t>();
    record.coneKeys[1] = in.take<std::uint8_t>();
    record.coneStep = in.take<std::uint8_t>();
    qorsdl::MapLight cone(record);
    cone.targetX = in.take<float>();
    cone.targetY = in.take<float>();
    cone.hasTarget = (record.anim & 1) != 0;
    (void)cone.coneAt(in.take<double>(), 30, in.take<float>(), in.take<float>());
    return 0;
}

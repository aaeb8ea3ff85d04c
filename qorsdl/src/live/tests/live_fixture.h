#pragma once

// A small live world for the live view's tests, fuzz target and benchmark: a
// thing database of creatures, players, lights, doors and props, an image
// bag of small white squares, an empty map view, and a client world the test
// fills with objects.

#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/draw/thing_art.h"
#include "qorsdl/src/live/live_scene.h"
#include "qorsdl/src/map_view/map_view.h"

#include "client/world.h"
#include "qor/tables/modifier_db.h"
#include "qor/video/image_bag.h"
#include "testdata/draw_record_builder.h"
#include "testdata/image_bag_builder.h"
#include "testdata/map_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/thing_db_builder.h"

#include <SDL3/SDL.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qorsdl::test {

// Type numbers follow the order of addition, from 1.
enum LiveType : std::uint16_t {
    kImp = 1,    // small monster, 20 tall, radius 10
    kTroll,      // medium monster
    kOgre,       // large monster
    kBlob,       // a monster of no size
    kShade,      // a monster that is never a target
    kGhost,      // named "Ghost"
    kGlyph,      // named "Glyph", a trap
    kLamp,       // a light of intensity 20
    kPlayer,     // named "NewPlayer", a player's layers
    kWisp,       // a player type without any layer
    kDoor,       // a door that blocks sight
    kPortcullis, // a gate
    kPillar,     // a box that blocks sight
    kPost,       // a circle that blocks sight
    kMarker,     // seen only by the editor
    kBarrel,     // useable, blocks nothing
    kBoulder,    // rolls
    kRug,        // drawn below the rest
    kBrazier,    // a light the map keeps in live games
    kNpc,        // drawn in the layers of "NewPlayer"
    kTypeCount,
};

inline qor::things::ThingDb liveThings() {
    using qor::testdata::encodeDrawRecord;
    using qor::testdata::sampleDrawRecord;
    qor::testdata::ThingDbBuilder b;
    qor::things::DrawData square;
    square.images = {qor::testdata::imageNumber(0)};
    const auto staticDraw = encodeDrawRecord("StaticDraw", square);
    const auto monster = sampleDrawRecord(qor::things::DrawKind::MonsterStates, 0);
    const std::vector<std::string> body = {"EXTENT = CIRCLE 10", "ZSIZE = 0 20"};
    auto creature = [&](const char* name, std::vector<std::string> lines) {
        lines.insert(lines.end(), body.begin(), body.end());
        b.addType(name, lines).draw = monster;
    };
    creature("Imp", {"CLASS = MONSTER", "SUBCLASS = SMALL_MONSTER"});
    creature("Troll", {"CLASS = MONSTER", "SUBCLASS = MEDIUM_MONSTER"});
    creature("Ogre", {"CLASS = MONSTER", "SUBCLASS = LARGE_MONSTER"});
    creature("Blob", {"CLASS = MONSTER"});
    creature("Shade", {"CLASS = MONSTER", "SUBCLASS = SMALL_MONSTER + NO_TARGET"});
    creature("Ghost", {"CLASS = MONSTER", "SUBCLASS = MEDIUM_MONSTER"});
    qor::things::DrawData glyph;
    glyph.animations = {qor::testdata::animationOf("Loop", 1, 1, 0)};
    b.addType("Glyph", {"CLASS = TRIGGER", "EXTENT = CIRCLE 10", "ZSIZE = 0 2"}).draw =
        encodeDrawRecord("GlyphDraw", glyph);
    b.addType("Lamp", {"CLASS = LIGHT", "LIGHTINTENSITY = 20"}).draw = staticDraw;
    b.addType("NewPlayer", {"CLASS = PLAYER", "EXTENT = CIRCLE 10", "ZSIZE = 0 40"}).draw =
        sampleDrawRecord(qor::things::DrawKind::PlayerStates, 0);
    qor::things::DrawData empty;
    b.addType("Wisp", {"CLASS = PLAYER", "EXTENT = CIRCLE 10", "ZSIZE = 0 40"}).draw =
        encodeDrawRecord("PlayerDraw", empty);
    qor::things::DrawData door;
    door.images = {qor::testdata::imageNumber(0), qor::testdata::imageNumber(1)};
    b.addType("Door", {"CLASS = DOOR + IMMOBILE", "FLAGS = SHADOW", "EXTENT = BOX 32 8"}).draw =
        encodeDrawRecord("DoorDraw", door);
    b.addType("Portcullis", {"CLASS = DOOR + IMMOBILE", "SUBCLASS = GATE", "FLAGS = SHADOW", "EXTENT = BOX 32 8"})
        .draw = encodeDrawRecord("DoorDraw", door);
    b.addType("Pillar", {"CLASS = IMMOBILE", "FLAGS = SHADOW", "EXTENT = BOX 20 10"}).draw = staticDraw;
    b.addType("Post", {"CLASS = IMMOBILE", "FLAGS = SHADOW", "EXTENT = CIRCLE 6"}).draw = staticDraw;
    b.addType("Marker", {"CLASS = IMMOBILE", "FLAGS = EDIT_VISIBLE"}).draw = staticDraw;
    b.addType("Barrel", {"CLASS = IMMOBILE", "SUBCLASS = USEABLE", "EXTENT = CIRCLE 10", "ZSIZE = 0 20"}).draw =
        staticDraw;
    qor::things::DrawData boulder;
    for (int i = 0; i < 32; ++i)
        boulder.images.push_back(qor::testdata::imageNumber(i));
    b.addType("Boulder", {"CLASS = IMMOBILE", "EXTENT = CIRCLE 10", "SIZE = 20 20"}).draw =
        encodeDrawRecord("BoulderDraw", boulder);
    b.addType("Rug", {"CLASS = IMMOBILE", "FLAGS = BELOW"}).draw = staticDraw;
    b.addType("Brazier", {"CLASS = LIGHT + IMMOBILE", "LIGHTINTENSITY = 10"}).draw = staticDraw;
    qor::things::DrawRecord npc;
    npc.kindName = "NPCDraw";
    b.addType("Villager", {"CLASS = MONSTER", "SUBCLASS = NPC", "EXTENT = CIRCLE 10", "ZSIZE = 0 40"}).draw = npc;
    return b.parsed();
}

// Sees everything but the objects it is told to hide.
class HidingSight : public MapSight {
public:
    std::set<std::uint16_t> hidden;
    bool visibleAt(float, float) const override { return true; }
    int drawableVisibility(const TypeArt*, std::uint32_t id, int, DrawnSize, float, float, float) const override {
        return hidden.count(static_cast<std::uint16_t>(id & 0xFFFF)) ? 0 : 1;
    }
    std::optional<std::array<std::uint8_t, 4>> cellAt(int, int) const override { return std::nullopt; }
    WallSpan wallSpan(int, int, std::uint8_t, bool) const override { return {}; }
    void drawShadow(SDL_Renderer*, const Camera&) const override {}
};

// The software target the sprites are made on.
class LiveTarget {
public:
    LiveTarget(int width, int height) {
        surface = SDL_CreateSurface(width, height, SDL_PIXELFORMAT_RGBA32);
        if (surface)
            renderer = SDL_CreateSoftwareRenderer(surface);
    }
    ~LiveTarget() {
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (surface)
            SDL_DestroySurface(surface);
    }
    LiveTarget(const LiveTarget&) = delete;
    LiveTarget& operator=(const LiveTarget&) = delete;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
};

inline std::vector<qor::testdata::DrawnImage> liveImages() {
    std::vector<qor::testdata::DrawnImage> images;
    for (int i = 0; i < 64; ++i)
        images.push_back(qor::testdata::drawSolidImage(8, 8, 0x7FFF, -4, -4));
    return images;
}

inline qor::map::MapFile emptyLiveMap() {
    qor::testdata::MapBuilder b;
    b.writeEmptySections = true;
    return b.build();
}

// Everything a live scene points at, with the scene itself.
struct LiveFixture {
    qor::things::ThingDb things = liveThings();
    qor::things::ModifierDb modifiers;
    ThingArt art{things};
    qor::testdata::TempFolder folder;
    qor::testdata::BagFiles files = qor::testdata::imageBagOf(liveImages());
    qor::video::ImageBag bag{folder.write("video.bag", files.bag), folder.write("video.idx", files.index)};
    LiveTarget target{320, 240};
    SpriteCache cache{target.renderer, bag};
    qor::map::MapFile map = emptyLiveMap();
    MapView view{map, things, art, modifiers, 0};
    qor::client::World world;
    LiveScene scene;

    LiveFixture() {
        scene.world = &world;
        scene.art = &art;
        scene.cache = &cache;
        scene.modifiers = &modifiers;
        scene.mapView = &view;
        scene.camera = {500, 500, 1, 320, 240};
        scene.mouseX = 160;
        scene.mouseY = 120;
        world.currentFrame = 100;
    }

    // An object seen this frame.
    qor::client::Drawable& add(std::uint16_t id, std::uint16_t type, std::int32_t x, std::int32_t y) {
        auto& d = world.drawables[id];
        d.id = id;
        d.type = type;
        d.x = x;
        d.y = y;
        d.lastUpdateFrame = world.currentFrame;
        d.lastMoveFrame = world.currentFrame - 100;
        d.animState = 8;
        return d;
    }

    // A player object with its record.
    qor::client::PlayerInfo& addPlayer(std::uint16_t id, std::int32_t x, std::int32_t y, std::string name = "Ann",
                                       std::uint16_t type = kPlayer) {
        auto& d = add(id, type, x, y);
        d.animState = 0;
        auto& p = world.players[id];
        p.id = id;
        p.name = std::move(name);
        return p;
    }
};

} // namespace qorsdl::test

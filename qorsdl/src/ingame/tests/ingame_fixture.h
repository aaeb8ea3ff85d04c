#pragma once

// A small game for the in-game screens on a software renderer: the fixture
// data, the built-in font and a client world.

#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/draw/tests/software_target.h"
#include "qorsdl/src/draw/thing_art.h"
#include "qorsdl/src/ingame/tests/ingame_data.h"

#include "client/world.h"
#include "qor/tables/game_data.h"
#include "qor/video/image_bag.h"
#include "testdata/temp_folder.h"

#include <memory>

namespace qorsdl::test {

class Game {
public:
    explicit Game(int width = 800, int height = 600)
        : target(width, height), things(fixtureThings()), art(things), modifiers(fixtureModifiers()) {
        auto files = qor::testdata::imageBagOf(fixtureImages());
        const auto idx = folder.write("video.idx", files.index);
        const auto bag = folder.write("video.bag", files.bag);
        imageBag = std::make_unique<qor::video::ImageBag>(bag, idx);
        sprites = std::make_unique<SpriteCache>(target.renderer, *imageBag);
        font = Font::load(target.renderer, folder.path());
        world.things = &things;
        world.localId = 7;
    }

    qor::client::InventoryItem& give(std::uint16_t id, std::uint16_t type, std::uint32_t order = 0) {
        auto& item = world.inventory[id];
        item.id = id;
        item.type = type;
        item.order = order ? order : id;
        item.modifiers = {kNone, kNone, kNone, kNone};
        return item;
    }
    qor::client::PlayerInfo& player(std::uint8_t playerClass) {
        auto& p = world.players[world.localId];
        p.id = world.localId;
        p.name = "Ada";
        p.playerClass = playerClass;
        return p;
    }
    qor::client::Drawable& me() {
        auto& d = world.drawables[world.localId];
        d.id = world.localId;
        return d;
    }

    qor::testdata::TempFolder folder;
    SoftwareTarget target;
    qor::things::ThingDb things;
    ThingArt art;
    qor::things::ModifierDb modifiers;
    std::unique_ptr<qor::video::ImageBag> imageBag;
    std::unique_ptr<SpriteCache> sprites;
    std::unique_ptr<Font> font;
    qor::client::World world;
};

} // namespace qorsdl::test

// The host's weather, draw scales and decals on the client, and the upkeep
// that keeps scaled things and labels in step with the client's world.
#include "modes/client/script_ui_impl.h"
#include "modes/client/tests/ui_test_support.h"

#include "client/headless_client.h"
#include "qor/things/thing_db.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace qor::modes::script;
using qor::modes::script::test::Bytes;
using qor::modes::script::test::frame;

// A network client (never connected) whose world the tests fill by hand.
struct WorldClient {
    qor::testdata::TempFolder folder{"qor-ui-world"};
    qor::things::ThingDb things;
    std::unique_ptr<qor::client::HeadlessClient> network;
    std::unique_ptr<ScriptUiClient> ui;

    WorldClient() {
        things.types.resize(3);
        things.types[0].name = "Arrow";
        things.types[0].lines = {"CLASS = MISSILE", "COLLIDE = SparkExplosionCollide 50"};
        things.types[1].name = "Spark";
        things.types[1].lines = {"CLASS = MISSILE", "COLLIDE = SparkExplosionCollide"};
        things.types[2].name = "Rock";
        things.types[2].lines = {"CLASS = OBSTACLE"};
        things.buildIndex();
        network = std::make_unique<qor::client::HeadlessClient>(qor::client::PlayerProfile{}, &things, folder.path(),
                                                                folder.path());
        ui = std::make_unique<ScriptUiClient>(*network, LuauVm::Limits{});
        ui->setSink([](std::span<const std::uint8_t>) {});
    }
    void feed(UiMessageKind kind, const Bytes& payload) { ui->receive(frame(kind, payload)); }
    void see(std::uint16_t code, std::uint16_t type, std::int32_t x = 0, std::int32_t y = 0) {
        qor::client::Drawable& d = network->world.drawables[code];
        d.id = code;
        d.type = type;
        d.x = x;
        d.y = y;
    }
    void unsee(std::uint16_t code) { network->world.drawables.erase(code); }
};

Bytes scale(std::uint16_t code, std::uint16_t type, std::uint16_t value) {
    Bytes p;
    appendU16(p, code);
    appendU16(p, type);
    appendU16(p, value);
    return p;
}

TEST(DrawScale, ScalesAndBursts) {
    WorldClient c;
    c.feed(UiMessageKind::DrawScale, scale(5, 1, 64));
    c.feed(UiMessageKind::DrawScale, scale(6, 2, 1024));
    c.feed(UiMessageKind::DrawScale, scale(7, 3, 2000));
    c.feed(UiMessageKind::DrawScale, scale(8, 9, 128));
    c.feed(UiMessageKind::DrawScale, scale(0, 1, 128));
    const auto& list = c.ui->scaledThings();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].scale, 0.5f);
    EXPECT_EQ(list[0].burstRadius, 50);
    EXPECT_EQ(list[0].scalesBurst, 1);
    EXPECT_EQ(list[1].scale, 3.0f);
    EXPECT_EQ(list[1].burstRadius, 0);
    EXPECT_EQ(list[2].scalesBurst, 0);
    EXPECT_EQ(list[3].scalesBurst, 0); // beyond the database
    c.feed(UiMessageKind::DrawScale, scale(6, 2, 256));
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].netCode, 7);
}

TEST(DrawScale, PruningsBySightAndTime) {
    WorldClient c;
    c.ui->frame(1000);
    c.feed(UiMessageKind::DrawScale, scale(5, 1, 512));
    c.feed(UiMessageKind::DrawScale, scale(6, 1, 512));
    c.see(5, 1, 300, 400);
    c.ui->frame(1100);
    const auto& list = c.ui->scaledThings();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].seen, 1);
    EXPECT_EQ(list[0].x, 300);
    // The same type again keeps what was seen; another type starts over.
    c.feed(UiMessageKind::DrawScale, scale(5, 1, 600));
    EXPECT_EQ(list[0].seen, 1);
    EXPECT_EQ(list[0].x, 300);
    c.unsee(5);
    c.ui->frame(1200);
    EXPECT_EQ(list[0].lost, 1);
    c.ui->frame(2100);
    ASSERT_EQ(list.size(), 2u); // within its second
    c.see(5, 1, 310, 400);
    c.ui->frame(2150);
    EXPECT_EQ(list[0].lost, 0);
    c.unsee(5);
    c.ui->frame(2200);
    c.ui->frame(3201);
    ASSERT_EQ(list.size(), 1u); // lost over a second ago
    EXPECT_EQ(list[0].netCode, 6);
    c.ui->frame(4001);
    EXPECT_TRUE(list.empty()); // never seen for 3 s
    c.feed(UiMessageKind::DrawScale, scale(9, 1, 512));
    c.network->mapsLoaded += 1;
    c.ui->frame(4100);
    EXPECT_TRUE(list.empty());
}

TEST(DrawScale, ScaleNearABurst) {
    WorldClient c;
    c.ui->frame(1000);
    c.feed(UiMessageKind::DrawScale, scale(5, 1, 512));
    c.see(5, 1, 100, 100);
    c.ui->frame(1010);
    EXPECT_FALSE(c.ui->scaleNear(std::nullopt, 300, 300));
    EXPECT_EQ(c.ui->scaleNear(std::nullopt, 150, 100), 2.0f);
    EXPECT_EQ(c.ui->scaledThings().size(), 1u); // neither lost nor matched by radius
    EXPECT_FALSE(c.ui->scaleNear(std::uint8_t{40}, 100, 100));
    EXPECT_EQ(c.ui->scaleNear(std::uint8_t{50}, 100, 100), 2.0f);
    EXPECT_TRUE(c.ui->scaledThings().empty());
}

TEST(Decals, KeptReplacedAndRemoved) {
    WorldClient c;
    auto decal = [](std::uint16_t id, std::uint16_t size, std::int16_t spin, std::uint16_t period) {
        Bytes p;
        appendU16(p, id);
        appendU16(p, 0);
        appendU16(p, 10);
        appendU16(p, 20);
        appendU16(p, size);
        p.insert(p.end(), {1, 2, 3, 4, 0xFF});
        appendU16(p, static_cast<std::uint16_t>(spin));
        p.push_back(9);
        appendU16(p, period);
        appendU16(p, 0);
        return p;
    };
    c.feed(UiMessageKind::Decal, decal(1, 2, -1000, 50));
    ASSERT_EQ(c.ui->decals().size(), 1u);
    EXPECT_EQ(c.ui->decals()[0].size, 4);
    EXPECT_EQ(c.ui->decals()[0].spin, -720);
    EXPECT_EQ(c.ui->decals()[0].pulsePeriod, 100);
    EXPECT_EQ(c.ui->decals()[0].flags, 3);
    for (std::uint16_t id = 2; id <= 65; ++id)
        c.feed(UiMessageKind::Decal, decal(id, 64, 0, 0));
    EXPECT_EQ(c.ui->decals().size(), 64u);
    EXPECT_EQ(c.ui->decals().back().id, 64);
    c.feed(UiMessageKind::Decal, decal(1, 2000, 0, 0));
    EXPECT_EQ(c.ui->decals()[0].size, 1024);
    c.feed(UiMessageKind::Decal, decal(0, 64, 0, 0));
    c.feed(UiMessageKind::RemoveDecal, Bytes{3, 0});
    EXPECT_EQ(c.ui->decals().size(), 63u);
    c.ui->stop("x");
    EXPECT_EQ(c.ui->decals().size(), 63u);
    c.feed(UiMessageKind::RemoveDecal, Bytes{0, 0});
    EXPECT_TRUE(c.ui->decals().empty());
    c.feed(UiMessageKind::RemoveDecal, Bytes{0, 0});
    EXPECT_TRUE(c.ui->decals().empty());
}

TEST(Weather, ChangesAndTheNewMap) {
    WorldClient c;
    c.feed(UiMessageKind::Weather, Bytes{7, 200, 0x00, 0x40, 9, 30, 0});
    WeatherState w = c.ui->weather();
    EXPECT_EQ(w.kind, 0);
    EXPECT_EQ(w.strength, 0);
    EXPECT_EQ(w.windAngle, 0x4000);
    EXPECT_EQ(w.windSpeed, 9);
    EXPECT_EQ(w.fade, 30);
    EXPECT_EQ(w.changes, 1u);
    c.feed(UiMessageKind::Weather, Bytes{1, 128, 0, 0, 0, 0, 0});
    EXPECT_EQ(c.ui->weather().changes, 2u);
    // The first weather after a new map counts the map's clearing too.
    c.network->mapsLoaded += 1;
    c.feed(UiMessageKind::Weather, Bytes{2, 50, 0, 0, 0, 0, 0});
    EXPECT_EQ(c.ui->weather().changes, 4u);
    EXPECT_EQ(c.ui->weather().kind, 2);
    // A new map noticed by the front end first clears the weather.
    c.network->mapsLoaded += 1;
    w = c.ui->weather();
    EXPECT_EQ(w.changes, 5u);
    EXPECT_EQ(w.kind, 0);
    c.feed(UiMessageKind::Weather, Bytes{1, 2, 3});
    EXPECT_EQ(c.ui->weather().changes, 5u);
}

TEST(Weather, TheBookSwitch) {
    WorldClient c;
    c.feed(UiMessageKind::BookIsTheMod, Bytes{1});
    EXPECT_TRUE(c.network->bookIsTheMod);
    c.feed(UiMessageKind::BookIsTheMod, Bytes{});
    EXPECT_TRUE(c.network->bookIsTheMod);
    c.feed(UiMessageKind::BookIsTheMod, Bytes{0});
    EXPECT_FALSE(c.network->bookIsTheMod);
}

TEST(LabelUpkeep, SightTimeTypesAndMaps) {
    WorldClient c;
    ASSERT_TRUE(c.ui->setUi("m", "M", 4, R"(
        return { start = function()
            qor.label(5, "seen")
            qor.label(6, "never")
            qor.label(7, "kept", nil, { keep = true })
            qor.label(8, "reused", nil, { keep = true })
        end })"))
        << c.ui->errorText();
    c.see(5, 1);
    c.see(8, 1);
    c.ui->frame(100);
    ASSERT_EQ(c.ui->labels().size(), 4u);
    EXPECT_EQ(c.ui->labels()[0].seen, 1);
    c.see(8, 2);
    c.ui->frame(200);
    ASSERT_EQ(c.ui->labels().size(), 3u); // a net code of another type now
    c.unsee(5);
    c.ui->frame(300);
    ASSERT_EQ(c.ui->labels().size(), 2u); // its thing left
    c.ui->frame(3100);
    ASSERT_EQ(c.ui->labels().size(), 1u); // never showed up in 3 s
    EXPECT_EQ(c.ui->labels()[0].text, "kept");
    c.network->mapsLoaded += 1;
    c.ui->frame(3200);
    EXPECT_TRUE(c.ui->labels().empty());
}

} // namespace

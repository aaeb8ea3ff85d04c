#pragma once

// Trades and shops: a thing database with priced goods, a shopkeeper with a
// shop record, players with purses, and the messages they are sent.

#include "server/rules/seam_overrides.h"
#include "server/tests/world_fixture.h"

#include "server/items/inventory.h"
#include "server/items/shops.h"
#include "server/items/trades.h"
#include "server/world/text_messages.h"

#include "qor/audio/sound_names.h"
#include "qor/net/game_messages.h"
#include "qor/tables/game_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qor::server::test {

using namespace object_class;
using namespace object_flag;
using Bytes = std::vector<std::uint8_t>;

inline qor::things::ThingDb tradeThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10", "CARRYCAPACITY = 100"});
    b.addTypeOfClass("Smith", "MONSTER", {"SUBCLASS = SHOPKEEPER", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Ogre", "MONSTER", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Sword", "WEAPON", {"SUBCLASS = SWORD", "WORTH = 100", "HEALTH = 100"});
    b.addTypeOfClass("Bow", "WEAPON", {"SUBCLASS = BOW", "WORTH = 150"});
    b.addTypeOfClass("SteelHelm", "ARMOR", {"SUBCLASS = HELMET", "WORTH = 5000"});
    b.addTypeOfClass("SteelShield", "ARMOR", {"SUBCLASS = SHIELD", "WORTH = 60"});
    b.addTypeOfClass("Apple", "FOOD", {"SUBCLASS = APPLE", "WORTH = 10"});
    b.addTypeOfClass("Pear", "FOOD", {"SUBCLASS = APPLE", "WORTH = 10"});
    b.addTypeOfClass("RedPotion", "FOOD", {"SUBCLASS = POTION + HEALTH_POTION", "WORTH = 25"});
    b.addTypeOfClass("Ruby", "TREASURE", {"WORTH = 90"});
    b.addTypeOfClass("GoldKey", "KEY", {"WORTH = 90"});
    b.addTypeOfClass("Glyph", "OBSTACLE", {"WORTH = 20"});
    b.addTypeOfClass("FlareStaff", "WAND", {"SUBCLASS = STAFF_SULPHOROUS_FLARE", "WORTH = 300"});
    b.addTypeOfClass("AnkhTradable", "TREASURE", {"WORTH = 400"});
    b.addType("RewardMarker", {"CREATE = RewardMarkerCreate"});
    b.addTypeOfClass("FieldGuide", "INFO_BOOK", {"SUBCLASS = FIELD_GUIDE", "WORTH = 50"});
    b.addTypeOfClass("AbilityBook", "INFO_BOOK", {"SUBCLASS = ABILITY_BOOK", "WORTH = 50"});
    return b.parsed();
}

class TradeTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = tradeThings();
    SeamOverrides seams;
    Simulation sim{things, testOptions(1, &seams)};
    qor::things::GameData data{"RepairCoefficient = 0.5;\nMaxExtraLives = 3;\n"};
    World& w() { return *sim.world; }
    Fight ctx() { return sim.fight(w().frame); }

    void SetUp() override {
        w().gameData = &data;
        w().flags = (w().flags & ~world_flag::ModeMask) | world_flag::Deathmatch;
    }

    ServerObject& make(std::string_view type, float x = 100, float y = 100) {
        ServerObject* o = w().createObject(things, type, x, y);
        EXPECT_NE(o, nullptr) << type;
        return *o;
    }
    ServerObject& player(std::uint8_t slot, std::uint32_t gold = 0, float x = 100, float y = 100) {
        ServerObject& p = make("Hero", x, y);
        PlayerData& pd = p.playerData.make();
        pd.slot = slot;
        pd.gold = gold;
        ++w().playerListRevision;
        return p;
    }
    ServerObject& shopkeeper(std::vector<ShopItem> goods = {}, float x = 130, float y = 100) {
        ServerObject& k = make("Smith", x, y);
        k.shopData.make().items = std::move(goods);
        return k;
    }
    static ShopItem goods(std::string type, std::uint8_t count) {
        ShopItem item;
        item.typeName = std::move(type);
        item.count = count;
        return item;
    }
    ServerObject& hold(ServerObject& unit, std::string_view type) {
        ServerObject& item = make(type);
        Items::of(w()).addToInventory(unit, item, false);
        return item;
    }

    void send(ServerObject& p, Bytes bytes) {
        Fight f = ctx();
        handleTradeMessage(f, p, bytes.data(), bytes.size());
    }
    static Bytes request(std::uint8_t code, std::uint32_t argument) {
        return {tradeMessageCode, code, static_cast<std::uint8_t>(argument), static_cast<std::uint8_t>(argument >> 8)};
    }
    static Bytes stackRequest(std::uint8_t code, std::uint32_t argument, std::uint8_t count) {
        Bytes b = request(code, argument);
        b.push_back(count);
        return b;
    }
    Trade* tradeOf(const ServerObject& p) { return tradeById(w(), p.playerData->tradeId); }

    std::vector<Bytes> sent(std::uint32_t target) const {
        std::vector<Bytes> out;
        for (const auto& m : sim.world->clientMessages)
            if (m.target == target)
                out.push_back(m.bytes);
        return out;
    }
    // The trade messages of one sub-code sent to a player.
    std::vector<Bytes> tradeSent(std::uint32_t target, std::uint8_t code) const {
        std::vector<Bytes> out;
        for (const Bytes& b : sent(target))
            if (b.size() >= 2 && b[0] == tradeMessageCode && b[1] == code)
                out.push_back(b);
        return out;
    }
    // Whether the player was shown the text of a key (the fixture has no
    // string table: the text is the key itself).
    bool told(const ServerObject& p, std::string_view key) const {
        const Bytes want = packText16(std::u16string(key.begin(), key.end()), 0);
        const auto all = sent(p.id);
        return std::find(all.begin(), all.end(), want) != all.end();
    }
    bool heard(std::string_view name) const {
        const auto id = qor::audio::soundId(name);
        return std::any_of(sim.world->soundEvents.begin(), sim.world->soundEvents.end(),
                           [&](const SoundEvent& e) { return id && e.sound == *id; });
    }
    // A sent message read back through the catalogue's record.
    template <class M>
    static M decoded(const Bytes& b) {
        qor::ByteReader r(b.data() + 2, b.size() - 2);
        return net::decode<M>(r);
    }
    static std::uint32_t u32At(const Bytes& b, std::size_t at) {
        return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
    }
    static std::uint16_t u16At(const Bytes& b, std::size_t at) {
        return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
    }
    std::vector<std::string> typesIn(const ServerObject& unit) const {
        std::vector<std::string> out;
        for (std::uint32_t id : unit.inventory)
            if (const ServerObject* o = w_().objectById(id); o && o->typeAtom)
                out.emplace_back(o->typeAtom->view());
        return out;
    }
    const World& w_() const { return *sim.world; }
    // The type names of a shop's goods in listing order.
    std::vector<std::string> stockTypes(const Trade& trade) const {
        std::vector<std::string> out;
        for (const TradeEntry& e : trade.stock)
            if (const ServerObject* o = tradeObject(w_(), e.id); o && o->typeAtom)
                out.emplace_back(o->typeAtom->view());
        return out;
    }
    void clearOutput() {
        w().clientMessages.clear();
        w().soundEvents.clear();
    }
};

} // namespace qor::server::test

// Random message streams into a bot's protocol client, with the view rebuilt
// and its class brain's think run after each payload: nothing may escape
// think, and every move input the brain gives is 0 or 0x100 plus a byte.
// Input: [prelude, (length lo, length hi, payload bytes)...]; the prelude
// picks the client's state, the bot's class and its caster style.

#include "bot/bot_body.h"
#include "bot/brain_factory.h"
#include "bot/item_kinds.h"
#include "bot/player_brain.h"
#include "bot/world_view.h"
#include "client/headless_client.h"
#include "testdata/thing_db_builder.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

const qor::things::ThingDb& things() {
    static const qor::things::ThingDb db = [] {
        qor::testdata::ThingDbBuilder b;
        b.addTypePerClass();
        b.addTypeOfClass("RedPotion", "FOOD", {"SUBCLASS = HEALTH_POTION"});
        b.addTypeOfClass("Sword", "WEAPON", {"SUBCLASS = SWORD"});
        b.addTypeOfClass("Helm", "ARMOR", {"SUBCLASS = HELMET"});
        b.addSpell(14, 30).flags = 1u << 24;
        b.addSpell(80, 30).flags = 1u << 26;
        for (std::uint32_t spell : {4u, 27u, 29u, 41u, 52u, 72u, 126u})
            b.addSpell(spell, 20).flags = 1u << 24;
        return b.parsed();
    }();
    return db;
}

const qor::bot::ItemKinds& kinds() {
    static const qor::bot::ItemKinds k = [] {
        qor::bot::ItemKinds out;
        qor::bot::makeItemKinds(out, things(), nullptr, nullptr);
        return out;
    }();
    return k;
}

class CheckingBody : public qor::bot::BotBody {
public:
    void setMoveInput(int word) override {
        if (word != 0 && (word & ~0xFF) != 0x100)
            std::abort();
    }
    void setFacing(int) override {}
    void setCursor(int, int) override {}
    void setActionHeld(bool) override {}
    void pressRespawn() override {}
    void pressJump() override {}
    void tryAbility(int) override {}
    void trySpell(const std::uint32_t*, std::size_t, std::uint8_t) override {}
    void tryGet(int) override {}
    void tryUse(int) override {}
    void tryEquip(int) override {}
    void sendText(std::string_view, int) override {}
    void sendSocial() override {}
    void joinTeam(int) override {}
    void sendServerCommand() override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qor::client;
    if (size < 1)
        return 0;
    PlayerProfile profile;
    profile.playerClass = static_cast<std::uint8_t>((data[0] >> 4) % 3);
    HeadlessClient client(profile, &things(), {}, {});
    client.state = static_cast<ClientState>(data[0] % 8);
    // A small grid, so that routes are planned.
    client.navMap.setCellBits(0, 0, 0, true);
    for (int y = 0; y < 60; ++y)
        client.navMap.setWall(30, y, true);
    qor::bot::WorldView view;
    qor::bot::ClassSpellCache cache;
    const std::unique_ptr<qor::bot::Brain> brain =
        qor::bot::makeBrain(profile.playerClass, data[0], static_cast<std::uint8_t>(data[0] >> 6),
                            qor::bot::settingsForDifficulty(data[0] & 3));
    CheckingBody body;
    std::size_t at = 1;
    std::uint32_t now = 0;
    while (at + 2 <= size) {
        const std::size_t length = std::min<std::size_t>(data[at] | (data[at + 1] << 8), size - at - 2);
        at += 2;
        try {
            client.handlePayload(std::span<const std::uint8_t>(data + at, length));
        } catch (const std::exception&) {
            // The client refuses malformed data; the bot goes on.
        }
        at += length;
        now += 17;
        client.step(now);
        view.refresh(client, kinds(), cache);
        try {
            brain->think(view, body);
        } catch (...) {
            std::abort(); // nothing may escape think
        }
        ++client.world.currentFrame;
    }
    return 0;
}

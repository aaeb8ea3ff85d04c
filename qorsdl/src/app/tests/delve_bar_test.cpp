// A delver of each class played by the program itself against its own
// Delving host: through the portal he stands unhurt while he finds his feet,
// his bar holds what his book holds, and the bar's key, pressed as a
// keyboard presses it, has the host cast it.
#include "qorsdl/src/app/callbacks.h"
#include "qorsdl/src/app/host_start.h"
#include "qorsdl/src/app/hosting_services.h"
#include "qorsdl/src/app/live_game.h"
#include "qorsdl/src/app/tests/live_app_rig.h"
#include "qorsdl/src/host/local_host.h"

#include "modes/delve/client/delve_client.h"
#include "modes/loader/mode_loader.h"
#include "qor/player/spell_sets.h"
#include "qor/things/spells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace qorsdl {
namespace {

using namespace std::chrono_literals;

constexpr SDL_Scancode kSlotKeys[] = {SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3, SDL_SCANCODE_4, SDL_SCANCODE_5};

class DelveBarTest : public test::LiveAppRig, public ::testing::WithParamInterface<int> {
public:
    DelveBarTest() {
        qor::modes::registerBuiltinModes();
        app.process.bindings->config.bindings.clear();
        for (int i = 0; i < 5; ++i)
            app.process.bindings->config.bindings.push_back({{0x02 + i}, {"InvokeSlot" + std::to_string(i + 1)}});
        app.process.bindings->rebuild();
    }
    ~DelveBarTest() override {
        app.game.session.reset();
        if (app.game.localHost)
            LocalHost::finish(app.game.localHost);
        app.game.localHost.reset();
        LocalHost::shutdown(0);
    }

    // One frame of the program, as SDL's loop runs it: the host's news, the
    // game, its windows and bars, the picture.
    bool step() {
        if (appIterate(&app) != SDL_APP_CONTINUE)
            return false;
        std::this_thread::sleep_for(5ms);
        return true;
    }
    template <typename Done>
    bool stepUntil(Done done, std::chrono::seconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until && !done())
            if (!step())
                return false;
        return done();
    }
    // Hosts Delving on this machine with the run begun at once (the delver
    // put in the portal), and plays until the first level is in play. His
    // bar comes in full of his class's other spells and without `first`, as
    // a character file's may: the run's revokes must empty it before his
    // first spell is told, or it finds no slot.
    bool delveToTheFirstLevel(std::uint32_t playerClass, std::int32_t first) {
        app.process.playerSetup.playerClass = playerClass;
        LaunchOptions o;
        o.hostSettings.emplace();
        o.hostSettings->port = 0;
        o.hostSettings->loopbackOnly = true;
        o.hostSettings->mod = "delve";
        o.hostSettings->beginRun = true;
        o.hostSettings->modeOptions["benchlevel"] = "";
        if (startHosting(app, o) != SDL_APP_CONTINUE || !app.game.session)
            return false;
        tapSent();
        auto& client = app.game.session->client;
        delve = dynamic_cast<qor::client::DelveClient*>(client.findModeClient("delve"));
        // The lobby's bar, until the level's map comes (the bars may be
        // loaded again once the class is known).
        return delve && stepUntil(
                            [&] {
                                if (client.mapName.find("DEL_1") == std::string::npos)
                                    fillBarsWithout(first);
                                return delve->runMap && delve->runMap->depth == 1 &&
                                       client.state == qor::client::ClientState::InGame && client.localPositionKnown;
                            },
                            60s);
    }
    // Every slot given the class's other spells; a warrior's left empty.
    void fillBarsWithout(std::int32_t first) {
        std::vector<std::int32_t> others;
        const int cls = static_cast<int>(app.process.playerSetup.playerClass);
        for (int variant = 0; variant < qor::player::defaultSpellSetVariants(cls); ++variant)
            for (const auto& set : qor::player::defaultSpellSets(cls, variant, &app.process.things).sets)
                for (const auto& slot : set)
                    if (slot.id != 0 && slot.id != first &&
                        std::find(others.begin(), others.end(), slot.id) == others.end())
                        others.push_back(slot.id);
        std::size_t next = 0;
        for (auto& set : app.game.spellBars.sets)
            for (auto& slot : set)
                slot = first == 0 || others.empty()
                           ? qor::player::SpellSets::Slot{}
                           : qor::player::SpellSets::Slot{others[next++ % others.size()], false};
    }
    void tap(SDL_Scancode scancode) {
        for (bool down : {true, false}) {
            SDL_Event e{};
            e.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
            e.key.scancode = scancode;
            e.key.down = down;
            appEvent(&app, &e);
        }
    }
    // The slot of the current set that holds the number, or -1.
    int slotOf(std::int32_t id) const {
        const auto& set = app.game.spellBars.sets[app.game.spellBars.currentSet];
        for (int i = 0; i < 5; ++i)
            if (set[static_cast<std::size_t>(i)].id == id)
                return i;
        return -1;
    }
    int filledSlots() const {
        int n = 0;
        for (const auto& set : app.game.spellBars.sets)
            for (const auto& slot : set)
                n += slot.id != 0;
        return n;
    }

    qor::client::DelveClient* delve = nullptr;
};

TEST_P(DelveBarTest, ADelverComesInUnhurtWithHisFirstSpellOnHisBarAndItsKeyCastsIt) {
    const int playerClass = GetParam();
    const std::int32_t spell = playerClass == 0 ? 0
                                                : static_cast<std::int32_t>(*qor::things::spellId(
                                                      playerClass == 1 ? "SPELL_MAGIC_MISSILE" : "SPELL_LESSER_HEAL"));
    ASSERT_TRUE(delveToTheFirstLevel(static_cast<std::uint32_t>(playerClass), spell));
    auto& world = app.game.session->client.world;
    // He comes in whole, and whatever the level's creatures do he is not
    // hurt while he finds his feet (the arrival's five protected seconds;
    // he presses nothing meanwhile).
    ASSERT_TRUE(stepUntil([&] { return world.maxHealth > 0; }, 5s));
    EXPECT_EQ(world.health, world.maxHealth);
    const auto settled = std::chrono::steady_clock::now() + 4s;
    while (std::chrono::steady_clock::now() < settled) {
        ASSERT_TRUE(step());
        ASSERT_EQ(world.health, world.maxHealth) << "struck as he arrived";
    }
    if (playerClass == 0) {
        // A warrior delves with nothing learnt: his bar is as empty as his
        // book, and stays so once the lobby's loans are taken back.
        EXPECT_EQ(filledSlots(), 0);
        for (std::uint8_t a = 1; a <= 5; ++a)
            EXPECT_EQ(world.abilityLevel[a], 0) << "ability " << +a;
        return;
    }
    ASSERT_TRUE(stepUntil([&] { return slotOf(spell) >= 0; }, 10s)) << "not on the bar";
    const auto known = world.spellLevels.find(static_cast<std::uint8_t>(spell));
    ASSERT_TRUE(known != world.spellLevels.end() && known->second > 0) << "not in the book";
    // Nothing the book lacks is left on the bar.
    for (const auto& set : app.game.spellBars.sets)
        for (const auto& slot : set)
            if (slot.id != 0) {
                const auto it = world.spellLevels.find(static_cast<std::uint8_t>(slot.id));
                EXPECT_TRUE(it != world.spellLevels.end() && it->second > 0) << "spell " << slot.id << " on the bar";
            }
    ASSERT_TRUE(stepUntil([&] { return world.maxMana > 0 && world.mana == world.maxMana; }, 5s));
    const std::uint16_t before = world.mana;
    sent.clear();
    tap(kSlotKeys[slotOf(spell)]);
    // The key asks the host for the spell (MSG_TRY_SPELL, the spell first).
    const auto asked = std::find_if(sent.begin(), sent.end(), [&](const Bytes& m) {
        return m.size() >= 5 && m[0] == 0x79 && (m[1] | m[2] << 8 | m[3] << 16 | m[4] << 24) == spell;
    });
    EXPECT_NE(asked, sent.end()) << "the key asked for no spell";
    if (playerClass == 2) {
        // A heal on oneself at full health is refused by the host's rule;
        // the conjurer's cast is seen where he is hurt (the real run).
        return;
    }
    EXPECT_TRUE(stepUntil([&] { return world.mana < before; }, 5s))
        << "the host did not cast it: mana " << world.mana << " of " << world.maxMana;
}

INSTANTIATE_TEST_SUITE_P(Classes, DelveBarTest, ::testing::Values(0, 1, 2), [](const auto& info) {
    return std::string(info.param == 0 ? "Warrior" : info.param == 1 ? "Wizard" : "Conjurer");
});

} // namespace
} // namespace qorsdl

// The boss's bot: made from copies of what it is given, with the brain.
#include "modes/delve/boss_bot.h"

#include <gtest/gtest.h>

namespace qor::server {
namespace {

struct StillBrain : qor::bot::Brain {
    void think(const qor::bot::WorldView&, qor::bot::BotBody&) override {}
};

TEST(BossBot, TakesItsSettingsAndBrain) {
    qor::client::PlayerProfile profile;
    profile.name = "Horvat";
    profile.playerClass = 1;
    auto brain = std::make_unique<StillBrain>();
    const qor::bot::Brain* given = brain.get();
    const qor::bot::ItemKinds kinds;
    auto bot = makeBossBot(profile, nullptr, &kinds, "/nonexistent/maps", "/nonexistent/maps", std::move(brain));
    ASSERT_NE(bot, nullptr);
    EXPECT_EQ(bot->brain.get(), given);
    EXPECT_EQ(bot->itemKinds, &kinds);
    EXPECT_EQ(profile.name, "Horvat") << "the settings are copied";
}

} // namespace
} // namespace qor::server

#include "qorsdl/src/app/mode_screens_setup.h"
#include "qorsdl/src/app/tests/live_app_rig.h"
#include "qorsdl/src/host/host_settings.h"
#include "qorsdl/src/mode_screens/delve_screen.h"
#include "qorsdl/src/mode_screens/mode_ui_table.h"
#include "qorsdl/src/mode_screens/script_mode_ui.h"

#include "modes/client/script_ui_client.h"

#include <gtest/gtest.h>

namespace qorsdl::test {
namespace {

// The scripted screen and a campaign mode's entry in the process's table,
// and the application's screens made from it.
void withScreens(App& app) {
    static const bool registered = [] {
        if (!findModeUi("@script-ui"))
            registerScriptModeUi(modeUis());
        ModeUiEntry campaign;
        campaign.name = "setupcamp";
        campaign.campaign = ModeUiEntry::Campaign{std::filesystem::path("Save") / "Camp", "camp", {}};
        modeUis().push_back(std::move(campaign));
        return true;
    }();
    (void)registered;
    makeModeUis(app);
}

using ModeScreensSetup = LiveAppRig;

TEST_F(ModeScreensSetup, WithoutAClientEveryScreenIsUnbound) {
    withScreens(app);
    const auto named = [&](std::string_view name) -> ModeUi* {
        for (auto& [n, screen] : app.modeUis)
            if (n == name)
                return screen.get();
        return nullptr;
    };
    ASSERT_FALSE(app.modeUis.empty());
    // The built-in modes' screens come before the scripted modes'.
    EXPECT_EQ(app.modeUis.back().first, "@script-ui");
    bindModeUis(app);
    EXPECT_EQ(app.scriptUi, nullptr);
    for (auto& [name, ui] : app.modeUis)
        EXPECT_FALSE(ui->fake(*app.modeLink, "--fake-tide")) << name << ": bound to nothing";
    auto* screen = dynamic_cast<ScriptModeUi*>(named("@script-ui"));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->client(), nullptr);
    if (auto* delve = dynamic_cast<DelveUi*>(named("delve"))) {
        EXPECT_EQ(delve->client(), nullptr);
    }
}

TEST_F(ModeScreensSetup, BindingTwiceKeepsTheClientsObject) {
    withScreens(app);
    startTapped();
    auto& client = app.session->client;
    qor::modes::ClientMode* first = client.findModeClient("@script-ui");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(app.scriptUi, dynamic_cast<qor::modes::script::ScriptUiClient*>(first));
    bindModeUis(app);
    EXPECT_EQ(client.findModeClient("@script-ui"), first);
    EXPECT_EQ(app.scriptUi, dynamic_cast<qor::modes::script::ScriptUiClient*>(first));
    unbindModeUis(app);
    EXPECT_EQ(app.scriptUi, nullptr);
}

TEST_F(ModeScreensSetup, CampaignHostKeepsThePlayersFolderOnce) {
    withScreens(app);
    const std::filesystem::path players = game.path() / "players";
    app.saveRoot = players;
    HostSettings first, second;
    prepareCampaignHost(app, "setupcamp", 0, first);
    const std::filesystem::path own = players / "Save" / "Camp";
    EXPECT_EQ(app.saveRoot, own);
    EXPECT_EQ(app.savedSaveRoot, players);
    EXPECT_EQ(first.saveFolder, own);
    EXPECT_EQ(first.mode, "setupcamp");
    EXPECT_EQ(first.modeOptions.at("class"), "0");
    second.modeOptions["class"] = "9";
    prepareCampaignHost(app, "setupcamp", 12, second);
    EXPECT_EQ(app.saveRoot, own);
    EXPECT_EQ(app.savedSaveRoot, players);
    EXPECT_EQ(second.modeOptions.at("class"), "12");
    restorePlayersFolder(app);
    EXPECT_EQ(app.saveRoot, players);
    EXPECT_TRUE(app.savedSaveRoot.empty());
    restorePlayersFolder(app);
    EXPECT_EQ(app.saveRoot, players);
    EXPECT_FALSE(hostedCampaignName(app).has_value()); // no local host
}

} // namespace
} // namespace qorsdl::test

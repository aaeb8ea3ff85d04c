#include "qorsdl/src/app/mode_screens_setup.h"
#include "qorsdl/src/app/tests/live_app_rig.h"
#include "qorsdl/src/host/host_settings.h"
#include "qorsdl/src/mode_screens/delve_screen.h"
#include "qorsdl/src/mode_screens/mode_screen_link.h"
#include "qorsdl/src/mode_screens/mode_ui_table.h"
#include "qorsdl/src/mode_screens/script_mode_ui.h"

#include "modes/client/script_ui_client.h"
#include "qor/player/kept_character_files.h"
#include "qor/player/player_file.h"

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

// The kept campaign character becomes a kept save through the cinematics:
// the front end's sections added to the host's file, marked as a character
// kept from a network game, on the map the client plays; a file that is not
// there is no save.
TEST_F(ModeScreensSetup, KeptCampaignCharacterBecomesAKeptSave) {
    startTapped();
    ASSERT_TRUE(app.cinematics);
    const std::unique_ptr<ModeScreenLink> link = makeModeScreenLink(app);
    const std::filesystem::path save = game.path() / "players" / "Save";
    const std::filesystem::path kept = save / "Hero (Co-op).plr";
    EXPECT_FALSE(link->keepSoloSave(kept));
    std::filesystem::create_directories(save.parent_path());
    qor::player::PlayerFile host;
    host.sections.push_back({99, std::vector<std::uint8_t>(800, 0x5A)});
    const std::vector<std::uint8_t> bytes = host.encode();
    ASSERT_EQ(qor::player::writeCharacterFile(save, kept, bytes.data(), bytes.size(), true),
              qor::player::characterWritten);
    qor::player::FileInfo mine;
    mine.name = u"Hero";
    mine.level = 7;
    app.characterInfo = mine;
    app.session->client.mapName = "War02a.map";
    ASSERT_TRUE(link->keepSoloSave(kept));
    const qor::player::PlayerFile plr = qor::player::loadPlayerFile(kept);
    ASSERT_NE(plr.find(99), nullptr);
    const auto* infoSection = plr.find(qor::player::fileInfoSection);
    ASSERT_NE(infoSection, nullptr);
    const qor::player::FileInfo info = qor::player::readFileInfo(infoSection->data.data(), infoSection->data.size());
    EXPECT_EQ(info.name, u"Hero");
    EXPECT_EQ(info.level, 7);
    EXPECT_EQ(info.mapName, "War02a");
    EXPECT_EQ(info.chapter, 0);
    EXPECT_NE(plr.find(qor::player::guiSection), nullptr);
    // A second time the file holds the sections already: nothing is added.
    EXPECT_FALSE(link->keepSoloSave(kept));
}

} // namespace
} // namespace qorsdl::test

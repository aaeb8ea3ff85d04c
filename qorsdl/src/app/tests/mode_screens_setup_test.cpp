#include "qorsdl/src/app/mode_screens_setup.h"
#include "qorsdl/src/app/callbacks.h"
#include "qorsdl/src/app/game_chat.h"
#include "qorsdl/src/app/game_input.h"
#include "qorsdl/src/app/spell_bars.h"
#include "qorsdl/src/app/tests/live_app_rig.h"
#include "qorsdl/src/host/host_settings.h"
#include "qorsdl/src/mode_screens/delve_screen.h"
#include "qorsdl/src/mode_screens/mode_screen_link.h"
#include "qorsdl/src/mode_screens/mode_ui_table.h"
#include "qorsdl/src/mode_screens/script_mode_ui.h"
#include "qorsdl/src/mode_screens/tide_screen.h"

#include "modes/client/script_ui_client.h"
#include "modes/tide/client/tide_client.h"
#include "qor/player/kept_character_files.h"
#include "qor/player/player_file.h"
#include "qor/player/spell_sets.h"
#include "testdata/gui/fixture_windows.h"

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
        for (auto& [n, screen] : app.game.modeUis)
            if (n == name)
                return screen.get();
        return nullptr;
    };
    ASSERT_FALSE(app.game.modeUis.empty());
    // The built-in modes' screens come before the scripted modes'.
    EXPECT_EQ(app.game.modeUis.back().first, "@script-ui");
    bindModeUis(app.game);
    EXPECT_EQ(app.game.scriptUi, nullptr);
    for (auto& [name, ui] : app.game.modeUis)
        EXPECT_FALSE(ui->fake(*app.game.modeLink, "--fake-tide")) << name << ": bound to nothing";
    auto* screen = dynamic_cast<ScriptModeUi*>(named("@script-ui"));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->client(), nullptr);
    if (auto* delve = dynamic_cast<DelveUi*>(named("delve"))) {
        EXPECT_EQ(delve->client(), nullptr);
    }
}

// With the folder's window files, among them the chat line's.
class ModeScreensWithWindows : public LiveAppRig {
public:
    ModeScreensWithWindows()
        : LiveAppRig(
              [](const std::filesystem::path& folder) { qor::testdata::writeFixtureWindows(folder / "window"); }) {}
};

// Return in the Tide's difficulty question answers it, and that is all: the
// same press does not also open the chat line (bound to Return).
TEST_F(ModeScreensWithWindows, ReturnInTheTidesQuestionDoesOneThing) {
    if (!findModeUi("tide"))
        registerModeUi_tide(modeUis());
    withScreens(app);
    startTapped();
    // The Tide's client, as a game of the mode has it.
    std::unique_ptr<qor::modes::ClientMode> made = std::make_unique<qor::client::TideClient>(app.game.session->client);
    app.game.session->client.addModeClient("tide", made);
    bindModeUis(app.game);
    setUpChatEntry(app.editing);
    ASSERT_NE(app.game.chatEntry, nullptr);
    auto* tide = dynamic_cast<qor::client::TideClient*>(app.game.session->client.findModeClient("tide"));
    ASSERT_NE(tide, nullptr);
    ModeUi* screen = nullptr;
    for (auto& [name, ui] : app.game.modeUis)
        if (name == "tide")
            screen = ui.get();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->fake(*app.game.modeLink, "--fake-tide-ask"));
    ASSERT_TRUE(tide->askingDifficulty);
    for (const SDL_EventType type : {SDL_EVENT_KEY_DOWN, SDL_EVENT_KEY_UP}) {
        SDL_Event e{};
        e.type = type;
        e.key.key = SDLK_RETURN;
        e.key.scancode = SDL_SCANCODE_RETURN;
        e.key.down = type == SDL_EVENT_KEY_DOWN;
        appEvent(&app, &e);
    }
    EXPECT_FALSE(tide->askingDifficulty) << "the question was answered";
    EXPECT_FALSE(app.game.chatEntry->typing) << "the chat line opened as well";
}

TEST_F(ModeScreensSetup, BindingTwiceKeepsTheClientsObject) {
    withScreens(app);
    startTapped();
    auto& client = app.game.session->client;
    qor::modes::ClientMode* first = client.findModeClient("@script-ui");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(app.game.scriptUi, dynamic_cast<qor::modes::script::ScriptUiClient*>(first));
    bindModeUis(app.game);
    EXPECT_EQ(client.findModeClient("@script-ui"), first);
    EXPECT_EQ(app.game.scriptUi, dynamic_cast<qor::modes::script::ScriptUiClient*>(first));
    unbindModeUis(app.game);
    EXPECT_EQ(app.game.scriptUi, nullptr);
}

TEST_F(ModeScreensSetup, CampaignHostKeepsThePlayersFolderOnce) {
    withScreens(app);
    const std::filesystem::path players = game.path() / "players";
    app.process.saveRoot = players;
    HostSettings first, second;
    prepareCampaignHost(app.game, "setupcamp", 0, first);
    const std::filesystem::path own = players / "Save" / "Camp";
    EXPECT_EQ(app.process.saveRoot, own);
    EXPECT_EQ(app.game.savedSaveRoot, players);
    EXPECT_EQ(first.saveFolder, own);
    EXPECT_EQ(first.mode, "setupcamp");
    EXPECT_EQ(first.modeOptions.at("class"), "0");
    second.modeOptions["class"] = "9";
    prepareCampaignHost(app.game, "setupcamp", 12, second);
    EXPECT_EQ(app.process.saveRoot, own);
    EXPECT_EQ(app.game.savedSaveRoot, players);
    EXPECT_EQ(second.modeOptions.at("class"), "12");
    restorePlayersFolder(app.game);
    EXPECT_EQ(app.process.saveRoot, players);
    EXPECT_TRUE(app.game.savedSaveRoot.empty());
    restorePlayersFolder(app.game);
    EXPECT_EQ(app.process.saveRoot, players);
    EXPECT_FALSE(hostedCampaignName(app.game).has_value()); // no local host
}

// A co-op guest whose character no solo game saved gets a new solo
// character's bars: empty, whatever the class's defaults had put there.
TEST_F(ModeScreensSetup, ResetSpellBarsEmptiesThemAsANewSoloCharacters) {
    startTapped();
    const std::unique_ptr<ModeScreenLink> link = makeModeScreenLink(app);
    app.game.spellBars = qor::player::defaultSpellSets(app.game.playerClass(), 0, &app.process.things);
    ASSERT_NE(app.game.spellBars.sets[0][0].id, 0);
    link->resetSpellBars();
    EXPECT_EQ(app.game.spellBars, qor::player::SpellSets{});
}

// The kept campaign character becomes a kept save through the cinematics:
// the front end's sections added to the host's file, marked as a character
// kept from a network game, on the map the client plays; a file that is not
// there is no save.
TEST_F(ModeScreensSetup, KeptCampaignCharacterBecomesAKeptSave) {
    startTapped();
    ASSERT_TRUE(app.game.cinematics);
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
    app.game.characterInfo = mine;
    app.game.session->client.mapName = "War02a.map";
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

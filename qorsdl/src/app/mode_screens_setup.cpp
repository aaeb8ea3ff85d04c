#include "qorsdl/src/app/mode_screens_setup.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/log_file.h"
#include "qorsdl/src/app/spell_bars.h"
#include "qorsdl/src/cinematics/cinematics.h"
#include "qorsdl/src/ingame/hud_space.h"
#include "qorsdl/src/mode_screens/mode_screen_link.h"
#include "qorsdl/src/mode_screens/mode_ui_table.h"
#include "qorsdl/src/spells/new_character_bars.h"
#include "qorsdl/src/windows/options_window.h"

#include "modes/client/script_ui_client.h"
#include "modes/registry/registry.h"

#include <algorithm>

namespace qorsdl {
namespace {

// The cinematics' flag for a character kept from a network game.
constexpr std::uint16_t kKeptFromNetwork = 0x2000;

std::pair<int, int> outputOf(const App& app) {
    int w = app.screenWidth, h = app.screenHeight;
    if (app.renderer)
        SDL_GetCurrentRenderOutputSize(app.renderer, &w, &h);
    return {w, h};
}

class AppModeScreenLink : public ModeScreenLink {
public:
    explicit AppModeScreenLink(App& app) : app_(app) {}

    std::int64_t frameNumber() const override { return app_.framesRun; }
    Font* font() override { return app_.font.get(); }
    SpriteCache* sprites() override { return app_.sprites.get(); }
    ThingArt* thingArt() override { return app_.thingArt.get(); }
    const qor::things::ThingDb* things() const override { return &app_.things; }
    qor::client::HeadlessClient* networkClient() override { return app_.session ? &app_.session->client : nullptr; }
    std::string keyText(std::string_view key) override { return app_.randomText(key); }
    std::string leaderboardSite() const override { return app_.settings.leaderboardSite; }
    bool inputHeld() const override { return app_.inputHeld(); }
    bool windowsTakeMouse(bool withBook, float x, float y) const override {
        return app_.windowsTakeMouse(withBook, x, y);
    }
    // The quit menu, with its question, holds the input while it shows.
    bool modalOpen() const override { return app_.quitMenu && app_.quitMenu->showing(); }
    bool cinematicsActive() const override { return app_.cinematics && app_.cinematics->active(); }
    bool pointerCaptured() const override { return app_.cursorKind == 5; }
    bool chatOpen() const override { return app_.chatEntry && app_.chatEntry->typing; }
    bool consoleOpen() const override { return app_.console && app_.console->open; }
    bool tradeScreensAt(float x, float y) const override {
        const auto [w, h] = outputOf(app_);
        return app_.tradeScreens && app_.tradeScreens->hitTest(w, h, x, y);
    }
    bool quickBarAt(float x, float y) const override {
        const auto [w, h] = outputOf(app_);
        return app_.hud && overQuickBar(w, h, x, y);
    }
    bool setInventoryTop(float pixels) override {
        if (!app_.inventory)
            return false;
        app_.inventory->topBar = pixels;
        return true;
    }
    bool hasAudio() const override { return app_.audio != nullptr; }
    void playNamed(std::string_view name, std::int32_t volume) override {
        if (app_.audio)
            app_.audio->playNamed(name, volume);
    }
    void playPcm(std::shared_ptr<const void> owner, const std::int16_t* samples, std::uint64_t count,
                 std::uint32_t rate, std::uint16_t channels, std::int32_t volume) override {
        if (app_.audio)
            app_.audio->playPcm(std::move(owner), samples, count, rate, channels, volume);
    }
    void setExplosionScale(ExplosionScale hook) override {
        if (app_.effects)
            app_.effects->setExplosionScale(std::move(hook));
    }
    ModeCamera camera() const override {
        return {app_.camera[0], app_.camera[1], app_.viewScale(), app_.screenWidth, app_.screenHeight};
    }
    std::optional<std::array<float, 2>> localPlayerPosition() const override {
        if (!app_.session || !app_.smoothing)
            return std::nullopt;
        const auto& client = app_.session->client;
        const qor::client::Drawable* me = client.world.find(client.localPlayerId);
        if (!me)
            return std::nullopt;
        const auto at = app_.smoothing->position(client.localPlayerId, *me);
        return std::array<float, 2>{at.x, at.y};
    }
    void setDrawScales(std::vector<ModeDrawScale> scales) override {
        auto& out = app_.liveScene.drawScales;
        out.clear();
        for (const ModeDrawScale& s : scales)
            out.push_back({s.id, s.type, s.scale});
    }
    void setLabelRequests(std::vector<std::pair<std::uint16_t, std::uint16_t>> requests) override {
        auto& out = app_.liveScene.markedObjects;
        out.clear();
        for (const auto& [id, label] : requests)
            out.push_back({id, label});
    }
    void systemMessage(std::string_view text) override { app_.systemMessage(std::string(text)); }
    bool consolePrint(const std::string& text, std::uint8_t colour) override {
        if (!app_.console)
            return false;
        app_.console->print(text, colour);
        return true;
    }
    std::string localize(const std::string& text) override { return app_.nameText(text); }
    qor::server::HostClient* cinematicsLink() override { return app_.cinematics ? &app_.cinematics->link() : nullptr; }
    void cinematicsMessage(std::span<const std::uint8_t> message) override {
        if (app_.cinematics)
            app_.cinematics->onMessage(message.data(), message.size());
    }
    // The chapter's end shows as the cinematics' briefing.
    bool chapterScreenOpen() const override { return app_.cinematics && app_.cinematics->briefingActive(); }
    // A party member has no save of its own to load when a chapter is lost.
    void setCoopCinematics(bool follower) override {
        if (app_.cinematics)
            app_.cinematics->noLoadMenuOnLoss = follower;
    }
    void setCoopFlag(bool on) override { app_.liveScene.coop = on; }
    void setCoopFriends(std::vector<std::uint16_t> party) override { app_.liveScene.coopFriends = std::move(party); }
    std::filesystem::path characterFile() const override { return app_.characterFile; }
    std::filesystem::path playersFolder() const override { return app_.saveRoot; }
    void resetSpellBars() override { app_.spellBars = newCharacterSpellBars(spellFacts(app_)); }
    void moveCamera(float x, float y) override { app_.camera = {x, y}; }
    std::optional<std::array<float, 2>> unitPosition(std::uint16_t code) const override {
        if (!app_.session || !app_.smoothing)
            return std::nullopt;
        const qor::client::Drawable* unit = app_.session->client.world.find(code);
        if (!unit)
            return std::nullopt;
        const auto at = app_.smoothing->position(code, *unit);
        return std::array<float, 2>{at.x, at.y};
    }
    // The kept campaign character becomes a solo save as any character kept
    // from a network game does: the front end's own sections added to the
    // file the host's bytes were written to.
    bool keepSoloSave(const std::filesystem::path& file) override {
        if (!app_.cinematics || !app_.session)
            return false;
        qor::server::ClientSaveInfo details;
        details.chapter = 0;
        details.level = app_.characterInfo ? app_.characterInfo->level : std::uint8_t{1};
        details.creatureCommand = 4;
        const std::string& map = app_.session->client.mapName;
        details.mapName = map.size() > 4 ? map.substr(0, map.size() - 4) : map;
        return app_.cinematics->writePlayerSections(file, details, kKeptFromNetwork);
    }
    std::vector<LabelledThing> labelledThings() const override {
        std::vector<LabelledThing> out;
        for (const MarkedRecord& r : app_.liveScene.markedRecords)
            out.push_back({r.mark, r.x, r.y, r.topY});
        return out;
    }

private:
    App& app_;
};

template <typename F>
void eachScreen(App& app, F f) {
    if (!app.modeLink)
        return;
    for (auto& [name, screen] : app.modeUis)
        f(*screen, *app.modeLink);
}

template <typename F>
bool firstTrue(App& app, F f) {
    if (!app.modeLink)
        return false;
    for (auto& [name, screen] : app.modeUis)
        if (f(*screen, *app.modeLink))
            return true;
    return false;
}

} // namespace

std::unique_ptr<ModeScreenLink> makeModeScreenLink(App& app) {
    return std::make_unique<AppModeScreenLink>(app);
}

void makeModeUis(App& app) {
    app.modeUis.clear();
    app.scriptUi = nullptr;
    if (!app.modeLink)
        app.modeLink = makeModeScreenLink(app);
    for (const ModeUiEntry& entry : modeUis())
        if (entry.makeUi)
            app.modeUis.emplace_back(entry.name, entry.makeUi(*app.modeLink));
}

void bindModeUis(App& app) {
    app.scriptUi = nullptr;
    for (auto& [name, screen] : app.modeUis) {
        if (!app.session) {
            screen->bind(nullptr);
            continue;
        }
        qor::client::HeadlessClient& client = app.session->client;
        const ModeUiEntry* entry = findModeUi(name);
        qor::modes::ClientMode* mode = client.findModeClient(name);
        if (!mode && entry && entry->makeClient) {
            std::unique_ptr<qor::modes::ClientMode> made = entry->makeClient(client);
            mode = client.addModeClient(name, made);
        } else if (!mode) {
            mode = client.modeClient(name);
        }
        screen->bind(mode);
        if (auto* ui = dynamic_cast<qor::modes::script::ScriptUiClient*>(mode))
            app.scriptUi = ui;
    }
}

void unbindModeUis(App& app) {
    for (auto& [name, screen] : app.modeUis)
        screen->bind(nullptr);
    app.scriptUi = nullptr;
}

void prepareCampaignHost(App& app, std::string_view mode, std::uint8_t playerClass, HostSettings& host) {
    if (app.savedSaveRoot.empty()) {
        app.savedSaveRoot = app.saveRoot;
        app.saveRoot = modePlayersFolder(app.saveRoot, mode);
    }
    host.saveFolder = app.saveRoot;
    host.mode = std::string(mode);
    host.modeOptions["class"] = classOptionText(playerClass);
}

void restorePlayersFolder(App& app) {
    if (app.savedSaveRoot.empty())
        return;
    app.saveRoot = std::move(app.savedSaveRoot);
    app.savedSaveRoot.clear();
}

std::optional<std::string> hostedCampaignName(App& app) {
    if (!app.localHost || app.localHost->modeId().empty())
        return std::nullopt;
    const std::string& id = app.localHost->modeId();
    const ModeUiEntry* entry = findModeUi(id);
    if (!entry || !entry->campaign)
        return std::nullopt;
    if (const qor::modes::ModeEntry* mode = qor::modes::registry().find(id))
        return mode->name;
    return id;
}

HudFrame modeHudFrame(App& app, bool shown) {
    HudFrame frame;
    const auto [w, h] = outputOf(app);
    frame.width = w;
    frame.height = h;
    frame.scale = hudScale(w, h);
    const auto mouse = app.mousePosition();
    frame.mouseX = mouse[0];
    frame.mouseY = mouse[1];
    frame.ticks = SDL_GetTicks();
    frame.shown = shown;
    return frame;
}

bool modeUisEvent(App& app, const SDL_Event& event) {
    // Plain copies: a lambda may not capture a structured binding here.
    const std::pair<int, int> size = outputOf(app);
    const int w = size.first, h = size.second;
    const float scale = hudScale(w, h);
    return firstTrue(app, [&](ModeUi& s, ModeScreenLink& l) { return s.handleEvent(l, event, w, h, scale); });
}

bool modeUisReleased(App& app, const SDL_Event& event) {
    return firstTrue(app, [&](ModeUi& s, ModeScreenLink& l) { return s.mouseReleased(l, event); });
}

void modeUisFocusLost(App& app) {
    eachScreen(app, [](ModeUi& s, ModeScreenLink& l) { s.focusLost(l); });
}

void modeUisUpdate(App& app) {
    eachScreen(app, [](ModeUi& s, ModeScreenLink& l) { s.update(l); });
}

void modeUisTick(App& app) {
    eachScreen(app, [](ModeUi& s, ModeScreenLink& l) { s.tick(l); });
}

void modeUisDrawOverWorld(App& app) {
    if (!app.session || !app.renderer)
        return;
    eachScreen(app, [&](ModeUi& s, ModeScreenLink& l) { s.drawOverWorld(l, app.renderer); });
}

void modeUisDrawOverlay(App& app) {
    if (!app.session || !app.renderer)
        return;
    eachScreen(app, [&](ModeUi& s, ModeScreenLink& l) { s.drawOverlay(l, app.renderer); });
}

void modeUisDrawHud(App& app, bool shown) {
    if (!app.renderer)
        return;
    const HudFrame frame = modeHudFrame(app, shown);
    eachScreen(app, [&](ModeUi& s, ModeScreenLink& l) { s.drawHud(l, app.renderer, frame); });
}

void modeUisDrawScreen(App& app, bool shown) {
    if (!app.renderer)
        return;
    const HudFrame frame = modeHudFrame(app, shown);
    eachScreen(app, [&](ModeUi& s, ModeScreenLink& l) { s.drawScreen(l, app.renderer, frame); });
}

void modeUisDrawTooltip(App& app) {
    const bool shown = app.hudShown && app.renderGui;
    const bool windowOpen = (app.optionsWindow && app.optionsWindow->isOpen) || (app.console && app.console->open);
    if (!app.renderer || !shown || windowOpen)
        return;
    const HudFrame frame = modeHudFrame(app, true);
    eachScreen(app, [&](ModeUi& s, ModeScreenLink& l) { s.drawTooltip(l, app.renderer, frame); });
}

bool modeUisHover(App& app, float x, float y) {
    return firstTrue(app, [&](ModeUi& s, ModeScreenLink& l) { return s.hover(l, x, y); });
}

std::optional<std::string> modeUisJoinFailure(App& app, std::uint8_t code) {
    const qor::lobby::FoundGame* row = nullptr;
    if (app.browser && app.browser->selected >= 0 &&
        static_cast<std::size_t>(app.browser->selected) < app.browser->rows.size())
        row = &app.browser->rows[static_cast<std::size_t>(app.browser->selected)];
    for (auto& [name, screen] : app.modeUis)
        if (auto text = screen->joinFailure(code, row))
            return text;
    return std::nullopt;
}

std::optional<GameOverText> modeUisGameOverText(App& app) {
    for (auto& [name, screen] : app.modeUis)
        if (auto text = screen->gameOverText())
            return text;
    return std::nullopt;
}

bool modeUisFake(App& app, std::string_view switchWord) {
    return firstTrue(app, [&](ModeUi& s, ModeScreenLink& l) { return s.fake(l, switchWord); });
}

bool App::inputHeld() const {
    if (!renderGui || !hudShown)
        return true;
    if (tradeScreens && (tradeScreens->shopOpen || tradeScreens->dialogOpen))
        return true;
    if (minimap && minimap->shown)
        return true;
    if (console && console->open)
        return true;
    return cinematics && cinematics->active();
}

bool App::windowsTakeMouse(bool withBook, float x, float y) const {
    const int w = screenWidth, h = screenHeight;
    if (inventory && (inventory->mode == 1 || inventory->mode == 2) && inventory->hitTest(w, h, x, y))
        return true;
    if (creaturePanel && creaturePanel->hitTest(w, h, x, y))
        return true;
    if (!withBook)
        return false;
    return spellBook && spellBook->isOpen && spellBook->hitTest(w, h, x, y);
}

} // namespace qorsdl

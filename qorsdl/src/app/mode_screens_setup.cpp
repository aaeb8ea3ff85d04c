#include "qorsdl/src/app/mode_screens_setup.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/host_save.h"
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

std::pair<int, int> outputOf(const Process& process) {
    const auto [w, h] = process.outputSize();
    return {w, h};
}

class AppModeScreenLink : public ModeScreenLink {
public:
    explicit AppModeScreenLink(App& app) : app_(app) {}

    std::int64_t frameNumber() const override { return app_.process.framesRun; }
    Font* font() override { return app_.process.font.get(); }
    SpriteCache* sprites() override { return app_.process.sprites.get(); }
    ThingArt* thingArt() override { return app_.process.thingArt.get(); }
    const qor::things::ThingDb* things() const override { return &app_.process.things; }
    qor::client::HeadlessClient* networkClient() override {
        return app_.game.session ? &app_.game.session->client : nullptr;
    }
    std::string keyText(std::string_view key) override { return app_.process.randomText(key); }
    std::string leaderboardSite() const override { return app_.process.settings.leaderboardSite; }
    bool inputHeld() const override { return app_.game.inputHeld(); }
    bool windowsTakeMouse(bool withBook, float x, float y) const override {
        return app_.game.windowsTakeMouse(withBook, x, y);
    }
    bool modalOpen() const override { return app_.game.modalOpen(); }
    bool cinematicsActive() const override { return app_.game.cinematics && app_.game.cinematics->active(); }
    bool pointerCaptured() const override { return app_.game.cursorKind == 5; }
    bool chatOpen() const override { return app_.game.chatEntry && app_.game.chatEntry->typing; }
    bool consoleOpen() const override { return app_.process.console && app_.process.console->open; }
    bool tradeScreensAt(float x, float y) const override {
        const auto [w, h] = outputOf(app_.process);
        return app_.game.tradeScreens && app_.game.tradeScreens->hitTest(w, h, x, y);
    }
    bool quickBarAt(float x, float y) const override {
        const auto [w, h] = outputOf(app_.process);
        return app_.game.hud && overQuickBar(w, h, x, y);
    }
    bool setInventoryTop(float pixels) override {
        if (!app_.game.inventory)
            return false;
        app_.game.inventory->topBar = pixels;
        return true;
    }
    bool hasAudio() const override { return app_.process.audio != nullptr; }
    void playNamed(std::string_view name, std::int32_t volume) override {
        if (app_.process.audio)
            app_.process.audio->playNamed(name, volume);
    }
    void playPcm(std::shared_ptr<const void> owner, const std::int16_t* samples, std::uint64_t count,
                 std::uint32_t rate, std::uint16_t channels, std::int32_t volume) override {
        if (app_.process.audio)
            app_.process.audio->playPcm(std::move(owner), samples, count, rate, channels, volume);
    }
    void setExplosionScale(ExplosionScale hook) override {
        if (app_.process.effects)
            app_.process.effects->setExplosionScale(std::move(hook));
    }
    // The mode screens place their marks by the zoom the world is drawn at.
    ModeCamera camera() const override {
        return {app_.process.camera[0], app_.process.camera[1], app_.process.zoom, app_.process.screenWidth,
                app_.process.screenHeight};
    }
    std::optional<std::array<float, 2>> localPlayerPosition() const override {
        if (!app_.game.session || !app_.game.smoothing)
            return std::nullopt;
        const auto& client = app_.game.session->client;
        const qor::client::Drawable* me = client.world.find(client.localPlayerId);
        if (!me)
            return std::nullopt;
        const auto at = app_.game.smoothing->position(client.localPlayerId, *me);
        return std::array<float, 2>{at.x, at.y};
    }
    void setDrawScales(std::vector<ModeDrawScale> scales) override {
        auto& out = app_.game.liveScene.drawScales;
        out.clear();
        for (const ModeDrawScale& s : scales)
            out.push_back({s.id, s.type, s.scale});
    }
    void setLabelRequests(std::vector<std::pair<std::uint16_t, std::uint16_t>> requests) override {
        auto& out = app_.game.liveScene.markedObjects;
        out.clear();
        for (const auto& [id, label] : requests)
            out.push_back({id, label});
    }
    void systemMessage(std::string_view text) override { app_.game.systemMessage(std::string(text)); }
    std::string localize(const std::string& text) override { return app_.process.nameText(text); }
    bool consolePrint(std::string_view text, std::uint8_t colour) override {
        if (!app_.process.console)
            return false;
        app_.process.console->print(std::string(text), colour);
        return true;
    }
    std::optional<std::uint16_t> localPlayerCode() const override {
        if (!app_.game.session)
            return std::nullopt;
        return app_.game.session->client.localPlayerId;
    }
    qor::server::HostClient* cinematicsLink() override {
        return app_.game.cinematics ? &app_.game.cinematics->link() : nullptr;
    }
    void cinematicsMessage(std::span<const std::uint8_t> message) override {
        if (app_.game.cinematics)
            app_.game.cinematics->onMessage(message.data(), message.size());
    }
    // The chapter's end shows as the cinematics' briefing.
    bool chapterScreenOpen() const override { return app_.game.cinematics && app_.game.cinematics->briefingActive(); }
    // A party member has no save of its own to load when a chapter is lost.
    void setCoopCinematics(bool follower) override {
        if (app_.game.cinematics)
            app_.game.cinematics->noLoadMenuOnLoss = follower;
    }
    void setCoopFlag(bool on) override { app_.game.liveScene.coop = on; }
    void setCoopFriends(std::vector<std::uint16_t> party) override {
        app_.game.liveScene.coopFriends = std::move(party);
    }
    std::filesystem::path characterFile() const override { return app_.game.characterFile; }
    std::filesystem::path playersFolder() const override { return app_.process.saveRoot; }
    void resetSpellBars() override { app_.game.spellBars = newCharacterSpellBars(); }
    void reloadSpellBars() override { loadSpellBars(app_.game); }
    void moveCamera(float x, float y) override { app_.process.camera = {x, y}; }
    std::optional<std::array<float, 2>> unitPosition(std::uint16_t code) const override {
        if (!app_.game.session || !app_.game.smoothing)
            return std::nullopt;
        const qor::client::Drawable* unit = app_.game.session->client.world.find(code);
        if (!unit)
            return std::nullopt;
        const auto at = app_.game.smoothing->position(code, *unit);
        return std::array<float, 2>{at.x, at.y};
    }
    // The kept campaign character becomes a solo save as any character kept
    // from a network game does: the front end's own sections added to the
    // file the host's bytes were written to.
    bool keepSoloSave(const std::filesystem::path& file) override {
        return writeKeptSave(app_.game, file, 0, kKeptFromNetwork);
    }
    std::vector<LabelledThing> labelledThings() const override {
        std::vector<LabelledThing> out;
        for (const MarkedRecord& r : app_.game.liveScene.markedRecords)
            out.push_back({r.mark, r.x, r.y, r.topY});
        return out;
    }

private:
    App& app_;
};

template <typename F>
void eachScreen(LiveGame& game, F f) {
    if (!game.modeLink)
        return;
    for (auto& [name, screen] : game.modeUis)
        f(*screen, *game.modeLink);
}

template <typename F>
bool firstTrue(LiveGame& game, F f) {
    if (!game.modeLink)
        return false;
    for (auto& [name, screen] : game.modeUis)
        if (f(*screen, *game.modeLink))
            return true;
    return false;
}

} // namespace

std::unique_ptr<ModeScreenLink> makeModeScreenLink(App& app) {
    return std::make_unique<AppModeScreenLink>(app);
}

void makeModeUis(App& app) {
    app.game.modeUis.clear();
    app.game.scriptUi = nullptr;
    if (!app.game.modeLink)
        app.game.modeLink = makeModeScreenLink(app);
    for (const ModeUiEntry& entry : modeUis())
        if (entry.makeUi)
            app.game.modeUis.emplace_back(entry.name, entry.makeUi(*app.game.modeLink));
}

void bindModeUis(LiveGame& game) {
    game.scriptUi = nullptr;
    for (auto& [name, screen] : game.modeUis) {
        if (!game.session) {
            screen->bind(nullptr);
            continue;
        }
        qor::client::HeadlessClient& client = game.session->client;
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
            game.scriptUi = ui;
    }
}

void unbindModeUis(LiveGame& game) {
    for (auto& [name, screen] : game.modeUis)
        screen->bind(nullptr);
    game.scriptUi = nullptr;
}

void prepareCampaignHost(LiveGame& game, std::string_view mode, std::uint8_t playerClass, HostSettings& host) {
    if (game.savedSaveRoot.empty()) {
        game.savedSaveRoot = game.process.saveRoot;
        game.process.saveRoot = modePlayersFolder(game.process.saveRoot, mode);
    }
    host.saveFolder = game.process.saveRoot;
    host.mode = std::string(mode);
    host.modeOptions["class"] = classOptionText(playerClass);
}

void restorePlayersFolder(LiveGame& game) {
    if (game.savedSaveRoot.empty())
        return;
    game.process.saveRoot = std::move(game.savedSaveRoot);
    game.savedSaveRoot.clear();
}

std::optional<std::string> hostedCampaignName(LiveGame& game) {
    if (!game.localHost || game.localHost->modeId().empty())
        return std::nullopt;
    const std::string& id = game.localHost->modeId();
    const ModeUiEntry* entry = findModeUi(id);
    if (!entry || !entry->campaign)
        return std::nullopt;
    if (const qor::modes::ModeEntry* mode = qor::modes::registry().find(id))
        return mode->name;
    return id;
}

HudFrame modeHudFrame(Process& process, bool shown) {
    HudFrame frame;
    const auto [w, h] = outputOf(process);
    frame.width = w;
    frame.height = h;
    frame.scale = hudScale(w, h);
    const auto mouse = process.mousePosition();
    frame.mouseX = mouse[0];
    frame.mouseY = mouse[1];
    frame.ticks = SDL_GetTicks();
    frame.shown = shown;
    return frame;
}

bool modeUisEvent(LiveGame& game, const SDL_Event& event) {
    // Plain copies: a lambda may not capture a structured binding here.
    const std::pair<int, int> size = outputOf(game.process);
    const int w = size.first, h = size.second;
    const float scale = hudScale(w, h);
    return firstTrue(game, [&](ModeUi& s, ModeScreenLink& l) { return s.handleEvent(l, event, w, h, scale); });
}

bool modeUisReleased(LiveGame& game, const SDL_Event& event) {
    return firstTrue(game, [&](ModeUi& s, ModeScreenLink& l) { return s.mouseReleased(l, event); });
}

void modeUisFocusLost(LiveGame& game) {
    eachScreen(game, [](ModeUi& s, ModeScreenLink& l) { s.focusLost(l); });
}

void modeUisUpdate(LiveGame& game) {
    eachScreen(game, [](ModeUi& s, ModeScreenLink& l) { s.update(l); });
}

void modeUisTick(LiveGame& game) {
    eachScreen(game, [](ModeUi& s, ModeScreenLink& l) { s.tick(l); });
}

void modeUisDrawOverWorld(LiveGame& game) {
    if (!game.session || !game.process.renderer)
        return;
    eachScreen(game, [&](ModeUi& s, ModeScreenLink& l) { s.drawOverWorld(l, game.process.renderer); });
}

void modeUisDrawOverlay(LiveGame& game) {
    if (!game.session || !game.process.renderer)
        return;
    eachScreen(game, [&](ModeUi& s, ModeScreenLink& l) { s.drawOverlay(l, game.process.renderer); });
}

void modeUisDrawHud(LiveGame& game, bool shown) {
    if (!game.process.renderer)
        return;
    const HudFrame frame = modeHudFrame(game.process, shown);
    eachScreen(game, [&](ModeUi& s, ModeScreenLink& l) { s.drawHud(l, game.process.renderer, frame); });
}

void modeUisDrawScreen(LiveGame& game, bool shown) {
    if (!game.process.renderer)
        return;
    const HudFrame frame = modeHudFrame(game.process, shown);
    eachScreen(game, [&](ModeUi& s, ModeScreenLink& l) { s.drawScreen(l, game.process.renderer, frame); });
}

void modeUisDrawTooltip(LiveGame& game) {
    const bool shown = game.hudShown && game.process.renderGui;
    const bool windowOpen = (game.process.optionsWindow && game.process.optionsWindow->isOpen) ||
                            (game.process.console && game.process.console->open);
    if (!game.process.renderer || !shown || windowOpen)
        return;
    const HudFrame frame = modeHudFrame(game.process, true);
    eachScreen(game, [&](ModeUi& s, ModeScreenLink& l) { s.drawTooltip(l, game.process.renderer, frame); });
}

bool modeUisHover(LiveGame& game, float x, float y) {
    return firstTrue(game, [&](ModeUi& s, ModeScreenLink& l) { return s.hover(l, x, y); });
}

float modeUisTopTaken(LiveGame& game, bool shown) {
    if (!game.session)
        return 0;
    const HudFrame frame = modeHudFrame(game.process, shown);
    float top = 0;
    eachScreen(game, [&](ModeUi& s, ModeScreenLink& l) { top = std::max(top, s.topTaken(l, frame)); });
    return top;
}

std::optional<std::string> modeUisJoinFailure(LiveGame& game, std::uint8_t code, const qor::lobby::FoundGame* row) {
    for (auto& [name, screen] : game.modeUis)
        if (auto text = screen->joinFailure(code, row))
            return text;
    return std::nullopt;
}

std::optional<GameOverText> modeUisGameOverText(LiveGame& game) {
    for (auto& [name, screen] : game.modeUis)
        if (auto text = screen->gameOverText())
            return text;
    return std::nullopt;
}

bool modeUisFake(LiveGame& game, std::string_view switchWord) {
    return firstTrue(game, [&](ModeUi& s, ModeScreenLink& l) { return s.fake(l, switchWord); });
}

bool LiveGame::inputHeld() const {
    if (!process.renderGui || !hudShown)
        return true;
    if (tradeScreens && (tradeScreens->shopOpen || tradeScreens->dialogOpen))
        return true;
    if (minimap && minimap->shown)
        return true;
    if (process.console && process.console->open)
        return true;
    return cinematics && cinematics->active();
}

bool LiveGame::windowsTakeMouse(bool withBook, float x, float y) const {
    const int w = process.screenWidth, h = process.screenHeight;
    if (inventory && (inventory->mode == 1 || inventory->mode == 2) && inventory->hitTest(w, h, x, y))
        return true;
    if (creaturePanel && creaturePanel->hitTest(w, h, x, y))
        return true;
    if (!withBook)
        return false;
    return spellBook && spellBook->isOpen && spellBook->hitTest(w, h, x, y);
}

} // namespace qorsdl

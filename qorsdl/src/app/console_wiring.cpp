#include "qorsdl/src/app/console_wiring.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/live_game.h"
#include "qorsdl/src/app/map_vote_setup.h"
#include "qorsdl/src/app/mode_screens_setup.h"
#include "qorsdl/src/console/bindings.h"
#include "qorsdl/src/ingame/hud_space.h"
#include "qorsdl/src/ingame/inventory.h"
#include "qorsdl/src/ingame/named_images.h"
#include "qorsdl/src/map_view/player_art.h"

#include "mapedit/session/session_client.h"
#include "qor/config/key_bindings.h"
#include "qor/lobby/game_info.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace qorsdl {
namespace {

// The console's view of the application. It holds only the application and
// looks each part up when asked, so an absent part answers as absent: without
// a live session the commands answer as outside a game, without a local host
// a host command gets the console's remark.
class AppConsoleLink final : public ConsoleLink {
public:
    explicit AppConsoleLink(App& app) : app_(app) {
        state_.pendingView = static_cast<std::uint8_t>(std::clamp(app.process.settings.pendingChanges, 0, 2));
    }

    ConsoleState& state() override { return state_; }
    std::filesystem::path gameFolder() const override { return app_.process.gameDir; }
    std::string version() const override { return programVersion; }
    const qor::things::ThingDb* things() const override { return &app_.process.things; }
    void requestQuit() override { app_.process.quitRequested = true; }
    SDL_Window* window() const override { return app_.process.window; }
    void openOptions() override { app_.openOptions(); }

    bool hostCommand(const std::string& line, Lines done) override {
        if (!app_.game.localHost)
            return false;
        const std::uint32_t issuer = app_.game.session ? app_.game.session->client.localPlayerId : 0;
        // The answer comes in a later pump; the console may be gone by then.
        App& app = app_;
        app_.game.localHost->command(line, issuer,
                                     [&app, done = std::move(done)](const std::vector<std::string>& lines) {
                                         if (app.process.console)
                                             done(lines);
                                     });
        return true;
    }
    bool inGame() const override { return app_.game.session != nullptr; }
    std::vector<ConsolePlayer> players() const override {
        std::vector<ConsolePlayer> list;
        if (!app_.game.session)
            return list;
        for (const auto& [id, p] : app_.game.session->client.world.players)
            list.push_back({id, p.name, killsBy(id), p.lessons, p.latency});
        return list;
    }
    void sendText(const std::string& text) override {
        if (app_.game.session) {
            app_.game.session->client.sendText(text, 0);
            mapVoteChatCommand(app_.game, text);
        }
    }
    std::optional<ConsoleGame> game() const override {
        if (!app_.game.session)
            return std::nullopt;
        const auto& client = app_.game.session->client;
        ConsoleGame g;
        g.address = app_.game.gameAddress;
        g.map = client.world.mapName;
        g.mode = qor::lobby::modeName(client.world.gameFlags);
        g.frame = client.hostFrame;
        if (const auto* me = client.world.find(client.localPlayerId))
            g.localPosition = {{me->x, me->y}};
        g.motd = app_.game.session->motd;
        return g;
    }
    std::set<std::uint16_t>* mutedPlayers() override { return app_.game.session ? &app_.game.mutedPlayers : nullptr; }
    // The quit menu's own way out, so a quest guest's character is saved
    // whichever way he leaves.
    void leaveGame() override { app_.game.quitGame(); }
    std::uint16_t localPlayer() const override {
        return app_.game.session ? app_.game.session->client.localPlayerId : 0;
    }
    std::uint16_t typeIdByName(const std::string& name) const override { return app_.process.typeIdByName(name); }

    bool* appSwitch(AppSwitch which) override {
        switch (which) {
            case AppSwitch::SoftEdges:
                return &app_.process.softShadowEdge;
            case AppSwitch::Fade:
                return &app_.process.fadeObjects;
            case AppSwitch::NamePlates:
                return &app_.process.showNames;
            case AppSwitch::FrameRate:
                return &app_.process.settings.frameRate;
            case AppSwitch::RenderGui:
                return &app_.process.renderGui;
            case AppSwitch::KillFeed:
                return &app_.process.settings.killFeed;
        }
        return nullptr;
    }
    std::int32_t* gamma() override { return &app_.process.gamma; }
    bool gammaShader() const override { return app_.process.shaders && app_.process.shaders->gamma; }
    float* zoom() override { return &app_.process.zoom; }
    std::pair<std::int32_t, std::int32_t> videoMode() const override {
        return {app_.process.logicalWidth, app_.process.logicalHeight};
    }
    bool setVideoMode(const std::string& size) override {
        const auto mode = parseVideoMode(size);
        if (!mode || !app_.process.bindings)
            return false;
        qor::config::Config stock = app_.process.bindings->config;
        stock.set("VideoMode", fmt::format("{} {} 16", mode->first, mode->second));
        app_.process.applyStockSettings(stock);
        return true;
    }
    bool setVideoSize(std::int32_t percent) override {
        if (!app_.process.config)
            return false;
        qor::config::Config stock = *app_.process.config;
        stock.set("VideoSize", std::to_string(std::clamp(percent, 40, 100)));
        app_.process.applyStockSettings(stock);
        return true;
    }
    std::string rendererName() const override {
        const char* name = app_.process.renderer ? SDL_GetRendererName(app_.process.renderer) : nullptr;
        return name ? name : "";
    }
    bool hasShaders() const override { return app_.process.shaders != nullptr; }
    bool hdPackKnown() const override { return !app_.process.hdPackPath.empty(); }

    // The program's own settings: filled from the application, changed,
    // applied at once, and the state read back.
    std::optional<bool> bloomOn() const override { return app_.process.frameTargets != nullptr; }
    void setBloom(bool on, std::optional<float> amount) override {
        if (amount) {
            app_.process.bloomStrength = *amount;
            app_.process.frameTargets.reset(); // made anew with the amount
        }
        change([on](ProgramSettings& s) { s.bloom = on; });
    }
    std::optional<bool> gridLightOn() const override { return !currentProgramSettings(app_.process).perPixelLight; }
    void setGridLight(bool on) override {
        change([on](ProgramSettings& s) { s.perPixelLight = !on; });
    }
    std::optional<bool> stockEffectsOn() const override {
        const auto s = currentProgramSettings(app_.process);
        return !s.smoothEffects && !s.hdSpellFx;
    }
    void setStockEffects(bool on) override {
        change([on](ProgramSettings& s) { s.smoothEffects = s.hdSpellFx = !on; });
    }
    std::optional<bool> hdImagesOn() const override { return app_.process.settings.hdImages; }
    void setHdImages(bool on) override {
        change([on](ProgramSettings& s) { s.hdImages = on; });
    }
    void setChargesTest(std::optional<std::pair<std::int32_t, std::int32_t>> values) override {
        Inventory* inventory = app_.game.inventory.get();
        if (!inventory)
            return;
        inventory->chargePreview = values.has_value();
        if (values) {
            inventory->chargeCount = values->first;
            inventory->chargeMax = values->second;
        }
    }
    void savePendingView(std::uint8_t view) override {
        app_.process.settings.pendingChanges = view;
        app_.process.writeProgramSettings(currentProgramSettings(app_.process));
    }
    bool inEditSession() const override {
        return app_.editing.sessionClient && app_.editing.sessionClient->helloReceived();
    }

private:
    // The kills the feed has seen this game by the player (the client
    // keeps no count of its own).
    std::int32_t killsBy(std::uint16_t id) const {
        const auto it = killCounts_.find(id);
        return it == killCounts_.end() ? 0 : it->second;
    }
    template <class Edit>
    void change(Edit edit) {
        ProgramSettings s = currentProgramSettings(app_.process);
        edit(s);
        applyProgramSettings(app_.game, s);
    }
    App& app_;
    ConsoleState state_;

public:
    // Once a frame: a new game starts the feed, the banner and the counts
    // afresh; the client's kills join the feed at the game time they came;
    // a new game-over message makes the banner anew, and the game-over flag
    // going clear takes it away.
    void followGame() {
        if (app_.game.session.get() != sessionSeen_) {
            sessionSeen_ = app_.game.session.get();
            state_.kills.clear();
            state_.banner.reset();
            killCounts_.clear();
            gameOverSeen_ = app_.game.session ? app_.game.session->client.world.gameOverCount : 0;
            gameOverFlag_ = false;
        }
        if (!app_.game.session)
            return;
        const std::int32_t now = gameFrame();
        for (const auto& event : std::exchange(app_.game.killFeed, {})) {
            KillEntry kill{event.killer, event.killerExtra, event.id, event.damageKind, event.damageType, now};
            if (kill.killer != 0)
                ++killCounts_[kill.killer];
            addKill(state_.kills, kill);
        }
        const auto& world = app_.game.session->client.world;
        if (world.gameOverCount != gameOverSeen_) {
            gameOverSeen_ = world.gameOverCount;
            state_.banner = gameOverBanner(gameOverFacts(), bannerText(), SDL_GetTicks());
        }
        if (gameOverFlag_ && !world.gameOver)
            state_.banner.reset();
        gameOverFlag_ = world.gameOver;
    }

    // The game's overlays after the picture: the banner while the HUD is
    // shown, then the kill feed.
    void drawOverlays() {
        if (!app_.game.session || !app_.process.renderer)
            return;
        int w = 0, h = 0;
        SDL_GetCurrentRenderOutputSize(app_.process.renderer, &w, &h);
        const float s = std::max(hudScale(w, h), 1.0f);
        if (app_.game.hudShown)
            drawGameOverBanner(app_.process.renderer, app_.process.font.get(), state_.banner, w, h, s, SDL_GetTicks(),
                               [this, s](bool defeat, float x0, float y0) {
                                   if (Sprite* picture = namedSprite(defeat ? "GameDefeat" : "GameVictory"))
                                       drawSpriteAt(app_.process.renderer, picture, x0, y0, s);
                               });
        const auto& client = app_.game.session->client;
        KillFeedView view;
        view.localPlayer = client.localPlayerId;
        view.name = [&client](std::uint16_t id) {
            const auto p = client.world.players.find(id);
            return p == client.world.players.end() ? std::string() : p->second.name;
        };
        view.icon = [this](const KillEntry& kill) { return killIcon(kill); };
        view.top = modeUisTopTaken(app_.game, app_.game.hudShown);
        drawKillFeed(app_.process.renderer, app_.process.font.get(), state_.kills, gameFrame(),
                     app_.process.settings.killFeed && app_.game.hudShown, w, h, s, view);
    }

    // The game time the feed ages by: the smoothing's drawn time while it
    // smooths, else the client's latest frame.
    std::int32_t gameFrame() const override {
        if (app_.game.smoothing && app_.game.smoothing->smoothing)
            return static_cast<std::int32_t>(std::floor(app_.game.smoothing->renderTime));
        return app_.game.session ? static_cast<std::int32_t>(app_.game.session->client.hostFrame) : 0;
    }

private:
    GameOverFacts gameOverFacts() const {
        const auto& client = app_.game.session->client;
        const auto& world = client.world;
        GameOverFacts f;
        f.result = world.winnerKind;
        f.winner = world.winnerId;
        f.timeLimit = world.winnerFlag;
        f.gameFlags = world.gameFlags;
        f.localPlayer = client.localPlayerId;
        for (const auto& [id, p] : world.players)
            f.players[id] = {p.name, static_cast<std::uint16_t>(p.team), p.female};
        for (const auto& [id, team] : world.teams)
            f.teams[static_cast<std::uint16_t>(id)] = team.name;
        return f;
    }
    std::function<std::string(const std::string&)> bannerText() const {
        return [this](const std::string& name) { return app_.process.text("cdecode.c:" + name).value_or(""); };
    }
    Sprite* namedSprite(std::string_view name) {
        if (!app_.process.sprites)
            return nullptr;
        if (!namedImages_)
            namedImages_.emplace(app_.process.things);
        const auto* record = namedImages_->find(name);
        const auto* image = record ? NamedImages::firstImage(*record) : nullptr;
        return image ? app_.process.sprites->get(*image) : nullptr;
    }
    Sprite* spellIcon(std::string_view spell) {
        for (const auto& record : app_.process.things.spells)
            if (record.name == spell)
                return app_.process.sprites->get(record.icon);
        return nullptr;
    }
    Sprite* killIcon(const KillEntry& kill) {
        if (!app_.process.sprites)
            return nullptr;
        if (kill.kind == 1) {
            if (kill.iconType != 0 && kill.iconType <= app_.process.things.types.size()) {
                const auto& type = app_.process.things.types[kill.iconType - 1u];
                if (type.menuIcon) {
                    const TypeArt* art = app_.process.thingArt ? app_.process.thingArt->byType(kill.iconType) : nullptr;
                    const auto look = art ? typeLook(*art, std::nullopt, app_.process.modifiers) : std::nullopt;
                    return look ? app_.process.sprites->recoloured(*type.menuIcon, *look)
                                : app_.process.sprites->get(*type.menuIcon);
                }
            }
            return spellIcon("SPELL_DEATH");
        }
        if (kill.kind == 2) {
            const std::string spell = damageIconSpell(kill.iconType);
            if (spell == "ability")
                return app_.process.things.abilities.empty()
                           ? spellIcon("SPELL_DEATH")
                           : app_.process.sprites->get(app_.process.things.abilities.front().icons[0]);
            return spellIcon(spell.empty() ? "SPELL_DEATH" : spell);
        }
        return spellIcon("SPELL_DEATH");
    }

    const LiveSession* sessionSeen_ = nullptr;
    std::uint32_t gameOverSeen_ = 0;
    bool gameOverFlag_ = false;
    std::map<std::uint16_t, std::int32_t> killCounts_;
    std::optional<NamedImages> namedImages_;
};

AppConsoleLink* appLink(Process& process) {
    return dynamic_cast<AppConsoleLink*>(process.consoleLink.get());
}

} // namespace

std::vector<Console::Command> consoleCommands(Process& process) {
    return qorsdl::consoleCommands(*process.console, *process.consoleLink);
}

void setUpConsole(App& app) {
    app.process.consoleLink = std::make_unique<AppConsoleLink>(app);
    app.process.console = std::make_unique<Console>(app.process.font.get(), app.process.strings.get());
    app.process.console->commands = consoleCommands(app.process);
    // Lines that are no command of the console go to the hosted game's
    // mode, which may take them.
    app.process.console->otherLine = [&app](const std::string& line) {
        if (!app.game.localHost || !app.game.localHost->hasMode() || !app.process.consoleLink)
            return false;
        Console* console = app.process.console.get();
        return app.process.consoleLink->hostCommand(line, [console](const std::vector<std::string>& lines) {
            for (const auto& printed : lines)
                console->print(printed, 4);
        });
    };
    app.process.consoleScript = consoleScript(app.process.options.console);
}

std::vector<std::string> consoleScript(const std::string& option) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= option.size()) {
        const auto end = std::min(option.find(';', start), option.size());
        if (end > start)
            lines.push_back(option.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::optional<std::uint64_t> consoleWait(const std::string& line) {
    if (line.size() < 6 || line.compare(0, 5, "wait ") != 0)
        return std::nullopt;
    std::uint64_t ms = 0;
    const char* first = line.data() + 5;
    const auto [end, error] = std::from_chars(first, line.data() + line.size(), ms);
    if (error != std::errc() || end == first)
        return std::nullopt;
    return ms;
}

void consoleFrame(LiveGame& game, bool menusShown) {
    if (AppConsoleLink* link = appLink(game.process))
        link->followGame();
    if (!game.process.console)
        return;
    // A client of another program's host: the host's commands are not ours.
    game.process.console->clientMode = game.session && !game.localHost;
    const std::uint64_t now = SDL_GetTicks();
    if (game.process.consoleScript.empty() || now < game.process.consoleScriptDue || menusShown)
        return;
    // In a game the script waits until the player has been in it a moment,
    // so that what it asks about the game is there to tell.
    if (game.session && (game.gameEnteredAt == 0 || now - game.gameEnteredAt <= kConsoleScriptAfterEntryMs))
        return;
    if (!game.process.console->open)
        game.process.console->toggle(game.process.window);
    while (!game.process.consoleScript.empty() && now >= game.process.consoleScriptDue) {
        std::string line = game.process.consoleScript.front();
        game.process.consoleScript.erase(game.process.consoleScript.begin());
        line.erase(0, line.find_first_not_of(' '));
        if (const auto wait = consoleWait(line))
            game.process.consoleScriptDue = now + *wait;
        else if (!line.empty())
            game.process.console->execute(line);
    }
    // A run that ends in a picture shows the game, not the console.
    if (!game.process.screenshotPath.empty() && game.process.console->open)
        game.process.console->toggle(game.process.window);
}

void drawGameOverlays(Process& process) {
    if (AppConsoleLink* link = appLink(process))
        link->drawOverlays();
}

bool consoleControls(LiveGame& game, const SDL_Event& event, const std::vector<std::string>& fired) {
    if (!game.process.console || !game.session || event.type != SDL_EVENT_KEY_DOWN || event.key.repeat)
        return false;
    if (std::find(fired.begin(), fired.end(), "ToggleConsole") != fired.end()) {
        game.process.console->toggle(game.process.window);
        return true;
    }
    if (!fired.empty() || !game.process.consoleLink)
        return false;
    // A key that fires nothing says the text bound to its name, if any.
    const auto key = keyOfScancode(event.key.scancode);
    if (!key)
        return false;
    for (const auto& [name, text] : game.process.consoleLink->state().keyTexts) {
        const auto* row = qor::config::keyByName(name);
        if (row && static_cast<std::uint32_t>(row->code) == *key) {
            game.session->client.sendText(text, 0);
            return true;
        }
    }
    return false;
}

void drawConsole(Process& process) {
    if (!process.console || !process.console->open || !process.renderer)
        return;
    int w = 0, h = 0;
    SDL_GetCurrentRenderOutputSize(process.renderer, &w, &h);
    const bool translucent = process.bindings ? process.bindings->translucentConsole : true;
    process.console->draw(process.renderer, w, h, translucent, std::max(hudScale(w, h), 1.0f));
}

bool consoleEvent(LiveGame& game, const SDL_Event& event) {
    if (!game.process.console)
        return false;
    if (game.process.console->handleEvent(game.process.window, event))
        return true;
    // Outside a game F1 opens and closes it ("ToggleConsole" does in one).
    if (!game.session && event.type == SDL_EVENT_KEY_DOWN && !event.key.repeat && event.key.key == SDLK_F1) {
        game.process.console->toggle(game.process.window);
        return true;
    }
    return false;
}

} // namespace qorsdl

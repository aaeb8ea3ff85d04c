#include "qorsdl/src/app/client_map.h"

#include "qorsdl/src/app/game_overlays.h"
#include "qorsdl/src/screens/server_texts.h"

#include "qorsdl/src/app/app.h"

#include "qor/map/map_info.h"

#include <fmt/format.h>

#include <algorithm>
#include <random>

namespace qorsdl {

std::string formatStockText(std::string_view format, const std::vector<std::string>& args) {
    return fillKeyText(format, args);
}

namespace {

// The chat hint of a chat map: how to open the chat and with which key.
void chatHint(LiveGame& game) {
    qor::map::MapInfo info;
    try {
        info = game.process.shownMap.mapInfo();
    } catch (const std::exception&) {
        return;
    }
    if (!(info.gameTypes & 0x80000000u))
        return;
    game.systemMessage(game.process.randomText("cdecode.c:EnterChat"));
    std::string keyName;
    if (game.process.config)
        for (const qor::config::Binding& b : game.process.config->bindings)
            if (!b.keys.empty() && std::find(b.controls.begin(), b.controls.end(), "Chat") != b.controls.end()) {
                if (const auto* row = qor::config::keyByCode(b.keys.front()))
                    keyName = game.process.randomText(row->label);
                break;
            }
    game.systemMessage(formatStockText(game.process.randomText("cdecode.c:KeyToChat"), {keyName}));
}

} // namespace

namespace {

void followMapChange(LiveGame& game);

} // namespace

std::uint64_t mapHoldStart(const Process& process) {
    if (!process.sprites)
        return 0;
    const SpriteCache& cache = *process.sprites;
    const std::uint64_t now = std::max<std::uint64_t>(SDL_GetTicks(), 1);
    // With a pack the hold waits for the preloads; nothing queued, or the
    // stock images standing in, shows the map at once.
    if (!cache.hasPack())
        return now;
    const bool queued = !cache.mapPending.empty() || !cache.sessionPending.empty();
    return queued && !cache.hdPlaceholders ? now : 0;
}

void followClientMap(LiveGame& game) {
    if (!game.session)
        return;
    followMapChange(game);
    game.holdForMapImages();
}

void LiveGame::holdForMapImages() {
    holdingWorld = false;
    if (mapShownAt == 0 || !process.sprites)
        return;
    const std::uint64_t now = SDL_GetTicks();
    const std::uint64_t elapsed = now - mapShownAt;
    bool ready = true;
    const bool hd = process.sprites->hasPack();
    if (process.mapView) {
        const Camera view{process.camera[0], process.camera[1], process.zoom, process.screenWidth,
                          process.screenHeight};
        ready = hd ? !process.mapView->firstViewHdPending(view, *process.sprites)
                   : !process.mapView->prepareFirstView(view, *process.sprites, SDL_GetTicksNS() + 8'000'000);
    }
    // With a pack the map also waits for both preloads.
    if (hd && (!process.sprites->mapPending.empty() || !process.sprites->sessionPending.empty()))
        ready = false;
    if (!ready && elapsed <= 19999) {
        holdingWorld = true;
        process.sprites->mapLoading = true;
        return;
    }
    process.sprites->mapLoading = false;
    logLine(fmt::format("map {}: shown after {} ms of {}{}; textures {}", process.mapName, elapsed,
                        hd ? "loading its HD images" : "making its first view's images",
                        ready ? "" : " (timed out: the rest are made as they're drawn)",
                        process.sprites->memoryReport()));
    mapShownAt = 0;
}

std::optional<std::string> leavingText(std::uint32_t elapsed, bool force) {
    if (!force && elapsed < 1000)
        return std::nullopt;
    const std::uint32_t seconds = elapsed >= 20000 ? 0 : (20999u - elapsed) / 1000u;
    const char* unit = elapsed < 20000 && seconds == 1 ? " second left" : " seconds left";
    return fmt::format(
        "Leaving the game: the server isn't answering.\n\nWaiting up to 20 seconds for it to "
        "confirm...\n\n{}{}",
        seconds, unit);
}

std::optional<std::string> disconnectText(const LiveGame& game) {
    if (!game.session)
        return std::nullopt;
    const auto& client = game.session->client;
    const std::optional<std::uint32_t> elapsed = client.leaveElapsed();
    // Only a host that has stopped answering makes the player wait.
    if (!elapsed || !client.stalled)
        return std::nullopt;
    return leavingText(*elapsed, client.leaveReason == qor::client::LeaveReason::TimedOut);
}

void drawLeavingText(LiveGame& game) {
    const std::optional<std::string> text = disconnectText(game);
    if (!text || !game.process.font || !game.process.renderer)
        return;
    int w = 0, h = 0;
    SDL_GetCurrentRenderOutputSize(game.process.renderer, &w, &h);
    constexpr int kSize = 18;
    std::vector<std::string> lines;
    for (std::size_t at = 0;;) {
        const std::size_t end = text->find('\n', at);
        lines.push_back(text->substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    const float line = game.process.font->lineHeight(kSize);
    float y = (static_cast<float>(h) - line * static_cast<float>(lines.size())) / 2;
    for (const std::string& l : lines) {
        const float x = (static_cast<float>(w) - game.process.font->measure(l, kSize)) / 2;
        game.process.font->draw(l, kSize, 0xFFFFFFFFu, x, y);
        y += line;
    }
}

namespace {

void followMapChange(LiveGame& game) {
    const auto& client = game.session->client;
    if (client.mapsLoaded == 0 || client.mapsLoaded == game.shownMapSerial)
        return;
    const auto path = game.session->mapPath();
    if (!path)
        return;
    game.shownMapSerial = client.mapsLoaded;
    try {
        game.process.shownMap = qor::map::MapFile::load(*path);
        if (game.process.thingArt) {
            auto view = std::make_unique<MapView>(game.process.shownMap, game.process.things, *game.process.thingArt,
                                                  game.process.modifiers, 1);
            game.process.mapView = std::move(view);
        }
        game.clientMapName = client.mapName;
        game.process.mapName = path->filename().string();
        game.liveMap = *path;
        game.process.preloadMapImages(game.process.mapName);
        // The world is held hidden until the new map's first view is made.
        game.mapShownAt = mapHoldStart(game.process);
        if (game.process.effects)
            game.process.effects->clear();
        // The new view has none of the client's wall changes yet: the next
        // frame hands them over whatever their counter says.
        game.liveScene.wallsHanded = false;
        minimapMapLoaded(game, path->string());
    } catch (const std::exception& e) {
        logLine(fmt::format("loading {} failed: {}", path->string(), e.what()));
        game.clientMapName = client.mapName;
        return;
    }
    if (std::exchange(game.skipChatHint, false))
        return;
    chatHint(game);
}

} // namespace

void followDialogSpeech(LiveGame& game) {
    if (!game.process.audio || !game.session || !game.process.strings)
        return;
    const auto& world = game.session->client.world;
    std::string wanted;
    if (world.dialog.open)
        wanted = "dialog:" + world.dialog.textKey;
    else if (world.trade.mode == 1)
        wanted = "shop:" + world.trade.shopText;
    if (wanted == game.dialogSpeechKey)
        return;
    game.dialogSpeechKey = wanted;
    if (wanted.empty()) {
        game.process.audio->stopDialog();
        return;
    }
    const std::string name = wanted.substr(wanted.find(':') + 1);
    const auto* label = game.process.strings->find(name);
    if (!label || label->strings.empty())
        return;
    const std::size_t pick =
        std::uniform_int_distribution<std::size_t>(0, label->strings.size() - 1)(game.process.random);
    game.dialogVariant = pick;
    if (!label->strings[pick].extra.empty())
        game.process.audio->playDialog(label->strings[pick].extra, 100);
}

} // namespace qorsdl

#include "qorsdl/src/app/client_map.h"

#include "qorsdl/src/app/app.h"

#include "qor/map/map_info.h"

#include <fmt/format.h>

#include <random>

namespace qorsdl {

std::string formatStockText(std::string_view format, const std::vector<std::string>& args) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        const char k = format[i + 1];
        if (k == '%') {
            out += '%';
            ++i;
        } else if (k == 's' || k == 'S' || k == 'd') {
            if (next < args.size())
                out += args[next++];
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

// The chat hint of a chat map: how to open the chat and with which key.
void chatHint(App& app) {
    qor::map::MapInfo info;
    try {
        info = app.shownMap.mapInfo();
    } catch (const std::exception&) {
        return;
    }
    if (!(info.gameTypes & 0x80000000u))
        return;
    app.systemMessage(app.randomText("cdecode.c:EnterChat"));
    std::string keyName;
    if (app.config)
        for (const qor::config::Binding& b : app.config->bindings)
            if (!b.keys.empty() && std::find(b.controls.begin(), b.controls.end(), "Chat") != b.controls.end()) {
                if (const auto* row = qor::config::keyByCode(b.keys.front()))
                    keyName = app.randomText(row->label);
                break;
            }
    app.systemMessage(formatStockText(app.randomText("cdecode.c:KeyToChat"), {keyName}));
}

} // namespace

void followClientMap(App& app) {
    if (!app.session)
        return;
    const auto& client = app.session->client;
    if (client.mapsLoaded == 0 || client.mapsLoaded == app.shownMapSerial)
        return;
    const auto path = app.session->mapPath();
    if (!path)
        return;
    app.shownMapSerial = client.mapsLoaded;
    try {
        app.shownMap = qor::map::MapFile::load(*path);
        if (app.thingArt) {
            auto view = std::make_unique<MapView>(app.shownMap, app.things, *app.thingArt, app.modifiers, 1);
            app.mapView = std::move(view);
        }
        app.clientMapName = client.mapName;
        app.mapName = path->filename().string();
        app.liveMap = *path;
        if (app.effects)
            app.effects->clear();
        logLine(fmt::format("map {} (the minimap's memory: {} walls, {} obelisks)", path->string(), 0, 0));
    } catch (const std::exception& e) {
        logLine(fmt::format("loading {} failed: {}", path->string(), e.what()));
        app.clientMapName = client.mapName;
        return;
    }
    if (std::exchange(app.skipChatHint, false))
        return;
    chatHint(app);
}

void followDialogSpeech(App& app) {
    if (!app.audio || !app.session || !app.strings)
        return;
    const auto& world = app.session->client.world;
    std::string wanted;
    if (world.dialog.open)
        wanted = "dialog:" + world.dialog.textKey;
    else if (world.trade.mode == 1)
        wanted = "shop:" + world.trade.shopText;
    if (wanted == app.dialogSpeechKey)
        return;
    app.dialogSpeechKey = wanted;
    if (wanted.empty()) {
        app.audio->stopDialog();
        return;
    }
    const std::string name = wanted.substr(wanted.find(':') + 1);
    const auto* label = app.strings->find(name);
    if (!label || label->strings.empty())
        return;
    const std::size_t pick = std::uniform_int_distribution<std::size_t>(0, label->strings.size() - 1)(app.random);
    app.dialogVariant = pick;
    if (!label->strings[pick].extra.empty())
        app.audio->playDialog(label->strings[pick].extra, 100);
}

} // namespace qorsdl

#include "qorsdl/src/app/data_loading.h"
#include "qorsdl/src/app/console_wiring.h"
#include "qorsdl/src/app/game_windows.h"
#include "qorsdl/src/app/map_vote_setup.h"
#include "qorsdl/src/app/mode_screens_setup.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/browser_setup.h"
#include "qorsdl/src/app/start_sequence.h"

#include "qor/audio/sound_names.h"
#include "qor/content/pack_registry.h"
#include "qor/content/table_patches.h"
#include "qor/content/thing_patches.h"
#include "qor/player/save_list.h"
#include "qor/strings/text_conversion.h"

#include <fmt/format.h>

namespace qorsdl {
namespace {

// A stock switch: not 0 is on; a missing key is on.
bool stockSwitch(const qor::config::Config* stock, const char* key) {
    if (!stock)
        return true;
    const auto v = stock->get(key);
    return !v || leadingInteger(*v) != 0;
}

void applyCommandLineSettings(App& app, const LaunchOptions& o) {
    ProgramSettings s = readProgramSettings(app.gameDir, logLine);
    s.hdImages = (s.hdImages || o.hdImages) && !app.hdPackPath.empty();
    if (o.stockEffects) {
        s.smoothEffects = false;
        s.hdSpellFx = false;
    }
    if (o.gridLight)
        s.perPixelLight = false;
    if (o.noBloom)
        s.bloom = false;
    if (app.options.noFps)
        s.frameRate = false;
    if (o.smoothing)
        s.smoothing = static_cast<std::int32_t>(*o.smoothing);
    if (o.display)
        s.display = static_cast<std::int32_t>(*o.display);
    else if (!app.screenshotPath.empty())
        s.display = 0;
    if (o.vsync)
        s.vsync = *o.vsync;
    if (o.pendingView)
        s.pendingChanges = *o.pendingView;
    if (o.noSmoothMotion && s.smoothing == 2)
        s.smoothing = 1;
    if (o.noSmoothScrolling)
        s.smoothing = 0;
    app.predictMovement = o.predictMovement;
    if (o.otherUnits)
        app.otherUnits = *o.otherUnits;
    app.bloomStrength = o.bloom;
    applyProgramSettings(app, s);
}

void loadTables(App& app) {
    app.things = qor::things::loadThingDb(app.gameDir / "thing.bin");
    qor::content::applyThingPatches(app.things);
    try {
        app.modifiers = qor::things::loadModifierDb(app.gameDir / "modifier.bin",
                                                    qor::content::tablePatch(qor::content::kModifierTable));
    } catch (const std::exception& e) {
        logLine(fmt::format("modifier.bin: {} (armour drawn without item colours)", e.what()));
        app.modifiers = {};
    }
    app.gameData =
        qor::things::loadGameData(app.gameDir / "gamedata.bin", qor::content::tablePatch(qor::content::kGameDataTable));
}

void loadStrings(App& app) {
    try {
        app.strings = std::make_unique<qor::strings::StringTable>(
            qor::strings::StringTable::load(app.gameDir / "qor.csf", qor::content::stringPatch()));
    } catch (const std::exception& e) {
        logLine(fmt::format("qor.csf: {} (menus show string ids)", e.what()));
        app.strings.reset();
    }
}

} // namespace

void loadHostTables(App& app) {
    loadTables(app);
    loadStrings(app);
    app.settings = readProgramSettings(app.gameDir, logLine);
}

void loadStartData(App& app, const LaunchOptions& o) {
    namespace fs = std::filesystem;
    loadTables(app);
    app.imageBag = std::make_unique<qor::video::ImageBag>(app.gameDir / "video.bag", app.gameDir / "video.idx");
    app.sprites = std::make_unique<SpriteCache>(app.renderer, *app.imageBag);
    app.sprites->hdPlaceholders = app.options.hdPlaceholders;
    // The content packs' replaced images, each refused (logged) when made
    // for another video.idx: its slots would name other pictures.
    if (const std::vector<fs::path> files = qor::content::imagePackFiles(); !files.empty()) {
        std::vector<std::unique_ptr<qor::video::ImagePack>> packs;
        for (const fs::path& file : files)
            packs.push_back(openImagePack(file, app.gameDir / "video.idx"));
        app.sprites->setContentImages(std::move(packs));
        logLine(fmt::format("content pack images: {} of {} image pack{} used", app.sprites->contentImagePackCount(),
                            files.size(), files.size() == 1 ? "" : "s"));
    }

    app.makeShaderSet();

    if (app.hdPackPath.empty()) {
        std::vector<fs::path> candidates;
        if (const char* base = SDL_GetBasePath())
            candidates.push_back(fs::path(base) / "video_hd.qxp");
        candidates.push_back(app.gameDir / "video_hd.qxp");
        for (const auto& c : candidates) {
            std::error_code ec;
            if (fs::symlink_status(c, ec).type() != fs::file_type::not_found && !ec) {
                app.hdPackPath = c;
                break;
            }
        }
    }
    logLine(fmt::format("image pack: {}", app.hdPackPath.empty() ? std::string("none (Use HD Images is greyed)")
                                                                 : app.hdPackPath.string()));

    applyCommandLineSettings(app, o);
    app.thingArt = std::make_unique<ThingArt>(app.things);
    app.listSessionImages();

    try {
        app.font = Font::load(app.renderer, app.gameDir);
        if (app.font)
            logLine(fmt::format("font: {}", app.font->name()));
    } catch (const std::exception& e) {
        logLine(fmt::format("font: {} (no name plates)", e.what()));
        app.font.reset();
    }
    app.lobbyAllowed = o.zirv;
    startBrowser(app, o);
    app.effects = std::make_unique<Effects>(app.things, *app.thingArt);
    // Numbered objects of the shown map stand in where a drawn object is missing.
    app.effects->setPositionFallback([&app](std::uint16_t n) -> std::optional<SDL_FPoint> {
        if (app.mapView)
            for (const auto& object : app.mapView->objects_)
                if (object.extent == n)
                    return SDL_FPoint{object.x, object.y};
        return std::nullopt;
    });
    // The spell table: every spell's phonemes and the gestures they light.
    app.spellGestures = SpellGestures(app.things);

    if (!o.noAudio) {
        app.audio = Audio::start(app.gameDir, app.things, qor::content::packFolders());
        if (app.audio) {
            if (!o.audioCapture.empty())
                app.audio->setCapture(fs::path(o.audioCapture));
            app.audio->setLog(o.audioLog);
            if (app.config)
                app.audio->setVolumes(*app.config);
            app.audio->applyOptions({stockSwitch(app.config.get(), "FXVolume"),
                                     stockSwitch(app.config.get(), "DialogVolume"),
                                     stockSwitch(app.config.get(), "MusicVolume")});
            // A cast's sound cue starts its incantation.
            app.audio->cueHandler = [&app](std::uint8_t spell, std::uint32_t tick) {
                app.spellGestures.start(spell, tick);
            };
        }
        app.typeSoundLoops.assign(app.things.types.size() + 1, 0);
        for (std::size_t i = 0; i < app.things.types.size(); ++i)
            if (auto loop = app.things.types[i].field("AUDIOLOOP"))
                app.typeSoundLoops[i + 1] = static_cast<std::int32_t>(qor::audio::soundId(*loop).value_or(0));
    }
    makeMoviePlayer(app, o);
    app.hud = std::make_unique<QuickBar>(app.things, *app.thingArt);
    app.hud->gameData = &app.gameData;
    app.minimap = std::make_unique<Minimap>(app.things);
    app.minimap->setModifiers(&app.modifiers);

    app.playerSetup = o.profile;
    // A character started with --plr plays under its own name unless
    // --name gives another.
    if (!o.profile.nameGiven && !app.options.playerFile.empty()) {
        qor::player::SaveEntry entry;
        qor::player::readSaveHeader(entry, app.options.playerFile);
        if (entry.hasFileInfo && !entry.info.name.empty())
            app.playerSetup.name = qor::strings::toUtf8(entry.info.name);
    }
    app.mapCacheDir = o.mapCacheDir;
    // Downloaded maps go to the per-user folder unless --map-cache names one,
    // never into whatever folder the program was started from.
    if (o.mapCacheDir == LaunchOptions{}.mapCacheDir)
        if (char* pref = SDL_GetPrefPath("zirivo", "qorsdl")) {
            app.mapCacheDir = std::filesystem::path(pref) / "qorsdl_maps";
            SDL_free(pref);
        }

    loadStrings(app);
    app.hud->strings = app.strings.get();
    // The pointer pictures and the item names that every game's windows share.
    app.cursors = std::make_unique<Cursors>(app.things, *app.sprites, app.font.get(), app.strings.get());
    app.itemNames = std::make_unique<ItemNames>(app.things, *app.thingArt, app.modifiers, app.strings.get());
    makeGameWindows(&app, guiResources(app));
}

} // namespace qorsdl

#include "qorsdl/src/app/data_loading.h"
#include "qorsdl/src/app/console_wiring.h"
#include "qorsdl/src/app/game_windows.h"
#include "qorsdl/src/app/map_vote_setup.h"
#include "qorsdl/src/app/mode_screens_setup.h"
#include "qorsdl/src/app/user_folder.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/browser_setup.h"
#include "qorsdl/src/app/start_sequence.h"

#include "qor/audio/sound_names.h"
#include "qor/content/pack_registry.h"
#include "qor/content/table_patches.h"
#include "qor/content/thing_patches.h"
#include "qor/core/format_error.h"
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

void applyCommandLineSettings(LiveGame& game, const LaunchOptions& o) {
    ProgramSettings s = readProgramSettings(game.process.gameDir, logLine);
    s.hdImages = (s.hdImages || o.hdImages) && !game.process.hdPackPath.empty();
    if (o.stockEffects) {
        s.smoothEffects = false;
        s.hdSpellFx = false;
    }
    if (o.gridLight)
        s.perPixelLight = false;
    if (o.noBloom)
        s.bloom = false;
    if (game.process.options.noFps)
        s.frameRate = false;
    if (o.smoothing)
        s.smoothing = static_cast<std::int32_t>(*o.smoothing);
    if (o.display)
        s.display = static_cast<std::int32_t>(*o.display);
    else if (!game.process.screenshotPath.empty())
        s.display = 0;
    if (o.vsync)
        s.vsync = *o.vsync;
    if (o.pendingView)
        s.pendingChanges = *o.pendingView;
    if (o.noSmoothMotion && s.smoothing == 2)
        s.smoothing = 1;
    if (o.noSmoothScrolling)
        s.smoothing = 0;
    game.predictMovement = o.predictMovement;
    if (o.otherUnits)
        game.otherUnits = *o.otherUnits;
    game.process.bloomStrength = o.bloom;
    applyProgramSettings(game, s);
}

void loadTables(Process& process) {
    process.things = loadGameThings(process.gameDir);
    qor::content::applyThingPatches(process.things);
    try {
        process.modifiers = qor::things::loadModifierDb(process.gameDir / "modifier.bin",
                                                        qor::content::tablePatch(qor::content::kModifierTable));
    } catch (const std::exception& e) {
        logLine(fmt::format("modifier.bin: {} (armour drawn without item colours)", e.what()));
        process.modifiers = {};
    }
    process.gameData = qor::things::loadGameData(process.gameDir / "gamedata.bin",
                                                 qor::content::tablePatch(qor::content::kGameDataTable));
}

void loadStrings(Process& process) {
    try {
        process.strings = std::make_unique<qor::strings::StringTable>(
            qor::strings::StringTable::load(process.gameDir / "qor.csf", qor::content::stringPatch()));
    } catch (const std::exception& e) {
        logLine(fmt::format("qor.csf: {} (menus show string ids)", e.what()));
        process.strings.reset();
    }
}

} // namespace

void loadHostTables(Process& process) {
    loadTables(process);
    loadStrings(process);
    process.settings = readProgramSettings(process.gameDir, logLine);
}

void loadStartData(App& app, const LaunchOptions& o) {
    namespace fs = std::filesystem;
    loadTables(app.process);
    app.process.imageBag =
        std::make_unique<qor::video::ImageBag>(app.process.gameDir / "video.bag", app.process.gameDir / "video.idx");
    app.process.sprites = std::make_unique<SpriteCache>(app.process.renderer, *app.process.imageBag);
    app.process.sprites->hdPlaceholders = app.process.options.hdPlaceholders;
    // The content packs' replaced images, each refused (logged) when not
    // made for this video.idx: its slots would name other pictures.
    if (const std::vector<fs::path> files = qor::content::imagePackFiles(); !files.empty()) {
        std::vector<std::unique_ptr<qor::video::ImagePack>> packs;
        for (const fs::path& file : files)
            packs.push_back(
                openContentImagePack(file, app.process.gameDir / "video.idx", app.process.imageBag->entries.size()));
        app.process.sprites->setContentImages(std::move(packs));
        logLine(fmt::format("content pack images: {} of {} image pack{} used",
                            app.process.sprites->contentImagePackCount(), files.size(), files.size() == 1 ? "" : "s"));
    }

    app.makeShaderSet();

    if (app.process.hdPackPath.empty()) {
        std::vector<fs::path> candidates;
        if (const char* base = SDL_GetBasePath())
            candidates.push_back(fs::path(base) / "video_hd.qxp");
        candidates.push_back(app.process.gameDir / "video_hd.qxp");
        for (const auto& c : candidates) {
            std::error_code ec;
            if (fs::symlink_status(c, ec).type() != fs::file_type::not_found && !ec) {
                app.process.hdPackPath = c;
                break;
            }
        }
    }
    logLine(fmt::format("image pack: {}", app.process.hdPackPath.empty() ? std::string("none (Use HD Images is greyed)")
                                                                         : app.process.hdPackPath.string()));

    applyCommandLineSettings(app.game, o);
    app.process.thingArt = std::make_unique<ThingArt>(app.process.things);
    app.game.listSessionImages();

    try {
        app.process.font = Font::load(app.process.renderer, app.process.gameDir);
        if (app.process.font)
            logLine(fmt::format("font: {}", app.process.font->name()));
    } catch (const std::exception& e) {
        logLine(fmt::format("font: {} (no name plates)", e.what()));
        app.process.font.reset();
    }
    app.process.lobbyAllowed = o.zirv;
    startBrowser(app.front, o);
    app.process.effects = std::make_unique<Effects>(app.process.things, *app.process.thingArt);
    // Numbered objects of the shown map stand in where a drawn object is missing.
    app.process.effects->setPositionFallback([&app](std::uint16_t n) -> std::optional<SDL_FPoint> {
        if (app.process.mapView)
            for (const auto& object : app.process.mapView->objects_)
                if (object.extent == n)
                    return SDL_FPoint{object.x, object.y};
        return std::nullopt;
    });
    // The spell table: every spell's phonemes and the gestures they light.
    app.game.spellGestures = SpellGestures(app.process.things);

    if (!o.noAudio) {
        app.process.audio = Audio::start(app.process.gameDir, app.process.things, qor::content::packFolders(),
                                         qor::content::audioFolders());
        if (app.process.audio) {
            if (!o.audioCapture.empty())
                app.process.audio->setCapture(fs::path(o.audioCapture));
            app.process.audio->setLog(o.audioLog);
            if (app.process.config)
                app.process.audio->setVolumes(*app.process.config);
            // A sound is on unless its switch was turned off or its volume is 0.
            const ProgramSettings& kept = app.process.settings;
            app.process.audio->applyOptions({kept.soundEffects && stockSwitch(app.process.config.get(), "FXVolume"),
                                             kept.dialog && stockSwitch(app.process.config.get(), "DialogVolume"),
                                             kept.music && stockSwitch(app.process.config.get(), "MusicVolume")});
            // A cast's sound cue starts its incantation.
            app.process.audio->cueHandler = [&app](std::uint8_t spell, std::uint32_t tick) {
                app.game.spellGestures.start(spell, tick);
            };
        }
        app.process.typeSoundLoops.assign(app.process.things.types.size() + 1, 0);
        for (std::size_t i = 0; i < app.process.things.types.size(); ++i)
            if (auto loop = app.process.things.types[i].field("AUDIOLOOP"))
                app.process.typeSoundLoops[i + 1] = static_cast<std::int32_t>(qor::audio::soundId(*loop).value_or(0));
    }
    makeMoviePlayer(app.process, o);
    app.game.hud = std::make_unique<QuickBar>(app.process.things, *app.process.thingArt);
    app.game.hud->gameData = &app.process.gameData;
    app.game.minimap = std::make_unique<Minimap>(app.process.things);
    app.game.minimap->setModifiers(&app.process.modifiers);

    app.process.playerSetup = o.profile;
    app.process.startAccount = o.profile.account;
    // A character started with --plr plays under its own name unless
    // --name gives another.
    if (!o.profile.nameGiven && !app.process.options.playerFile.empty()) {
        qor::player::SaveEntry entry;
        qor::player::readSaveHeader(entry, app.process.options.playerFile);
        if (entry.hasFileInfo && !entry.info.name.empty())
            app.process.playerSetup.name = qor::strings::toUtf8(entry.info.name);
    }
    app.process.mapCacheDir = o.mapCacheDir;
    // Downloaded maps go to the per-user folder unless --map-cache names one,
    // never into whatever folder the program was started from.
    if (o.mapCacheDir == LaunchOptions{}.mapCacheDir)
        if (const std::filesystem::path user = userFolder(); !user.empty())
            app.process.mapCacheDir = user / "qorsdl_maps";

    loadStrings(app.process);
    app.game.hud->strings = app.process.strings.get();
    // The pointer pictures and the item names that every game's windows share.
    app.process.cursors = std::make_unique<Cursors>(app.process.things, *app.process.sprites, app.process.font.get(),
                                                    app.process.strings.get());
    app.process.itemNames = std::make_unique<ItemNames>(app.process.things, *app.process.thingArt,
                                                        app.process.modifiers, app.process.strings.get());
    makeGameWindows(&app, guiResources(app.process));
}

qor::things::ThingDb loadGameThings(const std::filesystem::path& gameDir) {
    const std::filesystem::path path = gameDir / "thing.bin";
    try {
        return qor::things::loadThingDb(path);
    } catch (const std::invalid_argument& e) {
        // The cipher refuses a file cut mid-block without knowing its name.
        qor::FormatError cut("thing.bin: " + std::string(e.what()) + " (the file is cut short, or isn't the game's)");
        cut.within({qor::FormatContext::Kind::file, path.string(), {}, {}});
        throw cut;
    }
}

} // namespace qorsdl

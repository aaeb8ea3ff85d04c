#include "qorsdl/src/app/solo_character.h"

#include "qorsdl/src/app/app.h"

#include "qor/player/save_list.h"
#include "qor/player/spell_sets.h"
#include "qor/player/working_save.h"
#include "qor/strings/text_conversion.h"

#include <fmt/format.h>

#include <filesystem>

namespace qorsdl {

qor::player::FileInfo soloFileInfo(const Menus::SoloStart& start) {
    // The menus' record of the new character, before the save code stamps it.
    qor::player::FileInfo info = start.fileInfo;
    info.version = 12;
    info.characterKind = 0;
    info.savePath.clear();
    info.sex = 1; // the flag after the class
    info.level = 0;
    return info;
}

qor::player::Music soloMusicRecord(App& app) {
    qor::player::Music music;
    music.version = 11;
    music.body.emplace();
    if (!app.audio)
        return music;
    qor::audio::MusicPlayer& player = app.audio->musicPlayer();
    auto entry = [](std::pair<std::uint64_t, std::uint32_t> e) {
        return std::array<std::int32_t, 4>{static_cast<std::int32_t>(e.first & 0xFFFFFFFFu),
                                           static_cast<std::int32_t>(e.first >> 32),
                                           static_cast<std::int32_t>(e.second), 0};
    };
    music.body->current = entry(player.nowPlaying());
    for (std::int32_t i = 0; i < player.savedCount; ++i)
        music.body->entries.push_back({entry(player.savedEntry(i))});
    return music;
}

std::string mapStem(const std::string& map) {
    return std::filesystem::path(map).stem().string();
}

bool startSoloCharacter(App& app, const Menus::SoloStart& start, const std::string& map) {
    const qor::player::FileInfo info = soloFileInfo(start);
    const qor::player::SaveTime when = qor::player::saveTimeNow();
    const std::string stem = mapStem(map);
    const qor::player::Music music = soloMusicRecord(app);
    // A new character's bars hold his class's first default sets, as the
    // menus' new characters do.
    const qor::player::Gui gui =
        qor::player::makeGui(qor::player::defaultSpellSets(info.characterClass, 0, &app.things), info.characterClass);
    const std::filesystem::path path = qor::player::prepareWorkingSave(app.saveRoot, info, gui, music, when, stem);
    if (path.empty()) {
        logLine(fmt::format("solo: the new character couldn't be written under {}", app.saveRoot.string()));
        return false;
    }
    logLine(fmt::format("solo: a new character, {}", path.string()));
    app.options.playerFile = path;
    qor::player::SaveEntry entry;
    qor::player::readSaveHeader(entry, path);
    app.characterInfo = entry.info;
    return true;
}

} // namespace qorsdl

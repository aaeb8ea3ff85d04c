#include "qorsdl/src/app/solo_character.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/cinematics/cinematics.h"

#include "qor/player/save_list.h"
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

qor::player::Music soloMusicRecord(Process& process) {
    return musicRecord(process.audio ? &process.audio->musicPlayer() : nullptr);
}

std::string mapStem(const std::string& map) {
    return std::filesystem::path(map).stem().string();
}

bool startSoloCharacter(LiveGame& game, const Menus::SoloStart& start, const std::string& map) {
    const qor::player::FileInfo info = soloFileInfo(start);
    const qor::player::SaveTime when = qor::player::saveTimeNow();
    const std::string stem = mapStem(map);
    const qor::player::Music music = soloMusicRecord(game.process);
    const std::filesystem::path path =
        qor::player::prepareNewSoloCharacter(game.process.saveRoot, info, music, when, stem);
    if (path.empty()) {
        logLine(fmt::format("solo: the new character couldn't be written under {}", game.process.saveRoot.string()));
        return false;
    }
    logLine(fmt::format("solo: a new character, {}", path.string()));
    game.process.options.playerFile = path;
    qor::player::SaveEntry entry;
    qor::player::readSaveHeader(entry, path);
    game.characterInfo = entry.info;
    return true;
}

} // namespace qorsdl

#include "qorsdl/src/app/save_front_end.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/solo_character.h"

#include "qor/player/kept_character_files.h"
#include "qor/player/save_list.h"
#include "qor/player/spell_sets.h"
#include "qor/player/working_save.h"

#include <system_error>

namespace qorsdl {

qor::server::ClientSaveResult SaveFrontEnd::saveFrontEnd(const std::filesystem::path& playerFile,
                                                         const qor::server::ClientSaveInfo& saved) {
    qor::server::ClientSaveResult result;
    result.handled = true;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(playerFile, ec))
        return result;
    // The character in play, stamped as saved now on the map being played.
    qor::player::FileInfo info = app_.game.characterInfo.value_or(qor::player::FileInfo{});
    const qor::player::FileInfo stamped =
        qor::player::stampFileInfo(info, qor::player::storedSavePath(playerFile), qor::player::saveTimeNow(),
                                   saved.level, saved.mapName, saved.chapter, 0);
    const qor::player::Gui gui = qor::player::makeGui(qor::player::SpellSets{}, stamped.characterClass);
    result.success = qor::player::appendClientSections(playerFile, gui, stamped, soloMusicRecord(app_.process));
    if (result.success)
        app_.game.characterInfo = stamped;
    return result;
}

bool SaveFrontEnd::loadFrontEnd(const std::filesystem::path& playerFile, std::optional<std::uint8_t>&) {
    qor::player::SaveEntry entry;
    qor::player::readSaveHeader(entry, playerFile);
    if (entry.valid && entry.hasFileInfo)
        app_.game.characterInfo = entry.info;
    return true;
}

} // namespace qorsdl

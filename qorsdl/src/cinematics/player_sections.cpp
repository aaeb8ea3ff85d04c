// The front end's sections of a character file: after the host has written
// the world's sections, GUI, FileInfo and Music are appended; a loaded save
// gives them back. A load applies nothing unless every section it needs
// reads: a bad file leaves the interface as it was.

#include "qorsdl/src/cinematics/cinematics.h"

#include "qorsdl/src/audio.h"

#include "qor/audio/music_player.h"
#include "qor/player/kept_character_files.h"
#include "qor/player/player_file.h"
#include "qor/player/save_list.h"
#include "qor/player/working_save.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <variant>

namespace qorsdl {

namespace {

constexpr std::uint16_t kKeptFromNetwork = 0x2000;
constexpr std::size_t kMusicStack = 6;

std::array<std::int32_t, 4> musicValues(std::pair<std::uint64_t, std::uint32_t> e) {
    return {static_cast<std::int32_t>(e.first & 0xFFFFFFFFu), static_cast<std::int32_t>(e.first >> 32),
            static_cast<std::int32_t>(e.second), 0};
}

std::uint64_t trackAndVolume(const std::array<std::int32_t, 4>& v) {
    return static_cast<std::uint32_t>(v[0]) | (static_cast<std::uint64_t>(static_cast<std::uint32_t>(v[1])) << 32);
}

} // namespace

qor::player::Music musicRecord(const qor::audio::MusicPlayer* player) {
    qor::player::Music music;
    music.version = 11;
    music.body.emplace();
    if (player == nullptr)
        return music;
    music.body->current = musicValues(player->nowPlaying());
    const std::int32_t count = std::clamp<std::int32_t>(player->savedCount, 0, static_cast<std::int32_t>(kMusicStack));
    for (std::int32_t i = 0; i < count; ++i)
        music.body->entries.push_back({musicValues(player->savedEntry(i))});
    return music;
}

void restoreMusic(qor::audio::MusicPlayer& player, const qor::player::Music& music) {
    if (!music.body)
        return;
    const qor::player::Music::Body& body = *music.body;
    const std::size_t count = std::min(body.entries.size(), kMusicStack);
    for (std::size_t i = 0; i < count; ++i)
        player.setSavedEntry(static_cast<std::int32_t>(i), trackAndVolume(body.entries[i].values),
                             body.entries[i].values[2]);
    player.playAt(trackAndVolume(body.current), static_cast<std::uint64_t>(std::max(body.current[2], 0)));
    player.savedCount = static_cast<std::int32_t>(count);
}

bool Cinematics::writePlayerSections(const std::filesystem::path& file, const qor::server::ClientSaveInfo& details,
                                     std::uint16_t flags) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return false;
    // A dragged item is put down before its state is saved.
    if (callbacks_.isDragging && callbacks_.isDragging() && callbacks_.dropDragged)
        callbacks_.dropDragged();
    qor::player::Gui gui = callbacks_.makeGui ? callbacks_.makeGui() : qor::player::Gui{};
    gui.creatureCommand = details.creatureCommand;
    qor::player::FileInfo info = callbacks_.fileInfo ? callbacks_.fileInfo() : qor::player::FileInfo{};
    const bool kept = (flags & kKeptFromNetwork) != 0;
    if (!kept)
        info.characterKind &= ~static_cast<std::uint32_t>(qor::player::markedSave);
    const qor::player::FileInfo stamped =
        qor::player::stampFileInfo(info, qor::player::storedSavePath(file), qor::player::saveTimeNow(), details.level,
                                   details.mapName, details.chapter, flags);
    qor::player::Music music;
    music.version = 11;
    if (!kept)
        music = musicRecord(audio_ ? &audio_->musicPlayer() : nullptr);
    const bool written = qor::player::appendClientSections(file, gui, stamped, music);
    // The interface shows the file as saved only when it was.
    if (written && callbacks_.applyFileInfo)
        callbacks_.applyFileInfo(stamped);
    return written;
}

bool Cinematics::readPlayerSections(const std::filesystem::path& file, std::optional<std::uint8_t>& guiSet) {
    using Decoded = std::variant<qor::player::Gui, qor::player::Music, qor::player::FileInfo>;
    std::vector<Decoded> decoded;
    try {
        const qor::player::PlayerFile loaded = qor::player::loadPlayerFile(file);
        for (const auto& section : loaded.sections) {
            const std::uint8_t* data = section.data.data();
            const std::size_t size = section.data.size();
            if (section.id == qor::player::guiSection)
                decoded.emplace_back(qor::player::readGui(data, size));
            else if (section.id == qor::player::musicSection)
                decoded.emplace_back(qor::player::readMusic(data, size));
            else if (section.id == qor::player::fileInfoSection && callbacks_.applyFileInfo)
                decoded.emplace_back(qor::player::readFileInfo(data, size));
        }
    } catch (const std::exception&) {
        return false;
    }
    if (callbacks_.resetGui)
        callbacks_.resetGui();
    for (const Decoded& d : decoded) {
        if (const auto* gui = std::get_if<qor::player::Gui>(&d)) {
            if (callbacks_.applyGui)
                callbacks_.applyGui(*gui);
            if (gui->version > 2)
                guiSet = gui->creatureCommand;
        } else if (const auto* music = std::get_if<qor::player::Music>(&d)) {
            if (music->body && audio_)
                restoreMusic(audio_->musicPlayer(), *music);
        } else if (const auto* info = std::get_if<qor::player::FileInfo>(&d)) {
            callbacks_.applyFileInfo(*info);
        }
    }
    return true;
}

} // namespace qorsdl

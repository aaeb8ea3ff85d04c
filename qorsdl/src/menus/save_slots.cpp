// The character screen of solo play: the save slots, continuing or deleting
// a save, and a new solo game from the class and colour screens.

#include "qorsdl/src/menus/menus.h"

#include "qor/player/save_folder_operations.h"
#include "qor/player/save_list.h"
#include "qor/player/working_save.h"
#include "qor/strings/text_conversion.h"

#include <fmt/format.h>

namespace qorsdl {
void Menus::fillSaveList() {
    if (!screen)
        return;
    gui::Window* c0 = screen->find(510);
    gui::Window* c1 = screen->find(511);
    gui::Window* c2 = screen->find(512);
    if (!c0 || !c1 || !c2)
        return;
    for (gui::Window* c : {c0, c1, c2}) {
        c->rows.clear();
        c->selectedRow = -1;
    }
    saves = qor::player::listSaves(soloSaveFolder(), playerKeys);
    for (std::size_t i = 0; i < saves.size(); ++i) {
        const qor::player::SaveEntry& e = saves[i];
        // The slot's kind is the index of its text colour.
        const std::uint32_t colour = rowColour(e.kind());
        if (e.valid) {
            const std::string args[2] = {
                qor::strings::toUtf8(e.info.name),
                text(fmt::format("qor.str:{}", qor::player::className(e.info.characterClass)))};
            std::string description = formatText("GUISave.c:the", args, 2);
            if (e.folder == "AUTOSAVE")
                description += " " + text("AutoSaveLabel", "GUISave.c");
            else
                description += " - " + text(qor::player::placeKey(e.info.chapter, e.info.characterClass));
            c0->rows.push_back({" ", colour, false, 0});
            c1->rows.push_back({qor::player::formatSaveDate(e.info.saveTime), colour, false, 0});
            c2->rows.push_back({description, colour, false, 0});
        } else {
            const std::string empty = i == 0 ? " " : text("EmptySlot", "GUISave.c");
            c0->rows.push_back({" ", colour, false, 0});
            c1->rows.push_back({empty, colour, false, 0});
            c2->rows.push_back({empty, colour, false, 0});
        }
    }
    const int newest = qor::player::newestSave(saves);
    if (newest >= 0)
        for (gui::Window* c : {c0, c1, c2})
            c->selectedRow = newest;
}

bool Menus::onSoloSelChar(gui::Window& control) {
    gui::Window* column = screen ? screen->find(511) : nullptr;
    const int b = column ? column->selectedRow : -1;
    if (b < 0 || static_cast<std::size_t>(b) >= saves.size())
        return true;
    const qor::player::SaveEntry entry = saves[static_cast<std::size_t>(b)];
    if (control.id == 503) {
        // The slot's own folder as listed: a path read from the file never
        // says which folder goes.
        const int what = entry.valid ? (entry.folder == "AUTOSAVE" ? 0 : 2) : 1;
        pendingSaveName = entry.folder;
        if (what == 2) {
            dialog(
                text("GUISave.c:DeleteSaveTitle"), text("GUISave.c:DeleteSaveMessage"), 56,
                [this, folder = entry.folder] {
                    qor::player::removeSaveFolder(soloSaveFolder(), folder, true);
                    fillSaveList();
                },
                {}, "", "");
        } else if (what == 0) {
            sound(925);
            dialog(text("GUISave.c:AutoSaveDeleteTitle"), text("GUISave.c:AutoSaveDeleteNotAllowed"), 33, {}, {}, "",
                   "");
        } else {
            sound(925);
        }
        return true;
    }
    if (control.id != 502)
        return true;
    if (!entry.valid) {
        sound(925);
        return true;
    }
    // The header first: a save that cannot be read leaves the working save
    // as it was.
    qor::player::SaveEntry header;
    qor::player::readSaveHeader(header, entry.file, playerKeys);
    if (!header.valid || !header.hasFileInfo)
        return true;
    const std::filesystem::path root = soloSaveFolder();
    if (!qor::player::copySaveFolder(root, entry.folder, "WORKING")) {
        logLine(fmt::format("menus: {} couldn't be copied to WORKING", entry.folder));
        return true;
    }
    SoloStart start;
    start.profile = defaultProfile();
    start.profile = profileFor(header.info);
    start.fileInfo = header.info;
    start.characterPath = entry.file;
    start.saveName = entry.folder;
    start.mapPath = qor::player::soloMapPath(root, gameFolder, header.info.mapName);
    characterFile = entry.file;
    showBackgroundPanel(true);
    leave([this, start] { startSoloGame(start); });
    return true;
}

void Menus::startNewSolo() {
    std::u16string name;
    const qor::player::FileInfo info = newCharacterInfo(name);
    const std::string map(qor::player::firstMap(info.characterClass));
    qor::player::Music music;
    music.version = 11;
    if (callbacks.musicState)
        music = callbacks.musicState();
    const qor::player::SaveTime date = qor::player::saveTimeNow();
    const std::filesystem::path root = soloSaveFolder();
    const std::filesystem::path path = qor::player::prepareNewSoloCharacter(root, info, music, date, map, playerKeys);
    if (path.empty()) {
        logLine(
            fmt::format("menus: the new character couldn't be written to {}", (root / "Save" / "WORKING").string()));
        return;
    }
    logLine(fmt::format("menus: saved {}", path.string()));
    characterFile = path;
    SoloStart start;
    start.profile = defaultProfile();
    qor::player::SaveEntry header;
    qor::player::readSaveHeader(header, path, playerKeys);
    start.fileInfo = header.valid ? header.info : info;
    start.profile = profileFor(start.fileInfo);
    start.characterPath = path;
    start.mapPath = gameFolder / "maps" / map / (map + ".map");
    showBackgroundPanel(true);
    leave([this, start] { startSoloGame(start); });
}

} // namespace qorsdl
